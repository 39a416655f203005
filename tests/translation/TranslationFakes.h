#pragma once
// Stand-ins for components of ours that publish their texts as properties, a report with
// memos, and a dataset with its data source reached through a field access.
#include "translation/IKLngReport.h"
#include "translation/ILngFieldAccess.h"

#include <QObject>
#include <QStringList>

#include <vector>

// A choice control: giving it new items rebuilds it and selects nothing, as a radio
// group does.
class FakeChoice : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
public:
    using QObject::QObject;
    QString caption() const { return m_caption; }
    void setCaption(const QString& c) { m_caption = c; }
    QStringList items() const { return m_items; }
    void setItems(const QStringList& items)
    {
        m_items = items;
        m_itemIndex = -1;
        ++itemWrites;
    }
    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int i) { m_itemIndex = i; }
    int itemWrites = 0;

private:
    QString m_caption;
    QStringList m_items;
    int m_itemIndex = -1;
};

// A component with column titles and no items.
class FakeTitled : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList titulos READ titulos WRITE setTitulos)
public:
    using QObject::QObject;
    QStringList titulos() const { return m_titulos; }
    void setTitulos(const QStringList& t) { m_titulos = t; }

private:
    QStringList m_titulos;
};

class FakeReport : public QObject, public IKLngReport {
    Q_OBJECT
public:
    struct Memo {
        QString text;
        bool plain;
    };
    using QObject::QObject;
    std::vector<Memo> memos;
    int lngMemoCount() const override { return int(memos.size()); }
    bool lngMemoIsPlain(int i) const override { return memos[size_t(i)].plain; }
    QString lngMemoText(int i) const override { return memos[size_t(i)].text; }
    void setLngMemoText(int i, const QString& t) override { memos[size_t(i)].text = t; }
};

class FakeDataSet : public QObject {
    Q_OBJECT
public:
    struct Field {
        QString name;
        QString label;
    };
    using QObject::QObject;
    std::vector<Field> fields;
    QString labelOf(const QString& name) const
    {
        for (const Field& f : fields)
            if (f.name == name)
                return f.label;
        return QStringLiteral("<no field>");
    }
};

class FakeDataSource : public QObject {
    Q_OBJECT
public:
    FakeDataSource(FakeDataSet* ds, QObject* owner) : QObject(owner), dataSet(ds) {}
    FakeDataSet* dataSet;
};

// Fields of a data source's dataset; everything else has none.
class FakeFieldAccess : public ILngFieldAccess {
public:
    QList<TKLngField> fieldsOf(QObject* component) override
    {
        QList<TKLngField> out;
        auto* source = qobject_cast<FakeDataSource*>(component);
        if (!source || !source->dataSet)
            return out;
        for (FakeDataSet::Field& f : source->dataSet->fields)
            out << TKLngField{f.name, f.label, [&f](const QString& label) { f.label = label; }};
        return out;
    }
};
