// The values and texts of the printed course report.
#include "module/TDtmBiZelcu.h"
#include "module/TDtmBiZelcu_p.h"

using namespace coursedata;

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

QVariant TDtmBiZelcu::reportValue(const QString& name)
{
    SClientDataSet* z = m_qryBiZelcu;
    if (name == u"gStCodUsua")
        return gStCodiUsua;
    if (name == u"gStNomProg")
        return gStNomProg;
    if (name == u"gStRLEmpleado")
        return QStringLiteral("Identificación:  ") + numberText(z->fieldByName(kCodEmpl)->asFloat()) + QStringLiteral(" Nombres:  ") +
               z->fieldByName(QStringLiteral("DtfNomEmpl"))->asString() + QStringLiteral(" Apellidos:  ") +
               z->fieldByName(QStringLiteral("DtfApeEmpl"))->asString() + QStringLiteral(" Cod. Interno:  ") +
               z->fieldByName(QStringLiteral("DtfCodInte"))->asString();
    if (name == u"gStCantAdjun") {
        m_qryGnRadju->close();
        m_qryGnRadju->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company());
        m_qryGnRadju->params().paramByName(QStringLiteral("PRO_CODI")).setAsString(QStringLiteral("KBiZelcu"));
        m_qryGnRadju->params().paramByName(QStringLiteral("RAD_LLAV"))
            .setAsString(QString::number(z->fieldByName(kRmtZelc)->asInteger()) + u'_' + QString::number(z->fieldByName(kCodEmpr)->asInteger()));
        m_qryGnRadju->params().paramByName(QStringLiteral("PST_RAD_TABL")).setAsString(QStringLiteral("Bi_Zelcu"));
        m_qryGnRadju->open();
        m_qryGnAdjun->close();
        m_qryGnAdjun->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company());
        m_qryGnAdjun->params().paramByName(QStringLiteral("RAD_CONT")).setAsInteger(var::toInt(valueOf(m_qryGnRadju, QStringLiteral("RAD_CONT"))));
        m_qryGnAdjun->open();
        return m_qryGnAdjun->recordCount();
    }
    return QVariant();
}
