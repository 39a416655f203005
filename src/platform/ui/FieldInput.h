#pragma once
// What a box bound to a field lets the user type, in the session's formats:
// - numeric fields: a validator from the field's type and size (a sign, digits up to what
//   the type holds, the decimal separator and thousands separators for floating fields),
//   so letters are refused while typing; the keypad's decimal key types the session's
//   decimal separator;
// - date fields (and date-time fields holding a date): an input mask from the session's
//   date format ("99/99/9999" for dd/MM/yyyy), so only a date can be typed;
// - any other field: neither.
//
//     FieldInput::apply(edit, field);          // when the bound field or its value changes
//     field->setText(FieldInput::text(edit));  // "" for a date box left blank
#include <QString>
#include <QValidator>

class QLineEdit;
class QWidget;
class TField;

namespace FieldInput {

// Sets (or clears) the validator and input mask of the edit for the field, before the
// field's text is shown in it. Null clears both.
void apply(QLineEdit* edit, const TField* field);

// The edit's text as the field should read it: a masked box with nothing typed is empty.
QString text(const QLineEdit* edit);

// The caption the user reads for a box: the text of the label that stands for it (its
// buddy), without the mnemonic '&' and a trailing ':'; empty without one.
QString caption(const QWidget* box);

// The input mask of a date pattern ("dd/MM/yyyy" gives "99/99/9999;_").
QString dateMask(const QString& datePattern);

} // namespace FieldInput

// Accepts the texts that can become a number of the field's type while it is typed.
class TNumberValidator : public QValidator {
    Q_OBJECT
public:
    // integerDigits: most digits of the integer part (all digits for integer types);
    // decimals: whether a decimal separator (and an exponent) may be typed.
    TNumberValidator(int digits, bool decimals, QObject* parent = nullptr);

    // The validator for a numeric field, null for other types.
    static TNumberValidator* forField(const TField* field, QObject* parent);

    State validate(QString& input, int& pos) const override;

    int digits() const { return m_digits; }
    bool decimals() const { return m_decimals; }

private:
    int m_digits;
    bool m_decimals;
};
