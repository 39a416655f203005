/*
 * Works out the place captions in layers: the start-up country sets a base, the rules of the
 * current country go over it, and the level names go last and win where they are not blank. The
 * country and names last applied are remembered so that applyStartCountry can lay them on again.
 */
#include "module/CourseFormLabels.h"

void CourseFormLabels::applyStartCountry(bool found, int country)
{
    // Without a company row the country is ignored and the default pair is used.
    const bool ecuador = found && country == 2;
    const QString first = ecuador ? QStringLiteral("Provincia") : QStringLiteral("Departamento");
    const QString second = ecuador ? QString::fromUtf8("Cantón/Parroquia") : QStringLiteral("Municipio");
    placeLabel[0] = codeLabel[0] = first;
    placeLabel[1] = codeLabel[1] = second;
    applyCountry(m_country);
    applyDivisionNames(m_levelNames, m_courseNames);
}

bool CourseFormLabels::applyCountry(int country)
{
    m_country = country;
    switch (country) {
    case 4:
        placeLabel[0] = codeLabel[0] = QStringLiteral("Ciudad");
        nameLabel[0] = QStringLiteral("Ciudad Curso");
        placeLabel[1] = codeLabel[1] = QStringLiteral("Comuna");
        nameLabel[1] = QStringLiteral("Comuna Curso");
        return true;
    case 5:
        placeLabel[0] = codeLabel[0] = QStringLiteral("Estado");
        nameLabel[0] = QStringLiteral("Estado Curso");
        return true;
    default:
        return false;
    }
}

void CourseFormLabels::applyDivisionNames(const QStringList& levelNames, const QStringList& courseNames)
{
    m_levelNames = levelNames;
    m_courseNames = courseNames;
    for (int i = 0; i < 3; ++i) {
        // value() gives an empty text past the end of a list, so a short list leaves the remaining
        // labels alone.
        const QString level = levelNames.value(i);
        placeLabel[i] = remplazar(placeLabel[i], level);
        codeLabel[i] = remplazar(codeLabel[i], level);
        nameLabel[i] = remplazar(nameLabel[i], courseNames.value(i), QStringLiteral("Curso"));
    }
}

QString CourseFormLabels::remplazar(const QString& current, const QString& newLabel, const QString& labelAdi)
{
    // Blankness is judged on the trimmed text, but the label is used as given: "Ciudad" with
    // "Curso" gives "Ciudad Curso".
    if (newLabel.trimmed().isEmpty())
        return current;
    if (labelAdi.trimmed().isEmpty())
        return newLabel;
    return newLabel + QLatin1Char(' ') + labelAdi;
}

void CourseFormLabels::remplazar(QStringList& list, int position, const QString& text)
{
    if (position < 0)
        return;
    // Position 2 in an empty list first grows it to three texts.
    while (list.size() <= position)
        list.append(QString());
    list[position] = text;
}
