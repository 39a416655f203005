#pragma once
// Index definitions of a dataset: named field lists ("COD_EMPR;RMT_ZELC") with options.
// A client dataset opened on a provider gets a primary index "PRIMARY_KEY" over the
// fields the provider marks in-key, unless one was defined before.
#include <QFlags>
#include <QString>
#include <QVector>

enum class IndexOption : quint8 {
    Primary = 0x1,
    Unique = 0x2,
    Descending = 0x4,
    CaseInsensitive = 0x8,
};
Q_DECLARE_FLAGS(IndexOptions, IndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(IndexOptions)

struct TIndexDef {
    QString name;
    QString fields; // "A;B"
    IndexOptions options;

    bool operator==(const TIndexDef&) const = default;
};

class TIndexDefs {
public:
    int count() const { return int(m_defs.size()); }
    bool isEmpty() const { return m_defs.isEmpty(); }
    const TIndexDef& items(int i) const { return m_defs[i]; }
    const TIndexDef& operator[](int i) const { return m_defs[i]; }
    void add(const QString& name, const QString& fields, IndexOptions options = {});
    // Index of the definition with this name (case-insensitive), -1 when absent.
    int indexOf(const QString& name) const;
    void remove(int i) { m_defs.removeAt(i); }
    void clear() { m_defs.clear(); }
    // The first primary or unique index, or nullptr.
    const TIndexDef* primaryOrUnique() const;

private:
    QVector<TIndexDef> m_defs;
};
