// Notes and stored paths through the wire protocol, as a client of its own would call the
// server: AUDITOR tries to change, move and delete TARVEL's notes, their files and mail rows
// and to store system paths, while TARVEL works on the same notes at the same time.
#include "appserver/core/ServerTestEnv.h"
#include "platform/core/Exception.h"

namespace {

// Requests are built by hand instead of through a client data set, so a test can send old values
// that were never read. Two sessions act on the notes of one form, and the counts at the end of
// each test show what really reached the tables.
class NoteOwnership : public ServerTestBase {
protected:
    void SetUp() override
    {
        ServerTestBase::SetUp();
        // The base SetUp can fail and still return here; going on would use an environment that is
        // not ready.
        if (HasFatalFailure())
            return;
        // A form name of its own: tests on PostgreSQL share one schema.
        form = QStringLiteral("FrmPropia%1").arg(freshCompany());
        // Every note gets exactly one file and one mail row, so a later count of 1 means that
        // nothing was added, moved or deleted. The employee number is 100 plus the note number,
        // hence the 102.0 in the delete of note 2's mail row.
        auto note = [&](int number, const char* author, const char* type) {
            execDirect(QStringLiteral("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TIP_ALER, TEM_NOTA, USU_NOTA) VALUES (?, ?, ?, ?, ?)"),
                       {form, number, QLatin1String(type), QStringLiteral("Tema compartido"), QLatin1String(author)});
            execDirect(QStringLiteral("INSERT INTO GN_NFILE (FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE) VALUES (?, ?, ?, 'Archivo')"),
                       {form, number, QStringLiteral("/home/%1/nota%2.pdf").arg(QLatin1String(author)).arg(number)});
            execDirect(QStringLiteral("INSERT INTO GN_CONOT (FOR_NOTA, RMT_NOTA, COD_EMPR, COD_EMPL) VALUES (?, ?, 1, ?)"),
                       {form, number, 100.0 + number});
        };
        // Three situations for AUDITOR: a private note of TARVEL, a generic one they can see, and
        // one of their own.
        note(1, "TARVEL", "U");
        note(2, "TARVEL", "G"); // generic: AUDITOR sees it, and may not change it
        note(3, "AUDITOR", "U");
        tarvel = wireLogin();
        auditor = wireLogin(QStringLiteral("AUDITOR"), QStringLiteral("auditor"), 1);
    }

    // By default a field can be written and takes part in finding the row. No field is marked as a
    // key unless a test asks for it.
    static FieldDef field(const char* name, ProviderFlags flags = ProviderFlag::InUpdate | ProviderFlag::InWhere)
    {
        FieldDef f;
        f.name = QLatin1String(name);
        f.providerFlags = flags;
        return f;
    }

    // One row of the table through its provider: old and new values in the fields' order
    // (an invalid new value: unchanged).
    static ApplyRequest change(const char* provider, const char* table, const QVector<FieldDef>& fields, UpdateKind kind,
                               const QVariantList& oldValues, const QVariantList& newValues = {})
    {
        // The row limit and parameters do not matter here; the statement only names the table that
        // the delta is meant for.
        ApplyRequest rq = applyRq(QLatin1String(provider), {}, 0, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        for (const FieldDef& f : fields)
            rq.delta.fields << f;
        rq.delta.rows = {DeltaRow{kind, oldValues, newValues}};
        return rq;
    }
    // The value lists follow this order by position. Tests replace oldValues[3], the topic, so a
    // field added in front of it would shift them.
    static QVector<FieldDef> noteFields() { return {field("FOR_NOTA"), field("RMT_NOTA"), field("USU_NOTA"), field("TEM_NOTA")}; }
    static QVector<FieldDef> fileFields() { return {field("FOR_NOTA"), field("RMT_NOTA"), field("RUT_FILE"), field("DES_FILE")}; }
    static QVector<FieldDef> mailFields() { return {field("FOR_NOTA"), field("RMT_NOTA"), field("COD_EMPR"), field("COD_EMPL")}; }

    // author goes into the old values: it is what the client claims to have read, which need not
    // be what is stored. An insert sends no old values, so its callers pass nullptr.
    ApplyRequest note(UpdateKind kind, int number, const char* author, const QVariant& newTopic = {}, const QVariant& newAuthor = {})
    {
        const QVariantList old{form, number, QLatin1String(author), QStringLiteral("Tema compartido")};
        if (kind == UpdateKind::Insert)
            return change("DtsPGnNotas", "GN_NOTAS", noteFields(), kind, {}, {form, number, newAuthor, newTopic});
        // For a change, the invalid values leave the form and number as they are; a delete sends
        // no new values.
        return change("DtsPGnNotas", "GN_NOTAS", noteFields(), kind, old,
                      kind == UpdateKind::Modify ? QVariantList{QVariant(), QVariant(), newAuthor, newTopic} : QVariantList{});
    }
    // Has to build the same path that SetUp stores, because it is sent as the old value of the
    // row.
    QString fileOf(int number, const char* author) const
    {
        return QStringLiteral("/home/%1/nota%2.pdf").arg(QLatin1String(author)).arg(number);
    }

    // The refusal of an apply: the error it raised or the first row error; empty when applied.
    static QString refusal(RemoteAppServer& s, const ApplyRequest& rq)
    {
        // A refusal can be raised or reported per row. Row errors get a prefix, so a test that
        // expects the bare text also requires the error to have been raised.
        try {
            const ApplyResult r = s.applyUpdates(rq);
            return r.errorCount ? QStringLiteral("row error: ") + r.rows.value(0).errorMessage : QString();
        } catch (const Exception& e) {
            return e.message();
        }
    }
    // An empty text means that the statement ran, as in refusal().
    static QString executeRefusal(RemoteAppServer& s, const QString& sql)
    {
        QVariantList args{QVariantList{sql}, QVariantList(), QString()};
        return s.call(QStringLiteral("EjecutarSQL"), args).toInt() == 0 ? QString() : args[2].toString();
    }

    // condition is pasted into the SQL, so pass only fixed text. The default 1 = 1 keeps the AND
    // valid when there is no further condition.
    int count(const char* table, int number, const char* condition = "1 = 1")
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FOR_NOTA = ? AND RMT_NOTA = ? AND %2").arg(QLatin1String(table), QLatin1String(condition)),
                      {form, number})
            .toInt();
    }

    QString form;
    std::shared_ptr<RemoteAppServer> tarvel;
    std::shared_ptr<RemoteAppServer> auditor;
};

TEST_P(NoteOwnership, AnotherUsersNotesFilesAndMailRowsAreNotWrittenWhileTheAuthorWritesThem)
{
    // The texts are compared whole: they must name the user, the form and the note that the
    // refusal is about.
    const QString notOwn = QStringLiteral("User AUDITOR may change or delete only notes of their own (FOR_NOTA %1, RMT_NOTA 2)").arg(form);
    const QString fileNotOwn = QStringLiteral("User AUDITOR may write only the rows of GN_NFILE that belong to notes of their own (FOR_NOTA %1, RMT_NOTA 2)").arg(form);
    const QString mailNotOwn = QStringLiteral("User AUDITOR may write only the rows of GN_CONOT that belong to notes of their own (FOR_NOTA %1, RMT_NOTA 2)").arg(form);
    const QString asAuthor = QStringLiteral("User AUDITOR adds and keeps notes only as their author: USU_NOTA must be AUDITOR");
    // The forged author case shows that the stored author decides, not the one in the request.
    // Moving a file needs ownership of the note it goes to as well as the one it leaves, and the
    // scratch provider case shows that the rule follows the table, whichever provider is used.
    const struct {
        const char* what;
        ApplyRequest rq;
        QString refusal;
    } refused[] = {
        {"change of a generic note", note(UpdateKind::Modify, 2, "TARVEL", QStringLiteral("cambiada")), notOwn},
        {"change claiming the note", note(UpdateKind::Modify, 2, "TARVEL", QVariant(), QStringLiteral("AUDITOR")), notOwn},
        {"forged author in the old values", note(UpdateKind::Modify, 2, "AUDITOR", QStringLiteral("cambiada")), notOwn},
        {"delete of a private note", note(UpdateKind::Delete, 1, "TARVEL"), QStringLiteral("User AUDITOR may change or delete only notes of their own (FOR_NOTA %1, RMT_NOTA 1)").arg(form)},
        {"own note given away", note(UpdateKind::Modify, 3, "AUDITOR", QVariant(), QStringLiteral("TARVEL")), asAuthor},
        {"note inserted for another author", note(UpdateKind::Insert, 9, nullptr, QStringLiteral("x"), QStringLiteral("TARVEL")), asAuthor},
        {"note inserted without author", note(UpdateKind::Insert, 9, nullptr, QStringLiteral("x")), asAuthor},
        {"file added to another's note", change("DtsPGnNfile", "GN_NFILE", fileFields(), UpdateKind::Insert, {}, {form, 2, QStringLiteral("/home/a/x.pdf"), QStringLiteral("x")}), fileNotOwn},
        {"file of another's note changed", change("DtsPGnNfile", "GN_NFILE", fileFields(), UpdateKind::Modify, {form, 2, fileOf(2, "TARVEL"), QStringLiteral("Archivo")},
                                                   {QVariant(), QVariant(), QStringLiteral("/home/a/otro.pdf"), QVariant()}), fileNotOwn},
        {"file of another's note deleted", change("DtsPGnNfile", "GN_NFILE", fileFields(), UpdateKind::Delete, {form, 2, fileOf(2, "TARVEL"), QStringLiteral("Archivo")}), fileNotOwn},
        {"own file moved to another's note", change("DtsPGnNfile", "GN_NFILE", fileFields(), UpdateKind::Modify, {form, 3, fileOf(3, "AUDITOR"), QStringLiteral("Archivo")},
                                                     {QVariant(), 2, QVariant(), QVariant()}), fileNotOwn},
        {"file through the scratch provider", change("DtsPTemporal", "GN_NFILE", fileFields(), UpdateKind::Delete, {form, 2, fileOf(2, "TARVEL"), QStringLiteral("Archivo")}), fileNotOwn},
        {"mail row added to another's note", change("DtsPGnConot", "GN_CONOT", mailFields(), UpdateKind::Insert, {}, {form, 2, 1, 555.0}), mailNotOwn},
        {"mail row of another's note deleted", change("DtsPGnConot", "GN_CONOT", mailFields(), UpdateKind::Delete, {form, 2, 1, 102.0}), mailNotOwn},
    };
    // Each refusal beside the author's own work on the same note, call by call.
    int topic = 0;
    // 14 refusals alternate with 14 changes by the author, so a refused request must neither alter
    // the note nor stand in the way of the next valid one.
    for (const auto& k : refused) {
        EXPECT_EQ(refusal(*auditor, k.rq).toStdString(), k.refusal.toStdString()) << k.what;
        const QString mine = QStringLiteral("Tema %1").arg(++topic);
        ApplyRequest own = note(UpdateKind::Modify, 2, "TARVEL", mine);
        // The old topic must be the one stored by the turn before: turn 1 goes from 'Tema
        // compartido' to 'Tema 1', turn 2 from 'Tema 1' to 'Tema 2'. Had AUDITOR's request changed
        // the topic in between, this update would no longer match.
        own.delta.rows[0].oldValues[3] = topic == 1 ? QStringLiteral("Tema compartido") : QStringLiteral("Tema %1").arg(topic - 1);
        EXPECT_EQ(refusal(*tarvel, own).toStdString(), "") << k.what;
    }
    EXPECT_EQ(count("GN_NOTAS", 2, "USU_NOTA = 'TARVEL'"), 1);
    // Trimmed so that blanks padding the column do not count; the last turn leaves 'Tema 14'.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TEM_NOTA FROM GN_NOTAS WHERE FOR_NOTA = ? AND RMT_NOTA = 2"), {form}).toString().trimmed(),
              QStringLiteral("Tema %1").arg(topic));
    EXPECT_EQ(count("GN_NOTAS", 1), 1);
    // Neither of the two refused inserts left a note 9.
    EXPECT_EQ(count("GN_NOTAS", 9), 0);
    EXPECT_EQ(count("GN_NFILE", 2), 1);
    // AUDITOR's file is still with note 3, so the refused move did not take it away.
    EXPECT_EQ(count("GN_NFILE", 3), 1);
    EXPECT_EQ(count("GN_CONOT", 2), 1);

    // A key of the client's choosing still reaches only the note the row names.
    ApplyRequest byTopic = change("DtsPTemporal", "GN_NOTAS",
                                  {field("FOR_NOTA", ProviderFlag::InUpdate), field("RMT_NOTA", ProviderFlag::InUpdate),
                                   field("USU_NOTA", ProviderFlag::InUpdate), field("TEM_NOTA", ProviderFlag::InUpdate | ProviderFlag::InKey)},
                                  UpdateKind::Delete, {form, 3, QStringLiteral("AUDITOR"), QStringLiteral("Tema compartido")});
    // The topic is the only key field here, and notes 1 and 3 both still have 'Tema compartido'. A
    // delete by that key alone would take TARVEL's note 1 along with AUDITOR's note 3.
    EXPECT_EQ(refusal(*auditor, byTopic).toStdString(), "");
    EXPECT_EQ(count("GN_NOTAS", 3), 0);
    EXPECT_EQ(count("GN_NOTAS", 1), 1);

    // One statement reaches any row: client statements do not write notes at all.
    const QString statements[] = {
        QStringLiteral("UPDATE GN_NOTAS SET TEM_NOTA = 'x' WHERE FOR_NOTA = '%1'").arg(form),
        QStringLiteral("DELETE FROM gn_nfile WHERE FOR_NOTA = '%1'").arg(form),
        QStringLiteral("INSERT INTO GN_CONOT (FOR_NOTA, RMT_NOTA, COD_EMPR, COD_EMPL) VALUES ('%1', 2, 1, 7)").arg(form),
        QStringLiteral("DELETE FROM GN_NOTAS WHERE USU_NOTA = 'AUDITOR' AND FOR_NOTA = '%1'").arg(form),
    };
    for (const QString& sql : statements) {
        // TARVEL is refused too, and the last statement even limits itself to AUDITOR's own notes:
        // being the author does not open this way.
        for (auto* s : {auditor.get(), tarvel.get()}) {
            const QString r = executeRefusal(*s, sql);
            // Only the end is compared, because the text begins with the table, which differs
            // between statements.
            EXPECT_TRUE(r.endsWith(QStringLiteral(" is written only through its provider, each row by its author"))) << sql.toStdString() << ": " << r.toStdString();
        }
    }
    EXPECT_EQ(count("GN_NFILE", 2), 1);
    EXPECT_EQ(count("GN_CONOT", 2), 1);
}

TEST_P(NoteOwnership, TheAuthorWritesAndDeletesTheirNoteWithItsFilesAndMailRows)
{
    // Lower case and trailing blanks name the same user.
    EXPECT_EQ(refusal(*auditor, note(UpdateKind::Insert, 5, nullptr, QStringLiteral("Nueva"), QStringLiteral("auditor "))).toStdString(), "");
    // The note had to be inserted first: file and mail rows are accepted only for a note that
    // already belongs to the user.
    EXPECT_EQ(refusal(*auditor, change("DtsPGnNfile", "GN_NFILE", fileFields(), UpdateKind::Insert, {},
                                      {form, 5, QStringLiteral("C:\\Documentos\\acta.pdf"), QStringLiteral("Acta")})).toStdString(), "");
    EXPECT_EQ(refusal(*auditor, change("DtsPGnConot", "GN_CONOT", mailFields(), UpdateKind::Insert, {}, {form, 5, 1, 9.0})).toStdString(), "");
    // Moves the file of note 3 to note 5. Both notes are AUDITOR's, unlike the refused move in the
    // test above.
    EXPECT_EQ(refusal(*auditor, change("DtsPGnNfile", "GN_NFILE", fileFields(), UpdateKind::Modify, {form, 3, fileOf(3, "AUDITOR"), QStringLiteral("Archivo")},
                                      {QVariant(), 5, QVariant(), QVariant()})).toStdString(), "");
    // acta.pdf and the file moved from note 3.
    EXPECT_EQ(count("GN_NFILE", 5), 2);
    // Deleting a note: its files first, then the note, as the notes window does.
    for (const char* file : std::initializer_list<const char*>{"C:\\Documentos\\acta.pdf", nullptr}) {
        // nullptr stands for the moved file. Its row now belongs to note 5, but its path still
        // names note 3 because only RMT_NOTA was changed.
        const QString path = file ? QLatin1String(file) : fileOf(3, "AUDITOR");
        EXPECT_EQ(refusal(*auditor, change("DtsPGnNfile", "GN_NFILE", fileFields(), UpdateKind::Delete, {form, 5, path, file ? QStringLiteral("Acta") : QStringLiteral("Archivo")})).toStdString(), "");
    }
    EXPECT_EQ(refusal(*auditor, change("DtsPGnConot", "GN_CONOT", mailFields(), UpdateKind::Delete, {form, 5, 1, 9.0})).toStdString(), "");
    // The author is sent in lower case with a trailing blank again, this time in the old values of
    // a delete.
    ApplyRequest del = note(UpdateKind::Delete, 5, "auditor ");
    // note() fills in the shared topic, while note 5 was inserted as 'Nueva'; the old value has to
    // agree with the stored row.
    del.delta.rows[0].oldValues[3] = QStringLiteral("Nueva");
    EXPECT_EQ(refusal(*auditor, del).toStdString(), "");
    EXPECT_EQ(count("GN_NOTAS", 5), 0);
    EXPECT_EQ(count("GN_NFILE", 5), 0);
    // TARVEL's notes are all there.
    EXPECT_EQ(count("GN_NOTAS", 1) + count("GN_NOTAS", 2), 2);
}

TEST_P(NoteOwnership, PathsThatOtherClientsActOnRefuseSystemFoldersAndParentSegments)
{
    // The rows go to note 1, which belongs to TARVEL, the user who sends them, so only the path
    // can be a reason for refusal.
    auto file = [&](const QString& path) {
        return change("DtsPGnNfile", "GN_NFILE", fileFields(), UpdateKind::Insert, {}, {form, 1, path, QStringLiteral("x")});
    };
    // The template path stays acceptable in every case; only the data path varies.
    auto merge = [&](const QString& data) {
        return change("DtsPCWord", "GN_CWORD", {field("FOR_CWOR"), field("RMT_CWOR"), field("NOM_CWOR"), field("RUT_PLAN"), field("RUT_DATA")},
                      UpdateKind::Insert, {}, {form, 1, QStringLiteral("Carta"), QStringLiteral("/home/tarvel/carta.docx"), data});
    };
    // The last ten characters shorten the form name but keep the number at its end that makes it
    // unique: FrmPropia100 becomes mPropia100.
    auto stored = [&](const QString& name) {
        return change("DtsPSlArcon", "SL_ARCON", {field("COD_EMPR"), field("COD_CONV"), field("PRO_CESO"), field("NOM_ARCH")},
                      UpdateKind::Insert, {}, {1, form.right(10), QStringLiteral("BI_ZELCU"), name});
    };
    // Folders are compared after doubled slashes and '.' segments are resolved, though the message
    // quotes the path as it was sent. Whole segments count: informe..final.pdf is no parent
    // segment, and /srv/etc is not /etc. Backslash paths follow the same '..' rule, while a
    // network share is accepted. SL_ARCON is stricter and takes a bare file name.
    const struct {
        ApplyRequest rq;
        const char* refusal; // nullptr: stored
    } cases[] = {
        {file(QStringLiteral("/etc/shadow")), "RUT_FILE of GN_NFILE may not hold \"/etc/shadow\": system folders (/etc) are not allowed"},
        {file(QStringLiteral("//proc/./self/environ")), "RUT_FILE of GN_NFILE may not hold \"//proc/./self/environ\": system folders (/proc) are not allowed"},
        {file(QStringLiteral("/home/tarvel/../../etc/passwd")), "RUT_FILE of GN_NFILE may not hold \"/home/tarvel/../../etc/passwd\": '..' segments are not allowed"},
        {file(QStringLiteral("C:\\Datos\\..\\..\\Windows\\win.ini")), "RUT_FILE of GN_NFILE may not hold \"C:\\Datos\\..\\..\\Windows\\win.ini\": '..' segments are not allowed"},
        {file(QStringLiteral("file:///etc/passwd")), "RUT_FILE of GN_NFILE may not hold \"file:///etc/passwd\": only a file path, not an address, is allowed"},
        {file(QStringLiteral("/home/tarvel/a\nb.pdf")), "RUT_FILE of GN_NFILE may not hold \"/home/tarvel/a\nb.pdf\": control characters are not allowed"},
        {merge(QStringLiteral("/dev/sda")), "RUT_DATA of GN_CWORD may not hold \"/dev/sda\": system folders (/dev) are not allowed"},
        {stored(QStringLiteral("../../.bashrc")), "NOM_ARCH of SL_ARCON may not hold \"../../.bashrc\": only a file name, without any folder, is allowed"},
        {stored(QStringLiteral("..")), "NOM_ARCH of SL_ARCON may not hold \"..\": only a file name, without any folder, is allowed"},
        {file(QStringLiteral("/home/tarvel/informe.pdf")), nullptr},
        {file(QStringLiteral("\\\\servidor\\compartido\\informe.pdf")), nullptr},
        {file(QStringLiteral("/srv/etc/informe..final.pdf")), nullptr},
        {merge(QStringLiteral("/home/tarvel/datos.txt")), nullptr},
        {stored(QStringLiteral("1_BI_ZELCU_9_ACTA.PDF")), nullptr},
    };
    for (const auto& k : cases)
        EXPECT_EQ(refusal(*tarvel, k.rq).toStdString(), k.refusal ? k.refusal : "");
    // The file from SetUp and the three accepted ones: informe.pdf, the network share and the one
    // under /srv/etc.
    EXPECT_EQ(count("GN_NFILE", 1), 4);

    // A changed path is checked as an inserted one, and statements store no paths at all.
    EXPECT_EQ(refusal(*tarvel, change("DtsPGnNfile", "GN_NFILE", fileFields(), UpdateKind::Modify, {form, 1, fileOf(1, "TARVEL"), QStringLiteral("Archivo")},
                                     {QVariant(), QVariant(), QStringLiteral("/sys/kernel"), QVariant()})).toStdString(),
              "RUT_FILE of GN_NFILE may not hold \"/sys/kernel\": system folders (/sys) are not allowed");
    // Both statements are aimed at rows that the accepted cases above have just stored, so a
    // statement that got through would have something to change.
    for (const QString& sql : {QStringLiteral("UPDATE GN_CWORD SET RUT_DATA = '/etc/cron.d/x' WHERE FOR_CWOR = '%1'").arg(form),
                               QStringLiteral("UPDATE SL_ARCON SET NOM_ARCH = '../x' WHERE COD_CONV = '%1'").arg(form.right(10))}) {
        const QString r = executeRefusal(*tarvel, sql);
        EXPECT_TRUE(r.endsWith(QStringLiteral("are added and changed only through its provider, where their paths are checked"))) << r.toStdString();
    }
    // Still the path of the accepted row: the refused insert with /dev/sda and the refused UPDATE
    // left no trace.
    EXPECT_EQ(scalar(QStringLiteral("SELECT RUT_DATA FROM GN_CWORD WHERE FOR_CWOR = ?"), {form}).toString(), QStringLiteral("/home/tarvel/datos.txt"));
    // Folders the suite copies into and deletes from are parameters no session writes.
    for (auto* s : {tarvel.get(), auditor.get()})
        for (const char* sql : {"UPDATE SL_PARSL SET ARC_PHAT = '/etc'", "UPDATE GN_PAZOL SET ARC_PHAT = '/etc'"})
            EXPECT_TRUE(executeRefusal(*s, QLatin1String(sql)).startsWith(QStringLiteral("No client right allows rows to be changed in"))) << sql;
    // A client deletes the stored course files it names: deleting the row is allowed.
    EXPECT_EQ(executeRefusal(*tarvel, QStringLiteral("DELETE FROM SL_ARCON WHERE COD_EMPR = 1 AND COD_CONV = '%1'").arg(form.right(10))).toStdString(), "");
}

// Runs each test once for every engine, with names from engineName. SetUp runs before each of
// them, so no test sees another's notes.
INSTANTIATE_TEST_SUITE_P(Engines, NoteOwnership, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
