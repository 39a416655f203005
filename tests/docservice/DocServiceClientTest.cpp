// The document service client against a real tarvel-docstore: the attachment manager's
// round trip, the groups recorded where the course records' count finds them, a 50 MiB
// file, the service's refusals, and peers that answer garbage, nothing, or hang up.
#include "docservice/ScriptedPeer.h"
#include "docservice/TMTOMDBStoreNativeObject.h"
#include "support/DocStoreProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The statement of the course records' attachment count ("DtsPValAdjun").
int countedAttachments(const QString& suitePath, int company, const QString& guid)
{
    // Qt keeps connections by name for the whole process, so a fresh name keeps each count apart
    // from the others.
    const QString name = QStringLiteral("count-%1").arg(QUuid::createUuid().toString());
    // Stays -1 if the database cannot be opened or the query fails, which no expected count
    // equals, so a failure is not taken for "no attachments".
    int n = -1;
    {
        // The inner block ends the life of the connection and the query before removeDatabase() is
        // called; Qt warns about a connection still in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(suitePath);
        if (db.open()) {
            QSqlQuery q(db);
            // The identifier is stored only on the group's header row, so the files are reached
            // through company and group number together. Group numbers repeat between companies,
            // and joining on the number alone would mix them.
            q.prepare(QStringLiteral("SELECT COUNT(A.ADJ_CONT) AS CAN_REGI FROM GN_RADJU R, GN_ADJUN A "
                                     "WHERE R.COD_EMPR = :P_COD_EMPR AND R.ADJ_GUID = :P_ADJ_GUID AND A.COD_EMPR = R.COD_EMPR "
                                     "AND A.RAD_CONT = R.RAD_CONT"));
            q.bindValue(QStringLiteral(":P_COD_EMPR"), company);
            q.bindValue(QStringLiteral(":P_ADJ_GUID"), guid);
            if (q.exec() && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

// Fills a buffer with bytes that look random but depend only on the seed, so a test can build the
// same content again and tell one file from another. A size of zero gives an empty array.
QByteArray pattern(qint64 size, int seed)
{
    // The contents need no clearing, since the loop writes every byte.
    QByteArray b(qsizetype(size), Qt::Uninitialized);
    // Unsigned 32-bit arithmetic wraps round by definition, which this generator relies on at each
    // step.
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (qsizetype i = 0; i < b.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after very few
        // steps.
        b[i] = char(x >> 24);
    }
    return b;
}

// Each test gets its own service process with its own suite database, because googletest builds a
// new fixture object per test. Group numbers can therefore be expected to start at 1.
class DocServiceClient : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so a service that did not start is
    // reported once, with its own error text.
    void SetUp() override { ASSERT_TRUE(docstore.start()) << qPrintable(docstore.lastError()); }

    // Every call gives a new client for the running service, with a timeout long enough for the
    // large transfers.
    TMTOMDBStoreNativeObject service() const
    {
        TMTOMDBStoreNativeObject s(docstore.url());
        s.TimeoutMs = 20000;
        return s;
    }
    // Uploads one file the way a record of the suite does. An empty identifier asks for a new
    // group, and the answer then carries the identifier made for it; a known one adds the file to
    // its group. The 3 is the document type that comes back in the listing.
    T_SALIDA upload(TMTOMDBStoreNativeObject& s, const QString& name, const QByteArray& bytes, const QString& guid, int company = 4)
    {
        s.KeyAtachInfo = {company, QStringLiteral("BI_ZELCU"), QStringLiteral("KBiZelcu"), {}, name, 3, guid};
        return s.LoadFileOnNativeStorage(bytes);
    }

    // The suite database is switched on because the counts read it directly, behind the service's
    // back.
    DocStoreProcess docstore{{.suiteDatabase = true, .extraArguments = {}}};
};

TEST_F(DocServiceClient, UploadListDownloadAndDeleteAsTheAttachmentManagerDoes)
{
    TMTOMDBStoreNativeObject s = service();
    const T_SALIDA online = s.IsServiceOnline();
    EXPECT_EQ(online.CODIGO_SALIDA, 0) << qPrintable(online.DESCRIPCION_SALIDA);

    // Names as workstations give them: accents, blanks, quotes, dots, 200 characters.
    const QStringList names{QStringLiteral("Certificación curso ñandú.pdf"), QStringLiteral("acta \"final\" 'v2'.docx"),
                            QStringLiteral("..notas..txt"), QString(196, u'x') + QStringLiteral(".bin"), QStringLiteral("vacío.txt")};
    // One content for each name, in the same order. The second holds markup, line ends and
    // something like a part boundary, which would break an answer that is split or escaped
    // wrongly; the last is an empty file.
    const QList<QByteArray> contents{pattern(70000, 1), QByteArray("<xml>&amp; \r\n--uuid:fake\r\n"), pattern(1, 2),
                                     pattern(1024, 3), QByteArray()};

    // The first upload has no identifier yet, so the service has to make one; the remaining files
    // are sent with it.
    const T_SALIDA first = upload(s, names[0], contents[0], {});
    ASSERT_EQ(first.CODIGO_SALIDA, 0) << qPrintable(first.DESCRIPCION_SALIDA);
    const QString guid = first.DESCRIPCION_SALIDA;
    EXPECT_FALSE(QUuid::fromString(guid).isNull()) << qPrintable(guid);
    // The client also keeps the last answer in Salida, which is where the methods returning bytes
    // leave their outcome.
    EXPECT_EQ(s.Salida.DESCRIPCION_SALIDA, guid);
    for (int i = 1; i < names.size(); ++i) {
        const T_SALIDA next = upload(s, names[i], contents[i], guid);
        ASSERT_EQ(next.CODIGO_SALIDA, 0) << qPrintable(next.DESCRIPCION_SALIDA);
        EXPECT_EQ(next.DESCRIPCION_SALIDA, guid) << "a second file keeps the record's identifier";
    }
    EXPECT_EQ(countedAttachments(docstore.suiteDatabasePath(), 4, guid), names.size());
    EXPECT_EQ(countedAttachments(docstore.suiteDatabasePath(), 1, guid), 0) << "another company's count never sees them";

    s.KeyHeaderAtachment = {4, guid};
    const T_SALIDA listed = s.ViewListOfAttachments();
    ASSERT_EQ(listed.CODIGO_SALIDA, 0) << qPrintable(listed.DESCRIPCION_SALIDA);
    QString error;
    // The listing arrives as text in the description and is parsed on the client. The error goes
    // only into the failure message.
    const QList<TAttachmentInfo> files = TMTOMDBStoreNativeObject::ParseAttachmentList(listed.DESCRIPCION_SALIDA, &error);
    ASSERT_EQ(files.size(), names.size()) << qPrintable(error);
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(files[i].COD_EMPR, 4);
        // File numbers start at 1 and follow the order of upload, which lets this loop compare by
        // index.
        EXPECT_EQ(files[i].ADJ_CONT, i + 1);
        EXPECT_EQ(files[i].RAD_CONT, files[0].RAD_CONT);
        EXPECT_EQ(files[i].ADJ_NOMB, names[i]);
        EXPECT_EQ(files[i].TIP_DOCU, 3);
        EXPECT_EQ(files[i].ADJ_GUID, guid);
        EXPECT_EQ(files[i].UPL_INTF, QStringLiteral("N"));
        // Company, group and file number together name one file; the identifier is not needed for
        // downloading.
        s.KeyDetailAtachment = {4, files[i].RAD_CONT, quint32(files[i].ADJ_CONT)};
        const QByteArray got = s.GetFileFromNativeStorage();
        // An empty result can be a failure or an empty file, as with the last name in the list, so
        // the code has to be checked along with the bytes.
        EXPECT_EQ(s.Salida.CODIGO_SALIDA, 0) << qPrintable(s.Salida.DESCRIPCION_SALIDA);
        EXPECT_EQ(got, contents[i]);
    }

    // The suite's header carries the identifier under the server's running number.
    {
        // As in the count helper, the block releases the connection before its name is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("radju"));
        db.setDatabaseName(docstore.suiteDatabasePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT RAD_CONT, RAD_TABL, PRO_CODI, ADJ_GUID FROM GN_RADJU WHERE COD_EMPR = 4")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), files[0].RAD_CONT);
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("BI_ZELCU"));
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("KBiZelcu"));
        EXPECT_EQ(q.value(3).toString(), guid);
        // Five uploads share a single header row; a second one would mean that a later file had
        // opened another group.
        EXPECT_FALSE(q.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("radju"));

    // One goes, then the rest.
    s.KeyDetailAtachment = {4, files[1].RAD_CONT, quint32(files[1].ADJ_CONT)};
    EXPECT_EQ(s.DropFileOnNativeStorage().CODIGO_SALIDA, 0) << qPrintable(s.Salida.DESCRIPCION_SALIDA);
    // Only the second file goes, so four of the five remain.
    EXPECT_EQ(countedAttachments(docstore.suiteDatabasePath(), 4, guid), names.size() - 1);
    EXPECT_EQ(s.GetFileFromNativeStorage(), QByteArray());
    // The code tells the kinds of failure apart: the download of a missing file answers -1, while
    // removing it again answers 1.
    EXPECT_EQ(s.Salida.CODIGO_SALIDA, -1) << "a removed file is not found";
    EXPECT_EQ(s.DropFileOnNativeStorage().CODIGO_SALIDA, 1) << "removing it twice is refused";

    s.KeyDetailAtachment = {4, files[0].RAD_CONT, quint32(files[0].ADJ_CONT)};
    // The key of one file is enough to remove its whole group, including files whose own keys were
    // never set here.
    EXPECT_EQ(s.DropAllFilesOnNativeStorage().CODIGO_SALIDA, 0) << qPrintable(s.Salida.DESCRIPCION_SALIDA);
    EXPECT_EQ(countedAttachments(docstore.suiteDatabasePath(), 4, guid), 0);
    const T_SALIDA empty = s.ViewListOfAttachments();
    EXPECT_EQ(empty.CODIGO_SALIDA, 0);
    // A group without files is a success with an empty text, not an error.
    EXPECT_EQ(empty.DESCRIPCION_SALIDA, QString());
    // Looks at the disk as well as the rows, since the files lie under files, then company, then
    // group number.
    EXPECT_TRUE(QDir(docstore.root() + QStringLiteral("/files/4/%1").arg(files[0].RAD_CONT)).isEmpty()) << "no orphan file";

    // The record keeps its identifier; a new file goes into the same group.
    const T_SALIDA again = upload(s, names[0], contents[0], guid);
    EXPECT_EQ(again.CODIGO_SALIDA, 0);
    EXPECT_EQ(again.DESCRIPCION_SALIDA, guid);
    // The count is 1 again, so removing all the files did not take away the header that holds the
    // identifier.
    EXPECT_EQ(countedAttachments(docstore.suiteDatabasePath(), 4, guid), 1);
}

TEST_F(DocServiceClient, ARecordWithoutAttachmentsListsNothing)
{
    TMTOMDBStoreNativeObject s = service();
    // Covers a record that never had an attachment, with an empty identifier, and one whose
    // identifier the store has never seen; both list as empty with code 0.
    for (const QString& guid : {QString(), QUuid::createUuid().toString(QUuid::WithoutBraces)}) {
        s.KeyHeaderAtachment = {4, guid};
        const T_SALIDA list = s.ViewListOfAttachments();
        EXPECT_EQ(list.CODIGO_SALIDA, 0) << qPrintable(list.DESCRIPCION_SALIDA);
        EXPECT_EQ(list.DESCRIPCION_SALIDA, QString());
        EXPECT_TRUE(TMTOMDBStoreNativeObject::ParseAttachmentList(list.DESCRIPCION_SALIDA).isEmpty());
    }
    // An identifier the store does not know gets no file.
    const T_SALIDA up = upload(s, QStringLiteral("a.txt"), "a", QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Listing with an unknown identifier is harmless, but uploading with one is refused and opens
    // no new group. Only an empty identifier does that.
    EXPECT_EQ(up.CODIGO_SALIDA, 1) << qPrintable(up.DESCRIPCION_SALIDA);
}

TEST_F(DocServiceClient, GroupsOfTwoCompaniesAndTwoRecordsStayApart)
{
    TMTOMDBStoreNativeObject s = service();
    // Each of these three uploads carries an empty identifier and so opens a group of its own, two
    // for company 4 and one for company 2.
    const QString a = upload(s, QStringLiteral("a.txt"), "a", {}, 4).DESCRIPCION_SALIDA;
    const QString b = upload(s, QStringLiteral("b.txt"), "b", {}, 4).DESCRIPCION_SALIDA;
    const QString c = upload(s, QStringLiteral("c.txt"), "c", {}, 2).DESCRIPCION_SALIDA;
    EXPECT_NE(a, b);
    EXPECT_EQ(countedAttachments(docstore.suiteDatabasePath(), 4, a), 1);
    EXPECT_EQ(countedAttachments(docstore.suiteDatabasePath(), 4, b), 1);
    EXPECT_EQ(countedAttachments(docstore.suiteDatabasePath(), 2, c), 1);
    // Company 2 asking with company 4's identifier sees nothing.
    s.KeyHeaderAtachment = {2, a};
    EXPECT_EQ(s.ViewListOfAttachments().DESCRIPCION_SALIDA, QString());
    s.KeyHeaderAtachment = {4, b};
    const QList<TAttachmentInfo> files = TMTOMDBStoreNativeObject::ParseAttachmentList(s.ViewListOfAttachments().DESCRIPCION_SALIDA);
    ASSERT_EQ(files.size(), 1);
    // The second group of company 4 has number 2, while the group of company 2, opened after it,
    // has number 1.
    EXPECT_EQ(files[0].RAD_CONT, 2) << "groups are numbered per company";
    // Company 2 has a group 1 of its own, but no group 2: company 4's numbers do not reach
    // company 4's file from company 2.
    s.KeyDetailAtachment = {2, files[0].RAD_CONT, quint32(files[0].ADJ_CONT)};
    EXPECT_TRUE(s.GetFileFromNativeStorage().isEmpty());
    // The empty result is a failure and not an empty file, which only the code can show.
    EXPECT_EQ(s.Salida.CODIGO_SALIDA, -1);
    s.KeyDetailAtachment = {2, 1, 1};
    // Company 4 has a file under group 1, number 1 as well, holding "a"; getting "c" shows that
    // the company is part of the key.
    EXPECT_EQ(s.GetFileFromNativeStorage(), QByteArray("c"));
}

// Sends a 50 MiB file and fetches it twice, once into memory and once into a file, comparing
// hashes and watching the peak memory of both processes. The bounds are in KiB and leave some
// slack, yet are tight enough that one extra copy of the file on the client's side breaks them.
TEST_F(DocServiceClient, FiftyMebibytesGoBothWaysHeldAtMostOnce)
{
    constexpr qint64 kSize = qint64(50) * 1024 * 1024;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("big.bin"));
    // Writes and hashes the file block by block, each with its own seed, so the test never holds
    // the whole file and does not raise the figures it is about to measure.
    const QByteArray expectedHash = [&] {
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (int i = 0; i < 50; ++i) {
            const QByteArray block = pattern(1024 * 1024, i);
            f.write(block);
            h.addData(block);
        }
        return h.result();
    }();

    TMTOMDBStoreNativeObject s = service();
    // A peak never falls by itself, so it is reset before each measured transfer; otherwise the
    // highest point of an earlier step would be read instead.
    DocStoreProcess::resetPeakMemory(docstore.pid());
    DocStoreProcess::resetPeakMemory(QCoreApplication::applicationPid());
    // The client runs inside the test process, so its own starting level is subtracted. The
    // service's figure is taken whole.
    const qint64 clientBefore = DocStoreProcess::peakMemoryKiB(QCoreApplication::applicationPid());
    s.KeyAtachInfo = {4, QStringLiteral("BI_ZELCU"), QStringLiteral("KBiZelcu"), {}, QStringLiteral("big.bin"), 1, {}};
    const T_SALIDA up = s.LoadFileOnNativeStorageFromFile(source);
    ASSERT_EQ(up.CODIGO_SALIDA, 0) << qPrintable(up.DESCRIPCION_SALIDA);
    const qint64 clientUpload = DocStoreProcess::peakMemoryKiB(QCoreApplication::applicationPid()) - clientBefore;
    const qint64 serverUpload = DocStoreProcess::peakMemoryKiB(docstore.pid());
    // 20480 KiB is less than half of the file's 51200, so reading the file into memory even once
    // would fail.
    EXPECT_LT(clientUpload, 20 * 1024) << "the upload streams the file from disk";
    // The bound comes to 143360 KiB. Three copies of the file would take 153600 and exceed it.
    EXPECT_LT(serverUpload, 2 * 50 * 1024 + 40 * 1024) << "the service holds the request once, not three times";

    s.KeyHeaderAtachment = {4, up.DESCRIPCION_SALIDA};
    const QList<TAttachmentInfo> files = TMTOMDBStoreNativeObject::ParseAttachmentList(s.ViewListOfAttachments().DESCRIPCION_SALIDA);
    ASSERT_EQ(files.size(), 1);
    s.KeyDetailAtachment = {4, files[0].RAD_CONT, quint32(files[0].ADJ_CONT)};
    DocStoreProcess::resetPeakMemory(docstore.pid());
    DocStoreProcess::resetPeakMemory(QCoreApplication::applicationPid());
    const qint64 clientBeforeDownload = DocStoreProcess::peakMemoryKiB(QCoreApplication::applicationPid());
    QByteArray got = s.GetFileFromNativeStorage();
    const qint64 clientDownload = DocStoreProcess::peakMemoryKiB(QCoreApplication::applicationPid()) - clientBeforeDownload;
    const qint64 serverDownload = DocStoreProcess::peakMemoryKiB(docstore.pid());
    // Stops here on a wrong size, with the client's own reason in the message, before a hash
    // mismatch that would explain nothing.
    ASSERT_EQ(got.size(), kSize) << qPrintable(s.Salida.DESCRIPCION_SALIDA);
    EXPECT_EQ(QCryptographicHash::hash(got, QCryptographicHash::Sha256), expectedHash);
    // 71680 KiB has room for the one copy returned to the caller but not for a second, which would
    // need 102400.
    EXPECT_LT(clientDownload, 50 * 1024 + 20 * 1024) << "the file is held once, the rest of the answer passes through";
    EXPECT_LT(serverDownload, 2 * 50 * 1024 + 40 * 1024) << "the service sends the file without copying it into the answer";
    // Gives the 50 MiB back before the next baseline is taken, so the last download is measured
    // without them.
    got.clear();
    got.squeeze();

    const QString target = dir.filePath(QStringLiteral("back.bin"));
    // Without this reset the baseline would still contain the peak of the download into memory,
    // and the difference would come out near zero whatever the next call used.
    DocStoreProcess::resetPeakMemory(QCoreApplication::applicationPid());
    const qint64 clientBeforeToFile = DocStoreProcess::peakMemoryKiB(QCoreApplication::applicationPid());
    ASSERT_EQ(s.GetFileFromNativeStorageToFile(target).CODIGO_SALIDA, 0);
    const qint64 clientToFile = DocStoreProcess::peakMemoryKiB(QCoreApplication::applicationPid()) - clientBeforeToFile;
    EXPECT_LT(clientToFile, 20 * 1024) << "the file goes to its target as it arrives";
    QFile back(target);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Hashes straight from the open file, without loading it first.
    h.addData(&back);
    EXPECT_EQ(h.result(), expectedHash);
}

// The names cover a climb out of the folder, both kinds of slash, the parent folder itself, a
// control character, an empty name and one of 256 characters. The round trip above shows that 200
// characters, inner dots and quotes are accepted.
TEST_F(DocServiceClient, TheServiceRefusesNamesThatNameAFolderAndUnknownFiles)
{
    TMTOMDBStoreNativeObject s = service();
    for (const QString& name : {QStringLiteral("../../etc/passwd"), QStringLiteral("a/b.txt"), QStringLiteral(".."),
                                QStringLiteral("C:\\Windows\\x.txt"), QStringLiteral("tab\there.txt"), QString(),
                                QString(256, u'n')}) {
        SCOPED_TRACE(name.toStdString());
        const T_SALIDA up = upload(s, name, "x", {});
        // The refusal arrives as a fault that puts the blame on the sender, which the client turns
        // into code -1 with the service's text behind its own.
        EXPECT_EQ(up.CODIGO_SALIDA, -1);
        EXPECT_TRUE(up.DESCRIPCION_SALIDA.startsWith(QStringLiteral("The document service refused the request (s:Sender)")))
            << qPrintable(up.DESCRIPCION_SALIDA);
    }
    // Checked on disk after all the names, so a name refused only after its bytes were written
    // would show up here.
    EXPECT_TRUE(QDir(docstore.root() + QStringLiteral("/files")).isEmpty()) << "nothing was stored";
    EXPECT_TRUE(QDir(docstore.root() + QStringLiteral("/..")).entryList({QStringLiteral("passwd")}).isEmpty());

    s.KeyDetailAtachment = {4, 77, 1};
    EXPECT_TRUE(s.GetFileFromNativeStorage().isEmpty());
    EXPECT_EQ(s.Salida.CODIGO_SALIDA, -1);
    EXPECT_TRUE(s.Salida.DESCRIPCION_SALIDA.contains(QStringLiteral("no attachment 1 in group 77"))) << qPrintable(s.Salida.DESCRIPCION_SALIDA);
    // Removing an unknown group answers 1, where downloading from it answers -1, the same split as
    // for a single removed file.
    EXPECT_EQ(s.DropAllFilesOnNativeStorage().CODIGO_SALIDA, 1);
}

TEST(DocServiceLimits, FilesOverTheServicesLimitAreRefusedAndNothingIsKept)
{
    // Starts its own service instead of using the fixture, because the file limit is given on the
    // command line.
    DocStoreProcess docstore({.suiteDatabase = true, .extraArguments = {QStringLiteral("--max-file-mib"), QStringLiteral("1")}});
    ASSERT_TRUE(docstore.start()) << qPrintable(docstore.lastError());
    TMTOMDBStoreNativeObject s(docstore.url());
    // Set once for the three uploads that follow. The identifier is empty, so none of them depends
    // on a group made by another.
    s.KeyAtachInfo = {4, QStringLiteral("BI_ZELCU"), QStringLiteral("KBiZelcu"), {}, QStringLiteral("big.bin"), 1, {}};
    // Within the request bound but over the file bound: a fault.
    const T_SALIDA over = s.LoadFileOnNativeStorage(pattern(1024 * 1024 + 10, 1));
    // The file is 1048586 bytes, ten more than the limit, so the request is read and the refusal
    // can name the bound.
    EXPECT_EQ(over.CODIGO_SALIDA, -1);
    EXPECT_TRUE(over.DESCRIPCION_SALIDA.contains(QStringLiteral("larger than the 1048576 bytes"))) << qPrintable(over.DESCRIPCION_SALIDA);
    // Over the request bound: refused before it is read.
    const T_SALIDA far = s.LoadFileOnNativeStorage(pattern(3 * 1024 * 1024, 2));
    EXPECT_EQ(far.CODIGO_SALIDA, -1);
    // Only some reason is asked for here, not a particular wording.
    EXPECT_FALSE(far.DESCRIPCION_SALIDA.isEmpty());
    // Exactly the limit passes.
    const T_SALIDA fits = s.LoadFileOnNativeStorage(pattern(1024 * 1024, 3));
    // 1048576 bytes equal the limit, which is therefore inclusive.
    EXPECT_EQ(fits.CODIGO_SALIDA, 0) << qPrintable(fits.DESCRIPCION_SALIDA);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("limits"));
    db.setDatabaseName(docstore.suiteDatabasePath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM GN_ADJUN")) && q.next());
    // Three uploads were tried and only the one that fits may have left a row.
    EXPECT_EQ(q.value(0).toInt(), 1) << "refused uploads leave no row";
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("limits"));
}

// Peers that misbehave: every failure is code -1 with a reason, never an exception.
TEST(DocServicePeers, AnUnreachableAddressAnswersMinusOneWithTheTransportError)
{
    // Listening on port 0 lets the system pick a free port. Closing the socket again leaves a port
    // number where nobody answers, so the connection is refused at once instead of timing out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    TMTOMDBStoreNativeObject s(QStringLiteral("http://127.0.0.1:%1/documentos").arg(port));
    const T_SALIDA a = s.IsServiceOnline();
    EXPECT_EQ(a.CODIGO_SALIDA, -1);
    EXPECT_TRUE(a.DESCRIPCION_SALIDA.contains(QStringLiteral("connection was refused"))) << qPrintable(a.DESCRIPCION_SALIDA);
    EXPECT_EQ(s.Salida.CODIGO_SALIDA, -1);

    TMTOMDBStoreNativeObject bad(QStringLiteral("ftp://127.0.0.1/x"));
    // An address with a scheme the client does not speak is reported in the same way, through the
    // code.
    EXPECT_EQ(bad.IsServiceOnline().CODIGO_SALIDA, -1);
}

TEST(DocServicePeers, GarbageAnswersAreUnreadable)
{
    // One canned answer of the peer and a piece of the reason the client has to give for it.
    struct Case {
        const char* what;
        QByteArray reply;
        const char* expected;
    };
    // Opens the envelope and the body without closing them. The cases that need a well-formed
    // message add the closing tags; the broken one leaves them out.
    const QByteArray env = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";
    // The answers go wrong at successive stages: content type, XML, element name, field value,
    // part boundary and HTTP status. A 503 with plain text is reported by its number, but a 500
    // carrying a SOAP fault is reported by the fault's own code and reason.
    const QList<Case> cases{
        {"html page", ScriptedPeer::httpReply(200, "text/html", "<html>hello</html>"), "not a SOAP message"},
        {"broken xml", ScriptedPeer::httpReply(200, "application/soap+xml", env + "<IsServiceOnlineResponse"), "cannot be read"},
        {"wrong answer element", ScriptedPeer::httpReply(200, "application/soap+xml", env + "<Other/></s:Body></s:Envelope>"),
         "expected IsServiceOnlineResult"},
        {"code not a number",
         ScriptedPeer::httpReply(200, "application/soap+xml",
                                 env + "<IsServiceOnlineResponse xmlns=\"Vexmoor.MTOM.Documentation\"><IsServiceOnlineResult>"
                                       "<CODIGO_SALIDA>zero</CODIGO_SALIDA></IsServiceOnlineResult></IsServiceOnlineResponse></s:Body></s:Envelope>"),
         "not an integer"},
        {"multipart without its boundary", ScriptedPeer::httpReply(200, "multipart/related; boundary=zz", "nothing here"), "boundary"},
        {"http error page", ScriptedPeer::httpReply(503, "text/plain", "busy\n"), "answered 503"},
        {"soap fault", ScriptedPeer::httpReply(500, "application/soap+xml",
                                               env + "<s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code><s:Reason><s:Text "
                                                     "xml:lang=\"en\">disk full</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>"),
         "refused the request (s:Receiver): disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new peer for each case gives the same answer to both calls made below.
        ScriptedPeer peer(ScriptedPeer::Mode::Answer, c.reply);
        TMTOMDBStoreNativeObject s(peer.url());
        s.TimeoutMs = 5000;
        const T_SALIDA a = s.IsServiceOnline();
        EXPECT_EQ(a.CODIGO_SALIDA, -1);
        // Compares a fragment only, so the wording around it can change without touching the
        // table.
        EXPECT_TRUE(a.DESCRIPCION_SALIDA.contains(QLatin1String(c.expected))) << qPrintable(a.DESCRIPCION_SALIDA);
        s.KeyDetailAtachment = {4, 1, 1};
        // The same answer is also fed to the download, whose failure has to show as an empty
        // result together with the code, since no bytes can be returned.
        EXPECT_TRUE(s.GetFileFromNativeStorage().isEmpty());
        EXPECT_EQ(s.Salida.CODIGO_SALIDA, -1);
    }
}

TEST(DocServicePeers, NoAnswerWithinTheTimeoutIsAFailure)
{
    ScriptedPeer peer(ScriptedPeer::Mode::Silent);
    TMTOMDBStoreNativeObject s(peer.url());
    // 400 milliseconds keep the test short and appear in the message as 0.4 seconds.
    s.TimeoutMs = 400;
    const T_SALIDA a = s.IsServiceOnline();
    EXPECT_EQ(a.CODIGO_SALIDA, -1);
    EXPECT_TRUE(a.DESCRIPCION_SALIDA.contains(QStringLiteral("did not answer within 0.4 seconds"))) << qPrintable(a.DESCRIPCION_SALIDA);
    // Exactly one request reached the peer, so the time was spent waiting for the answer and the
    // client did not try again.
    EXPECT_EQ(peer.requests().size(), 1) << "the request was sent whole";
}

TEST(DocServicePeers, AConnectionDroppedInTheMiddleOfAnUploadIsAFailure)
{
    // Hangs up after receiving 256 KiB of an upload of 8 MiB, so the client is still sending when
    // the connection goes.
    ScriptedPeer peer(ScriptedPeer::Mode::DropAfter, {}, 256 * 1024);
    TMTOMDBStoreNativeObject s(peer.url());
    s.TimeoutMs = 5000;
    s.KeyAtachInfo = {4, QStringLiteral("BI_ZELCU"), QStringLiteral("KBiZelcu"), {}, QStringLiteral("a.bin"), 1, {}};
    qint64 sent = 0;
    // Keeps the largest amount reported, so the check does not depend on which report comes last.
    s.Progress = [&sent](qint64 done, qint64) { sent = qMax(sent, done); };
    const T_SALIDA a = s.LoadFileOnNativeStorage(pattern(8 * 1024 * 1024, 9));
    EXPECT_EQ(a.CODIGO_SALIDA, -1);
    EXPECT_FALSE(a.DESCRIPCION_SALIDA.isEmpty());
    // Shows that the upload had really begun and the failure was not one of connecting.
    EXPECT_GE(peer.bytesReceived(), 256 * 1024);
    // The progress must not reach the file's full size, because most of it was never taken by the
    // peer.
    EXPECT_LT(sent, 8 * 1024 * 1024);
}

TEST(DocServiceFiles, FileToByteArrayAndBackRoundTripAndReportFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("añadido con espacios.bin"));
    // Sizes just below, at and just above 1024 would expose a loss at the edge of a block. The
    // same path is used each time, so every write also replaces the previous file.
    for (const QByteArray& bytes : {QByteArray(), pattern(1023, 1), pattern(1024, 2), pattern(1025, 3), pattern(300000, 4)}) {
        ASSERT_TRUE(TMTOMDBStoreNativeObject::ByteArrayToFile(bytes, path));
        EXPECT_EQ(TMTOMDBStoreNativeObject::FileToByteArray(path), bytes);
    }
    // Replacing a longer file leaves nothing of it.
    ASSERT_TRUE(TMTOMDBStoreNativeObject::ByteArrayToFile("short", path));
    // The file held 300000 bytes before; writing five without cutting it off would leave the old
    // tail behind them.
    EXPECT_EQ(TMTOMDBStoreNativeObject::FileToByteArray(path), QByteArray("short"));
    QString error;
    // A missing file reads as empty, just like an empty one, and the error text is what tells them
    // apart.
    EXPECT_TRUE(TMTOMDBStoreNativeObject::FileToByteArray(dir.filePath(QStringLiteral("missing")), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // A target whose parent folders do not exist makes the write answer false.
    EXPECT_FALSE(TMTOMDBStoreNativeObject::ByteArrayToFile("x", dir.filePath(QStringLiteral("no/such/folder/f")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
