#pragma once
// The notes a print covers: a form, a user, and the field and value of a record when the
// notes hang on one. It gives the values of the named parameters of the notes statements
// (see tarvel/HwNota.h).
#include <QString>

class NotesScope {
public:
    QString form;
    QString user;
    QString field; // empty: notes of the form as a whole
    QString value; // the field value text of the record

    // The value of a parameter (name compared case-insensitively); false for a name the
    // scope cannot give.
    bool parameterValue(const QString& name, QString* value) const;
};
