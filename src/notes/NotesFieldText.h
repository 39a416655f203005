#pragma once
// The text of a field's value that identifies the record a note hangs on: small and
// ordinary integers by their decimal digits, floating point by the default float-to-text
// conversion (15 significant digits, the session's decimal separator), date-times in the
// workstation's date-time format, texts as they are; any other type (Boolean, large
// integers, currency, dates, memos, blobs) gives empty text, as does null.
#include <QString>

class TField;

class NotesFieldText {
public:
    static QString of(const TField* field);
};
