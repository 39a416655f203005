#pragma once
// The place labels of the course form: the captions of the three place labels of the
// course location and the display labels of the place columns, which follow the country
// of the current company. Kept as plain texts so the rules run without a window; the form
// copies them onto its labels, fields and grid titles.
//
//     CourseFormLabels l;
//     l.applyCountry(4);                            // "Ciudad", "Comuna"
//     l.applyDivisionNames({"Ciudad", "Comuna", ""}, {"Ciudad", "Comuna", ""});
#include <QString>
#include <QStringList>

class CourseFormLabels {
public:
    // The three place labels of the course location (department, municipality, locality).
    QString placeLabel[3] = {QStringLiteral("Departamento"), QStringLiteral("Municipio"), QStringLiteral("Localidad")};
    // Display labels of DTO_CURS, MPI_CURS, LOC_CURS.
    QString codeLabel[3] = {QStringLiteral("Departamento"), QStringLiteral("Municipio"), QStringLiteral("Localidad")};
    // Display labels of DtfDptoCurso, DtfMpioCurso, DtfLocaCurso.
    QString nameLabel[3] = {QStringLiteral("Departamento Curso"), QStringLiteral("Municipio Curso"),
                            QStringLiteral("Localidad Curso")};

    // The labels at start-up from the company's PAI_EMPR (found: the company has a row).
    // They are the base under the company's own rules: the country rule and the level
    // names of the last company change are applied on top again, so a company of country
    // 4 or with its own level names shows them from the start, as after any change.
    void applyStartCountry(bool found, int country);
    // The country rules of a company change; true when they changed something, so the
    // query-by-example dialog must be prepared again to show the new labels.
    bool applyCountry(int country);
    // The country's level names (DVP_COL1..3 and DVP_COC1..3 of GN_PAPAI); a blank name
    // leaves its label as it is.
    void applyDivisionNames(const QStringList& levelNames, const QStringList& courseNames);

    // NewLabel, joined to LabelAdi with a blank when that is not blank; the current text
    // when NewLabel is blank.
    static QString remplazar(const QString& current, const QString& newLabel, const QString& labelAdi = QString());
    // Puts a text at a position of a list of texts (a list shorter than that is padded).
    static void remplazar(QStringList& list, int position, const QString& text);

private:
    int m_country = 0;
    QStringList m_levelNames;
    QStringList m_courseNames;
};
