/*
 * Fits a line edit to the field bound to it and reads the edit back as the field should see it.
 * apply() works out the input mask, validator and keypad filter the field calls for and compares
 * them with what the edit carries, so it can run again whenever the value changes. The validator
 * and the filter become children of the edit, and the formats are read from
 * FormatSettings::current() at the time of use. From then on validate() judges the text as it is
 * typed.
 */
#include "platform/ui/FieldInput.h"

#include "platform/db/FieldType.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TField.h"
#include "platform/db/TFloatField.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// The keypad's decimal key types '.' or ',' as the keyboard map says; the user means the
// decimal separator.
class DecimalKeyFilter : public QObject {
public:
    explicit DecimalKeyFilter(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("DecimalKeyFilter")); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool decimalKey = key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma;
        const QChar separator = FormatSettings::current().decimalSeparator;
        // Left alone are the same keys on the main keyboard and a keypad key that already types
        // the separator.
        if (!decimalKey || !(key->modifiers() & Qt::KeypadModifier) || key->text() == QString(separator))
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || edit->isReadOnly())
            return false;
        QKeyEvent typed(QEvent::KeyPress, separator == QLatin1Char(',') ? Qt::Key_Comma : Qt::Key_Period,
                        key->modifiers(), QString(separator));
        // Straight to the edit: this filter would see the event again otherwise.
        edit->removeEventFilter(this);
        QCoreApplication::sendEvent(edit, &typed);
        edit->installEventFilter(this);
        return true;
    }
};

DecimalKeyFilter* decimalKeyFilter(QLineEdit* edit)
{
    // By name: the class has no meta-object of its own for findChild to tell it apart.
    return dynamic_cast<DecimalKeyFilter*>(
        edit->findChild<QObject*>(QStringLiteral("DecimalKeyFilter"), Qt::FindDirectChildrenOnly));
}

// Digits of the largest value: 32767 has 5, 2147483647 has 10, and the largest signed 64-bit
// number has 19. This limits the length, not the range.
int integerDigits(FieldType type)
{
    switch (type) {
    case FieldType::Smallint:
        return 5;
    case FieldType::Integer:
        return 10;
    default:
        return 19;
    }
}

// A null date-time counts as a date, so an empty box gets the mask; a value at 14:30 does not. The
// field itself must not be null.
bool showsDate(const TField* field)
{
    if (field->dataType() == FieldType::Date)
        return true;
    if (field->dataType() != FieldType::DateTime)
        return false;
    // The suite keeps dates in date-time columns: a value with a time is no date box.
    return field->isNull() || field->asDateTime().time() == QTime(0, 0);
}

} // namespace

// Takes the pattern one run of equal characters at a time, so d and dd both give two digit places:
// "d/M/yy" becomes "99/99/99;_". The part after ';' makes Qt show blanks as '_'. An empty pattern
// gives no mask.
QString FieldInput::dateMask(const QString& datePattern)
{
    QString mask;
    for (qsizetype i = 0; i < datePattern.size();) {
        const QChar c = datePattern[i];
        qsizetype run = 1;
        while (i + run < datePattern.size() && datePattern[i + run] == c)
            ++run;
        if (c == QLatin1Char('d') || c == QLatin1Char('M'))
            mask += QStringLiteral("99");
        else if (c == QLatin1Char('y'))
            mask += run <= 2 ? QStringLiteral("99") : QStringLiteral("9999");
        else
            for (qsizetype k = 0; k < run; ++k) {
                // Characters that mean something in a mask are written escaped.
                if (QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;").contains(c))
                    mask += QLatin1Char('\\');
                mask += c;
            }
        i += run;
    }
    return mask.isEmpty() ? QString() : mask + QStringLiteral(";_");
}

void FieldInput::apply(QLineEdit* edit, const TField* field)
{
    const bool numeric = field && (isIntegerType(field->dataType()) || isFloatType(field->dataType()));
    const QString mask = field && showsDate(field) ? dateMask(FormatSettings::current().dateFormat) : QString();
    if (edit->inputMask() != mask)
        edit->setInputMask(mask);

    // A validator of another class counts as none here: it is replaced when a number is wanted,
    // but not deleted, and stays when none is.
    auto* current = qobject_cast<const TNumberValidator*>(edit->validator());
    TNumberValidator* wanted = numeric ? TNumberValidator::forField(field, nullptr) : nullptr;
    const bool same = current && wanted && current->digits() == wanted->digits() && current->decimals() == wanted->decimals();
    if (same || (!current && !wanted)) {
        delete wanted;
    } else {
        if (wanted)
            wanted->setParent(edit);
        edit->setValidator(wanted);
        // setValidator() does not delete the old validator, so that is done here, after the edit
        // has let go of it and only if the edit is its parent.
        if (current && current->parent() == edit)
            delete current;
    }

    DecimalKeyFilter* filter = decimalKeyFilter(edit);
    const bool decimals = wanted ? wanted->decimals() : (same && current->decimals());
    if (decimals && !filter)
        edit->installEventFilter(new DecimalKeyFilter(edit));
    else if (!decimals && filter)
        delete filter;
}

QString FieldInput::text(const QLineEdit* edit)
{
    const QString text = edit->text();
    if (edit->inputMask().isEmpty())
        return text;
    // Qt still returns the separators of a blank mask, "//" for a date, so only a letter or digit
    // counts as something typed.
    for (QChar c : text)
        if (c.isLetterOrNumber())
            return text;
    return QString();
}

QString FieldInput::caption(const QWidget* box)
{
    if (!box)
        return QString();
    const QWidget* top = box->window();
    for (const QLabel* label : top->findChildren<QLabel*>()) {
        if (label->buddy() != box)
            continue;
        QString text = label->text().trimmed();
        // Only an '&' not followed by another is dropped: "&Name:" ends as "Name" and "R&&D" as
        // "R&D".
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        text.replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text.trimmed();
    }
    return QString();
}

TNumberValidator::TNumberValidator(int digits, bool decimals, QObject* parent)
    : QValidator(parent), m_digits(digits), m_decimals(decimals)
{
}

TNumberValidator* TNumberValidator::forField(const TField* field, QObject* parent)
{
    if (!field)
        return nullptr;
    const FieldType type = field->dataType();
    if (isIntegerType(type))
        return new TNumberValidator(integerDigits(type), false, parent);
    if (isFloatType(type)) {
        const auto* f = dynamic_cast<const TFloatField*>(field);
        return new TNumberValidator(f ? f->precision() : 15, true, parent);
    }
    return nullptr;
}

// Walks the trimmed text once. A character that cannot belong to the number gives Invalid, which
// makes the edit refuse it. The flag complete tells whether the text could stop here: in a
// floating field "-" and "1e-" are Intermediate, "1e-5" is Acceptable.
QValidator::State TNumberValidator::validate(QString& input, int&) const
{
    const FormatSettings& fs = FormatSettings::current();
    const QChar dec = fs.decimalSeparator;
    const QChar group = fs.thousandSeparator;
    // A '.' is taken as the decimal separator too, unless the session uses it for grouping.
    const bool pointIsDecimal = dec != QLatin1Char('.') && group != QLatin1Char('.');
    const QString t = input.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    int digits = 0;
    bool point = false;
    bool exponent = false;
    bool complete = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            // Digits on both sides of the decimal separator count, those of the exponent do not:
            // with m_digits 3 and '.' as separator, "12.3" passes and "12.34" is refused.
            if (!exponent && ++digits > m_digits)
                return Invalid;
            complete = true;
        } else if (!point && !exponent && c == group && !group.isNull() && c != dec) {
            complete = false;
        } else if (m_decimals && !point && !exponent && (c == dec || (pointIsDecimal && c == QLatin1Char('.')))) {
            point = true;
        } else if (m_decimals && !exponent && digits > 0 && (c == QLatin1Char('e') || c == QLatin1Char('E'))) {
            exponent = true;
            complete = false;
            if (i + 1 < t.size() && (t[i + 1] == QLatin1Char('-') || t[i + 1] == QLatin1Char('+')))
                ++i;
        } else {
            return Invalid;
        }
    }
    // An empty box is acceptable, so that its content can be cleared.
    if (t.isEmpty())
        return Acceptable;
    return complete ? Acceptable : Intermediate;
}
