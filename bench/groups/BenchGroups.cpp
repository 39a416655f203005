// One group command of a master form over every course record of a database, as a
// user pays it: the program login, the selection opened, the command triggered from its
// menu item with its questions answered, the rows changed on the server.
//
//     bench_groups delete-general|update-general|update-record|bare-delete|bare-update <database file> [rows]
//
// "update-record" changes the first `rows` records (by number) row by row; the bare modes run
// the general variants' statement straight on the database (the anchor). Prints one line:
// "login_ms=.. open_ms=.. command_ms=.. rows=.. changed=..".
#include "appserver/core/LocalAppServer.h"
#include "appserver/core/ServerConfig.h"
#include "appserver/core/ServerCore.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "groups/GroupCommandsFeature.h"
#include "groups/TFrmGnUpdate.h"
#include "platform/core/DialogService.h"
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

int bare(const QString& mode, const QString& path)
{
    QElapsedTimer t;
    t.start();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(path);
    if (!db.open())
        return 1;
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

int run(const QString& mode, const QString& path, int rows)
{
    if (mode.startsWith(u"bare-"))
        return bare(mode, path);
    ServerConfig config;
    config.databaseUrl = QStringLiteral("sqlite:") + path;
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
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery q(db);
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
        std::fprintf(stderr, "usage: bench_groups delete-general|update-general|update-record|bare-delete|bare-update <db> [rows]\n");
        return 2;
    }
    return run(args[1], QFileInfo(args[2]).absoluteFilePath(), args.value(3, QStringLiteral("2000")).toInt());
}
