#pragma once
// The parameters of a statement, in order of first appearance; names are matched
// without regard to case.
//
//     TParams p;
//     p.parseSQL("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :PSM_COD_EMPR AND X::text = ':no'", true);
//     p.paramByName("psm_cod_empr").setAsSmallInt(3);   // one parameter; "::" and quotes skipped
#include "platform/db/DataPacket.h"
#include "platform/db/TParam.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TParams {
public:
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    TParam& items(int i) { return m_items[i]; }
    const TParam& items(int i) const { return m_items[i]; }
    TParam& operator[](int i) { return m_items[i]; }
    const TParam& operator[](int i) const { return m_items[i]; }

    // EDatabaseError "Parameter 'X' not found" when absent.
    TParam& paramByName(const QString& name);
    const TParam& paramByName(const QString& name) const;
    TParam* findParam(const QString& name);
    const TParam* findParam(const QString& name) const;
    TParam& createParam(FieldType type, const QString& name);
    void removeParam(const QString& name);
    void clear() { m_items.clear(); }

    // Finds ":NAME" placeholders outside quoted literals, quoted identifiers and comments,
    // skipping "::" casts; a name is letters, digits and "_". With createParams, adds one
    // parameter per new name. Returns the statement with each placeholder replaced by "?".
    QString parseSQL(const QString& sql, bool createParams);
    // The placeholder names of a statement in order, repeats included.
    static QStringList placeholderNames(const QString& sql);

    // Copies the parameters (names, types, values).
    void assign(const TParams& other) { m_items = other.m_items; }
    // Takes the type and value of each parameter of other that has the same name.
    void assignValues(const TParams& other);
    ParamValues toParamValues() const;

private:
    QVector<TParam> m_items;
};
