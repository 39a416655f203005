// The place label rules without a window: the country rules and the level names.
#include "module/CourseFormLabels.h"

#include <gtest/gtest.h>

namespace {

// Flattens the labels level by level, three per level, in the order place, code, name. Element 5
// of the result is therefore nameLabel[1], the name label of the second level, and the expected
// lists below follow the same order.
QStringList all(const CourseFormLabels& l)
{
    QStringList out;
    for (int i = 0; i < 3; ++i)
        out << l.placeLabel[i] << l.codeLabel[i] << l.nameLabel[i];
    return out;
}

TEST(CourseFormLabels, CountryRules)
{
    struct Case {
        int country;
        bool changes;
        QStringList labels; // place, code, name label for each level
    };
    const QString cp = QString::fromUtf8("Cantón/Parroquia");
    const Case cases[] = {
        {4, true, {"Ciudad", "Ciudad", "Ciudad Curso", "Comuna", "Comuna", "Comuna Curso", "Localidad", "Localidad", "Localidad Curso"}},
        {5, true, {"Estado", "Estado", "Estado Curso", "Municipio", "Municipio", "Municipio Curso", "Localidad", "Localidad", "Localidad Curso"}},
        {2, false, {"Departamento", "Departamento", "Departamento Curso", "Municipio", "Municipio", "Municipio Curso", "Localidad", "Localidad", "Localidad Curso"}},
        {1, false, {"Departamento", "Departamento", "Departamento Curso", "Municipio", "Municipio", "Municipio Curso", "Localidad", "Localidad", "Localidad Curso"}},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that labels set for one country cannot pass for the
        // result of the next. Countries 1 and 2 expect the labels a new object starts with.
        CourseFormLabels l;
        EXPECT_EQ(l.applyCountry(c.country), c.changes) << c.country;
        EXPECT_EQ(all(l), c.labels) << c.country;
    }
}

TEST(CourseFormLabels, StartLabelsFollowCountryTwoOnly)
{
    struct Case {
        bool found;
        int country;
        QString first, second;
    };
    const Case cases[] = {
        {true, 2, "Provincia", QString::fromUtf8("Cantón/Parroquia")},
        {false, 2, "Departamento", "Municipio"},
        {true, 1, "Departamento", "Municipio"},
    };
    for (const Case& c : cases) {
        // The replacement needs both conditions. Country 2 with found false keeps "Departamento",
        // and so does country 1 with found true.
        CourseFormLabels l;
        l.applyCountry(c.country);
        l.applyStartCountry(c.found, c.country);
        EXPECT_EQ(l.placeLabel[0], c.first) << c.country;
        EXPECT_EQ(l.codeLabel[0], c.first);
        EXPECT_EQ(l.placeLabel[1], c.second);
        EXPECT_EQ(l.codeLabel[1], c.second);
    }
}

// The start-up runs after the company change of the starting company: its labels must not
// undo what that company's country and level names gave.
TEST(CourseFormLabels, StartLabelsKeepTheCompanyRules)
{
    CourseFormLabels chile;
    chile.applyCountry(4);
    // The first list feeds the place and code labels, the second the name labels. The blank third
    // entry leaves "Localidad" as it was.
    chile.applyDivisionNames({"Ciudad", "Comuna", ""}, {"Ciudad", "Comuna", ""});
    chile.applyStartCountry(true, 4);
    EXPECT_EQ(all(chile), (QStringList{"Ciudad", "Ciudad", "Ciudad Curso", "Comuna", "Comuna", "Comuna Curso", "Localidad",
                                       "Localidad", "Localidad Curso"}));

    CourseFormLabels peru;
    peru.applyCountry(3);
    peru.applyDivisionNames({"Departamento", "Provincia", "Distrito"}, {"Departamento", "Provincia", "Distrito"});
    peru.applyStartCountry(true, 3);
    EXPECT_EQ(peru.placeLabel[1], QStringLiteral("Provincia"));
    EXPECT_EQ(peru.nameLabel[2], QStringLiteral("Distrito Curso"));
}

TEST(CourseFormLabels, BlankLevelNamesLeaveLabels)
{
    // Blank covers both the empty string and spaces alone. In level 0 the lists differ on purpose:
    // "Estado" reaches the place and code labels, while "Entidad" reaches the name label with its
    // suffix, giving "Entidad Curso".
    CourseFormLabels l;
    l.applyCountry(5);
    l.applyDivisionNames({"Estado", "  ", ""}, {"Entidad", "", "   "});
    EXPECT_EQ(all(l), (QStringList{"Estado", "Estado", "Entidad Curso", "Municipio", "Municipio", "Municipio Curso",
                                   "Localidad", "Localidad", "Localidad Curso"}));
}

TEST(CourseFormLabels, Remplazar)
{
    struct Case {
        QString current, newLabel, adi, expected;
    };
    // A blank new label keeps the current one, whatever the suffix. A blank suffix adds nothing,
    // not even a trailing space: "Nuevo" with two spaces stays "Nuevo".
    const Case cases[] = {
        {"Viejo", "Nuevo", "", "Nuevo"},     {"Viejo", "Nuevo", "Curso", "Nuevo Curso"},
        {"Viejo", "   ", "Curso", "Viejo"}, {"Viejo", "", "", "Viejo"},
        {"Viejo", "Nuevo", "  ", "Nuevo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CourseFormLabels::remplazar(c.current, c.newLabel, c.adi), c.expected) << c.newLabel.toStdString();

    QStringList list{"a"};
    // Writing past the end grows the list first: index 2 of a one-item list puts an empty string
    // at index 1. An index in range replaces its item.
    CourseFormLabels::remplazar(list, 2, "c");
    EXPECT_EQ(list, (QStringList{"a", "", "c"}));
    CourseFormLabels::remplazar(list, 0, "z");
    EXPECT_EQ(list.first(), QStringLiteral("z"));
}

} // namespace
