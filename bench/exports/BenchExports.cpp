// One export of 100,000 course records × 31 columns in a whole process, as the program
// pays it: login to the in-process server, the rows opened in a client dataset (every value
// read), then the write. The export modes go through the writers the master form uses
// (the selection dialog skipped: the fields and file are given); the bare modes write the
// same rows with the same types straight with libxlsxwriter (constant memory) or a Qt SQL
// bulk insert in one transaction, as the anchors of the same invocation.
//
//     bench_exports xlsx|xlsx-quiet|xlsx-bare|sqlite|sqlite-bare|merge|merge-quiet <database file> <output folder>
//
// "merge" writes the Word merge's data file over the first 812 records (BENCH_MERGE_ROWS;
// the demo's count) with the progress window shown and followed on every record as the
// merge window does; "merge-quiet" writes the same file without the window.
//
// "xlsx" and "sqlite" show the progress windows (offscreen) as the program does;
// "xlsx-quiet" writes without them, to see what following the rows costs. Every mode paints
// a window first, as the program has its own up. Prints one line:
// "login_ms=.. open_ms=.. write_ms=.. rss_open_kb=.. peak_above_kb=.. rows=.. cols=.. bytes=..".
#include "appserver/core/LocalAppServer.h"
#include "appserver/core/ServerConfig.h"
#include "appserver/core/ServerCore.h"
#include "dialogs/TFrmInfoP50.h"
#include "exports/ExportProgress.h"
#include "exports/TKAccessExport.h"
#include "exports/TscExcelExport.h"
#include "merge/WordMergeFiles.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/RemoteAppServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

const char* const kColumns =
    "COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, COD_PROF, NOM_CURS, NOM_INST, NUM_HORA, UNI_TIEM, ANO_CURS, "
    "FEC_INIC, FEC_TERM, EST_ACTU, EST_TERM, PAI_CURS, DTO_CURS, MPI_CURS, LOC_CURS, CAL_CURS, POR_EMPR, "
    "VAL_CURS, REL_ACIO, DAT_VERI, OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA, RMT_IMAG, FOL_ZELC, NOM_ESPE, CUR_INEX";

long procStatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak resident size starts again from the current one.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The anchor workbook: the same cells, typed from the row store, nothing else.
void bareXlsx(const TDataSet& ds, const QString& path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    options.tmpdir = const_cast<char*>(dir.constData());
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Cursos");
    // The cells carry the formats the export gives them: the library's cost of formatted
    // cells is the same on both sides.
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy hh:mm:ss");
    lxw_format* integer = workbook_add_format(wb);
    format_set_num_format(integer, "0");
    lxw_format* real = workbook_add_format(wb);
    format_set_num_format(real, "#,##0.00");
    const int cols = ds.fieldCount();
    for (int c = 0; c < cols; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), ds.fields()[c]->fieldName().toUtf8().constData(), nullptr);
    for (int r = 0; r < ds.recordCount(); ++r) {
        for (int c = 0; c < cols; ++c) {
            const QVariant v = ds.valueAt(r, c);
            if (v.isNull())
                continue;
            const FieldType t = ds.fields()[c]->dataType();
            if (isDateTimeType(t)) {
                const QDateTime dt = v.toDateTime();
                lxw_datetime x{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                               double(dt.time().second())};
                worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c), &x, date);
            } else if (isTextType(t)) {
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
            } else {
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), isIntegerType(t) ? integer : real);
            }
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw Exception(QStringLiteral("bare workbook failed"));
}

// The anchor database: one table, one transaction, one prepared insert.
void bareSqlite(const TDataSet& ds, const QString& path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        if (!db.open())
            throw Exception(db.lastError().text());
        QStringList defs;
        QStringList marks;
        for (const TField* f : ds.fields()) {
            defs << f->fieldName() + (isTextType(f->dataType()) ? QStringLiteral(" TEXT") : QStringLiteral(" NUMERIC"));
            marks << QStringLiteral("?");
        }
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE CURSOS (%1)").arg(defs.join(u','))))
            throw Exception(q.lastError().text());
        db.transaction();
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO CURSOS VALUES (%1)").arg(marks.join(u',')));
        for (int r = 0; r < ds.recordCount(); ++r) {
            for (int c = 0; c < ds.fieldCount(); ++c) {
                const QVariant v = ds.valueAt(r, c);
                ins.bindValue(c, v.metaType().id() == QMetaType::QDateTime ? QVariant(v.toDateTime().toString(Qt::ISODate)) : v);
            }
            if (!ins.exec())
                throw Exception(ins.lastError().text());
        }
        ins.finish();
        if (!db.commit())
            throw Exception(db.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

int run(const QString& mode, const QString& dbPath, const QString& outDir)
{
    ServerConfig config;
    config.databaseUrl = QStringLiteral("sqlite:") + QFileInfo(dbPath).absoluteFilePath();
    auto core = std::make_shared<ServerCore>(config);
    auto server = std::make_shared<RemoteAppServer>(LocalAppServer::inProcessTransport(core));

    QElapsedTimer t;
    t.start();
    QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                   QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")},
                      QVariantList(), QString()};
    if (server->call(QStringLiteral("ProgramLogin"), args).toInt() != 0) {
        std::fprintf(stderr, "login failed: %s\n", qPrintable(args.value(2).toString()));
        return 1;
    }
    const double loginMs = t.nsecsElapsed() / 1e6;

    t.restart();
    TClientDataSet ds;
    ds.setName(QStringLiteral("QryBiZelcu"));
    ds.setRemoteServer(server);
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    const bool merge = mode.startsWith(u"merge");
    const int mergeRows = qEnvironmentVariableIsSet("BENCH_MERGE_ROWS") ? qEnvironmentVariableIntValue("BENCH_MERGE_ROWS") : 812;
    ds.setCommandText(QStringLiteral("SELECT %1 FROM BI_ZELCU").arg(QString::fromLatin1(kColumns))
                      + (merge ? QStringLiteral(" WHERE RMT_ZELC IN (SELECT RMT_ZELC FROM BI_ZELCU ORDER BY RMT_ZELC LIMIT %1)").arg(mergeRows)
                               : QString()));
    ds.open();
    while (ds.moreToFetch() && ds.fetchNextPacket() > 0) {
    }
    const double openMs = t.nsecsElapsed() / 1e6;
    QStringList fields;
    for (const TField* f : ds.fields())
        fields << f->fieldName();

    const bool xlsx = mode.startsWith(u"xlsx");
    const QString file = QDir(outDir).filePath(
        QStringLiteral("bench-%1.%2").arg(mode, xlsx ? u"xlsx"_qs : merge ? u"txt"_qs : u"sqlite"_qs));
    QFile::remove(file);
    // The program's windows are up when the user exports (fonts and styles loaded): every
    // mode paints one before the measured part, so that start-up cost counts nowhere.
    {
        QLabel warm(QStringLiteral("Registro de Cursos"));
        warm.show();
        QCoreApplication::processEvents();
        warm.grab();
    }
    const long rssOpen = procStatusKb("VmRSS:");
    resetPeak();
    t.restart();
    if (mode == u"xlsx" || mode == u"xlsx-quiet") {
        ExportProgressWindows windows(nullptr);
        TscExcelExport x;
        x.setDataSet(&ds);
        x.setCampos(fields);
        x.setFileName(file);
        x.setShowExcelAfterExport(false);
        if (mode == u"xlsx")
            x.setProgress(&windows);
        x.ExportDataSet();
    } else if (mode == u"xlsx-bare") {
        bareXlsx(ds, file);
    } else if (mode == u"sqlite") {
        ExportProgressWindows windows(nullptr);
        TKAccessExport a;
        a.setDataSet(&ds);
        a.setCampos(fields);
        a.setFileName(file);
        a.setProgress(&windows);
        a.ExportarDataSet();
    } else if (merge) {
        QStringList lines;
        if (mode == u"merge") {
            TFrmInfoP50 info;
            info.Inicializar(ds.recordCount(), true);
            lines = WordMergeFiles::dataLines(ds, fields, fields, [&info](int) {
                if (!info.continuar())
                    return false;
                info.NombreItemActual(QStringLiteral("Generando Registros..."));
                info.MensajeDelProceso(QStringLiteral("Combinación con Word"));
                info.ItemActualTerminado();
                return true;
            });
            info.Finalizar();
        } else {
            lines = WordMergeFiles::dataLines(ds, fields, fields);
        }
        WordMergeFiles::writeLines(file, lines);
    } else if (mode == u"sqlite-bare") {
        bareSqlite(ds, file);
    } else {
        std::fprintf(stderr, "unknown mode\n");
        return 2;
    }
    const double writeMs = t.nsecsElapsed() / 1e6;
    const long peak = procStatusKb("VmHWM:");
    std::printf("login_ms=%.1f open_ms=%.1f write_ms=%.1f rss_open_kb=%ld peak_above_kb=%ld rows=%d cols=%d bytes=%lld\n",
                loginMs, openMs, writeMs, rssOpen, peak - rssOpen, ds.recordCount(), int(fields.size()),
                static_cast<long long>(QFileInfo(file).size()));
    QFile::remove(file);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "usage: bench_exports xlsx|xlsx-quiet|xlsx-bare|sqlite|sqlite-bare <database> <folder>\n");
        return 2;
    }
    try {
        return run(a[1], a[2], a[3]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.className(), qPrintable(e.message()));
        return 1;
    }
}
