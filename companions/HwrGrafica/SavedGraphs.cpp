/*
 * Reads and changes one program's rows of GN_DGRAF through a CompanionStatement that each call
 * opens for itself, so the functions share no state. Writes also begin with the select: openAll
 * fetches the program's rows, the change is made on them, and nothing reaches the server until
 * applyUpdates. Failures leave their reason in *error, which is not touched on success.
 */
#include "SavedGraphs.h"

#include "companions/CompanionData/CompanionStatement.h"

#include <QDateTime>
#include <QJsonDocument>

namespace SavedGraphs {

namespace {

const QString kProvider = QStringLiteral("DtsPDGraf");
const QString kStatement = QStringLiteral("SELECT * FROM GN_DGRAF WHERE FOR_DGRA = :FOR_DGRA ORDER BY RMT_DGRA");

bool openAll(CompanionStatement& s, const QString& program, QString* error)
{
    // The order matters: the parameter must be bound before open, and the first step that fails
    // stops the rest, so errorText belongs to that step.
    if (!s.prepared() || !s.bind(QStringLiteral("FOR_DGRA"), program) || !s.open()) {
        *error = s.errorText();
        return false;
    }
    return true;
}

QByteArray json(const GraphDefinition& d)
{
    return QJsonDocument(d.toJson()).toJson(QJsonDocument::Compact);
}

GraphDefinition definitionOf(const QVariant& stored)
{
    // The column may arrive as bytes or as text; both end as UTF-8, which fromJson expects.
    // Malformed JSON gives an empty object rather than an error, so one bad row does not stop the
    // list.
    const QByteArray bytes = stored.metaType().id() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
    return GraphDefinition::fromJson(QJsonDocument::fromJson(bytes).object());
}

int rowOf(const CompanionStatement& s, int number)
{
    const int f = s.fieldIndex(QStringLiteral("RMT_DGRA"));
    for (int r = 0; r < s.rowCount(); ++r)
        if (s.value(r, f).toInt() == number)
            return r;
    return -1;
}

} // namespace

bool list(const TarvelCompanionData* data, const QString& program, QList<Saved>* out, QString* error)
{
    CompanionStatement s(data, kProvider, kStatement);
    if (!openAll(s, program, error))
        return false;
    const int number = s.fieldIndex(QStringLiteral("RMT_DGRA"));
    const int name = s.fieldIndex(QStringLiteral("NOM_DGRA"));
    const int plan = s.fieldIndex(QStringLiteral("GRA_PLAN"));
    for (int r = 0; r < s.rowCount(); ++r)
        out->append({s.value(r, number).toInt(), s.value(r, name).toString(), definitionOf(s.value(r, plan))});
    return true;
}

int insert(const TarvelCompanionData* data, const QString& program, const QString& user, const QString& name,
           const GraphDefinition& d, QString* error)
{
    CompanionStatement s(data, kProvider, kStatement);
    if (!openAll(s, program, error))
        return 0;
    // One invalid value per column, in field order; columns not set below stay that way, and a
    // column the table lacks is skipped.
    QVariantList values(s.fieldNames().size());
    const auto set = [&](const char* column, const QVariant& v) {
        const int f = s.fieldIndex(QString::fromLatin1(column));
        if (f >= 0)
            values[f] = v;
    };
    set("FOR_DGRA", program);
    set("RMT_DGRA", 0);
    set("NOM_DGRA", name.left(50));
    set("GRA_PLAN", json(d));
    set("ACT_USUA", user.left(8));
    set("ACT_HORA", QDateTime::currentDateTime());
    set("ACT_ESTA", QStringLiteral("A"));
    const int row = s.appendRow(values);
    if (row < 0 || s.applyUpdates() != 0) {
        *error = s.errorText();
        return 0;
    }
    // The row was sent with number 0; after a successful applyUpdates it holds what the server
    // stored, so the same cell now gives the assigned number.
    return s.value(row, s.fieldIndex(QStringLiteral("RMT_DGRA"))).toInt();
}

bool update(const TarvelCompanionData* data, const QString& program, int number, const QString& name,
            const GraphDefinition& d, QString* error)
{
    CompanionStatement s(data, kProvider, kStatement);
    if (!openAll(s, program, error))
        return false;
    const int row = rowOf(s, number);
    if (row < 0) {
        *error = QStringLiteral("La gráfica %1 ya no existe.").arg(number);
        return false;
    }
    // Both values are only pending until applyUpdates, so a failed setValue returns before a
    // half-changed row is sent.
    if (!s.setValue(row, s.fieldIndex(QStringLiteral("NOM_DGRA")), name.left(50))
        || !s.setValue(row, s.fieldIndex(QStringLiteral("GRA_PLAN")), json(d)) || s.applyUpdates() != 0) {
        *error = s.errorText();
        return false;
    }
    return true;
}

bool remove(const TarvelCompanionData* data, const QString& program, const QList<int>& numbers, QString* error)
{
    CompanionStatement s(data, kProvider, kStatement);
    if (!openAll(s, program, error))
        return false;
    for (int number : numbers) {
        // Searched again for each number, since a row index found before a deletion may not hold
        // after it.
        const int row = rowOf(s, number);
        // A number with no row is skipped, so a graph already gone, or listed twice, does not
        // count as a failure.
        if (row >= 0 && !s.deleteRow(row)) {
            *error = s.errorText();
            return false;
        }
    }
    if (s.applyUpdates() != 0) {
        *error = s.errorText();
        return false;
    }
    return true;
}

} // namespace SavedGraphs
