// The values and texts of the printed course report.
#include "module/TDtmBiZelcu.h"

#include "attachments/AttachmentKey.h"
#include "module/TDtmBiZelcu_p.h"

using namespace coursedata;

// The table is built on the first call and reused. Codes are matched exactly, so "H" gives
// "Horas", while "h" or an empty code gives an empty text.
QString TDtmBiZelcu::unidadTiempoTexto(const QString& code)
{
    static const QHash<QString, QString> units{
        {QStringLiteral("H"), QStringLiteral("Horas")},  {QStringLiteral("D"), QStringLiteral("Días")},
        {QStringLiteral("S"), QStringLiteral("Semestres")}, {QStringLiteral("A"), QStringLiteral("Años")},
        {QStringLiteral("N"), QStringLiteral("Niveles")}, {QStringLiteral("M"), QStringLiteral("Meses")},
        {QStringLiteral("T"), QStringLiteral("Trimestres")},
    };
    return units.value(code);
}

QString TDtmBiZelcu::siNoTexto(const QString& code)
{
    if (code == u"S")
        return QStringLiteral("Si");
    if (code == u"N")
        return QStringLiteral("No");
    return QString();
}

// Answers the report's values by name; a name it does not know gives an invalid QVariant. The
// current row of m_qryBiZelcu is the one printed.
QVariant TDtmBiZelcu::reportValue(const QString& name)
{
    SClientDataSet* z = m_qryBiZelcu;
    if (name == u"gStCodUsua")
        return gStCodiUsua;
    if (name == u"gStNomProg")
        return gStNomProg;
    // The names come from the display columns that qryBiZelcuCalcFields fills, so that must have
    // run for this row. numberText writes the employee code without decimals or exponent.
    if (name == u"gStRLEmpleado")
        return QStringLiteral("Identificación:  ") + numberText(z->fieldByName(kCodEmpl)->asFloat()) + QStringLiteral(" Nombres:  ") +
               z->fieldByName(QStringLiteral("DtfNomEmpl"))->asString() + QStringLiteral(" Apellidos:  ") +
               z->fieldByName(QStringLiteral("DtfApeEmpl"))->asString() + QStringLiteral(" Cod. Interno:  ") +
               z->fieldByName(QStringLiteral("DtfCodInte"))->asString();
    if (name == u"gStCantAdjun") {
        // The header is found by the key the attachment button stores (the record's key
        // fields in order, joined with "_"), so the files attached through it are counted.
        const AttachmentKey key = AttachmentKey::of(z);
        // Queries the server directly instead of using the counts in m_adjuntos. A key with a null
        // part is not searched, and like a missing header it gives 0.
        const std::optional<int> radCont = key.hasNull ? std::nullopt : cabeceraPorLlave(key.text);
        return radCont ? contarAdjuntosDeCabecera(*radCont) : 0;
    }
    return QVariant();
}
