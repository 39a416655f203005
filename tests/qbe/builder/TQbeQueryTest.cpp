/*
 * Drives the query builder through a real client dataset whose provider records requests instead
 * of reaching a server. A test sets the company, tag or extra filters, initialises the builder,
 * runs a condition and then compares the last recorded statement with the exact SQL expected. The
 * fixture shares one provider, dataset and builder within a test and makes them anew for the next.
 * Order matters: initialising captures the dataset's statement, and later runs are built on that
 * copy.
 */
#include "qbe/builder/TQbeQuery.h"

#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TStringField.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Serves empty packets of fixed columns and keeps every request; fails on demand.
class RecordingProvider : public IDataProvider {
public:
    // The request is stored before the failure hook runs, so a refused statement is recorded too.
    DataPacket getData(const DataRequest& request) override
    {
        requests << request;
        if (failure)
            failure();
        DataPacket p;
        // A packet with columns but no rows is enough for the dataset to open and create its
        // fields.
        p.rows = RowStore(columns);
        return p;
    }
    ApplyResult applyUpdates(const ApplyRequest&) override { return {}; }

    // Has to be filled before the dataset opens, since the packet takes its layout from here.
    FieldDefs columns;
    // Called on each fetch while set, and expected to throw; an empty function lets the fetch
    // succeed.
    std::function<void()> failure;
    // Oldest first, with the parameters as they stood when the request was made.
    QVector<DataRequest> requests;
};

FieldDef column(const char* name, FieldType type, int size = 0)
{
    FieldDef d;
    d.name = QString::fromUtf8(name);
    d.type = type;
    d.size = size;
    return d;
}

// The test keeps its own share of the provider, so it can change the columns or the failure while
// the dataset is using it.
class TQbeQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider = std::make_shared<RecordingProvider>();
        // The list mixes searchable columns with ones the descriptors are expected to leave out,
        // such as COD_EMPR and ADJ_GUID; the descriptor test depends on this order.
        provider->columns = {column("COD_EMPR", FieldType::Smallint), column("RMT_ZELC", FieldType::Integer),
                             column("COD_EMPL", FieldType::Float),   column("NOM_CURS", FieldType::String, 60),
                             column("FEC_INIC", FieldType::DateTime), column("ACT_USUA", FieldType::String, 8),
                             column("ADJ_GUID", FieldType::String, 36), column("CAS_CONT", FieldType::String, 1)};
        ds.setRemoteServer(provider);
        ds.setProviderName(QStringLiteral("DtsPBiZelcu"));
        ds.setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU"));
        qbe.setDataset(&ds);
    }

    // Empty before the first request, so a test whose run never fetched fails on the comparison
    // instead of reading past the vector.
    QString lastStatement() const { return provider->requests.isEmpty() ? QString() : provider->requests.last().commandText; }

    std::shared_ptr<RecordingProvider> provider;
    TClientDataSet ds;
    // Declared after the dataset it points to, so it is destroyed first.
    TQbeQuery qbe;
};

TEST_F(TQbeQueryTest, EveryRunStartsFromTheOriginalStatement)
{
    qbe.setCodEmpr(QStringLiteral("1"));
    qbe.inicializar(false);
    qbe.kquery(QStringLiteral(" and (UPPER(NOM_CURS) like UPPER('excel'))"));
    EXPECT_EQ(lastStatement(), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 and (UPPER(NOM_CURS) like UPPER('excel'))"));
    EXPECT_TRUE(ds.active());

    // Company 0 adds no condition, so the filter brings its own WHERE. If the second run were
    // built on the first one's text, COD_EMPR = 1 and the earlier filter would still be there.
    qbe.setCodEmpr(QStringLiteral("0"));
    qbe.kquery(QStringLiteral(" WHERE 1=0"));
    EXPECT_EQ(lastStatement(), QStringLiteral("SELECT * FROM BI_ZELCU WHERE 1=0"));
    EXPECT_EQ(ds.commandText(), lastStatement());
    EXPECT_EQ(qbe.originalSql(), QStringLiteral("SELECT * FROM BI_ZELCU"));
}

TEST_F(TQbeQueryTest, OwnerGivesParametersBeforeTheConditionIsAppended)
{
    ds.setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR AND RMT_ZELC = :P_RMT_ZELC"));
    qbe.setTag(1);
    qbe.setCodEmpr(QStringLiteral("3"));
    qbe.inicializar(false);
    // Captures the statement at the moment the owner is called: the company condition is already
    // in it, the user's filter is not yet.
    QStringList seen;
    qbe.OnSetupParametros = [&](TClientDataSet* d) {
        seen << d->commandText();
        // Parameters are found by name whatever the case, as the lower-case p_rmt_zelc shows.
        d->params().paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(3);
        d->params().paramByName(QStringLiteral("p_rmt_zelc")).setAsInteger(44);
    };

    qbe.kquery(QStringLiteral(" and (NOM_CURS = 'X')"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0], QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR AND RMT_ZELC = :P_RMT_ZELC AND COD_EMPR = 3"));
    // This reference points into the request list and may dangle once another request is appended,
    // so it is read before the next run.
    const DataRequest& plain = provider->requests.last();
    EXPECT_EQ(plain.commandText, seen[0] + QStringLiteral(" and (NOM_CURS = 'X')"));
    ASSERT_EQ(plain.params.size(), 2);
    EXPECT_EQ(plain.params[1].value.toInt(), 44);

    // The joined form carries the original conditions, so the owner is asked too.
    QbeExtraFilters f;
    f.stateLetters = QStringLiteral("A");
    qbe.setExtraFilters(f);
    qbe.run(QStringLiteral(" and (NOM_CURS = 'X')"));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_FALSE(seen[1].contains(QStringLiteral("NOM_CURS"))) << seen[1].toStdString();
    const DataRequest& joined = provider->requests.last();
    // The original conditions move into the sub-select in brackets with their placeholders, which
    // is why the values 3 and 44 are still needed.
    EXPECT_TRUE(joined.commandText.contains(QStringLiteral("IN (SELECT DISTINCT BI_ZELCU.COD_EMPL FROM BI_ZELCU, NM_CONTR WHERE "
                                                           "(COD_EMPR = :P_COD_EMPR AND RMT_ZELC = :P_RMT_ZELC)")))
        << joined.commandText.toStdString();
    EXPECT_TRUE(joined.commandText.endsWith(QStringLiteral(" and (NOM_CURS = 'X')")));
    ASSERT_EQ(joined.params.size(), 2);
    EXPECT_EQ(joined.params[0].value.toInt(), 3);
}

// The extra filters decide the form: the same call with the same condition gives the plain
// statement without them and a sub-select on BI_EMPLE with them.
TEST_F(TQbeQueryTest, RunJoinsOnlyWithExtraFilters)
{
    qbe.setCodEmpr(QStringLiteral("2"));
    qbe.prepare();
    qbe.run(QStringLiteral(" and (RMT_ZELC > 1)"));
    EXPECT_EQ(lastStatement(), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 2 and (RMT_ZELC > 1)"));

    QbeExtraFilters f;
    f.setEmployee(QbeExtraFilters::employeeIndex(u"NOM_EMPL"), QStringLiteral("ana"));
    qbe.setExtraFilters(f);
    qbe.run(QStringLiteral(" and (RMT_ZELC > 1)"));
    // The company is tested both outside and inside the sub-select. The user's condition goes
    // after the closing bracket, where BI_ZELCU is the one table in FROM, so its unqualified
    // RMT_ZELC is not ambiguous.
    EXPECT_EQ(lastStatement(),
              QStringLiteral("SELECT BI_ZELCU.* FROM BI_ZELCU WHERE BI_ZELCU.COD_EMPR = 2 AND BI_ZELCU.COD_EMPL IN "
                             "(SELECT DISTINCT BI_ZELCU.COD_EMPL FROM BI_ZELCU, BI_EMPLE WHERE BI_ZELCU.COD_EMPR = 2 AND "
                             "BI_ZELCU.COD_EMPR = BI_EMPLE.COD_EMPR AND BI_ZELCU.COD_EMPL = BI_EMPLE.COD_EMPL AND "
                             "(UPPER (BI_EMPLE.NOM_EMPL) LIKE UPPER ('ana'))) and (RMT_ZELC > 1)"));
}

TEST_F(TQbeQueryTest, OpeningErrorsShowTheStatement)
{
    qbe.setCodEmpr(QStringLiteral("1"));
    qbe.inicializar(false);

    provider->failure = [] { throw EDatabaseError(QStringLiteral("no such column: NOM_CURZ")); };
    try {
        qbe.kquery(QStringLiteral(" and (NOM_CURZ = 1)"));
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The database's message comes first, then the heading and the full statement, separated
        // by bare carriage returns; lastError keeps the same text.
        const QString expected = QStringLiteral("no such column: NOM_CURZ\rCriterio de Busqueda :\r"
                                                "SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 and (NOM_CURZ = 1)");
        EXPECT_EQ(e.message(), expected);
        EXPECT_EQ(qbe.lastError(), expected);
    }

    // Errors that are not the database's pass unchanged.
    provider->failure = [] { throw ERemoteError(QStringLiteral("Sesión vencida")); };
    // The database handler stands first so that an error rewrapped as EDatabaseError is reported
    // as a failure.
    try {
        qbe.kquery(QString());
        FAIL() << "no error";
    } catch (const EDatabaseError&) {
        FAIL() << "wrapped";
    } catch (const ERemoteError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sesión vencida"));
    }

    // A run that succeeds clears the error left by an earlier one.
    provider->failure = nullptr;
    qbe.kquery(QString());
    EXPECT_TRUE(qbe.lastError().isEmpty());
}

// The code is checked before the dataset is touched, in both the plain and the joined form: after
// the throw it is still open, with its old statement, and no request has gone out.
TEST_F(TQbeQueryTest, BadCompanyCodeLeavesTheDatasetAsItWas)
{
    qbe.setCodEmpr(QStringLiteral("1"));
    qbe.inicializar(false);
    qbe.kquery(QString());
    const QString before = ds.commandText();
    const auto requests = provider->requests.size();

    qbe.setCodEmpr(QStringLiteral("1 OR 1=1"));
    EXPECT_THROW(qbe.kquery(QString()), EConvertError);
    EXPECT_THROW(qbe.kqueryJoin(QString()), EConvertError);
    EXPECT_TRUE(ds.active());
    EXPECT_EQ(ds.commandText(), before);
    EXPECT_EQ(provider->requests.size(), requests);
}

TEST_F(TQbeQueryTest, StatementIsAnalysedOnceUnlessRefreshed)
{
    qbe.setCodEmpr(QStringLiteral("1"));
    qbe.inicializar(false);
    // This change comes after initialising, so the run ignores it: the alias Z is missing from the
    // statement sent.
    ds.setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU Z"));
    qbe.kquery(QString());
    EXPECT_EQ(lastStatement(), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1"));

    // The last run replaced the command text with its own. Without setting it again, initialising
    // would take the text with WHERE COD_EMPR = 1 as the original.
    ds.setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU Z"));
    qbe.inicializar(false);
    qbe.kquery(QString());
    EXPECT_EQ(lastStatement(), QStringLiteral("SELECT * FROM BI_ZELCU Z WHERE Z.COD_EMPR = 1"));
    EXPECT_EQ(qbe.statement().tableRef(), QStringLiteral("Z"));
}

TEST_F(TQbeQueryTest, DescriptorsComeFromTheDatasetAndKeepTheirConditions)
{
    // A calculated field has no column to search on, so it must not appear among the descriptors.
    auto* calc = ds.addField<TStringField>(QStringLiteral("DtfNomEmpl"), FieldKind::Calculated, 35);
    calc->setDisplayLabel(QStringLiteral("Nombres"));
    qbe.setExcluirCampos({QStringLiteral("RMT_ZELC")});
    qbe.inicializar(false);
    ds.open();
    // Hiding a field drops it from the descriptors and also adds its name to the excluded list,
    // after the names given by the caller.
    ds.fieldByName(QStringLiteral("CAS_CONT"))->setVisible(false);

    // Flattens descriptors to "name:type" pairs, so one comparison covers names, types and order.
    auto names = [](const QbeFieldDescriptors& d) {
        QStringList out;
        for (const QbeFieldDescriptor& x : d)
            out << x.sqlName + u':' + x.type;
        return out.join(u' ').toStdString();
    };
    QbeFieldDescriptors d = qbe.buildDescriptors();
    EXPECT_EQ(names(d), "COD_EMPL:I NOM_CURS:S FEC_INIC:D");
    EXPECT_EQ(qbe.excluirCampos(), (QStringList{QStringLiteral("RMT_ZELC"), QStringLiteral("CAS_CONT")}));

    // The dialog's conditions survive the reopening, which makes the fields anew.
    d[1].condition = QStringLiteral("excel");
    qbe.setDescriptors(d);
    // No company was set in this test, so the condition has to open the WHERE itself.
    qbe.kquery(QStringLiteral(" where (UPPER(NOM_CURS) like UPPER('excel'))"));
    ASSERT_TRUE(ds.active());
    ds.fieldByName(QStringLiteral("CAS_CONT"))->setVisible(false);
    EXPECT_EQ(qbe.buildDescriptors()[1].condition, QStringLiteral("excel"));

    // Initialising again (on the statement the form designed) forgets them; an auditor
    // also sees the audit stamp.
    ds.setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU"));
    qbe.inicializar(true);
    d = qbe.buildDescriptors();
    EXPECT_EQ(names(d), "COD_EMPL:I NOM_CURS:S FEC_INIC:D ACT_USUA:S");
    EXPECT_EQ(d[1].condition, QString());
}

// Tells whoever writes the condition whether it must start with WHERE or with AND. A company other
// than 0 or a tag of 1 is enough for AND: the last check has tag 1 with company 0.
TEST_F(TQbeQueryTest, OpensWhereFollowsTagAndCompany)
{
    qbe.inicializar(false);
    EXPECT_TRUE(qbe.opensWhere());
    qbe.setCodEmpr(QStringLiteral("4"));
    EXPECT_FALSE(qbe.opensWhere());
    qbe.setCodEmpr(QStringLiteral("0"));
    qbe.setTag(1);
    EXPECT_FALSE(qbe.opensWhere());
}

TEST_F(TQbeQueryTest, ContractNumberStatementAsksForParametersOnce)
{
    // Replaces the fixture's columns before the dataset opens, because NRO_CONT, the contract
    // number, is what this case is about.
    provider->columns = {column("COD_EMPR", FieldType::Smallint), column("COD_EMPL", FieldType::Float),
                         column("NRO_CONT", FieldType::Integer)};
    ds.setCommandText(QStringLiteral("SELECT * FROM NM_HISTO H"));
    qbe.setCodEmpr(QStringLiteral("1"));
    qbe.inicializar(false);
    ds.open();
    qbe.buildDescriptors();
    // Counts the calls, since a joined run passes through more than one step and the owner must
    // still be asked a single time.
    int calls = 0;
    qbe.OnSetupParametros = [&](TClientDataSet*) { ++calls; };
    QbeExtraFilters f;
    f.stateLetters = QStringLiteral("J");
    qbe.setExtraFilters(f);
    qbe.run(QStringLiteral(" and (H.NRO_CONT > 0)"));
    EXPECT_EQ(calls, 1);
    // With a contract number NM_CONTR is joined directly, without a sub-select, and NRO_CONT is
    // matched besides company and employee. The state letter J becomes the list ('J'), and H.*
    // keeps the contract's columns out of the result.
    EXPECT_EQ(lastStatement(),
              QStringLiteral("SELECT H.* FROM NM_HISTO H, NM_CONTR WHERE H.COD_EMPR = 1 AND H.COD_EMPR = NM_CONTR.COD_EMPR AND "
                             "H.COD_EMPL = NM_CONTR.COD_EMPL AND H.NRO_CONT = NM_CONTR.NRO_CONT AND "
                             "NM_CONTR.IND_ACTI in ('J') and (H.NRO_CONT > 0)"));
}

} // namespace
