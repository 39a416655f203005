#pragma once
// The statements of the notes window over GN_NOTAS, as plain values: the SQL text and the
// parameters to bind by name. Comparisons are case-insensitive: the column is wrapped in
// UPPER and the value is upper-cased here before it is bound.
//
//     NotesQuery q = NotesQuery::list({u"FrmBiZelcu"_s, u"TARVEL"_s, u"COD_EMPL"_s, u"1001"_s});
//     q.applyTo(qryGnNotas);     // command text and parameters
//
// Parameter names: USUA (user code), FORM (form name), CAMP (field name), VALO (field value
// text), each upper-cased, and FORM_EXAC (the form name as given). The note number of the
// single-note statements is written into the text as an integer (it is no outside text), so
// that the text alone, handed to the print library, selects the same notes once the library
// binds the named parameters from the scope (tarvel/HwNota.h).
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TClientDataSet;

struct NotesScope {
    QString form;
    QString user;
    QString field; // empty: notes of the form as a whole
    QString value; // the field value text of the record
};

class NotesQuery {
public:
    QString sql;
    QList<QPair<QString, QVariant>> params;

    // Q1: COUNT AS EXISTE of the user's notes and the generic notes of the scope. A field
    // name counts as given when it is not blank.
    static NotesQuery existence(const NotesScope& scope);
    // Q2: every column of the same notes; a field name counts as given when not empty.
    static NotesQuery list(const NotesScope& scope);
    // Q3: one note of the user.
    static NotesQuery oneOfUser(const QString& form, const QString& user, int number);
    // Q4: one note, the form name compared as given.
    static NotesQuery one(const QString& form, int number);
    // MAX(RMT_NOTA) AS RMT_NOTA of the form's notes.
    static NotesQuery maxNumber(const QString& form);
    // The file rows and the mail detail rows of a note.
    static NotesQuery files(const QString& form, int number);
    static NotesQuery mailRows(const QString& form, int number);

    // The columns of GN_NOTAS in their order, LIT_NOTA before the audit stamp.
    static const QStringList& columns();

    // Closes the dataset, sets the command text and binds the parameters.
    void applyTo(TClientDataSet* dataSet) const;
};
