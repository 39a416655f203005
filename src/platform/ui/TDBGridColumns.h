#pragma once
// The columns of a data grid. Without columns of its own the grid shows one column per
// visible field of its dataset ("default" columns, rebuilt when the dataset's fields
// change); adding a column makes the set the grid's own.
//
//     TColumn* c = grid->columns()->add();
//     c->setFieldName("DAT_VERI");
//     c->setPickList({"S-Verificado", "N-Sin Verficación"});
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class TColumn;
class TDataSet;
class TField;

class TDBGridColumns : public QObject {
    Q_OBJECT
public:
    explicit TDBGridColumns(QObject* parent = nullptr);
    ~TDBGridColumns() override;

    int count() const { return int(m_columns.size()); }
    TColumn* items(int index) const;
    TColumn* operator[](int index) const { return items(index); }
    TColumn* add();
    void remove(int index);
    void clear();
    // The first column showing the field (case-insensitive); nullptr when none.
    TColumn* findByField(const QString& fieldName) const;

    // True while the columns are built from the dataset's fields.
    bool defaultColumns() const { return m_default; }
    // Rebuilds the default columns from the visible fields of the dataset (nothing when
    // the columns are the grid's own).
    void rebuildDefault(TDataSet* dataSet);
    // Makes the set default again and rebuilds it.
    void restoreDefaults(TDataSet* dataSet);

    TDataSet* dataSet() const { return m_dataSet; }
    void setDataSet(TDataSet* dataSet) { m_dataSet = dataSet; }

    // Average character width of the grid's font, in pixels: columns without a width of
    // their own are measured in it.
    int charWidth() const { return m_charWidth; }
    void setCharWidth(int pixels);
    // Pixels a title text takes in the grid's header; characters of charWidth() until the
    // grid gives its measure.
    int titleWidth(const QString& title) const;
    // With titles that fit, a column given a width of its own still grows to show its whole
    // title, measured whenever the widths are applied (a dataset opening, a font change).
    bool titlesFit() const { return m_titlesFit; }
    void setTitlesFit(bool on) { m_titlesFit = on; }
    void setTitleMeasure(std::function<int(const QString&)> measure) { m_titleMeasure = std::move(measure); }

signals:
    // Columns added, removed, shown, hidden or bound to another field.
    void layoutChanged();
    // A column's look changed (title, width, colour, font, alignment, flags).
    void columnChanged(int index);

private:
    friend class TColumn;
    int m_charWidth = 7;
    std::function<int(const QString&)> m_titleMeasure;
    void notify(TColumn* column, bool layout);

    std::vector<std::unique_ptr<TColumn>> m_columns;
    TDataSet* m_dataSet = nullptr;
    bool m_default = true;
    bool m_titlesFit = false;
    bool m_building = false;
};
