/*
 * Turns a dataset's rows into one worksheet: it chooses the columns, writes the titles and rows,
 * then sets the column widths. ExportDataSet checks the input, settles the target and calls write,
 * rewording its errors except for a stop. In write, each column gets a CellKind, which decides its
 * format, its width and the libxlsxwriter call for its cells. Rows must go in ascending order,
 * because constant-memory mode cannot return to a row once a later one has started. The workbook
 * has to be closed before the ExportFile is committed, as closing assembles the .xlsx file at the
 * temporary path.
 */
#include "exports/TscExcelExport.h"

#include "exports/ExportFile.h"
#include "exports/ExportFormats.h"
#include "exports/ExportProgress.h"
#include "platform/core/DialogService.h"
#include "platform/core/Shell.h"
#include "platform/db/TDataSet.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>

namespace {

// Memo differs from Text in two ways: its values are cut at kMemoLength, and its field size plays
// no part in the width unless it is above 30.
enum class CellKind { Text, Memo, Number, Boolean, Date, Time, DateTime };

struct Column {
    const TField* field = nullptr;
    // The field's position in the dataset, as valueAt takes it. The sheet column is the position
    // in the vector instead, and the two differ when fields are chosen in another order.
    int index = 0;
    CellKind kind = CellKind::Text;
    // Belongs to the workbook and may be shared by several columns; stays null for Boolean.
    lxw_format* format = nullptr;
    QString dateFormat; // the session's pattern for dates written as text
    double width = LXW_DEF_COL_WIDTH;
};

CellKind kindOf(FieldType type)
{
    switch (type) {
    case FieldType::Memo:
    case FieldType::WideMemo: return CellKind::Memo;
    case FieldType::Boolean: return CellKind::Boolean;
    case FieldType::Date: return CellKind::Date;
    case FieldType::Time: return CellKind::Time;
    case FieldType::DateTime: return CellKind::DateTime;
    // Each remaining type that is not text counts as a number, so write filters the fields with
    // isSpreadsheetType before it calls this.
    default: return isTextType(type) ? CellKind::Text : CellKind::Number;
    }
}

// Ends the export's side effects on every path: controls enabled again, progress ended.
class ExportScope {
public:
    // Only disables the controls; write calls begin on the progress afterwards, and the destructor
    // ends both.
    ExportScope(TDataSet* ds, ExportProgress& progress) : m_ds(ds), m_progress(progress) { m_ds->disableControls(); }
    ~ExportScope()
    {
        m_progress.end();
        m_ds->enableControls();
    }
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;

private:
    TDataSet* m_ds;
    ExportProgress& m_progress;
};

// Owns the library's workbook handle and closes it exactly once, either through close(), which
// reports the result, or in the destructor.
class Workbook {
public:
    Workbook(const QString& path, const QString& tmpdir)
        : m_path(QFile::encodeName(path)), m_tmpdir(QFile::encodeName(tmpdir))
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // Row data waits in the target's folder, not in a /tmp that may live in memory.
        options.tmpdir = m_tmpdir.data();
        m_wb = workbook_new_opt(m_path.constData(), &options);
    }
    ~Workbook()
    {
        // Reached with a handle only when the export leaves early. workbook_close is also what
        // frees the workbook, so it is called even then, and its result is ignored.
        if (m_wb)
            workbook_close(m_wb);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return m_wb; }
    lxw_error close()
    {
        lxw_workbook* wb = m_wb;
        // Cleared before the call, because workbook_close frees the workbook even when it returns
        // an error; the destructor would otherwise close it a second time.
        m_wb = nullptr;
        return workbook_close(wb);
    }

private:
    QByteArray m_path;
    QByteArray m_tmpdir;
    lxw_workbook* m_wb = nullptr;
};

lxw_datetime toLxw(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The seconds carry the milliseconds as a fraction: 30 s and 250 ms become 30.25.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

const QString kWriteFailed = QStringLiteral("no se pudieron escribir los datos (disco lleno o sin espacio permitido).");

QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

// A worksheet's row data waits in a temporary file; a write that failed there (a full disk)
// shows only in the stream's error flag.
bool sheetStreamFailed(lxw_worksheet* ws, bool flush)
{
    // The stream exists only in constant-memory mode; without one there is nothing to check here.
    if (!ws->file)
        return false;
    // Data still in the stdio buffer has not reached the disk, so the error flag alone could miss
    // a failure. The periodic checks accept that, and the one after the last row flushes.
    if (flush)
        std::fflush(ws->file);
    return std::ferror(ws->file) != 0;
}

// Long texts get their size (30 when the sheet refuses it); other columns are widened to
// their title and to what their values need, so that numbers do not show as "###".
double columnWidth(const TField& f, CellKind kind, const QString& numFmt)
{
    const int size = f.size();
    // Applies to all kinds: a size of 100 gives a width of 100, while 300 is above the 255 a
    // column may have and gives 30.
    if (size > 30)
        return size > 255 ? 30 : size;
    double width = LXW_DEF_COL_WIDTH;
    switch (kind) {
    case CellKind::Number: width = std::max(width, 14.0); break;
    case CellKind::Date:
    case CellKind::Time:
    case CellKind::DateTime: width = std::max(width, double(numFmt.size()) + 2); break;
    case CellKind::Text: width = std::max(width, double(size) + 1); break;
    default: break;
    }
    // The cap of 30 holds for this path only. A text field of size 20 with a 10-character label
    // gets max(21, 12) = 21; with a 40-character label, 42 is cut to 30.
    return std::min(30.0, std::max(width, double(f.displayLabel().size()) + 2));
}

} // namespace

QString TscExcelExport::binaryFieldsMessage()
{
    return QStringLiteral("La consulta tiene campos Binarios los cuales no pueden ser exportados a MS Excel.\rValide por favor.");
}

QString TscExcelExport::sheetName(const QString& title, const QString& dataSetName)
{
    // The prefix takes 9 of the 31 characters, which leaves 22 for the dataset's name.
    QString name = title.isEmpty() ? QStringLiteral("TarveL - ") + dataSetName : title;
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = u'_';
    // Cut before the apostrophes are removed: a sheet name may not begin or end with one, and the
    // cut can leave one at the end.
    name = name.left(31);
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    // A name left empty or blank by the steps above falls back to a fixed one.
    return name.trimmed().isEmpty() ? QStringLiteral("Hoja1") : name;
}

QString TscExcelExport::cellText(const QString& text, int maxLength)
{
    // Most texts hold nothing to remove: they go as they are.
    if (text.size() <= maxLength) {
        // Any surrogate, even in a valid pair, sends the text to the slower loop below, which
        // keeps whole pairs.
        bool clean = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE) {
                clean = false;
                break;
            }
        }
        if (clean)
            return text;
    }
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), maxLength));
    const qsizetype n = text.size();
    // Lengths count UTF-16 units, and the limit applies to what is kept, so removed characters do
    // not use it up.
    for (qsizetype i = 0; i < n && out.size() < maxLength; ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            // A pair stays whole or goes whole; a lone half is dropped.
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                // With maxLength 5 and four characters already kept, a pair would make 6, so the
                // text ends at four.
                if (out.size() + 2 > maxLength)
                    break;
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Tab, line feed and carriage return are the only control characters below 0x20 that XML
        // 1.0 admits.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out += c;
    }
    return out;
}

bool TscExcelExport::ExportDataSet()
{
    // All these checks come before the dialog, so the user is not asked for a file when the export
    // cannot start.
    if (!m_dataSet)
        throw Exception(QStringLiteral("Propiedad Dataset no ha sido asignada."));
    if (m_campos.isEmpty())
        throw Exception(QStringLiteral("Los campos a Exportar no han sido asignados."));
    if (!m_dataSet->active() || m_dataSet->isEmpty())
        throw Exception(QStringLiteral("La consulta no contiene registros para exportar."));
    // Only Blob fields refuse the whole export; other types that a sheet cannot hold are left out
    // column by column in write.
    for (const QString& name : m_campos)
        if (m_dataSet->fieldByName(name)->dataType() == FieldType::Blob)
            throw Exception(binaryFieldsMessage());

    QString target = m_fileName;
    if (target.isEmpty()) {
        FileRequest request;
        request.caption = QStringLiteral("Guardar Como");
        request.filter = QStringLiteral("Libro de Excel (*.xlsx)|*.xlsx");
        request.defaultExtension = QStringLiteral("xlsx");
        const std::optional<QString> chosen = DialogService::instance().saveFile(request);
        // Cancelling leaves m_written as it was.
        if (!chosen || chosen->isEmpty())
            return false;
        target = *chosen;
    }

    try {
        write(target);
    } catch (const EExportStopped&) {
        // Passed on unchanged so that callers can tell a stop from an error. Handlers are tried in
        // order, so this one stands before the general one.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Se produjo un error durante la exportación: ") + e.message());
    } catch (const std::bad_alloc&) {
        throw Exception(QStringLiteral("Se produjo un error durante la exportación: memoria insuficiente."));
    }
    // Set only after write has returned, so a failed or stopped export keeps the previous name.
    m_written = target;
    // The message stands in for the opened document: it appears only when opening was asked for
    // and did not succeed.
    if (m_showAfter && !Shell::instance().openDocument(target))
        DialogService::instance().messageBox(QString(), QStringLiteral("Se ha generado el archivo Excel correctamente.\rValide por favor."),
                                             MsgIcon::Information, MsgButtons::Ok);
    return true;
}

void TscExcelExport::write(const QString& target)
{
    TDataSet* ds = m_dataSet;
    // Every row is written, not only those fetched so far.
    while (ds->moreToFetch() && ds->fetchNextPacket() > 0) {
    }
    // Read after the fetch loop, since the count drives the limit check, the progress and the row
    // loop.
    const int rows = ds->recordCount();
    // The title row counts too: with the default limit of 1,048,576, at most 1,048,575 records
    // fit. The 64-bit sum keeps the addition from overflowing.
    if (qint64(rows) + 1 > m_limits.MaxNumRows)
        throw Exception(QStringLiteral("Se ha sobrepasado la cantidad de registros permitidos para la versión de Excel."));

    std::vector<Column> columns;
    for (const QString& name : m_campos) {
        const TField* f = ds->fieldByName(name);
        // A skipped field leaves no gap, as sheet columns are numbered by position in the vector.
        if (!ExportFormats::isSpreadsheetType(f->dataType()))
            continue;
        if (int(columns.size()) >= m_limits.MaxNumCols)
            throw Exception(QStringLiteral("El número máximo de columnas (%1) ha sido alcanzado.").arg(m_limits.MaxNumCols));
        columns.push_back(Column{f, f->index(), kindOf(f->dataType()), nullptr, QString()});
    }

    ExportProgress& progress = m_progress ? *m_progress : ExportProgress::none();
    // Declared before the file and the workbook, so it is destroyed after them: controls come back
    // once both are finished.
    ExportScope scope(ds, progress);
    progress.begin(QStringLiteral("Exportando a Excel, espere por favor."), rows);

    ExportFile out(target);
    // Declared after the ExportFile, so on an exception the workbook is closed before the
    // ExportFile is destroyed.
    Workbook wb(out.tempPath(), out.folder());
    // The code below uses the handle unchecked, so it relies on fail not returning.
    if (!wb.get())
        out.fail(QStringLiteral("no se pudo crear el libro."));
    const QByteArray sheet = utf8(sheetName(m_workSheetTitle, ds->name()));
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), sheet.constData());
    if (!ws)
        out.fail(QStringLiteral("nombre de hoja no válido."));

    const FormatSettings& fs = FormatSettings::current();
    // One format object per number format: the library looks a format equal to an earlier
    // one up again on every cell written with it.
    QHash<QString, lxw_format*> formats;
    for (size_t c = 0; c < columns.size(); ++c) {
        Column& col = columns[c];
        const TField& f = *col.field;
        QString numFmt;
        switch (col.kind) {
        case CellKind::Text:
        case CellKind::Memo: numFmt = QStringLiteral("@"); break;
        case CellKind::Number: numFmt = ExportFormats::workbookNumberFormat(f, fs); break;
        case CellKind::Boolean: break;
        case CellKind::Date:
        case CellKind::Time:
        case CellKind::DateTime: {
            // The first row decides for the whole column whether a time is shown: 14:30 there adds
            // the time pattern, while midnight or a null gives the date alone. Row 0 exists
            // because ExportDataSet refuses an empty dataset.
            const QVariant first = ds->valueAt(0, col.index);
            const bool withTime = first.metaType().id() == QMetaType::QDateTime && first.toDateTime().time() != QTime(0, 0);
            numFmt = ExportFormats::workbookDateFormat(fs, f.dataType(), withTime);
            col.dateFormat = col.kind == CellKind::Time ? fs.timeFormat
                                                        : fs.dateFormat + (withTime ? QStringLiteral(" ") + fs.timeFormat : QString());
            break;
        }
        }
        if (!numFmt.isEmpty()) {
            // A new pattern inserts a null entry, which is filled through the reference at once,
            // before another insertion could move it. Text and Memo columns, for example, all
            // share the "@" format.
            lxw_format*& shared = formats[numFmt];
            if (!shared) {
                shared = workbook_add_format(wb.get());
                format_set_num_format(shared, utf8(numFmt).constData());
            }
            col.format = shared;
        }
        col.width = columnWidth(f, col.kind, numFmt);
        worksheet_write_string(ws, 0, lxw_col_t(c), utf8(cellText(f.displayLabel(), m_limits.MaxStringLength)).constData(),
                               nullptr);
    }

    for (int r = 0; r < rows; ++r) {
        // Sheet row 0 holds the titles, so record 0 goes to row 1.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (size_t c = 0; c < columns.size(); ++c) {
            const Column& col = columns[c];
            const QVariant v = ds->valueAt(r, col.index);
            // A null leaves the cell unwritten, so it differs from a zero or a false.
            if (v.isNull())
                continue;
            const lxw_col_t cc = lxw_col_t(c);
            lxw_error err = LXW_NO_ERROR;
            // Numbers and dates carry their format to show as they should; texts and
            // Booleans show as they are (their column's format is for what is typed later).
            switch (col.kind) {
            case CellKind::Text:
            case CellKind::Memo: {
                QString text = v.toString().trimmed();
                // The cut may split a surrogate pair; cellText then drops the lone half.
                if (col.kind == CellKind::Memo)
                    text.truncate(kMemoLength);
                const QString cell = cellText(text, m_limits.MaxStringLength);
                if (!cell.isEmpty())
                    err = worksheet_write_string(ws, row, cc, utf8(cell).constData(), nullptr);
                break;
            }
            case CellKind::Number: {
                const double d = v.toDouble();
                // NaN and infinity have no numeric form in a workbook, so their cells stay empty.
                if (std::isfinite(d))
                    err = worksheet_write_number(ws, row, cc, d, col.format);
                break;
            }
            case CellKind::Boolean: err = worksheet_write_boolean(ws, row, cc, v.toBool() ? 1 : 0, nullptr); break;
            case CellKind::Time: {
                const QTime t = v.metaType().id() == QMetaType::QTime ? v.toTime() : v.toDateTime().time();
                // The zero date makes the library store only the fraction of a day: 06:00 becomes
                // 0.25.
                lxw_datetime dt{0, 0, 0, t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                err = worksheet_write_datetime(ws, row, cc, &dt, col.format);
                break;
            }
            case CellKind::Date:
            case CellKind::DateTime: {
                // A plain date is taken at midnight, so both value types go through the same code
                // below.
                const QDateTime dt = v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                if (!dt.isValid())
                    break;
                if (dt.date().year() < 1900) {
                    // The workbook's dates start in 1900: older ones are written as text.
                    err = worksheet_write_string(ws, row, cc, utf8(FormatSettings::formatWithPattern(dt, col.dateFormat)).constData(),
                                                 nullptr);
                } else {
                    lxw_datetime x = toLxw(dt);
                    err = worksheet_write_datetime(ws, row, cc, &x, col.format);
                }
                break;
            }
            }
            // One refused cell ends the whole export.
            if (err != LXW_NO_ERROR)
                out.fail(QString::fromUtf8(lxw_strerror(err)));
        }
        const int done = r + 1;
        // The last row is always checked, so a stop or a write error noticed there still comes
        // before the commit.
        if (done % ExportProgress::kRowsPerCheck == 0 || done == rows) {
            if (sheetStreamFailed(ws, false))
                out.fail(kWriteFailed);
            if (!progress.advance(done))
                out.stopped();
        }
    }
    // The columns' widths and formats once the rows are written: set before, the library
    // would work out the column's format again for every cell written under it.
    for (size_t c = 0; c < columns.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columns[c].width, columns[c].format);
    // Checked before closing, so that a full disk is reported with its own message and not with
    // the library's.
    if (sheetStreamFailed(ws, true))
        out.fail(kWriteFailed);
    // Closed explicitly, not by the destructor, because the result decides whether the file may be
    // committed.
    const lxw_error closed = wb.close();
    if (closed != LXW_NO_ERROR)
        out.fail(QString::fromUtf8(lxw_strerror(closed)));
    out.commit();
}
