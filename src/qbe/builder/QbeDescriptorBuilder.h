#pragma once
// Chooses the fields the query-by-example dialog offers and names them for SQL.
//
// A field is offered when it is a visible data field (not calculated, not a lookup, not a
// binary large object), is not ADJ_GUID, is not in the excluded names, is not COD_EMPR
// (unless the statement is re-analysed before every run) and, for users other than
// auditors, is not one of the audit stamp columns ACT_USUA, ACT_HORA, ACT_ESTA.
// Conditions entered before are given back to the fields of the same name.
#include "qbe/builder/QbeFieldDescriptor.h"
#include "qbe/builder/QbeFieldInfo.h"
#include "qbe/builder/QbeStatement.h"

#include <QStringList>
#include <QVector>

class QbeDescriptorBuilder {
public:
    // The excluded names with CAS_CONT taken out when the dataset shows a field of that
    // name, and put in otherwise.
    static QStringList adjustExcluded(QStringList excluded, const QVector<QbeFieldInfo>& fields);

    static QbeFieldDescriptors build(const QVector<QbeFieldInfo>& fields, const QbeStatement& statement,
                                     const QStringList& excluded, bool refresh, bool auditor,
                                     const QbeFieldDescriptors& previous);

    static bool isOffered(const QbeFieldInfo& field, const QStringList& excluded, bool refresh, bool auditor);
};
