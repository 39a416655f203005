/*
 * Shows the flag variables of a list of codes in a read-only grid, with their values for the
 * current company. The constructor turns the codes into one statement and ties dataset, data
 * source and grid together, but opens nothing. The first show runs load(), which finds the
 * company's country through a second dataset, binds company and country to the statement and opens
 * it; the rows then reach the grid through the data source.
 */
#include "groups/TDlgVexflags.h"

#include "data/SClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/db/TStringField.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"
#include "session/TSessionContext.h"

#include "platform/ui/UiErrors.h"

#include <QHeaderView>
#include <QVBoxLayout>

TDlgVexflags::TDlgVexflags(QWidget* owner, const QStringList& codes, TCustomRemoteServer* connection)
    : QDialog(owner), m_codes(codes), m_connection(connection)
{
    setObjectName(QStringLiteral("DlgVexflags"));
    setWindowTitle(QStringLiteral("Vexflags asociados al proceso"));
    resize(632, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Both datasets share provider and connection, and have the dialog as parent, so they are
    // deleted with it.
    auto makeQuery = [this, connection](const char* name) {
        auto* q = new SClientDataSet(this);
        q->setName(QString::fromLatin1(name));
        q->setProviderName(QStringLiteral("DtsPTemporal"));
        q->setRemoteServer(connection);
        q->setAutoApply(false);
        return q;
    };
    m_qry = makeQuery("QryGnVexif");
    m_tmp = makeQuery("CdsTemporal");
    m_qry->setCommandText(flagStatement(m_codes));
    m_qry->addField<TStringField>(QStringLiteral("COD_VARI"), FieldKind::Data, 30);
    m_qry->addField<TStringField>(QStringLiteral("VAL_VARI"), FieldKind::Data, 255);
    // The memo is shown through a text copy of it.
    m_qry->addField<TStringField>(QStringLiteral("DtfDesVari"), FieldKind::Calculated, 255);
    // DES_VARI is selected by the statement but not added as a field above, so it is looked up on
    // each call; when the lookup finds nothing, the description is left unset instead of failing.
    m_qry->OnCalcFields = [](TDataSet* ds) {
        if (TField* memo = ds->findField(QStringLiteral("DES_VARI")))
            ds->fieldByName(QStringLiteral("DtfDesVari"))->setAsString(memo->asString());
    };
    m_source = new TDataSource(this);
    m_source->setDataSet(m_qry);

    m_grid = new TDBGrid(this);
    m_grid->setObjectName(QStringLiteral("DbgGnVexif"));
    m_grid->setReadOnly(true);
    m_grid->setDataSource(m_source);
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"COD_VARI", "Código", 76}, {"DtfDesVari", "Descripción", 412}, {"VAL_VARI", "VAL_VARI", 96}};
    for (const auto& c : columns) {
        TColumn* col = m_grid->columns()->add();
        col->setFieldName(QString::fromLatin1(c.field));
        // Titles hold accented letters, as in "Código", so they are read as UTF-8; the field names
        // are plain ASCII.
        col->setTitleCaption(QString::fromUtf8(c.title));
        col->setWidth(c.width);
    }
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    layout->addWidget(m_grid);
}

// The first code opens a bracket and the last one closes it, which keeps the ORs under the AND:
// codes A and B give AND (COD_VARI = 'A'  OR COD_VARI = 'B'). A single code opens and closes it at
// once. An empty list adds no condition on the code, leaving only those on company and country.
QString TDlgVexflags::flagStatement(const QStringList& codes)
{
    QString sql = QStringLiteral(" SELECT COD_VARI, DES_VARI, VAL_VARI  FROM GN_VEXIF  WHERE ((EMP_VARI = :EMPVARI) OR (EMP_VARI = 0)) AND"
                                 "        ((PAI_VARI = :PAIVARI) OR (PAI_VARI = 0))");
    for (int i = 0; i < codes.size(); ++i) {
        const QString quoted = u'\'' + QString(codes[i]).replace(u'\'', QStringLiteral("''")) + u'\'';
        if (i == 0)
            sql += QStringLiteral(" AND (COD_VARI = %1 ").arg(quoted) + (codes.size() == 1 ? QStringLiteral(")") : QString());
        else if (i < codes.size() - 1)
            sql += QStringLiteral(" OR COD_VARI = %1 ").arg(quoted);
        else
            sql += QStringLiteral(" OR COD_VARI = %1)").arg(quoted);
    }
    return sql;
}

void TDlgVexflags::load()
{
    const int company = sessionContext().gSmEmpresaActual;
    m_tmp->close();
    m_tmp->setCommandText(QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :CODEMPR"));
    m_tmp->params().paramByName(QStringLiteral("CODEMPR")).setValue(company);
    m_tmp->open();
    // Country 1 stays in force when the company has no row, or its PAI_EMPR is missing or null.
    int country = 1;
    if (!m_tmp->isEmpty()) {
        const TField* f = m_tmp->findField(QStringLiteral("PAI_EMPR"));
        if (f && !f->isNull())
            country = f->asInteger();
    }
    m_tmp->close();
    m_qry->close();
    m_qry->params().paramByName(QStringLiteral("EMPVARI")).setValue(company);
    m_qry->params().paramByName(QStringLiteral("PAIVARI")).setValue(country);
    m_qry->open();
    // Set last, so a load that throws leaves it false and the next show tries again.
    m_loaded = true;
}

void TDlgVexflags::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded)
        UiErrors::guard([this] { load(); });
}
