/*
 * A combo box bound to a data field: the user sees item texts, while the field holds the code at
 * the same index of m_codigos. displayField turns the field's text into an index and writeField
 * turns the index back into a code. Changes by the user first ask beginUserChange and are dropped
 * when it refuses. m_showing is raised while the program itself changes the selection, so that
 * onUserSelection does not take that for a choice.
 */
#include "components/TDBCmbCodigoBox.h"

#include "platform/core/Variant.h"
#include "platform/db/FieldType.h"
#include "platform/db/TField.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOptionComboBox>

namespace {

QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

// Whether a typed character can be part of the field's text.
bool fieldAccepts(const TField* field, QChar c)
{
    if (isIntegerType(field->dataType()))
        return c.isDigit() || c == u'+' || c == u'-';
    if (isFloatType(field->dataType()))
        return c.isDigit() || c == u'+' || c == u'-' || c == u'.' || c == u',' || c == u'e' || c == u'E';
    return true;
}

bool isPrintable(const QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    const QString t = e->text();
    return t.size() == 1 && t.at(0).isPrint();
}

} // namespace

TDBCmbCodigoBox::TDBCmbCodigoBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this] { onUserSelection(); });
}

void TDBCmbCodigoBox::setStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_showing = true;
    // Turning editing off deletes the line edit, which is why its pointer is tested throughout
    // this class.
    setEditable(style == Style::DropDown);
    if (lineEdit())
        setInsertPolicy(QComboBox::NoInsert);
    m_showing = false;
    dataLink().refresh();
}

QStringList TDBCmbCodigoBox::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void TDBCmbCodigoBox::setItems(const QStringList& items)
{
    // Clearing and filling the list moves the current index; refresh() afterwards shows the
    // field's value against the new items.
    m_showing = true;
    clear();
    addItems(items);
    m_showing = false;
    dataLink().refresh();
}

void TDBCmbCodigoBox::setCodigos(const QStringList& codigos)
{
    m_codigos = codigos;
    dataLink().refresh();
}

QVariant TDBCmbCodigoBox::value() const
{
    const int index = currentIndex();
    // An item beyond the end of the codes gives an empty code, which counts as null just like no
    // selection.
    const QString code = index < 0 ? QString() : m_codigos.value(index);
    return code.isEmpty() ? var::null() : QVariant(code);
}

void TDBCmbCodigoBox::setValue(const QVariant& value)
{
    showIndex(var::isNull(value) || !value.isValid() ? -1 : indexOfCode(value.toString()));
}

int TDBCmbCodigoBox::indexOfCode(const QString& code) const
{
    // As the suite's text lists look codes up: the first match, without regard to case.
    const QString wanted = withoutTrailingBlanks(code);
    // Bounded by both lists, so the index found is valid in each. Trailing blanks do not count:
    // "a1  " finds "A1".
    for (qsizetype i = 0; i < m_codigos.size() && i < count(); ++i)
        if (withoutTrailingBlanks(m_codigos[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TDBCmbCodigoBox::showIndex(int index)
{
    m_showing = true;
    setUpdatesEnabled(false);
    setCurrentIndex(index);
    // Text typed without choosing an item could otherwise stay visible with no code behind it.
    if (index < 0 && lineEdit())
        lineEdit()->clear();
    setUpdatesEnabled(true);
    m_showing = false;
    update();
}

void TDBCmbCodigoBox::displayField(TField* field) { showIndex(field ? indexOfCode(field->text()) : -1); }

void TDBCmbCodigoBox::writeField(TField* field)
{
    const int index = currentIndex();
    field->setText(index < 0 ? QString() : m_codigos.value(index));
}

void TDBCmbCodigoBox::showReadOnly(bool readOnly)
{
    if (lineEdit())
        lineEdit()->setReadOnly(readOnly || !dataLink().editing());
}

bool TDBCmbCodigoBox::userEdits()
{
    if (!beginUserChange())
        return false;
    userChanged();
    return true;
}

void TDBCmbCodigoBox::onUserSelection()
{
    if (m_showing)
        return;
    // Entering edit shows the field again, which would take the choice back.
    const int chosen = currentIndex();
    if (!beginUserChange()) {
        dataLink().reset();
        return;
    }
    // If item 2 was chosen and entering edit brought back item 0, item 2 is selected again before
    // the change is reported.
    if (currentIndex() != chosen) {
        m_showing = true;
        setCurrentIndex(chosen);
        m_showing = false;
    }
    userChanged();
}

// Opening the list already counts as a change, because userEdits calls userChanged before an item
// is picked.
void TDBCmbCodigoBox::showPopup()
{
    // A list that cannot change the field does not open.
    if (!userEdits())
        return;
    QComboBox::showPopup();
}

void TDBCmbCodigoBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !canEdit()) {
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QStyle::SubControl hit =
            QWidget::style()->hitTestComplexControl(QStyle::CC_ComboBox, &opt, event->position().toPoint(), this);
        // When editing is not possible, a click that would open the list only takes the focus; a
        // click in the text part of an editable box goes on to Qt.
        if (m_style == Style::DropDownList || hit == QStyle::SC_ComboBoxArrow) {
            setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
    }
    QComboBox::mousePressEvent(event);
}

void TDBCmbCodigoBox::wheelEvent(QWheelEvent* event)
{
    if (!canEdit())
        return;
    QComboBox::wheelEvent(event);
}

void TDBCmbCodigoBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        dataLink().reset();
        if (lineEdit())
            lineEdit()->selectAll();
        event->accept();
        return;
    }
    const bool moves = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown
                       || key == Qt::Key_Home || key == Qt::Key_End;
    if (moves && !canEdit()) {
        event->accept();
        return;
    }
    const bool printable = isPrintable(event);
    // Tested before beginUserChange, so a refused character beeps without putting the data into
    // edit.
    if (printable && field() && !fieldAccepts(field(), event->text().at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    const bool edits = printable || key == Qt::Key_Backspace || event->matches(QKeySequence::Paste)
                       || event->matches(QKeySequence::Cut);
    if (edits && !beginUserChange()) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDBCmbCodigoBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // When the record does not take the value, the focus comes back and OnExit is not raised. The
    // return is deferred because the focus is still changing inside this handler.
    if (!dataLink().updateRecord()) {
        if (lineEdit())
            lineEdit()->selectAll();
        UiErrors::later(this, [this] { setFocus(); });
        return;
    }
    if (OnExit)
        UiErrors::guard([this] { OnExit(this); });
}
