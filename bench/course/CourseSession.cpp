/*
 * Logs in to the in-process server and makes data modules over that login. The constructor selects
 * the tree, installs the server, opens the counting connection and calls ProgramLogin; only after
 * success does it fill the shared session context. newModule() then attaches its dataset to the
 * same connection, so its traffic shows in the session's counter.
 */
#include "CourseSession.h"

#include "CourseBenchData.h"
#include "localserver/TInProcessServer.h"
#include "session/ServerIdentity.h"
#include "session/TSessionContext.h"

#include <QVariantList>
#include <stdexcept>

namespace {

const QString kUser = QStringLiteral("TARVEL");

} // namespace

CourseSession::CourseSession(const QString& home)
{
    // The local component reads the tree when it is pointed at the in-process server.
    qputenv("TARVEL_HOME", home.toLocal8Bit());
    TInProcessServer::install();
    m_connection = new CountingConnection(&m_owner);
    m_connection->setName(QStringLiteral("DCOMCnction"));
    // A local context that only configures the connection; the shared one is set after the login.
    TSessionContext session;
    session.gStProtocolo = QStringLiteral("LOCAL");
    session.gStServerGUID = QString::fromUtf16(serveridentity::kServerGuid);
    session.gStServerName = QString::fromUtf16(serveridentity::kServerName);
    session.gStServerGUIDNet = QString::fromUtf16(serveridentity::kServerGuidNet);
    session.gStServerNameNet = QString::fromUtf16(serveridentity::kServerNameNet);
    session.gStPublicKeyToken = QString::fromUtf16(serveridentity::kPublicKeyToken);
    m_connection->configure(session);
    m_connection->setConnected(true);

    QVariantList where{QStringLiteral("LOCAL"), QString()};
    m_connection->appServer()->call(QStringLiteral("Set_Appserver"), where);
    const QVariantList input{QStringLiteral("llave"), kUser, QStringLiteral("tarvel"), QStringLiteral("D"),
                             CourseBenchData::kCompany, QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("LOCAL")};
    // Inputs travel as one list in the first argument; the third brings back the error text.
    QVariantList args{QVariant(input), QVariantList(), QString()};
    const QVariant rc = m_connection->appServer()->call(QStringLiteral("ProgramLogin"), args);
    if (rc.toInt() != 0)
        throw std::runtime_error(("login failed: " + args.value(2).toString()).toStdString());
    sessionContext().gSmEmpresaActual = CourseBenchData::kCompany;
    sessionContext().gStCodiUsua = kUser;
}

std::unique_ptr<TDtmBiZelcu> CourseSession::newModule() const
{
    auto dtm = std::make_unique<TDtmBiZelcu>();
    // The module uses a connection owned by this session, so it must be released before the
    // session is.
    dtm->QryBiZelcu()->setRemoteServer(m_connection);
    dtm->inicializar(dtm->QryBiZelcu(), kUser, QStringLiteral("SQLITE"));
    return dtm;
}
