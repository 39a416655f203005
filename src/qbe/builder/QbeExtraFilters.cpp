/*
 * Ties each filter value to a column by its position in one of two fixed name lists. A column name
 * is looked up to an index, the value is stored at that index, and the query builder later walks
 * the same list to pair names with values. The tests for filled values decide which tables the
 * statement joins.
 */
#include "qbe/builder/QbeExtraFilters.h"

#include <algorithm>

namespace {

int indexIn(const QStringList& names, QStringView column)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool anyValue(const QStringList& values)
{
    // A value of blanks counts as empty, in line with contractValue and employeeValue, so it
    // causes no join.
    return std::any_of(values.begin(), values.end(), [](const QString& v) { return !v.trimmed().isEmpty(); });
}

void setAt(QStringList& values, int index, const QString& value)
{
    // A name that is not in the list arrives here as -1 and is dropped.
    if (index < 0)
        return;
    // Index 3 on an empty list first yields four empty entries, so the lower columns read as
    // unfiltered.
    while (values.size() <= index)
        values << QString();
    values[index] = value;
}

} // namespace

const QStringList& QbeExtraFilters::contractColumns()
{
    static const QStringList names = {
        QStringLiteral("COD_CARG"), QStringLiteral("COD_CCOS"), QStringLiteral("COD_CENP"),
        QStringLiteral("COD_AREA"), QStringLiteral("COD_GPRO"), QStringLiteral("COD_TNOM"),
        QStringLiteral("TIP_CONT"), QStringLiteral("TIP_SALA"), QStringLiteral("FOR_PAGO"),
        QStringLiteral("COD_ARBO"), QStringLiteral("IDE_ARBO"), QStringLiteral("COD_NIV1"),
        QStringLiteral("COD_NIV2"), QStringLiteral("COD_NIV3"), QStringLiteral("COD_NIV4"),
        QStringLiteral("COD_NIV5"), QStringLiteral("COD_NIV6"), QStringLiteral("COD_NIV7"),
        QStringLiteral("RMT_NIVE"), QStringLiteral("FEC_INGR"),
    };
    return names;
}

const QStringList& QbeExtraFilters::employeeColumns()
{
    static const QStringList names = {
        QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL"), QStringLiteral("TIP_DOCU"),
        QStringLiteral("COD_INTE"), QStringLiteral("SEX_EMPL"), QStringLiteral("NAC_IONA"),
        QStringLiteral("FEC_NACI"), QStringLiteral("EST_CIVI"),
    };
    return names;
}

int QbeExtraFilters::contractIndex(QStringView column)
{
    return indexIn(contractColumns(), column);
}

int QbeExtraFilters::employeeIndex(QStringView column)
{
    return indexIn(employeeColumns(), column);
}

void QbeExtraFilters::setContract(int index, const QString& value)
{
    setAt(contract, index, value);
}

void QbeExtraFilters::setEmployee(int index, const QString& value)
{
    setAt(employee, index, value);
}

QString QbeExtraFilters::orderedStateLetters() const
{
    QString out;
    // Walking the fixed order rather than the input drops unknown and repeated letters: "jxAa"
    // gives "AJ".
    for (QChar letter : stateLetterOrder()) {
        if (stateLetters.contains(letter, Qt::CaseInsensitive))
            out += letter;
    }
    return out;
}

bool QbeExtraFilters::hasContractValue() const
{
    return anyValue(contract);
}

bool QbeExtraFilters::needsEmployees() const
{
    return anyValue(employee);
}
