/*
 * Reads the first worksheet of a workbook by running an inline Python script and rebuilding its
 * JSON output as an XlsxSheet. read() passes the path as the script's argument, then copies title,
 * sizes, column settings and cells; a failure of the process or of the JSON parsing puts its text
 * in error and returns before anything else is filled. cell() looks up the result by position.
 */
#include "support/XlsxSheet.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Prints one JSON object. Dates and times are turned into ISO text because json.dumps cannot write
// them, and the type letter "t" goes along so that read() can tell a date from ordinary text.
// Columns with no width, or a width of 0, are left out of "widths" but stay in "formats".
const char* kScript = R"PY(
import json, sys, datetime
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = []
for row in ws.iter_rows():
    out = []
    for c in row:
        v = c.value
        if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
            v = v.isoformat()
        out.append({"v": v, "t": c.data_type, "f": c.number_format})
    rows.append(out)
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
formats = {k: d.number_format for k, d in ws.column_dimensions.items()}
print(json.dumps({"title": ws.title, "maxRow": ws.max_row, "maxColumn": ws.max_column,
                  "widths": widths, "formats": formats, "rows": rows}))
)PY";

// Debian's interpreter, where python3-openpyxl is installed; another python3 on the PATH
// (a user's own) may lack the module.
QString python()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFile::exists(debian) ? debian : QStringLiteral("python3");
}

} // namespace

XlsxSheet XlsxSheet::read(const QString& path)
{
    XlsxSheet sheet;
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    // Covers a program that does not start, one that runs over 60 seconds, a crash, and a Python
    // exception, which ends the interpreter with a nonzero code and a traceback on standard error.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        sheet.error = QStringLiteral("openpyxl could not read %1: %2").arg(path, QString::fromUtf8(p.readAllStandardError()));
        return sheet;
    }
    QJsonParseError parseError;
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        sheet.error = parseError.errorString();
        return sheet;
    }
    sheet.title = o.value(QStringLiteral("title")).toString();
    sheet.maxRow = o.value(QStringLiteral("maxRow")).toInt();
    sheet.maxColumn = o.value(QStringLiteral("maxColumn")).toInt();
    const QJsonObject widths = o.value(QStringLiteral("widths")).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        sheet.widths.insert(it.key(), it.value().toDouble());
    const QJsonObject formats = o.value(QStringLiteral("formats")).toObject();
    for (auto it = formats.begin(); it != formats.end(); ++it)
        sheet.columnFormats.insert(it.key(), it.value().toString());
    for (const QJsonValue& r : o.value(QStringLiteral("rows")).toArray()) {
        QVector<XlsxCell> row;
        for (const QJsonValue& c : r.toArray()) {
            const QJsonObject cell = c.toObject();
            XlsxCell x;
            x.type = cell.value(QStringLiteral("t")).toString();
            x.format = cell.value(QStringLiteral("f")).toString();
            // A bare time is typed "d" as well. "2024-03-01T00:00:00" parses and is stored as a
            // QDateTime; "07:45:00" does not, so it falls through to toVariant() as text. A JSON
            // null leaves the value a null QVariant.
            const QJsonValue v = cell.value(QStringLiteral("v"));
            // Dates and date-times as QDateTime; a time of day stays its ISO text ("07:45:00").
            const QDateTime dt = x.type == u"d" && v.isString() ? QDateTime::fromString(v.toString(), Qt::ISODateWithMs)
                                                                : QDateTime();
            if (dt.isValid())
                x.value = dt;
            else if (!v.isNull())
                x.value = v.toVariant();
            row.append(x);
        }
        sheet.rows.append(row);
    }
    return sheet;
}

XlsxCell XlsxSheet::cell(int row, int column) const
{
    // The row is tested before the column because the column test already reads rows[row - 1].
    // cell(1, 1) is rows[0][0]; rows may differ in length, so the column is checked against its
    // own row.
    if (row < 1 || row > rows.size() || column < 1 || column > rows[row - 1].size())
        return XlsxCell{};
    return rows[row - 1][column - 1];
}
