// One group command of a master form over every course record of a database, as a
// user pays it: the program login, the selection opened, the command triggered from its
// menu item with its questions answered, the rows changed on the server.
//
//     bench_groups delete-general|update-general|update-record|bare-delete|bare-update <database> [rows]
//     bench_groups pg-schema|pg-restore pg:<schema>
//
// The database is a SQLite file, or "pg:<schema>": that schema of the PostgreSQL cluster in
// TARVEL_BENCH_PG (else TARVEL_TEST_PG). "update-record" changes the first `rows` records (by
// number) row by row; the bare modes run the general variants' statement straight on the
// database (the anchor). Prints one line: "login_ms=.. open_ms=.. command_ms=.. rows=.. changed=..".
// On PostgreSQL, "pg-schema" creates the schema (tarvel-datagen then fills it) and
// "pg-restore" puts the course records back as they were generated before each run (the
// first call keeps them aside).
#include "appserver/core/LocalAppServer.h"
#include "appserver/core/ServerConfig.h"
#include "appserver/core/ServerCore.h"
#include "appserver/schema/DatabaseUrl.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "groups/GroupCommandsFeature.h"
#include "groups/TFrmGnUpdate.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/IDialogService.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/ModalRunner.h"
#include "session/HostLoadArguments.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <cstdio>

namespace {

// Answers every question with its first affirmative button.
class YesDialogs : public IDialogService {
public:
    MsgButton messageBox(const MessageRequest& r) override
    {
        for (MsgButton b : {MsgButton::Ok, MsgButton::Yes})
            if (r.buttons.testFlag(b))
                return b;
        return MsgButton::None;
    }
    std::optional<QString> inputQuery(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> openFile(const FileRequest&) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileRequest&) override { return std::nullopt; }
    std::optional<QString> selectFolder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<quint32> selectColor(quint32) override { return std::nullopt; }
};

class BenchForm : public TfrmFormaMaestro {
public:
    explicit BenchForm(AppServerPtr server) : TfrmFormaMaestro(std::move(server))
    {
        setObjectName(QStringLiteral("FrmBench"));
        qry = new SClientDataSet(this);
        qry->setName(QStringLiteral("QryBiZelcu"));
        qry->setSMainTable(QStringLiteral("BI_ZELCU"));
        qry->setProviderName(QStringLiteral("DtsPBiZelcu"));
        qry->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 AND 1 = 0"));
        qry->setRemoteServer(DCOMCnction());
        qry->OnReconcileError = qry->tarvelReconcileErrorHandler();
        dtsFrm()->setDataSet(qry);
        qbe().setDataset(qry);
        setNotasFormTitle(QStringLiteral("Registro de Cursos"));
    }
    SClientDataSet* qry = nullptr;
    QStringList errors;

protected:
    void mostrarError(const QString&, const QString&, const QString& message) override { errors << message; }
};

// Where the run's rows live: a SQLite file or a PostgreSQL schema.
struct Target {
    QString path;   // SQLite
    QString schema; // PostgreSQL
    bool postgres() const { return !schema.isEmpty(); }
};

QString pgConnection()
{
    const QString pg = qEnvironmentVariable("TARVEL_BENCH_PG");
    return pg.isEmpty() ? qEnvironmentVariable("TARVEL_TEST_PG") : pg;
}

Target parseTarget(const QString& text)
{
    if (text.startsWith(u"pg:"))
        return {QString(), text.mid(3)};
    return {QFileInfo(text).absoluteFilePath(), QString()};
}

// A direct connection to the target, on the schema's search path for PostgreSQL.
QSqlDatabase openDirect(const Target& target, const QString& name)
{
    if (!target.postgres()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(target.path);
        if (!db.open())
            throw EDatabaseError(db.lastError().text());
        return db;
    }
    QSqlDatabase db = DatabaseUrl::parse(pgConnection()).open(name);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET search_path TO %1").arg(target.schema)))
        throw EDatabaseError(q.lastError().text());
    return db;
}

int execAll(QSqlDatabase db, const QStringList& statements)
{
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
            return 1;
        }
    }
    return 0;
}

bool hasSnapshot(QSqlDatabase db, const Target& target)
{
    QSqlQuery exists(db);
    exists.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '%1' AND UPPER(table_name) = 'BENCH_ZELCU'")
                    .arg(target.schema));
    return exists.next() && exists.value(0).toInt() > 0;
}

// Prints "ready=1" when the schema already holds generated rows kept aside, else creates it
// (empty) and prints "ready=0".
int pgSchema(const Target& target)
{
    QSqlDatabase db = DatabaseUrl::parse(pgConnection()).open(QStringLiteral("schema"));
    if (hasSnapshot(db, target)) {
        std::printf("ready=1\n");
        return 0;
    }
    const int rc = execAll(db, {QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(target.schema),
                                QStringLiteral("CREATE SCHEMA %1").arg(target.schema)});
    std::printf("ready=0\n");
    return rc;
}

// The generated course records are kept in BENCH_ZELCU on the first call; every call puts
// them back and empties the audit lines, so each run starts from the same rows.
int pgRestore(const Target& target)
{
    QSqlDatabase db = openDirect(target, QStringLiteral("restore"));
    QStringList statements;
    if (!hasSnapshot(db, target))
        statements << QStringLiteral("CREATE TABLE BENCH_ZELCU AS SELECT * FROM BI_ZELCU");
    statements << QStringLiteral("BEGIN") << QStringLiteral("DELETE FROM BI_ZELCU") << QStringLiteral("INSERT INTO BI_ZELCU SELECT * FROM BENCH_ZELCU")
               << QStringLiteral("DELETE FROM GN_LOGBO") << QStringLiteral("COMMIT") << QStringLiteral("VACUUM ANALYZE BI_ZELCU");
    return execAll(db, statements);
}

int bare(const QString& mode, const Target& target)
{
    QElapsedTimer t;
    t.start();
    QSqlDatabase db = openDirect(target, QStringLiteral("bare"));
    QSqlQuery q(db);
    const bool ok = mode == u"bare-delete" ? q.exec(QStringLiteral("DELETE FROM BI_ZELCU WHERE COD_EMPR IN (1, 2, 3, 4)"))
                                          : q.exec(QStringLiteral("UPDATE BI_ZELCU SET NOM_CURS = 'Curso en grupo', ACT_USUA = 'TARVEL', "
                                                                  "ACT_HORA = '2024-01-01 00:00:00.000', ACT_ESTA = 'M' WHERE COD_EMPR IN (1, 2, 3, 4)"));
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return 1;
    }
    std::printf("login_ms=0 open_ms=0 command_ms=%.1f rows=%d changed=%d\n", t.nsecsElapsed() / 1e6, q.numRowsAffected(), q.numRowsAffected());
    return 0;
}

int run(const QString& mode, const Target& target, int rows)
{
    if (mode == u"pg-schema")
        return pgSchema(target);
    if (mode == u"pg-restore")
        return pgRestore(target);
    if (mode.startsWith(u"bare-"))
        return bare(mode, target);
    ServerConfig config;
    if (target.postgres()) {
        config.databaseUrl = pgConnection();
        config.databaseSchema = target.schema;
    } else {
        config.databaseUrl = QStringLiteral("sqlite:") + target.path;
    }
    AppServerPtr server = LocalAppServer::create(config);

    HostLoadArguments a;
    a.protocol = QStringLiteral("LOCAL");
    a.user = QStringLiteral("TARVEL");
    a.password = QStringLiteral("tarvel");
    a.companyType = QStringLiteral("1D");
    a.versionAndDate = QStringLiteral("1.0.0;2024-01-15 10:00:00");
    sessionContext().applyLoad(a);
    sessionContext().gStNombProg = QStringLiteral("KBiZelcu");
    YesDialogs dialogs;
    DialogService::Scope scope(dialogs);

    QElapsedTimer t;
    t.start();
    BenchForm form(server);
    form.groupCommands()->setShowProgress(false);
    form.show();
    if (!form.accessGranted()) {
        std::fprintf(stderr, "no access: %s\n", qPrintable(form.errors.join(u'\n')));
        return 1;
    }
    const double loginMs = t.nsecsElapsed() / 1e6;

    t.restart();
    form.qry->close();
    form.qry->setCommandText(mode == u"update-record"
                                 ? QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC <= %1").arg(rows)
                                 : QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR IN (1, 2, 3, 4)"));
    form.qry->open();
    while (form.qry->moreToFetch() && form.qry->fetchNextPacket() > 0) {
    }
    form.refreshFeatures();
    const int selected = form.qry->recordCount();
    const double openMs = t.nsecsElapsed() / 1e6;

    ModalRunner::DriverScope driver([](QDialog* d) {
        auto* dlg = qobject_cast<TFrmGnUpdate*>(d);
        QTableWidget* grid = dlg->StrngGrdUpdate();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1)->text().compare(QLatin1String("NOM_CURS"), Qt::CaseInsensitive) == 0)
                grid->item(r, 3)->setText(QStringLiteral("Curso en grupo"));
        dlg->BtnSi()->click();
        return d->result();
    });
    const char* item = mode == u"delete-general" ? "LogGeneral1" : mode == u"update-general" ? "LogGeneral2" : "LogRegistro2";
    t.restart();
    form.menuItem(QString::fromLatin1(item))->trigger();
    const double commandMs = t.nsecsElapsed() / 1e6;
    if (!form.errors.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(form.errors.join(u'\n')));
        return 1;
    }
    QSqlQuery q(openDirect(target, QStringLiteral("check")));
    q.exec(mode == u"delete-general" ? QStringLiteral("SELECT %1 - COUNT(*) FROM BI_ZELCU WHERE COD_EMPR IN (1, 2, 3, 4)").arg(selected)
                                     : QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE NOM_CURS = 'Curso en grupo'"));
    q.next();
    std::printf("login_ms=%.1f open_ms=%.1f command_ms=%.1f rows=%d changed=%d\n", loginMs, openMs, commandMs, selected, q.value(0).toInt());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_groups delete-general|update-general|update-record|bare-delete|bare-update|pg-schema|pg-restore "
                             "<db file|pg:schema> [rows]\n");
        return 2;
    }
    const Target target = parseTarget(args[2]);
    if (target.postgres() && pgConnection().isEmpty()) {
        std::fprintf(stderr, "bench_groups: no PostgreSQL configured (TARVEL_BENCH_PG or TARVEL_TEST_PG)\n");
        return 2;
    }
    try {
        return run(args[1], target, args.value(3, QStringLiteral("2000")).toInt());
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_groups: %s\n", qPrintable(e.message()));
        return 1;
    }
}
