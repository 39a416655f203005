/*
 * Looks up columns and key membership by linear scan without regard to case, and turns the
 * description into field definitions that keep the column order.
 */
#include "appserver/schema/TableDesc.h"

int TableDesc::indexOfColumn(QStringView column) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (QStringView(columns[i].name).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const ColumnDesc* TableDesc::column(QStringView column) const
{
    const int i = indexOfColumn(column);
    // Points into columns, so it is valid only until that vector changes.
    return i < 0 ? nullptr : &columns[i];
}

bool TableDesc::isKeyColumn(QStringView column) const
{
    for (const QString& k : primaryKey)
        if (QStringView(k).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList TableDesc::columnNames() const
{
    QStringList names;
    names.reserve(columns.size());
    for (const ColumnDesc& c : columns)
        names << c.name;
    return names;
}

FieldDefs TableDesc::fieldDefs() const
{
    FieldDefs defs;
    defs.reserve(columns.size());
    for (const ColumnDesc& c : columns) {
        FieldDef d;
        d.name = c.name;
        d.type = c.type;
        // Memos report size 0 like the types that are not text, even if the description gives them
        // one.
        d.size = isTextType(c.type) && c.type != FieldType::Memo && c.type != FieldType::WideMemo ? c.size : 0;
        d.required = !c.nullable;
        if (isKeyColumn(c.name))
            d.providerFlags |= ProviderFlag::InKey;
        defs << d;
    }
    return defs;
}
