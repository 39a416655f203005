/*
 * Checks which dataset fields are offered for querying and how they are described. isOffered is
 * tested field by field, adjustExcluded for its handling of CAS_CONT, and build for the whole
 * path: fields, analysed statement and the descriptors of the last run go in, and a list with SQL
 * name, label, type letter and kept condition comes out. Small helpers make the field records, so
 * that each case shows just what sets it apart.
 */
#include "qbe/builder/QbeDescriptorBuilder.h"

#include <gtest/gtest.h>

namespace {

// The label is left unset, which the descriptor test uses to see the field name take its place.
QbeFieldInfo field(const char* name, FieldType type = FieldType::String, int position = 0)
{
    QbeFieldInfo f;
    f.name = QString::fromUtf8(name);
    f.type = type;
    f.position = position;
    return f;
}

// refresh and auditor are the two switches of isOffered. In the table below the first lets the
// company field through, and the second the audit fields.
struct OfferCase {
    const char* what;
    QbeFieldInfo field;
    bool refresh;
    bool auditor;
    bool offered;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.what; }

// Takes its field by value and returns the changed copy, so calls can be nested inside the tables
// below.
QbeFieldInfo with(QbeFieldInfo f, FieldKind kind)
{
    f.kind = kind;
    return f;
}

QbeFieldInfo hidden(QbeFieldInfo f)
{
    f.visible = false;
    return f;
}

class FieldOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(FieldOffer, OnlyFieldsTheUserCanQueryAreOffered)
{
    const OfferCase& c = GetParam();
    // The blanks around DES_OCUL are deliberate: together with the lower-case field "des_ocul"
    // they show that names are compared trimmed and without regard to case.
    const QStringList excluded = {QStringLiteral(" DES_OCUL "), QStringLiteral("cas_cont")};
    EXPECT_EQ(QbeDescriptorBuilder::isOffered(c.field, excluded, c.refresh, c.auditor), c.offered);
}

// Where a field appears twice, the pair isolates one switch: COD_EMPR is refused until refresh is
// on, and ACT_USUA until the user is an auditor. ADJ_GUID is refused with both switches on, so its
// rule depends on neither. A memo is offered although a blob is not.
INSTANTIATE_TEST_SUITE_P(Rules, FieldOffer, ::testing::Values(
    OfferCase{"text field", field("NOM_CURS"), false, false, true},
    OfferCase{"calculated", with(field("DtfNomEmpl"), FieldKind::Calculated), false, false, false},
    OfferCase{"internal calculated", with(field("DtfCant"), FieldKind::InternalCalc), false, false, false},
    OfferCase{"lookup", with(field("NOM_PAIS"), FieldKind::Lookup), false, false, false},
    OfferCase{"blob", field("FOT_EMPL", FieldType::Blob), false, false, false},
    OfferCase{"memo", field("OBS_ZELC", FieldType::Memo), false, false, true},
    OfferCase{"hidden", hidden(field("NOM_CURS")), false, false, false},
    OfferCase{"company", field("COD_EMPR", FieldType::Smallint), false, false, false},
    OfferCase{"company, re-analysed each run", field("cod_empr", FieldType::Smallint), true, false, true},
    OfferCase{"attachment group", field("ADJ_GUID"), true, true, false},
    OfferCase{"excluded, blanks and case aside", field("des_ocul"), false, false, false},
    OfferCase{"audit user", field("ACT_USUA"), false, false, false},
    OfferCase{"audit time", field("ACT_HORA", FieldType::DateTime), false, false, false},
    OfferCase{"audit state", field("act_esta"), false, false, false},
    OfferCase{"audit user for an auditor", field("ACT_USUA"), false, true, true},
    OfferCase{"audit time for an auditor", field("ACT_HORA", FieldType::DateTime), false, true, true}));

TEST(QbeDescriptorBuilder, TypeLetters)
{
    // Several types share a letter: both string types give S, Date and DateTime give D, both memo
    // types give M. The numbers, but also Boolean and Time, give I.
    const struct {
        FieldType type;
        QChar letter;
    } cases[] = {
        {FieldType::String, u'S'},   {FieldType::FixedChar, u'S'}, {FieldType::Date, u'D'},
        {FieldType::DateTime, u'D'}, {FieldType::Memo, u'M'},      {FieldType::WideMemo, u'M'},
        {FieldType::Smallint, u'I'}, {FieldType::Integer, u'I'},   {FieldType::Float, u'I'},
        {FieldType::Currency, u'I'}, {FieldType::Boolean, u'I'},   {FieldType::Time, u'I'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QbeFieldDescriptor::typeLetter(c.type), c.letter) << fieldTypeName(c.type).toStdString();
}

// CAS_CONT is excluded by default and leaves the list when the dataset shows it as a visible
// field.
TEST(QbeDescriptorBuilder, CasContIsExcludedUnlessShown)
{
    const QVector<QbeFieldInfo> shown = {field("NOM_CURS"), field("CAS_CONT")};
    const QVector<QbeFieldInfo> notShown = {field("NOM_CURS"), hidden(field("CAS_CONT"))};
    const QStringList others = {QStringLiteral("DES_OCUL")};

    // The entry is removed although it is written with a blank and in lower case.
    EXPECT_EQ(QbeDescriptorBuilder::adjustExcluded(others + QStringList{QStringLiteral(" cas_cont")}, shown), others);
    // A hidden CAS_CONT counts as not shown, just like one that is missing from the fields
    // altogether, as in the next check.
    EXPECT_EQ(QbeDescriptorBuilder::adjustExcluded(others, notShown), others + QStringList{QStringLiteral("CAS_CONT")});
    EXPECT_EQ(QbeDescriptorBuilder::adjustExcluded(others, {field("NOM_CURS")}), others + QStringList{QStringLiteral("CAS_CONT")});
    // Applying it again changes nothing.
    const QStringList once = QbeDescriptorBuilder::adjustExcluded(others, notShown);
    // Appending without looking would put CAS_CONT in the list twice here.
    EXPECT_EQ(QbeDescriptorBuilder::adjustExcluded(once, notShown), once);
}

TEST(QbeDescriptorBuilder, DescriptorsNameLabelAndTypeEachOfferedField)
{
    // The one field with a label of its own; the others must fall back to their names.
    QbeFieldInfo curso = field("NOM_CURS", FieldType::String, 3);
    curso.displayLabel = QStringLiteral("Nombre Curso");
    const QVector<QbeFieldInfo> fields = {
        field("COD_EMPR", FieldType::Smallint, 0), curso, field("FEC_INIC", FieldType::DateTime, 4),
        with(field("DtfNomEmpl"), FieldKind::Calculated), field("HOR_CURS", FieldType::Float, 5),
    };
    // The alias Z has to turn up in the SQL names below, as in Z.NOM_CURS.
    const QbeStatement st = QbeStatement::analyze(u"SELECT * FROM BI_ZELCU Z");
    const QbeFieldDescriptors d = QbeDescriptorBuilder::build(fields, st, {}, false, false, {});
    // Three of five remain: COD_EMPR drops out because refresh is off, DtfNomEmpl because it is
    // calculated. The check is fatal since the lines below index the list.
    ASSERT_EQ(d.size(), 3);
    EXPECT_EQ(d[0], (QbeFieldDescriptor{QStringLiteral("NOM_CURS"), QStringLiteral("Z.NOM_CURS"),
                                         QStringLiteral("Nombre Curso"), u'S', QString()}));
    EXPECT_EQ(d[1].sqlName, QStringLiteral("Z.FEC_INIC"));
    EXPECT_EQ(d[1].label, QStringLiteral("FEC_INIC"));
    EXPECT_EQ(d[1].type, u'D');
    EXPECT_EQ(d[2].type, u'I');

    // A joined statement names the fields by their select-list expressions.
    const QbeStatement joined = QbeStatement::analyze(u"SELECT Z.COD_EMPL, UPPER(E.NOM_EMPL) NOMBRE FROM BI_ZELCU Z, BI_EMPLE E");
    const QbeFieldDescriptors j = QbeDescriptorBuilder::build(
        {field("COD_EMPL", FieldType::Float, 0), field("NOMBRE", FieldType::String, 1)}, joined, {}, false, false, {});
    ASSERT_EQ(j.size(), 2);
    EXPECT_EQ(j[0].sqlName, QStringLiteral("Z.COD_EMPL"));
    // The field NOMBRE is just an alias of the select list, so a condition has to use the
    // expression behind it.
    EXPECT_EQ(j[1].sqlName, QStringLiteral("UPPER(E.NOM_EMPL)"));
}

TEST(QbeDescriptorBuilder, ConditionsOfTheLastRunComeBackByFieldName)
{
    const QbeStatement st = QbeStatement::analyze(u"SELECT * FROM BI_ZELCU");
    QVector<QbeFieldInfo> fields = {field("NOM_CURS"), field("DES_CURS"), field("HOR_CURS", FieldType::Float)};
    // The last argument holds the descriptors of the previous run; it is empty the first time, so
    // all conditions start blank.
    QbeFieldDescriptors first = QbeDescriptorBuilder::build(fields, st, {}, false, false, {});
    ASSERT_EQ(first.size(), 3);
    first[0].condition = QStringLiteral("juan");
    first[2].condition = QStringLiteral("> 5");

    // The fields come back in another order, one hidden since the last run.
    fields = {field("hor_curs", FieldType::Float), field("DES_CURS"), hidden(field("NOM_CURS"))};
    // Matching goes by name without regard to case: hor_curs, now at index 0, gets "> 5" from
    // index 2. Matching by index would have given it "juan".
    const QbeFieldDescriptors second = QbeDescriptorBuilder::build(fields, st, {}, false, false, first);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0].condition, QStringLiteral("> 5"));
    EXPECT_EQ(second[1].condition, QString());

    // A field hidden for one run keeps nothing: its condition is gone with it.
    fields[2].visible = true;
    // Built from second and not from first. NOM_CURS had no descriptor in second, so "juan" has
    // nowhere to come from.
    const QbeFieldDescriptors third = QbeDescriptorBuilder::build(fields, st, {}, false, false, second);
    EXPECT_EQ(third[2].condition, QString());
}

} // namespace
