/*
 * Checks the standard schema description as data, without a database. Expected tables and keys are
 * written out here and compared both ways, so a table missing from either side fails. Further
 * tests pin column orders, types and sizes, then walk the whole description for consistency
 * between names, keys, indexes, private flags and links to dependent rows. The tests read one
 * shared description through schema() and do not change it, so their order does not matter.
 */
#include "appserver/schema/SchemaDescription.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const SchemaDescription& schema() { return SchemaDescription::standard(); }

// Every table the course records program reaches, with the key it is read and written by.
const struct {
    const char* table;
    // Order matters, since this is compared as a list with primaryKey. An empty list, as for
    // GN_LOGBO, means the table must have no primary key.
    std::initializer_list<const char*> key;
} kExpectedTables[] = {
    {"BI_ZELCU", {"COD_EMPR", "RMT_ZELC", "COD_EMPL"}},
    {"BI_DTPNF", {"COD_EMPR", "RMT_ZELC", "COD_REQU", "COD_ESPE", "COD_EMPL"}},
    {"BI_MODAC", {"COD_EMPR", "TIP_EDUC", "COD_MODI"}},
    {"BI_DMODA", {"COD_EMPR", "TIP_EDUC", "COD_MODI", "COD_PROF"}},
    {"AC_TIPRG", {"COD_EMPR", "COD_REGI", "TIP_APLI"}},
    {"AC_REQUI", {"COD_EMPR", "COD_REQU", "TIP_REGI", "TIP_APLI"}},
    {"AC_ESPEC", {"COD_EMPR", "COD_REQU", "COD_ESPE", "TIP_APLI"}},
    {"BI_DTPCA", {"COD_EMPR", "COD_CARG", "COD_REQU", "COD_ESPE"}},
    {"AC_PLANT", {"COD_EMPR", "RMT_PLAN"}},
    {"AC_REPLA", {"COD_EMPR", "RMT_PLAN", "COD_REQU", "COD_ESPE"}},
    {"NM_CONTR", {"COD_EMPR", "COD_EMPL", "NRO_CONT"}},
    {"BI_EMPLE", {"COD_EMPR", "COD_EMPL"}},
    {"SL_PARSL", {"COD_EMPR"}},
    {"SL_ARCON", {"COD_EMPR", "COD_CONV", "PRO_CESO", "NOM_ARCH"}},
    {"PE_CONFI", {"COD_EMPR"}},
    {"GN_PAPAI", {"COD_INTE"}},
    {"GN_EMPRE", {"COD_EMPR"}},
    {"GN_USUAR", {"COD_USUA"}},
    {"GN_UEMPR", {"COD_USUA", "COD_EMPR"}},
    {"GN_PROGR", {"COD_PROG"}},
    {"GN_PAISE", {"COD_PAIS"}},
    {"GN_DIVIP", {"COD_PAIS", "COD_DPTO", "COD_MPIO", "COD_LOCA"}},
    {"GN_WEBSE", {"COD_EMPR", "TIP_SERV"}},
    {"GN_VEXIF", {"COD_VARI", "EMP_VARI", "PAI_VARI"}},
    {"GN_DVEXI", {"COD_PROG", "COD_VARI"}},
    {"GN_LOGBO", {}},
    {"GN_DLOGE", {"RMT_ERRO"}},
    {"GN_DLOGF", {"COD_EMPR", "RMT_FLAG"}},
    {"GN_LOGPR", {"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG"}},
    {"GN_CORMT", {"COD_EMPR", "NOM_TABL"}},
    {"GN_NOTAS", {"FOR_NOTA", "RMT_NOTA"}},
    {"GN_NFILE", {"FOR_NOTA", "RMT_NOTA", "RUT_FILE"}},
    {"GN_CONOT", {"FOR_NOTA", "RMT_NOTA", "COD_EMPR", "COD_EMPL"}},
    {"GN_RADJU", {"COD_EMPR", "RAD_CONT"}},
    {"GN_ADJUN", {"COD_EMPR", "RAD_CONT", "ADJ_CONT"}},
    {SchemaDescription::kAttachmentContentTable, {"COD_EMPR", "RAD_CONT", "ADJ_CONT"}},
    {"GN_PAZOL", {"COD_EMPR"}},
    {"BI_DOCUM", {"COD_EMPR", "COD_DOCU"}},
    {"BI_DDOPR", {"COD_EMPR", "COD_DOCU", "COD_PROG"}},
    {"GN_CWORD", {"FOR_CWOR", "RMT_CWOR"}},
    {"GN_DREPO", {"FOR_DREP", "RMT_DREP"}},
    {"GN_DGRAF", {"FOR_DGRA", "RMT_DGRA"}},
    {SchemaDescription::kPayrollTreeTable, {"COD_EMPR", "RMT_NIVE"}},
    {"SV_USERS", {"COD_USUA"}},
    {"SV_RIGHTS", {"COD_USUA", "COD_PROG", "COD_EMPR"}},
    {"SV_CONFIG", {"COD_CONF"}},
    {"SV_APPLY", {"COD_USUA", "ID_REQU"}},
    {"SV_LOGFA", {"COD_USUA", "DIR_ORIG"}},
};

QStringList list(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

TEST(SchemaDescription, HoldsEveryTableWithItsKey)
{
    // Collects the names found, so that the second loop can catch the reverse case, a table in the
    // schema with no row above. Adding a table to the schema therefore needs a row in
    // kExpectedTables.
    QSet<QString> expected;
    for (const auto& e : kExpectedTables) {
        SCOPED_TRACE(e.table);
        // Asking with the lower-case name also checks that the lookup ignores case: bi_zelcu must
        // find BI_ZELCU.
        const TableDesc* t = schema().table(QString::fromLatin1(e.table).toLower());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->primaryKey, list(e.key));
        expected << t->name;
    }
    for (const QString& name : schema().tableNames())
        EXPECT_TRUE(expected.contains(name)) << name.toStdString() << " is not in the expected list";
}

TEST(SchemaDescription, KeepsTheColumnOrderAndTypesTheSuiteRelies)
{
    // GN_CORMT is inserted with three positional values.
    EXPECT_EQ(schema().table(u"GN_CORMT")->columnNames(), list({"COD_EMPR", "NOM_TABL", "RMT_MAXI"}));
    // The change log writes GN_LOGBO by position 0..7.
    const QStringList logbo = schema().table(u"GN_LOGBO")->columnNames();
    // Has to hold before columns[7] is read below, the last of the eight positions.
    ASSERT_EQ(logbo.size(), 8);
    EXPECT_EQ(logbo.mid(0, 5), list({"LOG_TIPO", "LOG_USUA", "LOG_FECH", "LOG_TABL", "LOG_REGI"}));
    EXPECT_EQ(schema().table(u"GN_LOGBO")->columns[7].type, FieldType::Float);
    // The notes list reads LIT_NOTA just before the audit stamp.
    const QStringList notas = schema().table(u"GN_NOTAS")->columnNames();
    // Counts from the end, so columns can be added earlier in the table as long as these four stay
    // last.
    EXPECT_EQ(notas.mid(notas.size() - 4), list({"LIT_NOTA", "ACT_USUA", "ACT_HORA", "ACT_ESTA"}));
    EXPECT_GE(schema().table(u"GN_WEBSE")->column(u"TIP_SERV")->size, 3);

    const struct {
        const char* table;
        const char* column;
        FieldType type;
        // Zero for numbers, dates, memos and blobs, which carry no length; for the other text
        // types it is the declared length, such as 255 for NOM_CURS.
        int size;
    } cases[] = {
        {"BI_ZELCU", "COD_EMPR", FieldType::Smallint, 0},  {"BI_ZELCU", "RMT_ZELC", FieldType::Integer, 0},
        {"BI_ZELCU", "COD_EMPL", FieldType::Float, 0},     {"BI_ZELCU", "NOM_CURS", FieldType::String, 255},
        {"BI_ZELCU", "OBS_ERVA", FieldType::String, 155},  {"BI_ZELCU", "FEC_INIC", FieldType::DateTime, 0},
        {"BI_ZELCU", "ADJ_GUID", FieldType::String, 36},   {"BI_DTPNF", "TIP_REGI", FieldType::String, 16},
        {"GN_EMPRE", "NOM_EMPR", FieldType::FixedChar, 80}, {"GN_EMPRE", "BMP_REPO", FieldType::Blob, 0},
        {"GN_NOTAS", "FOR_NOTA", FieldType::FixedChar, 20}, {"GN_NOTAS", "LIT_NOTA", FieldType::Memo, 0},
        {"GN_DLOGE", "TXT_ERRO", FieldType::Memo, 0},      {"GN_ADJUN", "ADJ_CONT", FieldType::Integer, 0},
        {"GN_DREPO", "REP_PLAN", FieldType::Blob, 0},      {"GN_DGRAF", "RMT_DGRA", FieldType::Smallint, 0},
        {SchemaDescription::kAttachmentContentTable, "ACT_USUA", FieldType::String, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const ColumnDesc* col = schema().table(QString::fromLatin1(c.table))->column(QString::fromLatin1(c.column));
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->type, c.type);
        EXPECT_EQ(col->size, c.size);
    }
}

TEST(SchemaDescription, IsWellFormed)
{
    // Accepts names such as BI_ZELCU and refuses lower case, blanks and a leading digit.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    // Kept outside the table loop because SQLite and Postgres hold index names per schema, so two
    // tables cannot share one. Column names only have to differ within their table, so that set
    // starts empty for each table.
    QSet<QString> indexNames;
    for (const TableDesc& t : schema().tables()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_TRUE(plain.match(t.name).hasMatch());
        EXPECT_FALSE(t.columns.isEmpty());
        QSet<QString> names;
        for (const ColumnDesc& c : t.columns) {
            EXPECT_TRUE(plain.match(c.name).hasMatch()) << c.name.toStdString();
            EXPECT_FALSE(names.contains(c.name)) << "duplicate " << c.name.toStdString();
            names << c.name;
            // Memo is exempt because it has no length and is described with size 0, as LIT_NOTA is
            // above.
            if (isTextType(c.type) && c.type != FieldType::Memo) {
                EXPECT_GT(c.size, 0) << c.name.toStdString();
            }
        }
        for (const QString& k : t.primaryKey) {
            // A missing column ends the whole test here, since the next line dereferences the
            // result.
            ASSERT_NE(t.column(k), nullptr) << k.toStdString();
            // SQLite can accept nulls in a primary key whose columns are not declared NOT NULL, so
            // the description has to rule them out itself.
            EXPECT_FALSE(t.column(k)->nullable) << k.toStdString();
        }
        for (const IndexDesc& ix : t.indexes) {
            EXPECT_FALSE(indexNames.contains(ix.name)) << ix.name.toStdString();
            indexNames << ix.name;
            // Creating an index on an unknown column fails, and the schema builder's failure test
            // shows that this stops the whole build.
            for (const QString& c : ix.columns)
                EXPECT_NE(t.column(c), nullptr) << ix.name.toStdString() << " " << c.toStdString();
        }
        // Server tables are private, suite tables are not.
        EXPECT_EQ(t.isPrivate, t.name.startsWith(u"SV_"));
        // One list of column names serves both tables, so each name must exist in parent and child
        // alike, and with the same type for the values to be comparable.
        for (const DependentRowsDesc& d : t.dependents) {
            const TableDesc* child = schema().table(d.table);
            ASSERT_NE(child, nullptr) << d.table.toStdString();
            EXPECT_FALSE(d.columns.isEmpty()) << d.table.toStdString();
            for (const QString& c : d.columns) {
                ASSERT_NE(t.column(c), nullptr) << d.table.toStdString() << " " << c.toStdString();
                ASSERT_NE(child->column(c), nullptr) << d.table.toStdString() << " " << c.toStdString();
                EXPECT_EQ(child->column(c)->type, t.column(c)->type) << d.table.toStdString() << " " << c.toStdString();
            }
        }
    }
}

TEST(SchemaDescription, ListsThePrivateTables)
{
    EXPECT_EQ(schema().privateTableNames(), list({"SV_USERS", "SV_RIGHTS", "SV_CONFIG", "SV_APPLY", "SV_LOGFA"}));
    // The prefix decides, in any letter case. SV_ANYTHING is no table of the schema yet counts as
    // private, while XSV_USERS below has the prefix in the wrong place and does not.
    for (const char* name : {"sv_users", "SV_RIGHTS", "Sv_Config", "SV_ANYTHING"})
        EXPECT_TRUE(schema().isPrivateTable(QString::fromLatin1(name))) << name;
    for (const char* name : {"BI_ZELCU", "gn_usuar", "XSV_USERS", ""})
        EXPECT_FALSE(schema().isPrivateTable(QString::fromLatin1(name))) << name;
}

TEST(SchemaDescription, FieldDefinitionsCarryKeysAndSizes)
{
    const FieldDefs defs = schema().table(u"BI_ZELCU")->fieldDefs();
    ASSERT_EQ(defs.size(), schema().table(u"BI_ZELCU")->columns.size());
    const int rmt = indexOfField(defs, u"rmt_zelc");
    // Guards the indexing below, and shows that the lower-case name still finds RMT_ZELC.
    ASSERT_GE(rmt, 0);
    EXPECT_TRUE(defs[rmt].providerFlags.testFlag(ProviderFlag::InKey));
    EXPECT_TRUE(defs[rmt].required);
    const int curs = indexOfField(defs, u"NOM_CURS");
    EXPECT_FALSE(defs[curs].providerFlags.testFlag(ProviderFlag::InKey));
    EXPECT_EQ(defs[curs].size, 255);
    const int mod = indexOfField(defs, u"MOD_ACAD");
    // MOD_ACAD is not in the key of BI_ZELCU, so required has to follow from more than key
    // membership.
    EXPECT_TRUE(defs[mod].required);
}

} // namespace
