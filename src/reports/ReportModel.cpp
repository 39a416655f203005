/*
 * Finds, changes and checks the parts of a report, which are held in plain lists searched from the
 * front. Band and object names must match exactly, while datasets, variables and parameters match
 * in any case. The pointers returned lead into those lists, so they hold only until the list is
 * changed.
 */
#include "reports/ReportModel.h"

#include <QSet>

namespace reports {

Band* Report::band(const QString& name)
{
    // Walking by non-const reference detaches a list shared with a copy of the report, so writing
    // through the result leaves the copy as it was.
    for (Band& b : bands)
        if (b.name == name)
            return &b;
    return nullptr;
}

const Band* Report::band(const QString& name) const
{
    return const_cast<Report*>(this)->band(name);
}

const Band* Report::firstBand(BandKind kind) const
{
    for (const Band& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

ReportObject* Report::object(const QString& name, Band** on)
{
    for (Band& b : bands)
        for (ReportObject& o : b.objects)
            if (o.name == name) {
                // Written only on a match; when no object is found the caller's pointer keeps its
                // old value.
                if (on)
                    *on = &b;
                return &o;
            }
    return nullptr;
}

const ReportObject* Report::object(const QString& name) const
{
    return const_cast<Report*>(this)->object(name);
}

const DataSetDef* Report::dataSet(const QString& name) const
{
    for (const DataSetDef& d : dataSets)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const Variable* Report::variable(const QString& name) const
{
    for (const Variable& v : variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

void Report::setVariable(const QString& category, const QString& name, const QString& value)
{
    for (Variable& v : variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            // An existing variable keeps its category and the spelling of its name; the category
            // passed in is used only for a new one.
            v.value = value;
            return;
        }
    variables.append(Variable{category, name, value});
}

const Parameter* Report::parameter(const QString& name) const
{
    for (const Parameter& p : parameters)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void Report::addDataSet(const DataSetDef& def)
{
    for (DataSetDef& d : dataSets)
        if (d.name.compare(def.name, Qt::CaseInsensitive) == 0) {
            // The whole definition is replaced, fields and statement included, but its place in
            // the list stays.
            d = def;
            return;
        }
    dataSets.append(def);
}

QStringList Report::names() const
{
    QStringList out;
    for (const Band& b : bands) {
        out << b.name;
        for (const ReportObject& o : b.objects)
            out << o.name;
    }
    return out;
}

QString Report::uniqueName(const QString& prefix) const
{
    QSet<QString> used;
    // Compared in upper case, so an existing "MEMO1" also blocks "Memo1".
    for (const QString& n : names())
        used.insert(n.toUpper());
    // With Memo1 and Memo3 in use, the prefix "Memo" gives "Memo2": gaps are filled first.
    for (int i = 1;; ++i) {
        const QString candidate = prefix + QString::number(i);
        if (!used.contains(candidate.toUpper()))
            return candidate;
    }
}

QStringList Report::nameProblems() const
{
    QStringList problems;
    QSet<QString> seen;
    for (const QString& n : names()) {
        // Skipped before the duplicate check, so two blank names give two blank-name messages and
        // no repeated-name one.
        if (n.trimmed().isEmpty()) {
            problems << QStringLiteral("Un objeto del reporte no tiene nombre.");
            continue;
        }
        const QString key = n.toUpper();
        // The first use passes and each later one is reported, so a name used three times gives
        // two messages.
        if (seen.contains(key))
            problems << QStringLiteral("El nombre \"%1\" está repetido en el reporte.").arg(n);
        seen.insert(key);
    }
    return problems;
}

QString bandKindName(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("ReportTitle");
    case BandKind::PageHeader: return QStringLiteral("PageHeader");
    case BandKind::ColumnHeader: return QStringLiteral("ColumnHeader");
    case BandKind::MasterData: return QStringLiteral("MasterData");
    case BandKind::PageFooter: return QStringLiteral("PageFooter");
    case BandKind::Summary: return QStringLiteral("Summary");
    }
    return {};
}

}  // namespace reports
