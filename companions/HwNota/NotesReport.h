#pragma once
// The printed form of a list of notes: one block per note with its topic, number, date,
// author, type, the alert data when it is an alert, the five note lines and the free text.
// Built as HTML for a QTextDocument, so that preview, printer and PDF share one layout.
#include <QString>

class CompanionStatement;

class NotesReport {
public:
    // notes: an open statement over GN_NOTAS columns. title: the heading (the form, and
    // the field and value when the notes hang on a record).
    static QString html(const CompanionStatement& notes, const QString& title);
    // The heading for a scope: the form name, and "field: value" when a field is given.
    static QString title(const QString& formName, const QString& fieldName, const QString& fieldValue);
    static QString priorityText(const QString& code);
};
