/*
 * Builds what the master form tests run on: a session loaded with a user's arguments, a small
 * program form on one dataset, and a server wrapper that notes each call() before passing it to a
 * shared local server. A test starts the session first, then creates the form with that server or
 * a wrapper around it. The local server lives as long as the process, so tests share its data.
 */
#include "MasterFormFixture.h"

#include "appserver/core/LocalAppServer.h"
#include "session/TSessionContext.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TSmallintField.h"
#include "platform/db/TStringField.h"

#include <QTemporaryDir>

QVariant RecordingServer::call(const QString& method, QVariantList& args)
{
    // Recorded before forwarding, so the entry keeps the arguments as they were sent even if the
    // server writes its output into args.
    calls.append({method, args});
    QVariant result = m_inner->call(method, args);
    if (method == QLatin1String("ProgramLogin") && editLogin) {
        QVariantList answer = args.value(1).toList();
        editLogin(result, answer);
        // toList() gave a copy, so the edited answer has to be put back; args must already have a
        // second entry.
        args[1] = answer;
    }
    return result;
}

QStringList RecordingServer::methods() const
{
    QStringList out;
    for (const Call& c : calls)
        out << c.method;
    return out;
}

TestProgramForm::TestProgramForm(AppServerPtr server) : TfrmFormaMaestro(std::move(server))
{
    // Its saved queries live in "TFrmPrueba", as a program form's in "T" + its name.
    setObjectName(QStringLiteral("FrmPrueba"));
    // The form is the parent and therefore owns the dataset.
    auto* s = new SClientDataSet(this);
    s->setSMainTable(QStringLiteral("BI_ZELCU"));
    s->setAutoApply(false);
    qry = s;
    qry->setName(QStringLiteral("QryBiZelcu"));
    qry->setProviderName(QStringLiteral("DtsPBiZelcu"));
    qry->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU"));
    s->setRemoteServer(DCOMCnction());
    qry->addField<TStringField>(QStringLiteral("MOD_ACAD"), FieldKind::Data, 2);
    qry->addField<TSmallintField>(QStringLiteral("ANO_CURS"));
    dtsFrm()->setDataSet(qry);
    qbe().setDataset(qry);
    setNotasFormTitle(QStringLiteral("Registro de Cursos"));
}

void TestProgramForm::mostrarError(const QString& kind, const QString& className, const QString& message)
{
    errors << kind + QLatin1Char('|') + className + QLatin1Char('|') + message;
}

namespace masterfixture {

AppServerPtr localServer()
{
    // The folder is declared first so that, with statics destroyed in reverse order, it is removed
    // after the server pointer is released.
    static QTemporaryDir dir;
    static AppServerPtr server = LocalAppServer::create(dir.filePath(QStringLiteral("tarvel.db")));
    return server;
}

HostLoadArguments load(const QString& user, const QString& password, const QString& companyType, const QString& filter)
{
    HostLoadArguments a;
    a.protocol = QStringLiteral("LOCAL");
    a.user = user;
    a.password = password;
    a.companyType = companyType;
    a.initialFilter = filter;
    a.versionAndDate = QStringLiteral("1.0.0;2024-01-15 10:00:00");
    return a;
}

void startSession(const HostLoadArguments& arguments)
{
    TSessionContext& s = sessionContext();
    s.clear();
    s.applyLoad(arguments);
    s.gStNombProg = QStringLiteral("KBiZelcu");
}

} // namespace masterfixture
