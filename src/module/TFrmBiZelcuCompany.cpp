// The company change: the place labels of the company's country and division names, the
// program locations and the company's settings.
#include "module/TFrmBiZelcu.h"

#include "components/TKPField.h"
#include "components/TKsCmbCodigo.h"
#include "components/TKsInfoAyuda.h"
#include "components/TTarvelDBgrid.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/TDtmBiZelcu.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGridColumns.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "session/TSessionContext.h"

#include <QLabel>

namespace {

// The company code the selector shows, whether it keeps codes beside its items or as
// their data.
template <typename Combo>
QString selectedCompany(const Combo* combo)
{
    // Decided at compile time. Combo is a template parameter, so the branch not taken need not
    // compile for a selector without codigo().
    if constexpr (requires { combo->codigo(); })
        return combo->codigo().trimmed();
    else
        return combo->currentData().toString().trimmed();
}

} // namespace

void TFrmBiZelcu::applyStartLabels()
{
    SClientDataSet* q = openQuery(QStringLiteral("DtsPTemporal"),
                                  QStringLiteral("SELECT PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR =:PCODEMPR "),
                                  {{QStringLiteral("PCODEMPR"), QVariant::fromValue(qint16(sessionContext().gStCodiEmpr.toInt()))}});
    const bool found = !q->isEmpty();
    // The found flag travels apart from the number, so a company without a row can be told from
    // one whose PAI_EMPR is 0.
    m_labels.applyStartCountry(found, found ? q->fieldByName(QStringLiteral("PAI_EMPR"))->asInteger() : 0);
    delete q;
    applyLabels();
}

// Copies m_labels to the record view, the dataset's fields and the grid titles. It has to run
// again after m_labels changes or the fields are created anew. Index 0 is the department, 1 the
// municipality and 2 the locality.
void TFrmBiZelcu::applyLabels()
{
    for (int i = 0; i < 3; ++i)
        m_placeLabels[i]->setText(m_labels.placeLabel[i]);
    TClientDataSet* ds = mainData();
    if (ds) {
        const char* codes[] = {"DTO_CURS", "MPI_CURS", "LOC_CURS"};
        const char* names[] = {"DtfDptoCurso", "DtfMpioCurso", "DtfLocaCurso"};
        for (int i = 0; i < 3; ++i) {
            // A field the dataset does not have at this moment is passed over, not treated as an
            // error.
            if (TField* f = ds->findField(QString::fromLatin1(codes[i])))
                f->setDisplayLabel(m_labels.codeLabel[i]);
            if (TField* f = ds->findField(QString::fromLatin1(names[i])))
                f->setDisplayLabel(m_labels.nameLabel[i]);
        }
    }
    for (int i = 0; i < 2; ++i) {
        const int col = NumCol(QString::fromLatin1(i == 0 ? "DTO_CURS" : "MPI_CURS"));
        // NumCol gives -1 for a column the grid lacks, and that title is skipped.
        if (col >= 0)
            (*DBGFrm()->columns())[col]->setTitleCaption(m_labels.codeLabel[i]);
    }
}

void TFrmBiZelcu::CambiarLabels()
{
    SClientDataSet* q = openQuery(QStringLiteral("DtsPGnEmpre"), QString(),
                                  {{QStringLiteral("P_COD_EMPR"), QVariant::fromValue(qint16(sessionContext().gStCodiEmpr.toInt()))}});
    // Without a company row the country becomes 0 and the group flag false, so no value of the
    // previous company stays behind.
    m_gSmPaiEmpr = q->isEmpty() ? 0 : qint16(q->fieldByName(QStringLiteral("PAI_EMPR"))->asInteger());
    m_gBoGruEmpr = !q->isEmpty() && q->fieldByName(QStringLiteral("GRU_EMPR"))->asString().trimmed() == QLatin1String("S");
    delete q;
    if (m_labels.applyCountry(m_gSmPaiEmpr)) {
        applyLabels();
        initQbeOnDesignedStatement();
    }
}

void TFrmBiZelcu::cmbEmpresaChange()
{
    const QString code = selectedCompany(cmbEmpresa());
    // The session's code is set first because the queries below read the company from it. An empty
    // code or "0" keeps the current company.
    if (!code.isEmpty() && code != QLatin1String("0"))
        sessionContext().gStCodiEmpr = code;
    companyLabels();
    TfrmFormaMaestro::cmbEmpresaChange();
    companySettings();
}

void TFrmBiZelcu::companyLabels()
{
    TSessionContext& s = sessionContext();
    CambiarLabels();
    SClientDataSet* papai = openQuery(QStringLiteral("DtsPGnPapai"), QString(),
                                      {{QStringLiteral("COD_INTE"), QVariant::fromValue(qint16(s.gStCodiEmpr.toInt()))}});
    if (!papai->isEmpty()) {
        QStringList levels, courses;
        // Reads DVP_COL1 to DVP_COL3 and DVP_COC1 to DVP_COC3, which land at list positions 0 to
        // 2. Without a row the labels chosen by country stay.
        for (int i = 1; i <= 3; ++i) {
            levels << papai->fieldByName(QStringLiteral("DVP_COL%1").arg(i))->asString().trimmed();
            courses << papai->fieldByName(QStringLiteral("DVP_COC%1").arg(i))->asString().trimmed();
        }
        m_labels.applyDivisionNames(levels, courses);
        applyLabels();
    }
    delete papai;
    // Repeated even if CambiarLabels has just done it, since the division names may have changed
    // the field labels after that.
    initQbeOnDesignedStatement();
}

void TFrmBiZelcu::initQbeOnDesignedStatement()
{
    TClientDataSet* ds = qbe().dataset();
    if (!ds)
        return;
    // Prepared over the designed statement, so its conditions are not added twice.
    const QString current = ds->commandText();
    // The designed text is put in for the preparation and the current text is restored afterwards.
    // Before FormCreate has stored the designed text it is empty, and the dataset's own statement
    // is used.
    if (!m_gStSQLQryBiZelcu.isEmpty())
        ds->setCommandText(m_gStSQLQryBiZelcu);
    qbe().inicializar(sessionContext().gBoUsuaAudi);
    ds->setCommandText(current);
}

void TFrmBiZelcu::companySettings()
{
    // The master form's change may have opened the course records again with new fields.
    applyLabels();
    readProgramLocations();
    readCompanySettings();
    // Relies on readCompanySettings having just set m_pwbTeno. When it is true the verifier's name
    // box is 503 wide and the lookup is hidden; otherwise the box is 470 wide and the lookup
    // shows.
    m_dbeNmbVerificador->setFixedWidth(m_pwbTeno ? 503 : 470);
    lookup(QStringLiteral("KPldCOD_EVER"))->setVisible(!m_pwbTeno);
}

void TFrmBiZelcu::readProgramLocations()
{
    const TSessionContext& s = sessionContext();
    const QString letter = s.gStTipoUsuario;
    QVariantList args{QVariant(QVariantList{helpProgramCodes()}),
                      s.gStCodiUsua + QLatin1Char(' ') + s.gStClave + QLatin1Char(' ') + s.gStCodiEmpr + letter, letter,
                      s.gStCodiUsua, QVariant()};
    appServer()->call(QStringLiteral("BuscarPathProgramaArreglo"), args);
    // The fifth argument goes out empty and is read back as the answer. value() and toList() yield
    // empty defaults, so a missing or shorter list does not fail here.
    m_programLocations = var::toString(args.value(4).toList().value(0));
    m_infoAyuda->setLocalizaciones(m_programLocations);
}

void TFrmBiZelcu::readCompanySettings()
{
    SClientDataSet* confi = openQuery(QStringLiteral("DtsPPeConfi"), QString(),
                                      {{QStringLiteral("COD_EMPR"), QVariant::fromValue(qint16(sessionContext().gStCodiEmpr.toInt()))}});
    // Trimmed first, so "S " counts as S. Another letter, a blank or a missing row gives false.
    m_pwbTeno = !confi->isEmpty() && confi->fieldByName(QStringLiteral("PWB_TENO"))->asString().trimmed() == QLatin1String("S");
    delete confi;
}
