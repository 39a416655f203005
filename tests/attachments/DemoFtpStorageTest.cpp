// The demo's FTP storage end to end: the demo FTP server that `make run` starts
// (scripts/demo-ftp-server) serves the account that the demo data give company 3, so a file
// attached in that company lands on it, comes back and goes. Only the port differs from the
// demo (a free one instead of 2121, so runs side by side do not collide).
#include "AttachmentsFixture.h"

#include "appserver/schema/DemoSeeder.h"
#include "attachments/TAdjButton.h"
#include "attachments/TFrmAdjuntar.h"
#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/UiErrors.h"
#include "support/ListeningProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The marker text keeps an absent or unreadable file distinct from an empty one, and it shows up
// in the output of a failed comparison.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// scripts/demo-ftp-server as make run starts it, on a free port.
class DemoFtpServer {
public:
    // Port 0 asks the system for a free port, so the real number has to be read from the server's
    // output. The loop ends when the line is found, or when a wait of ten seconds brings nothing,
    // or when the process ends.
    DemoFtpServer(const QString& database, const QString& root)
    {
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TARVEL_DEMO_FTP_SERVER), QStringLiteral("--suite-db"), database,
                                                             QStringLiteral("--root"), root, QStringLiteral("--port"), QStringLiteral("0")});
        const QRegularExpression listening(QStringLiteral("listening on (127\\.0\\.0\\.1):(\\d+)"));
        QByteArray out;
        while (m_port == 0 && m_process.waitForReadyRead(10000)) {
            // Output is accumulated because one read may hold just part of the line.
            out += m_process.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch())
                m_port = m.captured(2).toInt();
        }
        // A port still at 0 means that the server did not come up. Both output channels go into
        // the error text, which the test prints with its failed assertion.
        if (m_port == 0)
            m_error = QString::fromUtf8(out + m_process.readAllStandardError());
    }
    ~DemoFtpServer()
    {
        testsupport::stopProcess(m_process, 5000);
    }
    int port() const { return m_port; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace

// Gives these tests a suite name of their own, so that the instantiation at the end can limit them
// to one engine.
class DemoFtpStorage : public AttachmentsFixture {};

// Takes one file through its whole life in a single dialog: attached, read straight from the
// server's folder, downloaded under another name and deleted. The outcome is checked after the
// dialog has closed.
TEST_P(DemoFtpStorage, TheDemoCompanysFilesLandOnTheDemoFtpServer)
{
    // The demo parameters as seeded: host, user, password and folder of company 3.
    const QList<QVariantList> account =
        rowsDirect(QStringLiteral("SELECT FTP_HOST, FTP_USUA, FTP_PASS, FTP_RUTA FROM GN_PAZOL WHERE COD_EMPR = 3"));
    ASSERT_EQ(account.size(), 1);
    EXPECT_EQ(account[0][0].toString(), "127.0.0.1");
    EXPECT_EQ(account[0][2].toString(), DemoSeeder::demoFtpPassword());
    QTemporaryDir root;
    // Dropping the "sqlite:" prefix leaves the plain file path that the script expects. As root is
    // declared earlier, the server stops before its folder is removed.
    DemoFtpServer server(databaseUrl().mid(QStringLiteral("sqlite:").size()), root.path());
    ASSERT_GT(server.port(), 0) << server.error().toStdString();
    // The port is not known until the server runs, and it has to be in the company's row before
    // the attachment dialog uses the account.
    execDirect(QStringLiteral("UPDATE GN_PAZOL SET FTP_PUER = ? WHERE COD_EMPR = 3"), {server.port()});
    // The leading character of FTP_RUTA is cut off because filePath returns an absolute path
    // unchanged: "/x" would stay "/x", while "x" lands under root.
    const QString folder = QDir(root.path()).filePath(account[0][3].toString().mid(1));

    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 3);
    // value(0) yields a default record when the list is empty, where an index would be out of
    // range.
    const CourseRecord r = freeRecords(3, 1).value(0);
    SClientDataSet* host = hostData(c, 3, {r.number});
    TAdjButton* adj = button(c, host, 3);
    // 25 bytes of text and 40000 letters make 40025 bytes, so a transfer cut short shows in the
    // comparisons below.
    const QByteArray bytes = QByteArray("constancia de asistencia ") + QByteArray(40000, 'c');
    const QString source = makeFile(QStringLiteral("constancia curso.pdf"), bytes);
    // this-> is needed because the local variable folder hides the fixture's method of the same
    // name.
    const QString target = QDir(this->folder()).filePath(QStringLiteral("bajada.pdf"));
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // The answers are queued in the order of the clicks below: the file to attach, the place to
    // save it, then the two message boxes, of which the Yes confirms the deletion.
    dialogs.expectOpenFile(source).expectSaveFile(target).expect(MsgButton::Ok).expect(MsgButton::Yes);
    QStringList errors;
    // The handler writes to the local errors list, so the previous one is put back before that
    // list goes out of scope.
    UiErrors::Handler previous = UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });
    QString storedName;
    QByteArray onServer;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            EXPECT_EQ(w->storageCode(), "F");
            clickButton(d, "BtnAdicionar");
            EXPECT_EQ(w->lista()->recordCount(), 1);
            const QList<QVariantList> files = filesOf(r);
            // EXPECT does not stop the driver, so the size is checked before files[0] is used. If
            // it is wrong, storedName stays empty and fails its own check after the dialog.
            if (files.size() == 1) {
                const int header = valueDirect(QStringLiteral("SELECT RAD_CONT FROM GN_RADJU WHERE COD_EMPR = 3 AND RAD_LLAV = ?"), {r.key()}).toInt();
                // The stored name is made of program, company, header number and file number:
                // header 12 and file 1 give KBiZelcu_3_12_1.
                storedName = QStringLiteral("KBiZelcu_3_%1_%2").arg(header).arg(files[0][0].toInt());
                // Read while the dialog is still open, because BtnEliminar removes the file a few
                // clicks later.
                onServer = contentOf(QDir(folder).filePath(storedName));
            }
            TDBGrid* grid = w->grid();
            // The click selects the file for the two buttons that follow. It goes to the viewport
            // because visualRect is given in viewport coordinates.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
            clickButton(d, "BtnDescargar");
            clickButton(d, "BtnEliminar");
            EXPECT_EQ(w->lista()->recordCount(), 0);
            clickButton(d, "BtnCerrar");
            return d->result();
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    UiErrors::setHandler(previous);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_FALSE(storedName.isEmpty());
    EXPECT_EQ(onServer, bytes) << "the file is on the demo FTP server under its stored name";
    EXPECT_EQ(contentOf(target), bytes);
    // A folder that does not exist also lists as empty, so this relies on the comparison of
    // onServer to show that the path is the right one.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "deleted from the server";
    EXPECT_TRUE(filesOf(r).isEmpty());
    EXPECT_EQ(adj->glyphName(), "ADJ");
}

// The demo runs on the embedded SQLite database, which the demo FTP server reads.
INSTANTIATE_TEST_SUITE_P(Engines, DemoFtpStorage, ::testing::Values(AdjEngine::Sqlite), engineName);
