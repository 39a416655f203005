/*
 * Turns a field's value into text according to its data type, with empty text for null and for
 * types not handled.
 */
#include "notes/NotesFieldText.h"

#include "platform/db/FormatSettings.h"
#include "platform/db/TField.h"

QString NotesFieldText::of(const TField* field)
{
    if (!field || field->isNull())
        return QString();
    switch (field->dataType()) {
    case FieldType::Smallint:
    case FieldType::Integer:
        return QString::number(qint64(field->asLargeInt()));
    case FieldType::Float: {
        // With a comma as separator 1234.5 gives "1234,5"; from 1E15 upwards 'g' changes to
        // exponent form, as in "1e+15".
        QString text = QString::number(field->asFloat(), 'g', 15);
        return text.replace(QLatin1Char('.'), FormatSettings::current().decimalSeparator);
    }
    case FieldType::DateTime:
        return FormatSettings::current().formatDateTime(field->asDateTime());
    case FieldType::String:
    case FieldType::FixedChar:
        return field->asString();
    default:
        return QString();
    }
}
