/*
 * Stores the dialog's conditions and sort items as INI files, one per query, in a folder derived
 * from the form's class name. A query name passes through checkedName and fileName before its file
 * is touched, so saving, loading, renaming and removing share the same name rules. Saving replaces
 * both sections; loading fills the caller's rows in place, repairs outdated conditions in the file
 * and returns the sort items. Only the folder path is kept between calls.
 */
#include "qbe/builder/QbeSavedQueries.h"

#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"
#include "platform/core/TIniFile.h"
#include "qbe/builder/QbeConditionText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {
const QString kSql = QStringLiteral("SQL");
const QString kOrder = QStringLiteral("ORDER");
} // namespace

QString QbeSavedQueries::checkedName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        throw EInOutError(QStringLiteral("Nombre de consulta vacío"));
    const bool bad = n == u"." || n == u".." || n.startsWith(u'.')
        || std::any_of(n.begin(), n.end(), [](QChar c) {
               return c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control;
           });
    if (bad)
        throw EInOutError(QStringLiteral("Nombre de consulta no válido: ") + n);
    return n;
}

QString QbeSavedQueries::foldLineBreaks(const QString& text)
{
    // An INI entry ends at the line break, so a condition has to fit on one line; a whole run such
    // as CR LF CR LF gives a single blank.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString out = text;
    out.replace(breaks, QStringLiteral(" "));
    return out;
}

QbeSavedQueries::QbeSavedQueries(const QString& formClassName)
    : m_folder(SuitePaths::toLocal(QStringLiteral("c:\\Tarvel\\Consultas\\") + checkedName(formClassName)))
{
}

QString QbeSavedQueries::fileName(const QString& name) const
{
    // An existing file is found without regard to case, as on the suite's workstations.
    return SuitePaths::resolveUnder(m_folder, checkedName(name) + kExtension.toString());
}

QStringList QbeSavedQueries::names() const
{
    QDir dir(m_folder);
    dir.setNameFilters({QStringLiteral("*.kqb")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList out;
    // A folder that does not exist yet gives an empty list.
    const QFileInfoList files = dir.entryInfoList();
    for (const QFileInfo& f : files) {
        // The extension is matched without regard to case, as on the suite's workstations.
        out << f.fileName().chopped(kExtension.size());
    }
    return out;
}

QString QbeSavedQueries::newName() const
{
    // The count is only a starting point: with SQL001 and SQL003 saved it tries SQL003, finds it
    // taken and returns SQL004. From 1000 on the number simply grows to four digits.
    for (qsizetype n = names().size() + 1;; ++n) {
        const QString candidate = QStringLiteral("SQL%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(fileName(candidate)))
            return candidate;
    }
}

void QbeSavedQueries::save(const QString& name, const QbeFieldDescriptors& rows, const QStringList& sortItems) const
{
    const QString path = fileName(name);
    if (!QDir().mkpath(m_folder))
        throw EInOutError(QStringLiteral("No se puede crear la carpeta ") + m_folder);
    TIniFile ini(path);
    ini.setAutoSave(false);
    // Cleared first because empty conditions are not written below: an old entry for such a row
    // would otherwise return on the next load.
    ini.eraseSection(kSql);
    ini.eraseSection(kOrder);
    for (const QbeFieldDescriptor& row : rows) {
        const QString condition = foldLineBreaks(row.condition.trimmed());
        if (!condition.isEmpty())
            ini.writeString(kSql, row.sqlName, condition);
    }
    for (qsizetype i = 0; i < sortItems.size(); ++i)
        ini.writeString(kOrder, QString::number(i), sortItems[i]);
    ini.updateFile();
}

QStringList QbeSavedQueries::load(const QString& name, QbeFieldDescriptors& rows, const QString& datePlaceholder) const
{
    const QString path = fileName(name);
    if (!QFileInfo::exists(path))
        throw EInOutError(QStringLiteral("No existe la consulta ") + name);
    TIniFile ini(path);
    ini.setAutoSave(false);
    bool changed = false;
    for (QbeFieldDescriptor& row : rows) {
        // The rows may arrive with earlier conditions, which must not mix with the loaded query.
        if (!ini.valueExists(kSql, row.sqlName)) {
            row.condition.clear();
            continue;
        }
        const QString stored = ini.readString(kSql, row.sqlName);
        QString condition = foldLineBreaks(stored);
        if (row.type == QbeFieldDescriptor::Date && QbeConditionText::hasPlaceholderLetters(condition, datePlaceholder))
            condition = datePlaceholder;
        // Only a repaired condition is written back, so loading an intact query leaves its file
        // alone.
        if (condition != stored) {
            ini.writeString(kSql, row.sqlName, condition);
            changed = true;
        }
        row.condition = condition;
    }
    if (changed)
        ini.updateFile();

    QList<std::pair<int, QString>> order;
    const QStringList keys = ini.readSection(kOrder);
    for (const QString& key : keys) {
        bool ok = false;
        const int position = key.trimmed().toInt(&ok);
        if (ok)
            order.append({position, ini.readString(kOrder, key)});
    }
    // Sorted as numbers, since as text "10" would come before "2"; equal positions such as "1" and
    // "01" keep their reading order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList items;
    for (const auto& [position, item] : order)
        items << item;
    return items;
}

QString QbeSavedQueries::rename(const QString& name, const QString& newName) const
{
    const QString from = fileName(name);
    if (!QFileInfo::exists(from))
        throw EInOutError(QStringLiteral("No existe la consulta ") + name);
    const QString target = checkedName(newName);
    const QString taken = fileName(target);
    // The lookup ignores case, so changing "ventas" to "Ventas" finds the query's own file, which
    // is not a clash.
    if (QFileInfo::exists(taken) && taken != from)
        throw EInOutError(QStringLiteral("Ya existe la consulta ") + target);
    // Built from the folder directly, because fileName would return the existing spelling and a
    // change of case would be lost.
    const QString to = QDir(m_folder).filePath(target + kExtension.toString());
    if (to != from && !QFile::rename(from, to))
        throw EInOutError(QStringLiteral("No se puede renombrar la consulta ") + name + QStringLiteral(" a ") + target);
    return target;
}

void QbeSavedQueries::remove(const QString& name) const
{
    const QString path = fileName(name);
    if (!QFile::remove(path))
        throw EInOutError(QStringLiteral("No se puede borrar la consulta ") + name);
}
