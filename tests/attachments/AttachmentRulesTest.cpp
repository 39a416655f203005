// What the attachment button and the manager allow: the rights (auditor, no insert or
// delete right, master switch off) in the window and on the server, the delete guard on the
// host record, the null-key notice, web addresses, and the storage checks at showing.
#include "AttachmentsFixture.h"

#include "attachments/TAdjButton.h"
#include "attachments/TFrmAdjuntar.h"
#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TParams.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/UiErrors.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// Collects the messages of exceptions that reach the UI error handler while the object lives. The
// handler captures this, so the object has to stay where it was built. texts is declared before
// previous, so the list exists before the handler that appends to it is installed.
struct ErrorsShown {
    QStringList texts;
    // The handler found at construction. The destructor puts it back, so nested or consecutive
    // uses restore in the right order.
    UiErrors::Handler previous;
    ErrorsShown() : previous(UiErrors::setHandler([this](const Exception& e) { texts << e.message(); })) {}
    ~ErrorsShown() { UiErrors::setHandler(previous); }
};

// visualRect answers in viewport coordinates, so the click has to go to the viewport and not to
// the grid. The row must be laid out and visible, otherwise its rectangle is empty and the click
// lands elsewhere.
void clickRow(TDBGrid* grid, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
}

} // namespace

// Runs each rule against every database engine; GetParam() names the engine. The header number
// given to recordWithFile must be one no other test uses on the same database.
class AttachmentRules : public AttachmentsFixture {
protected:
    // A record of company 1 with one file in the database storage, written as another
    // workstation would.
    CourseRecord recordWithFile(int header)
    {
        // value(0) gives a default record instead of failing when no free record is left.
        const CourseRecord r = freeRecords(1, 1).value(0);
        // The header row ties the files to the record: RAD_TABL and RAD_LLAV name the host row,
        // and RAD_CONT is the number that the two rows below repeat.
        execDirect(QStringLiteral("INSERT INTO GN_RADJU (ACT_ESTA, ACT_USUA, ACT_HORA, COD_EMPR, RAD_CONT, RAD_TABL, PRO_CODI, RAD_LLAV) "
                                  "VALUES ('A', 'PRUEBA', CURRENT_TIMESTAMP, 1, ?, 'BI_ZELCU', 'KBiZelcu', ?)"),
                   {header, r.key()});
        // File number 1 under that header. ADJ_TIPO 'A' marks a stored file here; the web address
        // test writes 'U' instead.
        execDirect(QStringLiteral("INSERT INTO GN_ADJUN (COD_EMPR, RAD_CONT, ADJ_CONT, ADJ_NOMB, ACT_ESTA, ACT_HORA, ADJ_TIPO, ACT_USUA) "
                                  "VALUES (1, ?, 1, 'informe.pdf', 'A', CURRENT_TIMESTAMP, 'A', 'PRUEBA')"),
                   {header});
        // The content row carries the same company, header and file number as the row above; a
        // different number would leave the file without its bytes.
        execDirect(QStringLiteral("INSERT INTO GN_ADFIL (COD_EMPR, RAD_CONT, ADJ_CONT, ADJ_FILE, ACT_HORA, ACT_ESTA, ACT_USUA) "
                                  "VALUES (1, ?, 1, ?, CURRENT_TIMESTAMP, 'A', 'PRUEBA')"),
                   {header, QByteArray("informe")});
        return r;
    }
};

TEST_P(AttachmentRules, RightsDecideWhatTheWindowOffers)
{
    // The engine's value is added so that engines do not share a header number: value 0 gives 800,
    // value 1 gives 801. The other tests start at 810, 820 and 830, so their ranges stay apart.
    const CourseRecord r = recordWithFile(800 + int(GetParam()));
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    SClientDataSet* host = hostData(c, 1, {r.number});
    TAdjButton* adj = button(c, host, 1);
    EXPECT_EQ(adj->glyphName(), "ADJ"); // until the cursor moves
    // The data set was already open when the button was attached, so no cursor event had reached
    // the button yet. Reopening brings one, and the button then looks up the files of the current
    // record.
    host->close();
    host->open();
    EXPECT_EQ(adj->glyphName(), "ADJB");
    // The first five fields are what the button is given, and add and del are the button states
    // expected in the window. In the last row both rights are 1, so the master switch alone has to
    // disable adding and deleting.
    const struct Case {
        const char* name;
        const char* type;
        int insert;
        int remove;
        bool master;
        bool add, del;
    } cases[] = {
        {"administrator", "D", 1, 1, true, true, true},
        {"auditor", "A", 0, 0, false, false, false},
        {"no insert right", "C", 0, 1, true, false, true},
        {"no delete right", "C", 1, 0, true, true, false},
        {"master switch off", "C", 1, 1, false, false, false},
    };
    // One button serves all the cases, so each pass sets all four properties; one left out would
    // keep the value of the case before.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        adj->setTipoUsuario(QLatin1String(k.type));
        adj->setInsert(k.insert);
        adj->setDelete(k.remove);
        adj->setModAdjuntos(k.master);
        // The checks sit inside the driver, so a window that never opened would pass unnoticed
        // without this flag.
        bool seen = false;
        // The driver must be installed before the click, because the click does not return until
        // the modal window has been dealt with. Its return value stands for the way the user
        // closed the window.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            seen = true;
            EXPECT_EQ(w->button("BtnAdicionar")->isEnabled(), k.add);
            EXPECT_EQ(w->button("BtnEliminar")->isEnabled(), k.del);
            // Looking at a file changes nothing, so downloading and opening stay enabled in all
            // five cases, for the auditor and with the master switch off too.
            EXPECT_TRUE(w->button("BtnDescargar")->isEnabled());
            EXPECT_TRUE(w->button("BtnAbrir")->isEnabled());
            EXPECT_FALSE(w->button("BtnDescargarTodo")->isEnabled()); // one file
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
        EXPECT_TRUE(seen);
    }

    // An auditor given the add right anyway is stopped by the window, and sees the list.
    adj->setTipoUsuario(QStringLiteral("A"));
    // With the insert right and the master switch on, the button in the window can be pressed, so
    // the refusal has to come from the window's own check of the user type.
    adj->setInsert(1);
    adj->setModAdjuntos(true);
    // No answer is queued: the refusal must come before the window asks for a file.
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    ErrorsShown errors;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            clickButton(d, "BtnAdicionar");
            // Page 0 is the list; the refused click must not have moved the window to another
            // page.
            EXPECT_EQ(qobject_cast<TFrmAdjuntar*>(d)->pages()->currentIndex(), 0);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_EQ(errors.texts, QStringList{QStringLiteral("Un Usuario Auditor no puede modificar Archivos Adjuntos.")});
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_EQ(filesOf(r).size(), 1);
}

TEST_P(AttachmentRules, TheServerRefusesAttachmentsToASessionWithoutTheRight)
{
    // A client that skips the window's rules: the auditor's session writes an attachment
    // row and a content row itself, while the administrator works at the same time.
    const CourseRecord r = recordWithFile(810 + int(GetParam()));
    // Two separate sessions on the same company, so the refusals of one can be checked against
    // what the other still reads.
    FixedConnection* auditor = connect(QStringLiteral("AUDITOR"), QStringLiteral("auditor"), 1);
    FixedConnection* admin = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    // Must be the number passed to recordWithFile above, or the data sets below would open on a
    // header without files.
    const int header = 810 + int(GetParam());
    // Opens a provider directly, with no button or window between the session and the server. The
    // parameters have to exist before open, which sends them. The data set belongs to m_owner, so
    // nothing here deletes it.
    auto open = [&](FixedConnection* c, const char* provider) {
        auto* ds = new SClientDataSet(m_owner.get());
        ds->setName(QLatin1String(provider));
        ds->setProviderName(QLatin1String(provider));
        ds->setRemoteServer(c);
        ds->params().createParam(FieldType::Smallint, QStringLiteral("COD_EMPR")).setValue(1);
        ds->params().createParam(FieldType::Integer, QStringLiteral("RAD_CONT")).setValue(header);
        // The content provider reads a single file and so needs the file number as well;
        // recordWithFile always writes number 1.
        if (QLatin1String(provider) == u"DtsPGnAdjFile")
            ds->params().createParam(FieldType::Integer, QStringLiteral("ADJ_CONT")).setValue(1);
        ds->open();
        return ds;
    };
    SClientDataSet* rows = open(auditor, "DtsPGnAdjun");
    EXPECT_EQ(rows->recordCount(), 1); // the auditor may look
    rows->append();
    rows->fieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(1);
    rows->fieldByName(QStringLiteral("RAD_CONT"))->setAsInteger(header);
    // The stored row has number 1, so a refusal of this one cannot come from a clash with it.
    rows->fieldByName(QStringLiteral("ADJ_CONT"))->setAsInteger(0);
    rows->fieldByName(QStringLiteral("ADJ_NOMB"))->setAsString(QStringLiteral("intruso.pdf"));
    rows->fieldByName(QStringLiteral("ADJ_TIPO"))->setAsString(QStringLiteral("A"));
    // The refusal reaches the client at post, without a separate call to apply the change. The
    // refused row is then dropped from the pending changes by cancelUpdates.
    EXPECT_THROW(rows->post(), Exception);
    rows->cancelUpdates();
    SClientDataSet* content = open(auditor, "DtsPGnAdjFile");
    // Stops here if the content is not there, since deleting from an empty set could fail for
    // another reason and make the next check meaningless.
    ASSERT_EQ(content->recordCount(), 1);
    EXPECT_THROW(content->deleteRecord(), Exception);
    content->cancelUpdates();

    // Read after both refusals through the administrator's session, then directly from the tables:
    // one file row and one content row must be left.
    SClientDataSet* adminRows = open(admin, "DtsPGnAdjun");
    EXPECT_EQ(adminRows->recordCount(), 1);
    EXPECT_EQ(filesOf(r).size(), 1);
    EXPECT_EQ(valueDirect(QStringLiteral("SELECT COUNT(*) FROM GN_ADFIL WHERE COD_EMPR = 1 AND RAD_CONT = ?"), {header}).toInt(), 1);
}

TEST_P(AttachmentRules, ARecordWithFilesCannotBeDeleted)
{
    const CourseRecord r = recordWithFile(820 + int(GetParam()));
    // Taken after the first record has its header row. It has to be a different record, because
    // the test ends by deleting both.
    const CourseRecord other = freeRecords(1, 1).value(0);
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    SClientDataSet* host = hostData(c, 1, {r.number, other.number});
    int previousDeletes = 0;
    // Set before the button is attached, so the button finds a handler already there and has to
    // keep it working behind its own guard.
    host->BeforeDelete = [&](TDataSet*) { ++previousDeletes; };
    TAdjButton* adj = button(c, host, 1);
    // Moving to the record makes the button look up its files, which the glyph then shows.
    host->locate(QStringLiteral("RMT_ZELC"), r.number);
    EXPECT_EQ(adj->glyphName(), "ADJB");
    // A try block instead of EXPECT_THROW, because the text of the message matters too.
    try {
        host->deleteRecord();
        ADD_FAILURE() << "deleted a record with files";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Registro no puede ser eliminado. Existen archivos adjuntos asociados.!!!");
    }
    // Zero means the guard raised its error before the host's own handler was called, so that
    // handler never acts on a record that stays.
    EXPECT_EQ(previousDeletes, 0);
    EXPECT_EQ(valueDirect(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = ?"), {r.number}).toInt(), 1);

    // The last file removed, the record goes, and the host's own handler runs.
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // Answers the question asked before a file is removed.
    dialogs.expect(MsgButton::Yes);
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            clickButton(d, "BtnEliminar");
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_EQ(dialogs.problems(), QString());
    // The button has looked again after the window closed: the only file is gone, so the glyph
    // falls back and the guard lets the next delete through.
    EXPECT_EQ(adj->glyphName(), "ADJ");
    // The cursor is still on the same record. This time the guard passes control on, the counter
    // goes from 0 to 1 and the row leaves the table.
    host->deleteRecord();
    EXPECT_EQ(previousDeletes, 1);
    EXPECT_EQ(valueDirect(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = ?"), {r.number}).toInt(), 0);
    // Closing the host shows no attachments; the hooks go back with the button.
    host->close();
    EXPECT_EQ(adj->glyphName(), "ADJ");
    // The button has to give back the host's handler when it is destroyed; a hook left behind
    // would call a deleted object. The host then reopens on the one record that remains, and
    // deleting it raises the counter by exactly one, from 1 to 2.
    delete adj;
    host->open();
    host->deleteRecord();
    EXPECT_EQ(previousDeletes, 2);
}

TEST_P(AttachmentRules, EmptyHostsAndMissingSettingsAreReported)
{
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    // No record has number -5, so the data set is open but empty.
    SClientDataSet* empty = hostData(c, 1, {-5});
    TAdjButton* adj = button(c, empty, 1);
    EXPECT_EQ(adj->glyphName(), "ADJ");
    // Each faulty setting below adds one message, so the order of the list also shows which click
    // gave which text. No driver is installed, because none of these clicks may open the window.
    ErrorsShown errors;
    QTest::mouseClick(adj, Qt::LeftButton);
    // The data set is still empty here, yet the message expected is the one about the server: that
    // property is checked before the record.
    adj->setRemoteServer(nullptr);
    QTest::mouseClick(adj, Qt::LeftButton);
    adj->setRemoteServer(c);
    adj->setDataset(nullptr);
    QTest::mouseClick(adj, Qt::LeftButton);
    SClientDataSet* host = hostData(c, 1, {freeRecords(1, 1).value(0).number});
    adj->setDataset(host);
    // A name made of spaces counts as no table at all.
    adj->setTable(QStringLiteral("   "));
    QTest::mouseClick(adj, Qt::LeftButton);
    // A record being inserted: nothing happens at all.
    adj->setTable(QStringLiteral(" bi_zelcu "));
    EXPECT_EQ(adj->table(), "BI_ZELCU");
    // In the middle of an insert there is no stored record to attach to. The click is ignored
    // without a message, which is why the list below has four texts for five clicks.
    host->append();
    QTest::mouseClick(adj, Qt::LeftButton);
    host->cancel();
    EXPECT_EQ(errors.texts, (QStringList{QStringLiteral("No ha seleccionado registros para asociar archivos..."),
                                         QStringLiteral("La propiedad Remoteserver no ha sido asignada..."),
                                         QStringLiteral("La propiedad Dataset no ha sido asignada..."),
                                         QStringLiteral("No ha ingresado un valor para la propiedad Tabla...")}));
}

TEST_P(AttachmentRules, ARecordWhoseKeyHasANullFieldIsNoticed)
{
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    // Built in memory without a provider, so the test decides which fields form the key and can
    // leave one of them null.
    auto* host = new TClientDataSet(m_owner.get());
    host->setName(QStringLiteral("CdsSinLlave"));
    for (const char* name : {"COD_EMPR", "RMT_ZELC"}) {
        FieldDef d;
        d.name = QLatin1String(name);
        d.type = FieldType::Integer;
        // InKey is what makes the field part of the record's key.
        d.providerFlags = ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere | ProviderFlag::InKey;
        host->fieldDefs().append(d);
    }
    // Builds the fields from the definitions, so it has to come after the loop.
    host->createDataSet();
    host->append();
    // RMT_ZELC is deliberately not set and stays null, although it is a key field.
    host->fieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(1);
    host->post();
    TAdjButton* adj = button(c, nullptr, 1);
    adj->setDataset(host);
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expect(MsgButton::Ok);
    // The notice does not stop the user: the window must still open once it has been accepted.
    bool opened = false;
    {
        ModalRunner::DriverScope driver([&](QDialog*) {
            opened = true;
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_TRUE(opened);
    // The two key fields are joined with an underscore and the null one adds nothing: COD_EMPR 1
    // and an empty RMT_ZELC give "1_".
    EXPECT_EQ(adj->key().text, "1_");
    EXPECT_TRUE(adj->key().hasNull);
    // Stops before calls()[0] is read from an empty list.
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, "DataSet \"CdsSinLlave\" tiene mal definidos los campos llave.\rProceda a devolver el programa a "
                                       "Desarrollo.\r\rERROR CODE: LazyDev");
    EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Error);
}

TEST_P(AttachmentRules, WebAddressesOpenInTheBrowserOnly)
{
    const CourseRecord r = freeRecords(1, 1).value(0);
    const int header = 830 + int(GetParam());
    execDirect(QStringLiteral("INSERT INTO GN_RADJU (ACT_ESTA, ACT_USUA, ACT_HORA, COD_EMPR, RAD_CONT, RAD_TABL, PRO_CODI, RAD_LLAV) "
                              "VALUES ('A', 'PRUEBA', CURRENT_TIMESTAMP, 1, ?, 'BI_ZELCU', 'KBiZelcu', ?)"),
               {header, r.key()});
    // A complete address, one without a scheme, and two whose scheme is not a web one. The first
    // two must reach the browser, the others must not.
    const QStringList addresses{QStringLiteral("https://www.example.org/certificados/35"), QStringLiteral("www.example.org/diploma"),
                                QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)")};
    // Numbered 1 to 4 in list order, so grid row i shows addresses[i]. No content rows are
    // written, since an address has no bytes.
    for (int i = 0; i < addresses.size(); ++i)
        execDirect(QStringLiteral("INSERT INTO GN_ADJUN (COD_EMPR, RAD_CONT, ADJ_CONT, ADJ_NOMB, ACT_ESTA, ACT_HORA, ADJ_TIPO, ACT_USUA) "
                                  "VALUES (1, ?, ?, ?, 'A', CURRENT_TIMESTAMP, 'U', 'PRUEBA')"),
                   {header, i + 1, addresses[i]});
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    SClientDataSet* host = hostData(c, 1, {r.number});
    TAdjButton* adj = button(c, host, 1);
    // Takes the place of the system shell, so nothing is really launched and the calls can be
    // counted.
    RecordingShell shell;
    Shell::Scope shellScope(shell);
    ErrorsShown errors;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            // Rows 0 and 1 end as shell calls, rows 2 and 3 as error messages; an error in one row
            // does not close the window for the next.
            for (int row = 0; row < addresses.size(); ++row) {
                clickRow(w->grid(), row);
                // An address has nothing to download. Downloading everything is off as well, even
                // with four entries, because none of them is a file.
                EXPECT_FALSE(w->button("BtnDescargar")->isEnabled());
                EXPECT_FALSE(w->button("BtnDescargarTodo")->isEnabled());
                clickButton(d, "BtnAbrir");
            }
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    ASSERT_EQ(shell.calls().size(), 2);
    EXPECT_EQ(shell.calls()[0].action, RecordingShell::Action::OpenUrl);
    EXPECT_EQ(shell.calls()[0].target, addresses[0]);
    EXPECT_EQ(shell.calls()[1].target, "http://www.example.org/diploma");
    EXPECT_EQ(errors.texts, (QStringList{QString::fromUtf8("La dirección \"file:///etc/passwd\" no es una dirección web válida."),
                                         QString::fromUtf8("La dirección \"javascript:alert(1)\" no es una dirección web válida.")}));
}

TEST_P(AttachmentRules, StorageSettingsAreCheckedWhenTheWindowOpens)
{
    // The order matters: the first case needs the folder of company 2 still set, and the second
    // blanks that same setting.
    const struct Case {
        const char* name;
        int company;
        const char* setup; // statement run first, or nullptr
        QString message;   // shown when the window opens
        bool usable;       // the list buttons work
    } cases[] = {
        {"missing folder", 2, nullptr, QString::fromUtf8("No Existe ó No Tiene Permisos en el Directorio \"adjuntos/empresa2\"."), true},
        {"no folder set", 2, "UPDATE GN_PAZOL SET ARC_PHAT = '  ' WHERE COD_EMPR = 2", QStringLiteral("No se ha Parametrizado Directorio en KGnPazol."),
         false},
        {"FTP without its password", 3, "UPDATE GN_PAZOL SET FTP_PASS = NULL WHERE COD_EMPR = 3",
         QString::fromUtf8("Parámetros de Conexión FTP inconsistentes en KGnPazol"), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.setup)
            execDirect(QLatin1String(k.setup));
        // The setup statement has run by now, so the session and the button meet the changed
        // settings.
        FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), k.company);
        const CourseRecord r = freeRecords(k.company, 1).value(0);
        SClientDataSet* host = hostData(c, k.company, {r.number});
        TAdjButton* adj = button(c, host, k.company);
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        // The storage notice has to be accepted before the window can be used.
        dialogs.expect(MsgButton::Ok);
        const QString file = makeFile(QStringLiteral("nuevo.txt"), "nuevo");
        // A file is queued only where adding is possible; in the other cases the window must not
        // ask for one.
        if (k.usable)
            dialogs.expectOpenFile(file);
        {
            ModalRunner::DriverScope driver([&](QDialog* d) {
                auto* w = qobject_cast<TFrmAdjuntar*>(d);
                EXPECT_EQ(w->button("BtnAdicionar")->isEnabled(), k.usable);
                if (k.usable)
                    clickButton(d, "BtnAdicionar");
                return int(QDialog::Accepted);
            });
            QTest::mouseClick(adj, Qt::LeftButton);
        }
        EXPECT_EQ(dialogs.problems(), QString());
        // The notice comes first, so calls()[0] is its text even when a file is chosen afterwards.
        ASSERT_FALSE(dialogs.calls().isEmpty());
        EXPECT_EQ(dialogs.calls()[0].text, k.message);
        EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Error);
        // The missing folder is created by the first file stored in it.
        if (k.usable) {
            // The upload is checked at both ends: listed for the record and present on disk in the
            // folder that did not exist before.
            EXPECT_EQ(filesOf(r).size(), 1);
            EXPECT_EQ(QDir(companyTwoFolder()).entryList(QDir::Files).size(), 1);
        }
    }
    if (GetParam() == AdjEngine::Postgres)
        execDirect(QStringLiteral("UPDATE GN_PAZOL SET ARC_PHAT = 'adjuntos/empresa2' WHERE COD_EMPR = 2"));
}

// Every test above runs once for each engine that engines() returns, and engineName makes the
// suffix of its name.
INSTANTIATE_TEST_SUITE_P(Engines, AttachmentRules, ::testing::ValuesIn(engines()), engineName);
