/*
 * Builds the SQL text of exports and fills in the names of payroll tree levels. The statement
 * functions find the WHERE and ORDER BY clauses of one statement by word search and append them to
 * another, and copyByPosition() carries parameter values across. For the levels, addLevelFields()
 * creates the calculated fields and computeLevels() installs the handler that fills them; both
 * rely on the same generated field names and pass over levels the dataset lacks.
 */
#include "exports/ExportSql.h"

#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TParams.h"
#include "platform/db/TStringField.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace ExportSql {

namespace {

const QRegularExpression& whereWord()
{
    static const QRegularExpression re(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& orderBy()
{
    static const QRegularExpression re(QStringLiteral("\\bORDER\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Takes the last match, since an earlier ORDER BY may belong to a subquery; -1 when there is none.
qsizetype lastOrderBy(const QString& sql)
{
    qsizetype at = -1;
    for (auto it = orderBy().globalMatch(sql); it.hasNext();)
        at = it.next().capturedStart();
    return at;
}

} // namespace

bool hasWhere(const QString& sql)
{
    return whereWord().match(sql).hasMatch();
}

QString whereClause(const QString& sql)
{
    const QRegularExpressionMatch m = whereWord().match(sql);
    if (!m.hasMatch())
        return QString();
    const qsizetype start = m.capturedStart();
    // The end falls before the start when there is no ORDER BY (-1) or the last one stands before
    // the WHERE; the clause then runs to the end of the text. "SELECT A FROM T WHERE B=1 ORDER BY
    // A" gives "WHERE B=1".
    qsizetype end = lastOrderBy(sql);
    if (end < start)
        end = sql.size();
    return sql.mid(start, end - start).trimmed();
}

QString orderByClause(const QString& sql)
{
    const qsizetype at = lastOrderBy(sql);
    return at < 0 ? QString() : sql.mid(at).trimmed();
}

QString detailStatement(const QString& detailSql, const QString& mainSql)
{
    QString where = whereClause(mainSql);
    // mid(5) drops the word WHERE, so "WHERE B=1" becomes "AND B=1" and continues the condition
    // the detail statement already has.
    if (!where.isEmpty() && hasWhere(detailSql))
        where = QStringLiteral("AND") + where.mid(5);
    QString sql = detailSql.trimmed();
    if (!where.isEmpty())
        sql += QStringLiteral(" ") + where;
    const QString order = orderByClause(mainSql);
    if (!order.isEmpty())
        sql += QStringLiteral(" ") + order;
    return sql;
}

QString exportStatement(const QString& exportSql, const QString& sourceSql, bool structureOnly)
{
    const QString where = whereClause(sourceSql);
    QString sql = exportSql + QStringLiteral(" ") + where;
    // The joining word depends on whether the source brought a condition: WHERE starts one, AND
    // extends it.
    if (structureOnly)
        sql += QStringLiteral("\r\n") + (where.isEmpty() ? QStringLiteral(" WHERE 1=0 ") : QStringLiteral(" AND 1=0 "));
    else
        sql += QStringLiteral(" ");
    return sql + orderByClause(sourceSql);
}

void copyByPosition(TParams& target, const TParams& source)
{
    // Names are not compared, so both lists must have the same order; surplus parameters on either
    // side are left alone.
    const int n = std::min(target.count(), source.count());
    for (int i = 0; i < n; ++i) {
        const TParam& from = source[i];
        TParam& to = target[i];
        // The value's own type is tested too, because a parameter can hold a QDate without being
        // declared as a date. Dates are handed on as date-times, nulls included.
        if (from.dataType() == FieldType::Date || from.dataType() == FieldType::DateTime ||
            from.value().metaType().id() == QMetaType::QDate) {
            if (from.isNull()) {
                to.setDataType(FieldType::DateTime);
                to.clear();
            } else {
                to.setAsDateTime(from.asDateTime());
            }
        } else {
            to.assignValue(from);
        }
    }
}

} // namespace ExportSql

namespace ExportLevels {

namespace {

QString levelField(int n)
{
    return QStringLiteral("COD_NIV%1").arg(n);
}

QString nameField(int n)
{
    return QStringLiteral("DtfNmbNiv%1").arg(n);
}

} // namespace

void addLevelFields(TClientDataSet& ds)
{
    for (int n = 1; n <= 7; ++n) {
        if (!ds.findField(levelField(n)))
            continue;
        auto* f = ds.addField<TStringField>(nameField(n), FieldKind::Calculated, 90);
        f->setDisplayLabel(QStringLiteral("Nombre Nivel %1").arg(n));
        f->setDisplayWidth(90);
    }
    if (ds.findField(levelField(7))) {
        auto* f = ds.addField<TStringField>(QStringLiteral("DtfCodNiveles"), FieldKind::Calculated, 20);
        f->setDisplayLabel(QStringLiteral("Códigos de Nivel"));
        f->setDisplayWidth(20);
    }
}

bool hasAllLevels(const TClientDataSet& ds)
{
    for (int n = 1; n <= 7; ++n)
        if (!ds.findField(levelField(n)))
            return false;
    return true;
}

QString levelCodes(const IPayrollTreeLevels::Levels& levels)
{
    QString codes;
    // Levels 2 to 7 take 2, 3, 2, 2, 3 and 3 digits, cut or padded with zeros to 15 in all. Codes
    // 1, 2, 3, 4, 5, 6 give "010020304005006".
    for (int n = 2; n <= 7; ++n) {
        const int digits = (n == 3 || n == 6 || n == 7) ? 3 : 2;
        codes += levels[size_t(n - 1)].code.trimmed().left(digits).rightJustified(digits, u'0');
    }
    return codes;
}

void computeLevels(TClientDataSet& ds, IPayrollTreeLevels* service)
{
    if (!service)
        throw Exception(QStringLiteral("El DataModule del Árbol de Nómina no ha sido asignado. Valide por favor."));
    // The handler shares ownership of the cache, which therefore outlives this call and asks the
    // service once per distinct node. The service is held by plain pointer and must live as long
    // as the handler.
    auto cache = std::make_shared<QHash<int, IPayrollTreeLevels::Levels>>();
    ds.OnCalcFields = [service, cache](TDataSet* d) {
        const TField* node = d->findField(QStringLiteral("RMT_NIVE"));
        if (!node || node->isNull())
            return;
        const int key = node->asInteger();
        auto it = cache->find(key);
        if (it == cache->end())
            it = cache->insert(key, service->levels(key));
        const IPayrollTreeLevels::Levels& levels = *it;
        for (int n = 1; n <= 7; ++n) {
            const TField* code = d->findField(levelField(n));
            TField* name = d->findField(nameField(n));
            if (!code || !name)
                continue;
            // The tree's name is shown only when the row's own code agrees with the tree's at that
            // level; otherwise the name is left empty.
            const bool same = code->asString().trimmed() == levels[size_t(n - 1)].code.trimmed();
            name->setAsString(same ? levels[size_t(n - 1)].name : QString());
        }
        if (TField* codes = d->findField(QStringLiteral("DtfCodNiveles")))
            codes->setAsString(levelCodes(levels));
    };
}

} // namespace ExportLevels
