// Where the document service keeps a company's files: the manager lists, adds (through the
// document types), downloads and deletes them through IAttachmentService, and the button
// writes the identifier the service gave into the record once, or removes what was uploaded
// when the record cannot take it. The service here is a small one in memory; the real
// client and service have tests of their own.
#include "AttachmentsFixture.h"

#include "attachments/IAttachmentService.h"
#include "attachments/TAdjButton.h"
#include "attachments/TFrmAdjuntar.h"
#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/UiErrors.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace {

// The state behind the service. The test owns it and changes it between steps, and the service
// objects only refer to it, so a change shows in the next call.
struct MemoryStore {
    struct File {
        int radCont;
        int adjCont;
        QString name;
        int type;
        QByteArray bytes;
        // "N" is the normal case; "S" marks a file handed to an external manager, which the window
        // may list but not fetch.
        QString external = QStringLiteral("N");
    };
    // The identifier all the stored files share. It is empty until the first upload creates it.
    QString guid;
    QList<File> files;
    // Counts calls and not files, so a test can tell one removal of everything from several single
    // ones.
    int dropAll = 0;
    // Affects only the online check; the other calls still answer.
    bool offline = false;
    // Makes the list call report success with text that is not well-formed XML.
    bool garbage = false;
};

// Keeps no data of its own, so however many instances the factory makes, they all see the same
// files.
class MemoryService final : public IAttachmentService {
public:
    explicit MemoryService(MemoryStore& store) : m_store(store) {}

    AttachmentServiceAnswer isServiceOnline() override
    {
        if (m_store.offline)
            return {-1, QStringLiteral("No hay respuesta del servicio")};
        return {0, QStringLiteral("En linea")};
    }
    AttachmentServiceAnswer viewListOfAttachments(int company, const QString& guid) override
    {
        // The code is 0 and only the XML is broken, so the caller has to notice the fault while
        // parsing and not from the answer code.
        if (m_store.garbage)
            return {0, QStringLiteral("<Adjuntos><Adjunto><ADJ_NOMB>sin cerrar")};
        // An empty or unknown identifier is not an error: the answer is success with no text,
        // which the button takes as no files.
        if (guid.isEmpty() || guid != m_store.guid)
            return {0, QString()};
        // The name is escaped, because a "&" or "<" in it would break the XML. The identifier and
        // the external mark go in together through the last arg call, so neither is searched for
        // placeholders.
        QString xml = QStringLiteral("<Adjuntos>");
        for (const MemoryStore::File& f : std::as_const(m_store.files))
            xml += QStringLiteral("<Adjunto><COD_EMPR>%1</COD_EMPR><RAD_CONT>%2</RAD_CONT><ADJ_CONT>%3</ADJ_CONT><ADJ_NOMB>%4</ADJ_NOMB>"
                                  "<TIP_DOCU>%5</TIP_DOCU><ADJ_GUID>%6</ADJ_GUID><UPL_INTF>%7</UPL_INTF></Adjunto>")
                       .arg(company)
                       .arg(f.radCont)
                       .arg(f.adjCont)
                       .arg(f.name.toHtmlEscaped())
                       .arg(f.type)
                       .arg(guid, f.external);
        return {0, xml + QStringLiteral("</Adjuntos>")};
    }
    // An upload without an identifier starts a set, and one with the known identifier joins it.
    // Either way the identifier comes back as the text of the answer, and the caller has to store
    // it in the record.
    AttachmentServiceAnswer loadFile(int, const QString& guid, const QString& fileName, const QString&, const QString&, const QString&,
                                     int documentType, const QByteArray& content) override
    {
        // An identifier this store did not give is refused with a code other than 0, before
        // anything is stored.
        if (!guid.isEmpty() && guid != m_store.guid)
            return {1, QStringLiteral("Identificador desconocido")};
        // Created once and then kept, so the second and third files come back with the same
        // identifier as the first.
        if (m_store.guid.isEmpty())
            m_store.guid = QStringLiteral("3f2b9c1e-5d4a-4e8b-9a7c-1b2c3d4e5f60");
        // All uploads share header 77 and are numbered by position: with an empty list the first
        // file gets 1, the next 2.
        m_store.files.append({77, int(m_store.files.size()) + 1, fileName, documentType, content});
        return {0, m_store.guid};
    }
    // Header and file number together pick the file. An empty result stands both for a missing
    // file and for one without bytes.
    QByteArray getFile(int, int radCont, int adjCont) override
    {
        for (const MemoryStore::File& f : std::as_const(m_store.files))
            if (f.radCont == radCont && f.adjCont == adjCont)
                return f.bytes;
        return QByteArray();
    }
    // Succeeds even when nothing matches.
    AttachmentServiceAnswer dropFile(int, int radCont, int adjCont) override
    {
        m_store.files.removeIf([&](const MemoryStore::File& f) { return f.radCont == radCont && f.adjCont == adjCont; });
        return {0, QString()};
    }
    // The call is counted before the removal, so it shows in dropAll even when the header has no
    // files.
    AttachmentServiceAnswer dropAllFiles(int, int radCont, int) override
    {
        ++m_store.dropAll;
        m_store.files.removeIf([&](const MemoryStore::File& f) { return f.radCont == radCont; });
        return {0, QString()};
    }

private:
    MemoryStore& m_store;
};

// Installs a factory that hands out MemoryService objects and puts the earlier factory back at the
// end. The factory holds a reference to the store, so the store must be declared before the scope
// and outlive it.
class ServiceScope {
public:
    explicit ServiceScope(MemoryStore& store)
        : m_previous(IAttachmentService::setFactory([&store](const QString& url) -> std::unique_ptr<IAttachmentService> {
              // Any other address gives no service, so a test passes only if the address was read
              // from the company's settings.
              if (url != u"http://127.0.0.1:9/documentos")
                  return nullptr;
              return std::make_unique<MemoryService>(store);
          }))
    {
    }
    ~ServiceScope() { IAttachmentService::setFactory(std::move(m_previous)); }

private:
    IAttachmentService::Factory m_previous;
};

} // namespace

class AttachmentServiceMode : public AttachmentsFixture {
protected:
    // The row in GN_WEBSE moves the company to the document service. It has to be written before
    // the window opens, and its address must be the one ServiceScope accepts.
    void useService(int company)
    {
        execDirect(QStringLiteral("INSERT INTO GN_WEBSE (COD_EMPR, TIP_SERV, WES_URLU) VALUES (?, 'M', 'http://127.0.0.1:9/documentos')"),
                   {company});
    }
    // Reads the table directly, so the result is what was really stored and not the host's copy.
    // It is a QVariant so that a null identifier can be told from an empty one.
    QVariant guidOf(const CourseRecord& r)
    {
        return valueDirect(QStringLiteral("SELECT ADJ_GUID FROM BI_ZELCU WHERE COD_EMPR = ? AND RMT_ZELC = ?"), {r.company, r.number});
    }
};

TEST_P(AttachmentServiceMode, TheFirstUploadWritesTheIdentifierIntoTheRecordOnce)
{
    useService(1);
    MemoryStore store;
    ServiceScope service(store);
    // The first record receives the files; the second is there to show that the write-back touches
    // no other row.
    const QList<CourseRecord> recs = freeRecords(1, 2);
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    SClientDataSet* host = hostData(c, 1, {recs[0].number, recs[1].number});
    TAdjButton* adj = button(c, host, 1);
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    QStringList errors;
    UiErrors::Handler previous = UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });
    // The answers are taken in order: the first add gets constancia.pdf, the second acta.pdf.
    dialogs.expectOpenFile(makeFile(QStringLiteral("constancia.pdf"), "uno"));
    dialogs.expectOpenFile(makeFile(QStringLiteral("acta.pdf"), "dos"));
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            EXPECT_TRUE(w->documentMode());
            EXPECT_EQ(w->statusText(0), "Servicio en Linea...");
            EXPECT_EQ(w->statusText(1), "OK");
            clickButton(d, "BtnAdicionar");
            // With the service, adding has two steps: the file needs a document type, so the
            // window goes to the types page first and returns to the list once a type is chosen.
            EXPECT_EQ(w->pages()->currentWidget()->objectName(), "TbShtTipos");
            // Without a type in the grid there would be nothing to choose in the next step.
            EXPECT_GT(w->typesGrid()->model()->rowCount(), 0);
            clickButton(d, "BtnAdicionarTipo");
            EXPECT_EQ(w->pages()->currentWidget()->objectName(), "TbShtLista");
            EXPECT_EQ(w->lista()->recordCount(), 1);
            clickButton(d, "BtnAdicionar");
            // Return in the types grid does the same as the button used for the first file.
            QTest::keyClick(w->typesGrid(), Qt::Key_Return);
            EXPECT_EQ(w->lista()->recordCount(), 2);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_EQ(adj->glyphName(), "ADJB");
    // Both uploads are over, and the record holds the one identifier they share.
    EXPECT_EQ(guidOf(recs[0]).toString(), store.guid);
    // The write-back also sets the row's state column, as the statement quoted in the next test
    // shows.
    EXPECT_EQ(valueDirect(QStringLiteral("SELECT ACT_ESTA FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = ?"), {recs[0].number}).toString(), "M");
    // Reopened on the same record.
    EXPECT_EQ(host->fieldByName(QStringLiteral("RMT_ZELC"))->asInteger(), recs[0].number);
    EXPECT_TRUE(guidOf(recs[1]).isNull());

    // A later upload finds the identifier in the record and writes nothing.
    execDirect(QStringLiteral("UPDATE BI_ZELCU SET ACT_USUA = 'OTRO' WHERE COD_EMPR = 1 AND RMT_ZELC = ?"), {recs[0].number});
    // Loads the row as it now stands, so the button works from the stored identifier and the
    // changed user.
    host->refresh();
    dialogs.expectOpenFile(makeFile(QStringLiteral("tercero.pdf"), "tres"));
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            clickButton(d, "BtnAdicionar");
            clickButton(d, "BtnAdicionarTipo");
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_EQ(store.files.size(), 3);
    // OTRO works as a marker: the write-back sets ACT_USUA too, so a second one would have
    // replaced it.
    EXPECT_EQ(valueDirect(QStringLiteral("SELECT ACT_USUA FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = ?"), {recs[0].number}).toString(), "OTRO");

    // The glyph follows the service's list; a file handed to an external manager can be
    // neither downloaded nor opened.
    host->next();
    // The second record has no identifier, so its list is empty; going back to the first brings
    // the files again.
    EXPECT_EQ(adj->glyphName(), "ADJ");
    host->first();
    EXPECT_EQ(adj->glyphName(), "ADJB");
    // Changed directly in the store; the window sees it because it asks for the list again when it
    // opens. Entry 0 is constancia.pdf, the first upload.
    store.files[0].external = QStringLiteral("S");
    const QString target = QDir(folder()).filePath(QStringLiteral("acta-bajada.pdf"));
    // Only one save answer is queued, for acta.pdf.
    dialogs.expectSaveFile(target);
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            TDBGrid* grid = w->grid();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
            EXPECT_FALSE(w->button("BtnDescargar")->isEnabled());
            EXPECT_FALSE(w->button("BtnAbrir")->isEnabled());
            // Row 1 is an ordinary file, so the same buttons work again after the refusal on row
            // 0.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
            clickButton(d, "BtnDescargar");
            clickButton(d, "BtnEliminar");
            // Three files less the one just deleted, seen while the window is still open.
            EXPECT_EQ(w->lista()->recordCount(), 2);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    UiErrors::setHandler(previous);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(dialogs.problems(), QString());
    QFile downloaded(target);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    // "dos" is the content of the second upload, so the download used the number of the selected
    // row.
    EXPECT_EQ(downloaded.readAll(), "dos");
    // The file has left the service as well, not only the list on screen.
    EXPECT_EQ(store.files.size(), 2);
}

TEST_P(AttachmentServiceMode, AUserWhoMayAddFilesStoresTheIdentifierAndARefusedWriteBackRemovesTheFiles)
{
    // The consultation user may add files but has no group-update letter: the write-back
    // goes with the right to add files. Then another workstation gives the second record an
    // identifier after this one read it: the server fills only an empty identifier, so the
    // write-back is refused and what was uploaded goes.
    useService(1);
    MemoryStore store;
    ServiceScope service(store);
    const QList<CourseRecord> recs = freeRecords(1, 2);
    FixedConnection* c = connect(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), 1);
    SClientDataSet* host = hostData(c, 1, {recs[0].number, recs[1].number});
    TAdjButton* adj = button(c, host, 1);
    // The button has to be told the same user as the session, and the type "C" that goes with it.
    adj->setUsuario(QStringLiteral("CONSULTA"));
    adj->setTipoUsuario(QStringLiteral("C"));
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expectOpenFile(makeFile(QStringLiteral("constancia.pdf"), "uno"));
    QStringList errors;
    UiErrors::Handler previous = UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });
    // Adds one file through the window. Each call uses up one queued open-file answer, so one has
    // to be queued before it.
    auto addOne = [&] {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            clickButton(d, "BtnAdicionar");
            clickButton(d, "BtnAdicionarTipo");
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    };
    addOne();
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(guidOf(recs[0]).toString(), store.guid);
    EXPECT_EQ(adj->glyphName(), "ADJB");

    // The move comes before the update below, so the host reads the second record while its
    // identifier is still empty.
    host->next();
    // The store starts afresh, so the files checked at the end can only come from the second
    // upload.
    store.guid.clear();
    store.files.clear();
    const QString theirs = QStringLiteral("7e57c0de-0000-4000-8000-00000000beef");
    // The other workstation's write. The host still holds the empty identifier, so the button
    // believes this is a first upload.
    execDirect(QStringLiteral("UPDATE BI_ZELCU SET ADJ_GUID = ? WHERE COD_EMPR = 1 AND RMT_ZELC = ?"), {theirs, recs[1].number});
    dialogs.expectOpenFile(makeFile(QStringLiteral("acta.pdf"), "dos"));
    // The upload itself succeeds; the write-back then finds an identifier in the row and changes
    // nothing.
    addOne();
    UiErrors::setHandler(previous);
    EXPECT_EQ(dialogs.problems(), QString());
    // Stops before errors[0] is read from an empty list.
    ASSERT_EQ(errors.size(), 1);
    // The message quotes the statement word for word, so its spacing is part of what is checked.
    const QString statement = QStringLiteral(" UPDATE BI_ZELCU SET ADJ_GUID = :P_ADJ_GUID    , ACT_USUA = :P_ACT_USUA    , ACT_HORA = :P_ACT_HORA    , "
                                             "ACT_ESTA = :P_ACT_ESTA  WHERE COD_EMPR = :P_COD_EMPR AND RMT_ZELC = :P_RMT_ZELC AND COD_EMPL = :P_COD_EMPL ");
    // Only the start and the end are compared; the text between them is left open.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error Actualizando BI_ZELCU : "))) << errors[0].toStdString();
    // The first arg call fills the statement and the identifier, the next two the rest of the key.
    // For record 35 of employee 12 the text ends in "1 - 35 - 12", where 1 is the company.
    EXPECT_TRUE(errors[0].endsWith(QString::fromUtf8(" \r\rSe eliminaron los Adjuntos Cargados.\rConsulta Ejecutada: <%1>\rADJ_GUID: %2\rParámetros: 1 - %3 - %4")
                                       .arg(statement, store.guid)
                                       .arg(recs[1].number)
                                       .arg(recs[1].employee)))
        << errors[0].toStdString();
    // The uploaded files went in one call for the whole header, and the store is empty afterwards.
    EXPECT_EQ(store.dropAll, 1);
    EXPECT_TRUE(store.files.isEmpty());
    // The identifier of the other workstation survives; overwriting it would cut that record off
    // from its files.
    EXPECT_EQ(guidOf(recs[1]).toString(), theirs);
    EXPECT_EQ(adj->glyphName(), "ADJ");
}

TEST_P(AttachmentServiceMode, AServiceThatAnswersGarbageOrIsOfflineLeavesTheWindowUsable)
{
    useService(1);
    MemoryStore store;
    // The store begins with a file already in it, and the same identifier is written into the
    // first record before the host opens, so no upload is needed.
    store.guid = QStringLiteral("9a8b7c6d-0000-4000-8000-000000000001");
    store.files.append({5, 1, QStringLiteral("acta.pdf"), 1, "acta"});
    ServiceScope service(store);
    const QList<CourseRecord> recs = freeRecords(1, 2);
    execDirect(QStringLiteral("UPDATE BI_ZELCU SET ADJ_GUID = ? WHERE COD_EMPR = 1 AND RMT_ZELC = ?"), {store.guid, recs[0].number});
    FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1);
    SClientDataSet* host = hostData(c, 1, {recs[0].number, recs[1].number});
    TAdjButton* adj = button(c, host, 1);
    // Moving the cursor makes the button ask for the list, which is still readable at this point.
    host->first();
    EXPECT_EQ(adj->glyphName(), "ADJB");

    // A list that cannot be read: scrolling goes on with the glyph "ADJ"; the window says why.
    store.garbage = true;
    // Leaves the record and comes back, so the list is asked for again. A failure while scrolling
    // only changes the glyph; no dialog is expected until the window is opened.
    host->next();
    host->first();
    EXPECT_EQ(adj->glyphName(), "ADJ");
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expect(MsgButton::Ok);
    bool opened = false;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            opened = true;
            // An unreadable list does not disable adding, since the service itself still answers
            // its check.
            EXPECT_TRUE(qobject_cast<TFrmAdjuntar*>(d)->button("BtnAdicionar")->isEnabled());
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    EXPECT_TRUE(opened);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Only the beginning is compared; what follows is left open.
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QString::fromUtf8("El servicio de documentos respondió una lista que no se puede leer")));

    // A service that does not answer its check: the list buttons are disabled and the first
    // panel says why.
    store.garbage = false;
    // The unreadable list is switched off first, so the failed check is the one cause of what the
    // window shows.
    store.offline = true;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = qobject_cast<TFrmAdjuntar*>(d);
            EXPECT_EQ(w->statusText(0), "No hay respuesta del servicio");
            // All six buttons are off, downloading and opening included, because each of them
            // would need the service.
            for (const char* name : {"BtnAdicionar", "BtnDescargar", "BtnDescargarTodo", "BtnAbrir", "BtnEliminar", "BtnEliminarTodo"})
                EXPECT_FALSE(w->button(QLatin1String(name))->isEnabled()) << name;
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
    }
    // No further answer was queued for the offline window: the reason stands in its panel and not
    // in a dialog.
    EXPECT_EQ(dialogs.problems(), QString());
}

// Repeats the three tests for each engine, since the write-back and its refusal depend on the
// database.
INSTANTIATE_TEST_SUITE_P(Engines, AttachmentServiceMode, ::testing::ValuesIn(engines()), engineName);
