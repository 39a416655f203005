// One measurement of the attachments per process, as a user's program pays it: the server
// core on a fresh suite database (SQLite, the in-process server's engine), a login over the
// wire codec, the attachment button on the course records and the manager's buttons
// pressed. run.sh starts one process per measurement, beside the anchors.
//
//     bench_attachments store A|D|F|M <file> <work folder>
//         adds the file to a course record through "Adicionar" and takes it back through
//         "Descargar" in the database (A, company 1), the company folder (D, company 2),
//         the FTP server (F, company 3, a pyftpdlib server started here) or the document
//         service (M, company 1 pointed at a tarvel-docstore started here); checks the bytes.
//     bench_attachments glyph A|M|none <work folder>
//         2,000 course records of company 1 (every tenth with a file), the cursor moved from
//         the first to the last with the attachment button bound (A: files in the database,
//         M: in the document service) or without it (none, the anchor), every value of
//         every record read as text on the way.
//
// Prints one line "RESULT key=value ..." with the phase times (ms), the peak resident memory
// of the process (MiB) and, for store, the file size.
#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerCore.h"
#include "attachments/TAdjButton.h"
#include "attachments/TFrmAdjuntar.h"
#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TField.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <stdexcept>

namespace {

// Hands out one application server that is already logged in. createAppServer() returns the stored
// pointer, so the datasets and the button on this connection share the session that login()
// opened.
class FixedConnection : public TCustomRemoteServer {
public:
    explicit FixedConnection(AppServerPtr server, QObject* owner) : TCustomRemoteServer(owner), m_server(std::move(server)) {}

protected:
    AppServerPtr createAppServer() override { return m_server; }

private:
    AppServerPtr m_server;
};

[[noreturn]] void fail(const QString& why)
{
    // main() catches this as a std::exception, prints the text and exits with 1, so no RESULT line
    // follows a failed check.
    throw std::runtime_error(why.toStdString());
}

// Takes the high-water mark the Linux kernel keeps for the process, given in kB: "VmHWM:  204800
// kB" is cut after the colon, trimmed and split at the space, and 204800 / 1024 gives 200. Returns
// -1 when the file cannot be opened or has no such line.
qint64 peakMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

QByteArray digestOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    // The hash reads from the device in blocks. Loading the whole file here would raise the peak
    // memory, which store() reads only after both digests.
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// A child server process that prints where it listens; stopped when this goes.
class ChildServer {
public:
    // Waits for the child to announce itself: up to 300 waits of 100 ms, about 30 s. The pattern
    // needs one capture group, whose text found() returns. If this throws, the destructor below
    // does not run, but the QProcess member still kills the child as it is destroyed.
    ChildServer(const QString& program, const QStringList& args, const QString& pattern)
    {
        m_process.start(program, args);
        const QRegularExpression re(pattern);
        QByteArray out;
        for (int i = 0; i < 300 && m_found.isEmpty(); ++i) {
            m_process.waitForReadyRead(100);
            // Output is gathered over the reads, so the pattern is tried on everything printed so
            // far and the failure message can quote it.
            out += m_process.readAllStandardOutput();
            const auto m = re.match(QString::fromUtf8(out));
            if (m.hasMatch())
                m_found = m.captured(1);
        }
        if (m_found.isEmpty())
            fail(QStringLiteral("%1 did not come up: %2 %3").arg(program, QString::fromUtf8(out), QString::fromUtf8(m_process.readAllStandardError())));
    }
    ~ChildServer()
    {
        // Asks politely first, kills after 5 s, then waits up to 2 s more for the process to be
        // collected. The benchmarks print their line before this runs, so shutdown is not in
        // total_ms.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    QString found() const { return m_found; }

private:
    QProcess m_process;
    QString m_found;
};

// The fixture of both measurements: a server core in this process and, on top of it, the client
// objects a form would hold. Call login() first, then host() with its connection, then button()
// with both. docstore() and ftp() change company settings in the database, so they come before the
// login.
class Bench {
public:
    explicit Bench(const QString& work) : m_work(work)
    {
        // Set before the core is built. store() reads it back to place company 2's folder, and
        // child processes inherit it.
        qputenv("TARVEL_HOME", QDir(work).filePath(QStringLiteral("tarvel")).toUtf8());
        ServerConfig config;
        config.databaseUrl = QStringLiteral("sqlite:") + QDir(work).filePath(QStringLiteral("tarvel.db"));
        m_databaseUrl = config.databaseUrl;
        m_core = std::make_shared<ServerCore>(config);
        exec(QStringLiteral("UPDATE GN_PAZOL SET PES_ARCH = 0"));
        m_window.resize(200, 100);
        m_window.show();
    }

    // Values are bound by position to the question marks, the first value to the first mark. A
    // failing statement ends the run with its text and the database error.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(m_core->database().connection());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            fail(sql + QStringLiteral(": ") + q.lastError().text());
    }
    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(m_core->database().connection());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        // A result without rows is a failure too. MIN and COUNT give one row even over nothing; an
        // empty MIN is null, which toInt() turns into 0.
        if (!q.exec() || !q.next())
            fail(sql + QStringLiteral(": ") + q.lastError().text());
        return q.value(0);
    }

    // Builds the whole client path without a socket: RemoteAppServer hands request bytes to
    // LocalTransport, whose function passes them to the dispatcher over the shared core. The
    // lambda holds the dispatcher by shared pointer, so it lives as long as the transport does.
    FixedConnection* login(int company)
    {
        auto dispatcher = std::make_shared<RequestDispatcher>(m_core);
        auto transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
            return dispatcher->handle(rq, PeerInfo{QStringLiteral("127.0.0.1"), 5000, false, QStringLiteral("HTTP")});
        });
        auto server = std::make_shared<RemoteAppServer>(transport);
        QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), company,
                                       QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                          QVariantList(), QString()};
        // ProgramLogin answers 0 on success; otherwise the third argument carries the message
        // back.
        if (server->call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
            fail(QStringLiteral("login: ") + args.value(2).toString());
        return new FixedConnection(server, &m_owner);
    }

    SClientDataSet* host(FixedConnection* c, const QString& where)
    {
        auto* ds = new SClientDataSet(&m_owner);
        ds->setName(QStringLiteral("QryBiZelcu"));
        ds->setProviderName(QStringLiteral("DtsPBiZelcu"));
        ds->setRemoteServer(c);
        // The condition goes into the statement as text; callers build it from integers and
        // constants. The order by record number gives the cursor a fixed path from first to last.
        ds->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE ") + where + QStringLiteral(" ORDER BY RMT_ZELC"));
        ds->open();
        return ds;
    }

    // Program, user, user type and company repeat what login() sent; keep the two in step when
    // changing either.
    TAdjButton* button(FixedConnection* c, SClientDataSet* host, int company)
    {
        auto* b = new TAdjButton(&m_window);
        b->setTable(QStringLiteral("BI_ZELCU"));
        b->setPrograma(QStringLiteral("KBiZelcu"));
        b->setEmpresa(company);
        b->setUsuario(QStringLiteral("TARVEL"));
        b->setTipoUsuario(QStringLiteral("D"));
        b->setInsert(1);
        b->setDelete(1);
        b->setModAdjuntos(true);
        b->setRemoteServer(c);
        b->setDataset(host);
        return b;
    }

    std::unique_ptr<ChildServer> docstore()
    {
        // The count itself is dropped. The call ends the run here if the attachments table cannot
        // be read, before a second process opens the same database.
        value(QStringLiteral("SELECT COUNT(*) FROM GN_RADJU"));
        // Port 0 lets the system choose a free port, so the real address is known only from the
        // line the child prints.
        auto s = std::make_unique<ChildServer>(QStringLiteral(TARVEL_DOCSTORE_BIN),
                                               QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--root"),
                                                           QDir(m_work).filePath(QStringLiteral("docstore")), QStringLiteral("--suite-db"),
                                                           m_databaseUrl},
                                               QStringLiteral("listening on (http://\\S+)"));
        exec(QStringLiteral("INSERT INTO GN_WEBSE (COD_EMPR, TIP_SERV, WES_URLU) VALUES (1, 'M', ?)"), {s->found()});
        return s;
    }

    std::unique_ptr<ChildServer> ftp()
    {
        const QString root = QDir(m_work).filePath(QStringLiteral("ftp"));
        // FTP_RUTA below is '/adjuntos' as seen from the served root, so the folder has to exist
        // under that root.
        QDir().mkpath(root + QStringLiteral("/adjuntos"));
        auto s = std::make_unique<ChildServer>(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(TARVEL_FTP_TEST_SERVER), QStringLiteral("--root"), root, QStringLiteral("--user"), QStringLiteral("bench"),
                        QStringLiteral("--password"), QStringLiteral("bench")},
            QStringLiteral("PORT (\\d+)"));
        exec(QStringLiteral("UPDATE GN_PAZOL SET FTP_HOST = '127.0.0.1', FTP_PUER = ?, FTP_USUA = 'bench', FTP_PASS = 'bench', "
                            "FTP_RUTA = '/adjuntos' WHERE COD_EMPR = 3"),
             {s->found().toInt()});
        return s;
    }

    // A course record of the company without files.
    int freeRecord(int company)
    {
        // A record's attachment key is company, record and employee joined by underscores: company
        // 1, record 12, employee 345 gives 1_12_345. The lowest record with no GN_RADJU row under
        // its key is taken, so the file added later is the only one in its list.
        return value(QStringLiteral("SELECT MIN(RMT_ZELC) FROM BI_ZELCU Z WHERE COD_EMPR = ? AND NOT EXISTS (SELECT 1 FROM GN_RADJU R "
                                    "WHERE R.COD_EMPR = Z.COD_EMPR AND R.RAD_LLAV = Z.COD_EMPR || '_' || Z.RMT_ZELC || '_' || Z.COD_EMPL)"),
                     {company})
            .toInt();
    }

    QWidget m_window;
    QObject m_owner;
    QString m_work;
    QString m_databaseUrl;
    std::shared_ptr<ServerCore> m_core;
};

// Runs one round trip: start the storage, log in, open a single record, press the button and let a
// driver work the dialog, then compare digests. The storage letter is never given to the button;
// it takes effect through the company and the rows docstore() or ftp() wrote.
int store(const QString& code, const QString& file, const QString& work)
{
    QElapsedTimer all;
    all.start();
    const int company = code == u"D" ? 2 : code == u"F" ? 3 : 1;
    Bench b(work);
    // Declared after the Bench, so the child is stopped before the core and its database go.
    std::unique_ptr<ChildServer> peer = code == u"M" ? b.docstore() : code == u"F" ? b.ftp() : nullptr;
    if (code == u"D")
        QDir().mkpath(QDir(qEnvironmentVariable("TARVEL_HOME")).filePath(QStringLiteral("adjuntos/empresa2")));
    const qint64 startMs = all.elapsed();
    FixedConnection* c = b.login(company);
    SClientDataSet* host = b.host(c, QStringLiteral("COD_EMPR = %1 AND RMT_ZELC = %2").arg(company).arg(b.freeRecord(company)));
    TAdjButton* adj = b.button(c, host, company);
    // Covers the login, the search for a free record, opening the dataset and making the button.
    const qint64 loginMs = all.elapsed() - startMs;
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    const QString target = QDir(work).filePath(QStringLiteral("back.bin"));
    // Answers for the file dialogs, queued before the click: the file to add, then the place to
    // save it. Without M one message is also expected and answered with Ok.
    dialogs.expectOpenFile(file).expectSaveFile(target);
    if (code != u"M")
        dialogs.expect(MsgButton::Ok);
    QStringList errors;
    // Errors reported through this handler are collected and turned into a failure once the dialog
    // has closed.
    UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });
    qint64 upMs = -1, downMs = -1;
    {
        // The driver stands in for the user while the modal dialog is open, so it must be in place
        // before adj->click() below. Its return value is the dialog's result.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            QElapsedTimer t;
            t.start();
            w->button(QStringLiteral("BtnAdicionar"))->click();
            if (code == u"M")
                d->findChild<QPushButton*>(QStringLiteral("BtnAdicionarTipo"))->click();
            // restart() returns the upload time and sets the clock to zero, so down_ms holds only
            // the move to the first entry and the download.
            upMs = t.restart();
            w->lista()->first();
            w->button(QStringLiteral("BtnDescargar"))->click();
            downMs = t.elapsed();
            return int(QDialog::Accepted);
        });
        adj->click();
    }
    // Checked before the digests, so a failed upload or download is reported by its own message
    // and not as an unreadable file.
    if (!errors.isEmpty() || !dialogs.problems().isEmpty())
        fail(errors.join(u'|') + dialogs.problems());
    if (digestOf(target) != digestOf(file))
        fail(QStringLiteral("the file came back changed"));
    // total_ms is read after the digests, so it is larger than the sum of the phases.
    std::printf("RESULT storage=%s bytes=%lld start_ms=%lld login_ms=%lld up_ms=%lld down_ms=%lld total_ms=%lld peak_mib=%lld\n",
                qPrintable(code), QFileInfo(file).size(), startMs, loginMs, upMs, downMs, all.elapsed(), peakMiB());
    return 0;
}

// Adds the records, attaches the files through the button when there is one, then times a single
// pass of the cursor. Everything before the pass counts as preparation.
int glyph(const QString& mode, const QString& work)
{
    constexpr int kRecords = 2000;
    QElapsedTimer all;
    all.start();
    Bench b(work);
    const int employee = b.value(QStringLiteral("SELECT MIN(COD_EMPL) FROM BI_ZELCU WHERE COD_EMPR = 1")).toInt();
    QSqlDatabase db = b.m_core->database().connection();
    // One transaction for all the inserts; otherwise SQLite would commit each of the 2,000 on its
    // own.
    db.transaction();
    // Numbers run from 100001 to 102000, which is what the condition RMT_ZELC > 100000 below
    // selects.
    for (int i = 1; i <= kRecords; ++i)
        b.exec(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC) VALUES (1, ?, ?, '01', '2020-01-01 00:00:00.000')"),
               {100000 + i, employee});
    db.commit();
    std::unique_ptr<ChildServer> peer = mode == u"M" ? b.docstore() : nullptr;
    FixedConnection* c = b.login(1);
    SClientDataSet* host = b.host(c, QStringLiteral("COD_EMPR = 1 AND RMT_ZELC > 100000"));
    TAdjButton* adj = mode == u"none" ? nullptr : b.button(c, host, 1);
    // Every tenth record gets a file, through the button as a user attaches it.
    if (adj) {
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        const QString file = QDir(work).filePath(QStringLiteral("acta.txt"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write("acta") != 4)
            fail(QStringLiteral("cannot write ") + file);
        f.close();
        // Steps of ten reach records 100001, 100011 and so on up to 101991: 200 files, the number
        // checked after the pass. locate() comes first because the button works on the current
        // record.
        for (int i = 0; i < kRecords; i += 10) {
            host->locate(QStringLiteral("RMT_ZELC"), 100001 + i);
            dialogs.expectOpenFile(file);
            ModalRunner::DriverScope driver([&](QDialog* d) {
                qobject_cast<TFrmAdjuntar*>(d)->button(QStringLiteral("BtnAdicionar"))->click();
                if (mode == u"M")
                    d->findChild<QPushButton*>(QStringLiteral("BtnAdicionarTipo"))->click();
                return int(QDialog::Accepted);
            });
            adj->click();
        }
        if (!dialogs.problems().isEmpty())
            fail(dialogs.problems());
    }
    const qint64 prepareMs = all.elapsed();
    QElapsedTimer t;
    t.start();
    int moves = 0, withFiles = 0;
    qint64 characters = 0;
    // Attaching left the cursor far down the list, so the pass has to return to the start.
    host->first();
    // eof turns true only when next() fails to go beyond the last record. Testing it again after
    // next() keeps that attempt out of the count and the last record from being read twice: 2,000
    // records give 1,999 moves.
    while (true) {
        for (TField* f : host->fields())
            characters += f->asString().size();
        if (adj && adj->glyphName() == u"ADJB")
            ++withFiles;
        if (host->eof())
            break;
        host->next();
        if (host->eof())
            break;
        ++moves;
    }
    const qint64 scrollMs = t.elapsed();
    // Shows that the button really followed the cursor; a pass that missed some glyphs would give
    // a meaningless time.
    if (adj && withFiles != kRecords / 10)
        fail(QStringLiteral("%1 records showed files, %2 have them").arg(withFiles).arg(kRecords / 10));
    // The time per move is in microseconds: 500 ms over 1,999 moves prints 250.1. Without moves it
    // prints 0.0.
    std::printf("RESULT glyph=%s records=%d moves=%d with_files=%d characters=%lld prepare_ms=%lld scroll_ms=%lld us_per_move=%.1f total_ms=%lld peak_mib=%lld\n",
                qPrintable(mode), kRecords, moves, withFiles, characters, prepareMs, scrollMs, moves ? scrollMs * 1000.0 / moves : 0.0, all.elapsed(),
                peakMiB());
    return 0;
}

} // namespace

// Exits with 0 after a measurement, 1 on a failure and 2 on a wrong command line. The argument
// counts include the program name. Each measurement destroys its Bench on return, so its window is
// gone before the application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    try {
        if (a.size() == 5 && a[1] == u"store")
            return store(a[2], a[3], a[4]);
        if (a.size() == 4 && a[1] == u"glyph")
            return glyph(a[2], a[3]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_attachments: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_attachments: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_attachments store A|D|F|M <file> <work folder> | glyph A|M|none <work folder>\n");
    return 2;
}
