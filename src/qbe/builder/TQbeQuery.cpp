/*
 * Rewrites a dataset's statement and reopens the dataset for each query-by-example run.
 * inicializar or prepare first captures the command text and, unless m_refrescar is set, its
 * analysis. kquery and kqueryJoin then have QbeQueryBuilder produce a base and a suffix from that
 * analysis, and apply puts them on the dataset. Since apply overwrites the command text, the
 * original has to be captured before the first run, which is why the run methods call prepare
 * themselves.
 */
#include "qbe/builder/TQbeQuery.h"

#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "qbe/builder/QbeDescriptorBuilder.h"
#include "qbe/builder/QbeQueryBuilder.h"

QVector<QbeFieldInfo> TQbeQuery::fieldInfos(const TClientDataSet& dataset)
{
    QVector<QbeFieldInfo> infos;
    if (!dataset.fields().isEmpty()) {
        for (const TField* f : dataset.fields()) {
            QbeFieldInfo info;
            info.name = f->fieldName();
            info.displayLabel = f->displayLabel();
            info.type = f->dataType();
            info.kind = f->fieldKind();
            info.visible = f->visible();
            info.position = f->fieldNo();
            infos << info;
        }
        return infos;
    }
    // A dataset never opened still knows its columns from its definitions.
    for (int i = 0; i < dataset.fieldDefs().size(); ++i) {
        const FieldDef& d = dataset.fieldDefs()[i];
        // Only name, type and position are filled in here; the other members keep their initial
        // values.
        QbeFieldInfo info;
        info.name = d.name;
        info.type = d.type;
        info.position = i;
        infos << info;
    }
    return infos;
}

TClientDataSet& TQbeQuery::checkedDataset() const
{
    // m_dataset is a QPointer, so this catches a dataset that has since been destroyed as well as
    // one never assigned.
    if (!m_dataset)
        throw EDatabaseError(QStringLiteral("Query By Example sin Dataset asignado"));
    return *m_dataset;
}

void TQbeQuery::analyse()
{
    m_statement = QbeStatement::analyze(checkedDataset().commandText());
}

void TQbeQuery::inicializar(bool auditor)
{
    TClientDataSet& ds = checkedDataset();
    m_descriptors.clear();
    m_auditor = auditor;
    if (!m_refrescar)
        analyse();
    // Unlike prepare, this captures on every call, so the dataset must hold the statement meant as
    // the original at that moment.
    m_original = ds.commandText();
    m_initialised = true;
}

void TQbeQuery::prepare()
{
    // Later calls must do nothing: by then the dataset may hold a rewritten statement, which would
    // be taken for the original.
    if (m_initialised)
        return;
    TClientDataSet& ds = checkedDataset();
    if (!m_refrescar)
        analyse();
    m_original = ds.commandText();
    m_initialised = true;
}

const QbeStatement& TQbeQuery::statementForRun()
{
    // Re-analysed runs read the statement they start from: the original.
    if (m_refrescar)
        m_statement = QbeStatement::analyze(m_original);
    return m_statement;
}

bool TQbeQuery::opensWhere() const
{
    QbeQueryBuilder b(m_statement);
    b.setTag(m_tag);
    b.setCompanyCode(m_codEmpr);
    return b.opensWhere();
}

const QbeFieldDescriptors& TQbeQuery::buildDescriptors()
{
    prepare();
    const QVector<QbeFieldInfo> infos = fieldInfos(checkedDataset());
    // The adjusted list is stored before build receives it. The previous descriptors go in as the
    // last argument and are replaced by the result.
    m_excluirCampos = QbeDescriptorBuilder::adjustExcluded(m_excluirCampos, infos);
    m_descriptors = QbeDescriptorBuilder::build(infos, statementForRun(), m_excluirCampos, m_refrescar, m_auditor,
                                                m_descriptors);
    return m_descriptors;
}

bool TQbeQuery::datasetHasCompanyField() const
{
    const TClientDataSet& ds = checkedDataset();
    if (ds.fields().isEmpty() && ds.fieldDefs().isEmpty())
        return true; // not known yet: the suite's tables carry the company
    return ds.findField(QStringLiteral("COD_EMPR")) != nullptr
        || indexOfField(ds.fieldDefs(), u"COD_EMPR") >= 0;
}

void TQbeQuery::apply(const QbeStatementText& text)
{
    TClientDataSet& ds = checkedDataset();
    ds.close();
    ds.setCommandText(text.base);
    if (OnSetupParametros)
        OnSetupParametros(&ds);
    // The text is read back from the dataset, so a change OnSetupParametros makes to it is kept.
    // Trimming removes any blank at the end of the base, so the suffix must bring its own leading
    // one, as in " AND 1=0".
    ds.setCommandText(ds.commandText().trimmed() + text.suffix);
    try {
        ds.open();
    } catch (const EDatabaseError& e) {
        // The command text is still the failed statement here, which lets the message quote
        // exactly what was run.
        m_lastError = e.message() + QStringLiteral("\rCriterio de Busqueda :\r") + ds.commandText();
        throw EDatabaseError(m_lastError);
    }
    m_lastError.clear();
}

void TQbeQuery::kquery(const QString& condition)
{
    prepare();
    // prepare has to come first, because with m_refrescar set statementForRun analyses m_original.
    QbeQueryBuilder b(statementForRun());
    b.setTag(m_tag);
    b.setCompanyCode(m_codEmpr);
    apply(b.kquery(condition));
}

void TQbeQuery::kqueryJoin(const QString& condition)
{
    prepare();
    QbeQueryBuilder b(statementForRun());
    b.setTag(m_tag);
    b.setCompanyCode(m_codEmpr);
    b.setDescriptors(m_descriptors);
    b.setFilters(m_filters);
    b.setHasCompanyField(datasetHasCompanyField());
    b.setDateFormat(m_formatoFecha);
    apply(b.kqueryJoin(condition));
}

void TQbeQuery::run(const QString& condition)
{
    if (m_filters.any())
        kqueryJoin(condition);
    else
        kquery(condition);
}
