// A company whose files the document service keeps, against the real tarvel-docstore started
// by the test and recording into the server's own database: the button and the manager add,
// list, download, open and delete through the service client, the identifier lands in the
// record, the course records' count finds the files, the record with files cannot be
// deleted, and a service that is down or refuses a file leaves the window usable.
#include "AttachmentsFixture.h"

#include "support/DocStoreProcess.h"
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

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The marker keeps a file that cannot be opened from passing for an empty one, and it shows up in
// the failure text.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The click goes to the viewport, which is where a scrolling grid takes mouse events, at the
// middle of the cell in column 1. It makes the row current for the buttons pressed next.
void clickRow(TFrmAdjuntar* w, int row)
{
    TDBGrid* grid = w->grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
}

// Counts at any depth below "files", so the folders the service makes inside do not matter. A
// folder that does not exist gives 0.
int filesUnder(const QString& root)
{
    int n = 0;
    for (QDirIterator it(QDir(root).filePath(QStringLiteral("files")), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++n;
    return n;
}

// Adds one file through the document types tab, the way a user does.
void addThroughTypes(QDialog* d)
{
    clickButton(d, "BtnAdicionar");
    clickButton(d, "BtnAdicionarTipo");
}

} // namespace

// Runs the window against a separate service process and then looks at three places without going
// through the window: the service's folder, the attachment tables and the record's identifier.
// startDocStore has to run before the window opens, and the pointer it returns has to be kept,
// since the service lives as long as that object.
class AttachmentDocStore : public AttachmentsFixture {
protected:
    // A docstore recording into the server's database, and company 1 pointed at it.
    std::unique_ptr<DocStoreProcess> startDocStore(QStringList extra = {})
    {
        // The server makes and seeds its database when first used.
        valueDirect(QStringLiteral("SELECT COUNT(*) FROM GN_RADJU"));
        extra << docStoreSuiteArguments();
        auto docstore = std::make_unique<DocStoreProcess>(DocStoreSettings{false, extra});
        // A failed start still returns the object, not null, so the caller can look at url() and
        // stop there.
        if (!docstore->start()) {
            ADD_FAILURE() << docstore->lastError().toStdString();
            return docstore;
        }
        // This row is what switches company 1 to the service; without it the company keeps its
        // files in the database. The address is known only once the service has started, so the
        // order cannot be turned round.
        execDirect(QStringLiteral("INSERT INTO GN_WEBSE (COD_EMPR, TIP_SERV, WES_URLU) VALUES (1, 'M', ?)"), {docstore->url()});
        return docstore;
    }
    // Reads the table rather than the dataset, so it shows what has reached the database. It is
    // null for a record that has never had a file.
    QVariant guidOf(const CourseRecord& r)
    {
        return valueDirect(QStringLiteral("SELECT ADJ_GUID FROM BI_ZELCU WHERE COD_EMPR = ? AND RMT_ZELC = ?"), {r.company, r.number});
    }
    // The course records' attachment count of a record (the grid's DtfCant).
    int countedFor(const QString& guid)
    {
        // Joins the group row to its files by company and RAD_CONT. A group without files and an
        // identifier that is not there both give 0.
        return valueDirect(QStringLiteral("SELECT COUNT(A.ADJ_CONT) FROM GN_RADJU R, GN_ADJUN A WHERE R.COD_EMPR = 1 AND R.ADJ_GUID = ? "
                                          "AND A.COD_EMPR = R.COD_EMPR AND A.RAD_CONT = R.RAD_CONT"),
                           {guid})
            .toInt();
    }
};

// Follows one record from its first file to its own deletion, with a second record as the control:
// no file is added to it, so its identifier must stay null and its glyph must stay ADJ.
TEST_P(AttachmentDocStore, FilesGoThroughTheRealServiceFromAddToDelete)
{
    const std::unique_ptr<DocStoreProcess> docstore = startDocStore();
    ASSERT_FALSE(docstore->url().isEmpty());
    const QList<CourseRecord> recs = freeRecords(1, 2);
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    SClientDataSet* host = hostData(c, 1, {recs[0].number, recs[1].number});
    TAdjButton* adj = button(c, host, 1);
    EXPECT_EQ(adj->glyphName(), "ADJ");

    // 20 bytes of heading and 70,000 of padding make 70,020, more than one 64 KiB block, so a
    // transfer that stopped after a first block of that size would fail the byte comparison.
    const QByteArray first = QByteArray("%PDF-1.4 constancia ") + QByteArray(70000, 'x');
    const QByteArray second = "acta de asistencia";
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope(dialogs);
    RecordingShell shell;
    Shell::Scope shellScope(shell);
    QStringList errors;
    // The handler holds a reference to the local list, so the previous one is put back before the
    // test ends.
    UiErrors::Handler previous = UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });

    // Answers are queued in the order the window will ask for them. The accented name has to come
    // back unchanged from the list.
    dialogs.expectOpenFile(makeFile(QString::fromUtf8("Constancia José.pdf"), first)).expectOpenFile(makeFile(QStringLiteral("acta.txt"), second));
    QStringList names;
    {
        // Plays the user while the modal window is open. It is set up before the click, because
        // the click does not return until the window has closed.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            EXPECT_TRUE(w->documentMode());
            EXPECT_EQ(w->URLService(), docstore->url());
            EXPECT_EQ(w->statusText(0), "Servicio en Linea...");
            addThroughTypes(d);
            addThroughTypes(d);
            for (w->lista()->first(); !w->lista()->eof(); w->lista()->next())
                names << w->lista()->fieldByName(QStringLiteral("ADJ_NOMB"))->asString();
            // Closes through the window's own button, so the driver hands on the result the window
            // has set instead of choosing one.
            clickButton(d, "BtnCerrar");
            return d->result();
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(names, QStringList({QString::fromUtf8("Constancia José.pdf"), QStringLiteral("acta.txt")}));
    EXPECT_EQ(adj->glyphName(), "ADJB");
    const QString guid = guidOf(recs[0]).toString();
    // 32 hexadecimal digits and 4 hyphens, without braces.
    EXPECT_EQ(guid.size(), 36) << guid.toStdString();
    EXPECT_TRUE(guidOf(recs[1]).isNull());
    // Stored files and recorded rows are counted apart, since either could be there without the
    // other.
    EXPECT_EQ(filesUnder(docstore->root()), 2);
    EXPECT_EQ(countedFor(guid), 2);

    // The glyph asks the service as the cursor moves; the record with files stays.
    host->next();
    EXPECT_EQ(adj->glyphName(), "ADJ");
    host->first();
    EXPECT_EQ(adj->glyphName(), "ADJB");
    try {
        // The deletion has to throw before it removes anything; the rest of the test goes on
        // working with this record and its files.
        host->deleteRecord();
        ADD_FAILURE() << "deleted a record whose files the service keeps";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Registro no puede ser eliminado. Existen archivos adjuntos asociados.!!!");
    }

    // Download the first, open the second, delete one without a question, then the rest.
    const QString target = QDir(folder()).filePath(QStringLiteral("bajado.pdf"));
    // Only the download asks for a path. Opening goes to the recording shell instead, which notes
    // the target without starting a program.
    dialogs.expectSaveFile(target);
    int afterOne = -1;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            clickRow(w, 0);
            clickButton(d, "BtnDescargar");
            clickRow(w, 1);
            clickButton(d, "BtnAbrir");
            // Row 1 is still current after being opened, so this removes acta.txt and leaves one
            // file in the list.
            clickButton(d, "BtnEliminar");
            afterOne = w->lista()->recordCount();
            clickButton(d, "BtnAdicionar");
            // Adding in document mode goes through the types page first. Cancelling there must
            // return to the list without asking for a file, and none is queued.
            EXPECT_EQ(w->pages()->currentWidget()->objectName(), "TbShtTipos");
            clickButton(d, "BtnCancelarTipo");
            // With a single file left, deleting all is not offered; the last file goes through the
            // ordinary delete button.
            EXPECT_FALSE(w->button("BtnEliminarTodo")->isEnabled());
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
    EXPECT_EQ(afterOne, 1);
    EXPECT_EQ(contentOf(target), first);
    // Stops here if nothing was opened, because the lines below index the first call.
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(QFileInfo(shell.calls()[0].target).fileName(), "acta.txt");
    // Read after the window has closed and after the service has deleted its own file, so the
    // local copy handed to the shell has to outlast both.
    EXPECT_EQ(contentOf(shell.calls()[0].target), second);
    EXPECT_EQ(filesUnder(docstore->root()), 0);
    EXPECT_EQ(countedFor(guid), 0);
    EXPECT_EQ(adj->glyphName(), "ADJ");
    // The identifier stays with the record; with no files left it may go.
    EXPECT_EQ(guidOf(recs[0]).toString(), guid);
    // The same call that threw earlier now goes through. The count is read from the table to show
    // that the deletion reached the database and not just the dataset.
    host->deleteRecord();
    EXPECT_EQ(valueDirect(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = ?"), {recs[0].number}).toInt(), 0);
}

// Keeps two groups side by side: f0.txt and f1.txt go to the first record, f2.txt to the second.
// Emptying the first must leave the second's count at 1, which would fail if both records shared
// an identifier.
TEST_P(AttachmentDocStore, DeleteAllEmptiesTheGroupAndASecondRecordGetsItsOwn)
{
    const std::unique_ptr<DocStoreProcess> docstore = startDocStore();
    ASSERT_FALSE(docstore->url().isEmpty());
    const QList<CourseRecord> recs = freeRecords(1, 2);
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    SClientDataSet* host = hostData(c, 1, {recs[0].number, recs[1].number});
    TAdjButton* adj = button(c, host, 1);
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope(dialogs);
    QStringList errors;
    UiErrors::Handler previous = UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });
    // The sizes are 0, 10 and 20 bytes, so the first file is empty and still has to be stored and
    // counted.
    for (int i = 0; i < 3; ++i)
        dialogs.expectOpenFile(makeFile(QStringLiteral("f%1.txt").arg(i), QByteArray(i * 10, char('a' + i))));
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            addThroughTypes(d);
            addThroughTypes(d);
            // Ends the session without pressing the close button, so the files and the identifier
            // must already be saved by then.
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    host->next();
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            addThroughTypes(d);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    const QString one = guidOf(recs[0]).toString();
    const QString two = guidOf(recs[1]).toString();
    EXPECT_FALSE(one.isEmpty());
    EXPECT_FALSE(two.isEmpty());
    EXPECT_NE(one, two);
    EXPECT_EQ(countedFor(one), 2);
    EXPECT_EQ(countedFor(two), 1);

    host->first();
    // Starts at -1 so that a driver that never ran is not taken for an emptied list.
    int left = -1;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            clickButton(d, "BtnEliminarTodo");
            left = w->lista()->recordCount();
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    UiErrors::setHandler(previous);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_EQ(left, 0);
    EXPECT_EQ(adj->glyphName(), "ADJ");
    EXPECT_EQ(countedFor(one), 0);
    EXPECT_EQ(countedFor(two), 1);
    // Moving the cursor makes the button look at the other record, whose file must still be there.
    host->next();
    EXPECT_EQ(adj->glyphName(), "ADJB");
}

// Tries two failures on one record: a file over the service's limit, then no service at all.
// Neither may leave an identifier, a stored file or a row behind.
TEST_P(AttachmentDocStore, AServiceThatRefusesAFileOrIsDownLeavesNothingBehind)
{
    std::unique_ptr<DocStoreProcess> docstore = startDocStore({QStringLiteral("--max-file-mib"), QStringLiteral("1")});
    ASSERT_FALSE(docstore->url().isEmpty());
    // Files of 50 MiB get through with PES_ARCH at 0 in the large-file test, so the refusal here
    // comes from the service and its 1 MiB limit.
    execDirect(QStringLiteral("UPDATE GN_PAZOL SET PES_ARCH = 0 WHERE COD_EMPR = 1"));
    const CourseRecord r = freeRecords(1, 1).value(0);
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    SClientDataSet* host = hostData(c, 1, {r.number});
    TAdjButton* adj = button(c, host, 1);
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope(dialogs);
    // Three times the limit. The one Ok answers the message that reports the refusal.
    dialogs.expectOpenFile(makeFile(QStringLiteral("grande.bin"), QByteArray(3 * 1024 * 1024, 'g'))).expect(MsgButton::Ok);
    bool stillUsable = false;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            addThroughTypes(d);
            EXPECT_EQ(w->lista()->recordCount(), 0);
            // The refusal has to bring the user back from the types page to the list, with adding
            // still possible.
            stillUsable = w->button("BtnAdicionar")->isEnabled() && w->pages()->currentWidget()->objectName() == u"TbShtLista";
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_TRUE(stillUsable);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_FALSE(dialogs.messages()[0].isEmpty());
    // The identifier, the stored files and the rows are each checked, as a refusal halfway could
    // leave any one of them.
    EXPECT_TRUE(guidOf(r).isNull());
    EXPECT_EQ(filesUnder(docstore->root()), 0);
    EXPECT_EQ(valueDirect(QStringLiteral("SELECT COUNT(*) FROM GN_ADJUN WHERE COD_EMPR = 1 AND ADJ_TIPO = 'M'")).toInt(), 0);

    // The service gone: the window opens, says why in its first panel and offers nothing.
    const QString url = docstore->url();
    // Ends the service while its address stays in GN_WEBSE, so the window opens with an address
    // where nothing answers.
    docstore.reset();
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            EXPECT_NE(w->statusText(0), "Servicio en Linea...");
            EXPECT_FALSE(w->statusText(0).isEmpty());
            for (const char* name : {"BtnAdicionar", "BtnDescargar", "BtnDescargarTodo", "BtnAbrir", "BtnEliminar", "BtnEliminarTodo"})
                EXPECT_FALSE(w->button(QLatin1String(name))->isEnabled()) << name;
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_EQ(adj->glyphName(), "ADJ");
}

TEST_P(AttachmentDocStore, NoPartOfTheWindowOutlivesItInEitherMode)
{
    // A types tab left without a parent kept a grid on the freed window's datasets; its
    // next layout pass read freed fields.
    const std::unique_ptr<DocStoreProcess> docstore = startDocStore();
    ASSERT_FALSE(docstore->url().isEmpty());
    // Goes through every widget of the application, including those without a parent, which a
    // search below some window would miss.
    auto leftOver = [] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            n += w->objectName() == u"TbShtTipos" || w->objectName() == u"DBGrdTipos";
        return n;
    };
    // Company 1 opens in document mode and company 2 in the other mode, so both ways of building
    // the window are covered.
    for (int company : {1, 2}) {
        SCOPED_TRACE(company);
        FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), company);
        SClientDataSet* host = hostData(c, company, {freeRecords(company, 1).value(0).number});
        TAdjButton* adj = button(c, host, company);
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        // problems() is not read in this test, so an answer left unused does not fail it.
        dialogs.expect(MsgButton::Ok);
        bool opened = false;
        {
            ModalRunner::DriverScope driver([&](QDialog* d) {
                opened = true;
                EXPECT_EQ(qobject_cast<TFrmAdjuntar*>(d)->documentMode(), company == 1);
                return int(QDialog::Accepted);
            });
            QTest::mouseClick(adj, Qt::LeftButton);
        }
        EXPECT_TRUE(opened);
        // Counted once the click has returned and the window is gone, so whatever is found has
        // outlived it.
        EXPECT_EQ(leftOver(), 0);
    }
}

// The docstore records into SQLite files and PostgreSQL databases by address only; the
// fixture's PostgreSQL schema is not one it can be pointed at.
INSTANTIATE_TEST_SUITE_P(Engines, AttachmentDocStore, ::testing::ValuesIn(engines()), engineName);
