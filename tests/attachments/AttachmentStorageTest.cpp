// Adding, listing, downloading, opening and deleting files in the database storage (company
// 1), the directory storage (company 2) and on an FTP server (company 3) through the attachment button and the manager's
// buttons, clicked with the mouse; the file checks and the names of files that come from
// the attachment rows.
#include "AttachmentsFixture.h"
#include "FtpTestServer.h"

#include "attachments/AttachmentFiles.h"
#include "attachments/TAdjButton.h"
#include "attachments/TFrmAdjuntar.h"
#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/UiErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace {

// Answers "<missing>" when the file cannot be opened, so an absent file and an empty one, which
// reads as an empty array, compare differently.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Fills the array with seed, seed + 7, seed + 14 and so on, cut to one byte: 'a' (97) gives 97,
// 104, 111. As 7 shares no factor with 256, a run of 256 bytes or more holds every byte value,
// zero and line ends included, so a transfer that handles content as text or stops at a zero would
// show. Size 0 gives an empty array.
QByteArray pattern(int size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

// Selects a row of the manager's list with the mouse.
void clickRow(TFrmAdjuntar* w, int row)
{
    TDBGrid* grid = w->grid();
    // visualRect answers in the coordinates of the viewport, which is why the click goes there and
    // not to the grid itself.
    const QModelIndex index = grid->model()->index(row, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Pairs a company with the code of its storage, which the manager reports and each of its files
// carries in ADJ_TIPO.
struct Storage {
    int company;
    const char* code;
};

} // namespace

// Adds readers that look into each storage directly, without the button or the manager, so the
// tests compare what the client shows with what is really kept.
class AttachmentStorage : public AttachmentsFixture {
protected:
    // The stored content of an attachment of a record, wherever its company keeps it.
    QByteArray stored(const Storage& s, int radCont, int adjCont)
    {
        // The folder and the FTP server keep a file under a name made from the program, company,
        // header and attachment number, not under the one the user sees; the database branch has
        // no use for it.
        const QString name = AttachmentFiles::storedName(QStringLiteral("KBiZelcu"), s.company, radCont, adjCont);
        if (s.company == 2)
            return contentOf(QDir(companyTwoFolder()).filePath(name));
        if (s.company == 3)
            return contentOf(QDir(ftpFolder()).filePath(name));
        return valueDirect(QStringLiteral("SELECT ADJ_FILE FROM GN_ADFIL WHERE COD_EMPR = ? AND RAD_CONT = ? AND ADJ_CONT = ?"),
                           {s.company, radCont, adjCont})
            .toByteArray();
    }
    int headerOf(const CourseRecord& r)
    {
        return valueDirect(QStringLiteral("SELECT RAD_CONT FROM GN_RADJU WHERE COD_EMPR = ? AND RAD_LLAV = ?"), {r.company, r.key()}).toInt();
    }
    // Counts what the whole company holds, not one record, so it is compared with a count taken
    // earlier. A folder that does not exist lists as empty and counts 0.
    int storedCount(const Storage& s)
    {
        if (s.company == 2)
            return int(QDir(companyTwoFolder()).entryList(QDir::Files).size());
        if (s.company == 3)
            return int(QDir(ftpFolder()).entryList(QDir::Files).size());
        return valueDirect(QStringLiteral("SELECT COUNT(*) FROM GN_ADFIL WHERE COD_EMPR = ?"), {s.company}).toInt();
    }
};

// Takes two attachments through their whole life, once per storage, in two openings of the
// manager: the first adds, the second downloads, opens and deletes.
TEST_P(AttachmentStorage, AddListDownloadOpenAndDeleteInEachStorage)
{
    const std::unique_ptr<FtpTestServer> ftp = startFtp();
    ASSERT_TRUE(ftp->running());
    for (const Storage s : {Storage{1, "A"}, Storage{2, "D"}, Storage{3, "F"}}) {
        SCOPED_TRACE(s.code);
        if (s.company == 2)
            QDir().mkpath(companyTwoFolder());
        FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), s.company);
        // The first record receives the files; the second stays without, to show the glyph
        // changing with the cursor.
        const QList<CourseRecord> recs = freeRecords(s.company, 2);
        ASSERT_EQ(recs.size(), 2);
        SClientDataSet* host = hostData(c, s.company, {recs[0].number, recs[1].number});
        TAdjButton* adj = button(c, host, s.company);
        // With two records the cursor really moves and comes back to the first, so the glyph
        // checked next follows a move made after the button was bound.
        host->last();
        host->first();
        EXPECT_EQ(adj->glyphName(), "ADJ");
        // Files already there are counted, so the later checks are relative: with 3 before, 5 are
        // expected after adding two and 3 again after deleting them.
        const int before = storedCount(s);

        const QByteArray first = pattern(5000, 'a');
        const QByteArray second = pattern(1234, 'k');
        const QString a = makeFile(QStringLiteral("Certificado curso.pdf"), first);
        const QString b = makeFile(QStringLiteral("acta.txt"), second);
        RecordingDialogService dialogs;
        DialogService::Scope dialogScope(dialogs);
        RecordingShell shell;
        Shell::Scope shellScope(shell);
        QStringList errors;
        UiErrors::Handler previous = UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });

        // Two files added with the manager's "Adicionar".
        dialogs.expectOpenFile(a).expectOpenFile(b);
        // Stays -1 if the driver does not run, so the check for 2 also fails when the click opens
        // no window.
        int listed = -1;
        {
            // In place before the click, because the click opens the manager modally and its
            // widgets can only be worked while it runs.
            ModalRunner::DriverScope driver([&](QDialog* d) {
                auto* w = qobject_cast<TFrmAdjuntar*>(d);
                EXPECT_EQ(w->windowTitle(), "Archivos adjuntos");
                EXPECT_EQ(w->storageCode(), s.code);
                EXPECT_FALSE(w->button("BtnDescargar")->isEnabled());
                clickButton(d, "BtnAdicionar");
                clickButton(d, "BtnAdicionar");
                listed = w->lista()->recordCount();
                EXPECT_TRUE(w->button("BtnDescargarTodo")->isEnabled());
                EXPECT_TRUE(w->button("BtnEliminarTodo")->isEnabled());
                clickButton(d, "BtnCerrar");
                return d->result();
            });
            QTest::mouseClick(adj, Qt::LeftButton);
        }
        EXPECT_EQ(listed, 2);
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(adj->glyphName(), "ADJB");
        const QList<QVariantList> files = filesOf(recs[0]);
        ASSERT_EQ(files.size(), 2);
        EXPECT_EQ(files[0][1].toString(), "Certificado curso.pdf");
        EXPECT_EQ(files[1][1].toString(), "acta.txt");
        EXPECT_EQ(files[0][2].toString(), s.code);
        const int header = headerOf(recs[0]);
        EXPECT_EQ(stored(s, header, files[0][0].toInt()), first);
        EXPECT_EQ(stored(s, header, files[1][0].toInt()), second);
        EXPECT_EQ(storedCount(s), before + 2);

        // The glyph follows the cursor: the other record has none.
        host->next();
        EXPECT_EQ(adj->glyphName(), "ADJ");
        host->first();
        EXPECT_EQ(adj->glyphName(), "ADJB");

        // Download one (and decline to replace it afterwards), open one, download all, then
        // delete one and the rest.
        const QString mine = QDir(folder()).filePath(QLatin1String(s.code));
        const QString target = QDir(mine).filePath(QStringLiteral("bajado.pdf"));
        const QString all = QDir(mine).filePath(QStringLiteral("todos"));
        QDir().mkpath(all);
        // The answers are queued in the order of the clicks below: save and its notice, save and a
        // declined replacement, folder and its notice, then the two delete questions. Three choose
        // a path and five answer messages, hence the five texts checked later.
        dialogs.expectSaveFile(target).expect(MsgButton::Ok);
        dialogs.expectSaveFile(target).expect(MsgButton::No);
        dialogs.expectFolder(all).expect(MsgButton::Ok);
        dialogs.expect(MsgButton::Yes).expect(MsgButton::Yes);
        {
            ModalRunner::DriverScope driver([&](QDialog* d) {
                auto* w = qobject_cast<TFrmAdjuntar*>(d);
                clickRow(w, 0);
                clickButton(d, "BtnDescargar");
                clickButton(d, "BtnDescargar");
                clickRow(w, 1);
                clickButton(d, "BtnAbrir");
                clickButton(d, "BtnDescargarTodo");
                // Row 1 is acta.txt. The second delete is made without selecting again and falls
                // on the one row left, Certificado curso.pdf, as the order of the questions
                // confirms.
                clickRow(w, 1);
                clickButton(d, "BtnEliminar");
                EXPECT_EQ(w->lista()->recordCount(), 1);
                clickButton(d, "BtnEliminar");
                EXPECT_EQ(w->lista()->recordCount(), 0);
                EXPECT_FALSE(w->button("BtnEliminar")->isEnabled());
                clickButton(d, "BtnCerrar");
                return d->result();
            });
            QTest::mouseClick(adj, Qt::LeftButton);
        }
        UiErrors::setHandler(previous);
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(dialogs.problems(), QString());
        EXPECT_EQ(contentOf(target), first);
        EXPECT_EQ(contentOf(QDir(all).filePath(QStringLiteral("Certificado curso.pdf"))), first);
        EXPECT_EQ(contentOf(QDir(all).filePath(QStringLiteral("acta.txt"))), second);
        const QStringList texts = dialogs.messages();
        ASSERT_EQ(texts.size(), 5);
        EXPECT_EQ(texts[0], "Archivo Descargado Correctamente.");
        EXPECT_EQ(texts[1], QString::fromUtf8("Ya existe un Archivo con el nombre \"%1\". ¿Desea reemplazar el archivo existente?").arg(target));
        EXPECT_EQ(texts[2], "Proceso Terminado.");
        EXPECT_EQ(texts[3], "Esta seguro de borrar el Archivo \"acta.txt\"?");
        EXPECT_EQ(texts[4], "Esta seguro de borrar el Archivo \"Certificado curso.pdf\"?");
        for (const auto& call : dialogs.calls()) {
            if (call.text.startsWith(QLatin1String("Esta seguro"))) {
                EXPECT_EQ(call.caption, "Adjuntar Archivos");
            }
        }
        // The file opened is a copy of the stored one, in the user's temporary folder.
        ASSERT_EQ(shell.calls().size(), 1);
        EXPECT_EQ(shell.calls()[0].action, RecordingShell::Action::OpenDocument);
        EXPECT_EQ(QFileInfo(shell.calls()[0].target).fileName(), "acta.txt");
        // Read after the manager has closed and the attachment has been deleted: the opened copy
        // has to outlive both.
        EXPECT_EQ(contentOf(shell.calls()[0].target), second);

        EXPECT_TRUE(filesOf(recs[0]).isEmpty());
        // Back to the count of the start, so deleting must remove the stored content and not only
        // the row that names it.
        EXPECT_EQ(storedCount(s), before);
        EXPECT_EQ(adj->glyphName(), "ADJ");
    }
}

// Offers six files, four acceptable and two not, then tries a seventh addition over the maximum.
// Refusals arrive as errors through UiErrors, while the maximum is told in a warning message.
TEST_P(AttachmentStorage, ChosenFilesAreCheckedBeforeAnythingIsWritten)
{
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    const QList<CourseRecord> recs = freeRecords(1, 1);
    ASSERT_EQ(recs.size(), 1);
    // The limit counts units of 1024 bytes: 100 x 1024 = 102400, so a file of exactly that size
    // passes and one of 102401 is refused.
    execDirect(QStringLiteral("UPDATE GN_PAZOL SET PES_ARCH = 100 WHERE COD_EMPR = 1"));
    SClientDataSet* host = hostData(c, 1, {recs[0].number});
    TAdjButton* adj = button(c, host, 1);

    // 200 characters, as many as a file name of this system holds when some take two bytes.
    const QString longName = QString(150, QChar(u'a')) + QString(46, QChar(u'é')) + QStringLiteral(".pdf");
    // In UTF-8 the long name takes 150 + 46 x 2 + 4 = 246 bytes, just under the 255 that common
    // Linux file systems allow. An extension is required but content is not: LEEME is refused with
    // 10 bytes, vacio.txt accepted with none.
    const struct Case {
        QString name;
        int size;
        QString error; // empty: accepted
    } cases[] = {
        {QStringLiteral("limite.pdf"), 102400, {}},
        {QStringLiteral("grande.pdf"), 102401, QString::fromUtf8("El Tamaño del Archivo Seleccionado Supera el Máximo Permitido 100 KBytes.")},
        {QStringLiteral("LEEME"), 10, QString::fromUtf8("El archivo a adjuntar debe tener una extensión.")},
        {QStringLiteral("vacio.txt"), 0, {}},
        {QString::fromUtf8("Diploma de Señalización 'año' \"final\".pdf"), 300, {}},
        {longName, 20, {}},
    };
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope(dialogs);
    QStringList errors;
    UiErrors::Handler previous = UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });
    QStringList accepted;
    for (const Case& k : cases) {
        dialogs.expectOpenFile(makeFile(k.name, pattern(k.size, 'z')));
        if (k.error.isEmpty())
            accepted << k.name;
    }
    // The maximum is reached with the accepted files: the next "Adicionar" stops before the
    // file dialog.
    adj->setMaximoArchivos(int(accepted.size()));
    dialogs.expect(MsgButton::Ok);
    QStringList seen;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            for (size_t i = 0; i < std::size(cases) + 1; ++i)
                clickButton(d, "BtnAdicionar");
            clickButton(d, "BtnCerrar");
            return d->result();
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    // Put back before the errors list goes out of scope, since the handler writes to it by
    // reference.
    UiErrors::setHandler(previous);
    QStringList expectedErrors;
    for (const Case& k : cases)
        if (!k.error.isEmpty())
            expectedErrors << k.error;
    EXPECT_EQ(errors, expectedErrors);
    EXPECT_EQ(dialogs.problems(), QString());
    const QList<RecordingDialogService::Call>& calls = dialogs.calls();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last().kind, RecordingDialogService::Kind::Message);
    EXPECT_EQ(calls.last().text, QString::fromUtf8("Máximo número de archivos permitidos: %1").arg(accepted.size()));
    EXPECT_EQ(calls.last().icon, MsgIcon::Warning);

    QStringList names;
    const QList<QVariantList> files = filesOf(recs[0]);
    for (const QVariantList& f : files)
        names << f[1].toString();
    EXPECT_EQ(names, accepted);
    // Every accepted file is stored whole, the empty one too.
    const int header = valueDirect(QStringLiteral("SELECT RAD_CONT FROM GN_RADJU WHERE COD_EMPR = 1 AND RAD_LLAV = ?"), {recs[0].key()}).toInt();
    // The count shows that the empty file has a row of its own; a length of 0 alone could not tell
    // it from a missing one.
    EXPECT_EQ(valueDirect(QStringLiteral("SELECT COUNT(*) FROM GN_ADFIL WHERE COD_EMPR = 1 AND RAD_CONT = ?"), {header}).toInt(),
              accepted.size());
    for (int i = 0; i < files.size(); ++i) {
        const QByteArray bytes = valueDirect(QStringLiteral("SELECT ADJ_FILE FROM GN_ADFIL WHERE COD_EMPR = 1 AND RAD_CONT = ? AND ADJ_CONT = ?"),
                                             {header, files[i][0]})
                                     .toByteArray();
        const int size = accepted[i] == u"limite.pdf" ? 102400 : accepted[i] == u"vacio.txt" ? 0 : accepted[i] == longName ? 20 : 300;
        EXPECT_EQ(bytes.size(), size) << accepted[i].toStdString();
    }
}

// Plants three attachments straight in the tables, downloads them together, opens each and checks
// where the files land.
TEST_P(AttachmentStorage, NamesFromTheRowsNeverLeaveTheChosenFolder)
{
    // Rows written by another workstation whose names climb out of a folder or name one.
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    const QList<CourseRecord> recs = freeRecords(1, 1);
    ASSERT_EQ(recs.size(), 1);
    // The header number depends on the engine: one whose value is 1 gives 901. The key ties the
    // header to the chosen record, so the button finds the planted rows.
    const int header = 900 + int(GetParam());
    execDirect(QStringLiteral("INSERT INTO GN_RADJU (ACT_ESTA, ACT_USUA, ACT_HORA, COD_EMPR, RAD_CONT, RAD_TABL, PRO_CODI, RAD_LLAV) "
                              "VALUES ('A', 'PRUEBA', CURRENT_TIMESTAMP, 1, ?, 'BI_ZELCU', 'KBiZelcu', ?)"),
               {header, recs[0].key()});
    // Just the part after the last separator may remain, and the backslash counts as one although
    // Linux allows it in file names: fuera.txt and dentro.txt. From ".." no name is left, so that
    // file is called after its ADJ_CONT, 3: adjunto_3.
    const QStringList hostile{QStringLiteral("../../fuera.txt"), QStringLiteral("sub/dir\\dentro.txt"), QStringLiteral("..")};
    for (int i = 0; i < hostile.size(); ++i) {
        execDirect(QStringLiteral("INSERT INTO GN_ADJUN (COD_EMPR, RAD_CONT, ADJ_CONT, ADJ_NOMB, ACT_ESTA, ACT_HORA, ADJ_TIPO, ACT_USUA) "
                                  "VALUES (1, ?, ?, ?, 'A', CURRENT_TIMESTAMP, 'A', 'PRUEBA')"),
                   {header, i + 1, hostile[i]});
        execDirect(QStringLiteral("INSERT INTO GN_ADFIL (COD_EMPR, RAD_CONT, ADJ_CONT, ADJ_FILE, ACT_HORA, ACT_ESTA, ACT_USUA) "
                                  "VALUES (1, ?, ?, ?, CURRENT_TIMESTAMP, 'A', 'PRUEBA')"),
                   {header, i + 1, QByteArray("contenido ") + QByteArray::number(i)});
    }
    SClientDataSet* host = hostData(c, 1, {recs[0].number});
    TAdjButton* adj = button(c, host, 1);
    // The target lies two levels down, so ../../fuera.txt followed literally would land in
    // folder() itself, and after a single step up in destino. Both places are looked at below.
    const QString target = QDir(folder()).filePath(QStringLiteral("destino/interno"));
    QDir().mkpath(target);
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope(dialogs);
    RecordingShell shell;
    Shell::Scope shellScope(shell);
    dialogs.expectFolder(target).expect(MsgButton::Ok);
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            clickButton(d, "BtnDescargarTodo");
            for (int row = 0; row < 3; ++row) {
                clickRow(w, row);
                clickButton(d, "BtnAbrir");
            }
            clickButton(d, "BtnCerrar");
            return d->result();
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_EQ(dialogs.messages().value(0), "Proceso Terminado.");
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("adjunto_3"), QStringLiteral("dentro.txt"), QStringLiteral("fuera.txt")}));
    EXPECT_TRUE(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("fuera.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("destino/fuera.txt"))));
    ASSERT_EQ(shell.calls().size(), 3);
    // The copies opened must share one folder; a name that kept its path would put its copy in
    // another.
    const QString openFolder = QFileInfo(shell.calls()[0].target).absolutePath();
    for (const RecordingShell::Call& call : shell.calls())
        EXPECT_EQ(QFileInfo(call.target).absolutePath(), openFolder) << call.target.toStdString();
}

// Covers four ways for the FTP storage to fail. Three show as the manager opens and leave adding
// disabled; the fourth strikes during an upload. After each, the record must have no row and the
// server no file.
TEST_P(AttachmentStorage, FtpFailuresAreReportedAndLeaveNothingBehind)
{
    const struct Case {
        const char* name;
        const char* setup;  // statement run once the server is up, or nullptr
        bool stopServer;    // the server is down when the window opens
        int dropAfter;      // the server drops an upload after so many bytes
        QString message;    // shown first
    } cases[] = {
        {"login refused", "UPDATE GN_PAZOL SET FTP_PASS = 'otra' WHERE COD_EMPR = 3", false, 0,
         QStringLiteral("No se ha podido conectar con el servidor 127.0.0.1")},
        {"server down", nullptr, true, 0, QStringLiteral("No se ha podido conectar con el servidor 127.0.0.1")},
        {"missing folder", "UPDATE GN_PAZOL SET FTP_RUTA = '/noexiste' WHERE COD_EMPR = 3", false, 0,
         QStringLiteral("No se pudo acceder al directorio \"/noexiste\" en el FTP.\rVerifique con el Administrador.")},
        {"upload dropped", nullptr, false, 65536, QStringLiteral("Error Transfiriendo Archivo al FTP.")},
    };
    // 1 << 20 is 1048576 bytes, sixteen times the 65536 after which the server drops the upload,
    // so the break comes well inside the file.
    const QString big = makeFile(QStringLiteral("grande.bin"), pattern(1 << 20, 'q'));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // startFtp writes address, login and folder again each turn, which undoes the previous
        // case's statement. For the same reason the statement runs after it, or it would be
        // overwritten.
        std::unique_ptr<FtpTestServer> ftp = startFtp(k.dropAfter);
        ASSERT_TRUE(ftp->running());
        if (k.setup)
            execDirect(QLatin1String(k.setup));
        if (k.stopServer)
            ftp->stop();
        FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 3);
        const CourseRecord r = freeRecords(3, 1).value(0);
        SClientDataSet* host = hostData(c, 3, {r.number});
        TAdjButton* adj = button(c, host, 3);
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        // Only the dropped upload gets as far as choosing a file, so only then is one queued,
        // ahead of the Ok that answers the error.
        const bool uploads = k.dropAfter > 0;
        if (uploads)
            dialogs.expectOpenFile(big);
        dialogs.expect(MsgButton::Ok);
        {
            ModalRunner::DriverScope driver([&](QDialog* d) {
                auto* w = qobject_cast<TFrmAdjuntar*>(d);
                EXPECT_EQ(w->button("BtnAdicionar")->isEnabled(), uploads);
                if (uploads) {
                    clickButton(d, "BtnAdicionar");
                    EXPECT_EQ(w->lista()->recordCount(), 0);
                    EXPECT_TRUE(w->button("BtnAdicionar")->isEnabled());
                }
                return int(QDialog::Accepted);
            });
            QTest::mouseClick(adj, Qt::LeftButton);
        }
        EXPECT_EQ(dialogs.problems(), QString());
        ASSERT_FALSE(dialogs.calls().isEmpty());
        // The file dialog of the upload case is recorded as a call too, so the message is taken
        // from the last one.
        const RecordingDialogService::Call& shown = dialogs.calls().last();
        EXPECT_EQ(shown.text, k.message);
        EXPECT_EQ(shown.icon, MsgIcon::Error);
        EXPECT_TRUE(filesOf(r).isEmpty());
        EXPECT_TRUE(QDir(ftpFolder()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(adj->glyphName(), "ADJ");
        execDirect(QStringLiteral("UPDATE GN_PAZOL SET FTP_RUTA = '/adjuntos' WHERE COD_EMPR = 3"));
    }
}

// Runs each test above once for each engine that engines() lists.
INSTANTIATE_TEST_SUITE_P(Engines, AttachmentStorage, ::testing::ValuesIn(engines()), engineName);
