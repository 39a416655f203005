/*
 * Keeps the ordered set of columns a grid shows, which is either derived from the visible fields
 * of a dataset or put together by the program. Changes are announced through two signals, one for
 * the layout and one for the look of a single column. While a default set is being built,
 * m_building holds these signals back, so listeners get one layoutChanged at the end instead of
 * one per field.
 */
#include "platform/ui/TDBGridColumns.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/TColumn.h"

TDBGridColumns::TDBGridColumns(QObject* parent) : QObject(parent) {}

TDBGridColumns::~TDBGridColumns() = default;

TColumn* TDBGridColumns::items(int index) const
{
    return index >= 0 && index < count() ? m_columns[size_t(index)].get() : nullptr;
}

TColumn* TDBGridColumns::add()
{
    if (m_default && !m_building) {
        // The first column of the grid's own replaces the default ones.
        m_default = false;
        // The list owns its columns, so pointers handed out earlier for the default ones are
        // dangling from here on.
        m_columns.clear();
    }
    m_columns.emplace_back(new TColumn(this));
    if (!m_building)
        emit layoutChanged();
    return m_columns.back().get();
}

void TDBGridColumns::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    m_columns.erase(m_columns.begin() + index);
    emit layoutChanged();
}

void TDBGridColumns::clear()
{
    // The default flag stays as it was: an emptied default set fills again at the next
    // rebuildDefault, an emptied set of the grid's own stays empty.
    m_columns.clear();
    emit layoutChanged();
}

TColumn* TDBGridColumns::findByField(const QString& fieldName) const
{
    for (const auto& c : m_columns)
        if (c->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void TDBGridColumns::rebuildDefault(TDataSet* dataSet)
{
    // Remembered even when the columns are the grid's own and nothing is rebuilt.
    m_dataSet = dataSet;
    if (!m_default)
        return;
    // Makes add() append without taking the column for one of the grid's own, which would clear
    // the flag and the columns built so far.
    m_building = true;
    m_columns.clear();
    if (dataSet && dataSet->active()) {
        for (int i = 0; i < dataSet->fieldCount(); ++i) {
            TField* f = dataSet->fields()[i];
            if (!f->visible())
                continue;
            TColumn* c = add();
            c->m_fieldName = f->fieldName();
        }
    }
    m_building = false;
    emit layoutChanged();
}

void TDBGridColumns::setCharWidth(int pixels)
{
    pixels = qMax(1, pixels);
    if (pixels == m_charWidth)
        return;
    m_charWidth = pixels;
    // Only columns measured in characters depend on this value; those with an assigned width keep
    // it.
    for (int i = 0; i < count(); ++i)
        if (!items(i)->widthAssigned())
            emit columnChanged(i);
}

int TDBGridColumns::titleWidth(const QString& title) const
{
    // Without a measure, a title of 10 characters at 7 pixels each takes 70.
    return m_titleMeasure ? m_titleMeasure(title) : int(title.size()) * m_charWidth;
}

void TDBGridColumns::restoreDefaults(TDataSet* dataSet)
{
    m_default = true;
    rebuildDefault(dataSet);
}

void TDBGridColumns::notify(TColumn* column, bool layout)
{
    if (m_building)
        return;
    if (layout)
        emit layoutChanged();
    else
        emit columnChanged(column->index());
}
