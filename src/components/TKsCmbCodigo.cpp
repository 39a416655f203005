/*
 * Keeps a list of codes beside the items of a combo box, matched by index, so a form can show
 * descriptions and read or set the selection by code. The two lists are stored apart: setItems
 * replaces the items and leaves the codes as they were, while fillPairs and clearAll change both.
 * Lookups therefore allow for lists of different length, and addItemCodigo evens them out before
 * it appends. For owner drawing, the combo's palette and font colour the closed box, and an item
 * delegate paints the list from the same settings.
 */
#include "components/TKsCmbCodigo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints the drop-down items of an owner-drawn code combo.
class CodeItemDelegate : public QStyledItemDelegate {
public:
    explicit CodeItemDelegate(TKsCmbCodigo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Set after initStyleOption, which takes the font from the model when an item carries one.
        opt.font = m_combo->font();
        // A selected row skips the custom colours and keeps the style's highlight.
        if (!opt.state.testFlag(QStyle::State_Selected)) {
            if (m_combo->itemBackground().isValid())
                opt.backgroundBrush = m_combo->itemBackground();
            if (m_combo->itemTextColor().isValid())
                opt.palette.setColor(QPalette::Text, m_combo->itemTextColor());
        }
        const QWidget* w = opt.widget;
        (w ? w->style() : m_combo->style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

private:
    TKsCmbCodigo* m_combo;
};

} // namespace

TKsCmbCodigo::TKsCmbCodigo(QWidget* parent) : QComboBox(parent) {}

QStringList TKsCmbCodigo::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void TKsCmbCodigo::setItems(const QStringList& items)
{
    clear();
    addItems(items);
}

QString TKsCmbCodigo::codigoAt(int index) const { return index < 0 ? QString() : m_codigos.value(index); }

int TKsCmbCodigo::indexOfCodigo(const QString& code) const
{
    const QString wanted = code.trimmed();
    // Stops at the shorter list, so the result is a valid item index: with 5 codes and 3 items,
    // indexes 0 to 2 are searched.
    const int n = int(qMin<qsizetype>(m_codigos.size(), count()));
    for (int i = 0; i < n; ++i)
        if (m_codigos[i].trimmed() == wanted)
            return i;
    return -1;
}

bool TKsCmbCodigo::selectCodigo(const QString& code)
{
    const int index = indexOfCodigo(code);
    // An absent code gives -1, which also clears any earlier selection.
    setCurrentIndex(index);
    return index >= 0;
}

void TKsCmbCodigo::fillPairs(const QString& codes, const QString& names)
{
    fillPairs(codes.split(u','), names.split(u','));
}

void TKsCmbCodigo::fillPairs(const QStringList& codes, const QStringList& names)
{
    // Listeners are not told of the index changes during the refill; a caller that depends on them
    // must read the selection afterwards.
    const QSignalBlocker block(this);
    clearAll();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString code = codes[i].trimmed();
        if (code.isEmpty())
            continue;
        // The name is taken by the code's original position, not by the count of items added:
        // "1,,3" with "A,B,C" gives A with 1 and C with 3.
        addItemCodigo(names.value(i).trimmed(), code);
    }
}

void TKsCmbCodigo::addItemCodigo(const QString& description, const QString& code)
{
    // Codes beyond the items are dropped so the new code lines up with its item.
    while (m_codigos.size() > count())
        m_codigos.removeLast();
    // Items that came in without codes get empty ones: with 3 items and 1 code, two blanks are
    // added and the new code lands at index 3.
    while (m_codigos.size() < count())
        m_codigos << QString();
    addItem(description);
    m_codigos << code;
}

void TKsCmbCodigo::clearAll()
{
    clear();
    m_codigos.clear();
}

void TKsCmbCodigo::setOwnerDrawn(const QColor& text, const QColor& background, bool bold)
{
    m_ownerDrawn = true;
    m_text = text;
    m_background = background;
    QFont f = font();
    f.setBold(bold);
    setFont(f);
    QPalette pal = palette();
    if (text.isValid()) {
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::ButtonText, text);
    }
    if (background.isValid()) {
        pal.setColor(QPalette::Base, background);
        pal.setColor(QPalette::Button, background);
    }
    setPalette(pal);
    // A repeated call keeps the delegate already installed, since it reads the colours and font
    // from the combo at each paint.
    if (!dynamic_cast<CodeItemDelegate*>(view()->itemDelegate()))
        view()->setItemDelegate(new CodeItemDelegate(this));
}
