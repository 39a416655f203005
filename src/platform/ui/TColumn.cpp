/*
 * Works out what a grid column shows: a value set on the column wins, and until then the bound
 * field supplies it where it can. The field is looked up in the owner's dataset on each call and
 * not kept, so closing or changing the dataset leaves no stale pointer here. Setters store first
 * and then call changed(), whose flag tells the owner a layout change (field name, visibility)
 * from a mere change of look.
 */
#include "platform/ui/TColumn.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/TDBGridColumns.h"

void TColumn::setFieldName(const QString& name)
{
    m_fieldName = name;
    changed(true);
}

TField* TColumn::field() const
{
    TDataSet* ds = m_owner ? m_owner->dataSet() : nullptr;
    if (!ds || !ds->active() || m_fieldName.isEmpty())
        return nullptr;
    return ds->findField(m_fieldName);
}

QString TColumn::titleCaption() const
{
    if (m_title)
        return *m_title;
    if (TField* f = field())
        return f->displayLabel();
    return m_fieldName;
}

void TColumn::setTitleCaption(const QString& caption)
{
    m_title = caption;
    changed(false);
}

// An assigned width stands unless the owner fits titles, and then it can only grow. Otherwise a
// display width of 10 at 7 pixels a character gives 70, and with a title of 50 the result is 70 +
// 8 = 78. A display width of 100 counts as 40 characters.
int TColumn::width() const
{
    constexpr int kMargin = 8;
    if (m_widthAssigned) {
        if (m_owner && m_owner->titlesFit())
            return qMax(m_width, m_owner->titleWidth(titleCaption()) + kMargin);
        return m_width;
    }
    const TField* f = field();
    if (!f)
        return m_width;
    const int charWidth = m_owner ? m_owner->charWidth() : 7;
    const int chars = qBound(4, f->displayWidth(), 40);
    const int title = m_owner ? m_owner->titleWidth(titleCaption()) : int(titleCaption().size()) * charWidth;
    return qMax(chars * charWidth, title) + kMargin;
}

void TColumn::setWidth(int width)
{
    m_width = qMax(0, width);
    m_widthAssigned = true;
    changed(false);
}

void TColumn::setColor(const QColor& color)
{
    m_color = color;
    changed(false);
}

void TColumn::setFont(const QFont& font)
{
    m_font = font;
    changed(false);
}

void TColumn::setFontColor(const QColor& color)
{
    m_fontColor = color;
    changed(false);
}

Qt::Alignment TColumn::alignment() const
{
    if (m_alignment)
        return *m_alignment;
    if (TField* f = field())
        if (isIntegerType(f->dataType()) || isFloatType(f->dataType()))
            return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void TColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    changed(false);
}

void TColumn::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    changed(false);
}

void TColumn::setVisible(bool visible)
{
    // Setting the same visibility again must not cost the owner a new layout.
    if (m_visible == visible)
        return;
    m_visible = visible;
    changed(true);
}

int TColumn::index() const
{
    if (!m_owner)
        return -1;
    for (int i = 0; i < m_owner->count(); ++i)
        if (m_owner->items(i) == this)
            return i;
    return -1;
}

void TColumn::changed(bool layout)
{
    if (m_owner)
        m_owner->notify(this, layout);
}
