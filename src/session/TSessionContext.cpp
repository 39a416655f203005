/*
 * Fills the module's single session record in steps that build on each other. applyLoad stores the
 * host's arguments, setUpUser derives the user, company and user type from them, and
 * applyLoginAnswer turns the login's answer into permissions. The order matters: applyLoginAnswer
 * needs the type letter and its position left by setUpUser, and it overwrites gStEmpresaTipo, the
 * text setUpUser parses.
 */
#include "session/TSessionContext.h"

#include "session/ClientVersion.h"
#include "session/CompanyUserType.h"
#include "session/FilterTokenRule.h"
#include "session/ServerIdentity.h"
#include "session/SuiteText.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr qsizetype kPermissionLetterCount = 9;

} // namespace

TSessionContext& sessionContext()
{
    static TSessionContext context;
    return context;
}

void TSessionContext::applyLoad(const HostLoadArguments& a)
{
    gStServidorApp = a.appServer;
    gStUsuarioCarga = a.user;
    gStClaveCarga = a.password;
    gStEmpresaTipo = a.companyType;
    gStFiltroInicial = a.initialFilter;
    gStLlaveLogin = a.loginKey;
    if (!suitetext::trim(a.initialFilter).isEmpty())
        gStFiltroInicial = FilterTokenRule::reduce(a.initialFilter);
    gStProtocolo = a.protocol;

    gStServerGUID = QString::fromUtf16(serveridentity::kServerGuid);
    gStServerName = QString::fromUtf16(serveridentity::kServerName);
    gStServerGUIDNet = QString::fromUtf16(serveridentity::kServerGuidNet);
    gStServerNameNet = QString::fromUtf16(serveridentity::kServerNameNet);
    gStPublicKeyToken = QString::fromUtf16(serveridentity::kPublicKeyToken);

    const ClientVersion client = ClientVersion::split(a.versionAndDate);
    gStVersionCliente = client.version;
    gStFechaCliente = client.date;
}

void TSessionContext::setUpUser(const QStringList& mainFieldNames, const QString& workstationUser)
{
    gStUsuarioWindows = workstationUser;
    gBoFiltroInicial = filterNamesField(gStFiltroInicial, mainFieldNames);

    gStCodiUsua.clear();
    gStClave.clear();
    gStCodiEmpr.clear();
    gStNombEmpr.clear();
    if (!gStUsuarioCarga.isEmpty())
        gStCodiUsua = gStUsuarioCarga;
    if (!gStClaveCarga.isEmpty())
        gStClave = gStClaveCarga;

    // With an empty text the user type, its position and the starting company keep their earlier
    // values; only the company code and name were cleared above.
    if (!gStEmpresaTipo.isEmpty()) {
        const CompanyUserType parsed = CompanyUserType::parse(gStEmpresaTipo);
        gStCodiEmpr = parsed.companyCode;
        gStEmpresaInicial = parsed.companyCode;
        gStTipoUsuario = parsed.userType;
        gInPosTipoUsuario = parsed.typePosition;
        gBoUsuaAudi = parsed.userType == QLatin1String("A");
    }
}

void TSessionContext::applyLoginAnswer(const QString& engineCode, const QString& permissionText)
{
    gStDriverDB = engineCode;
    gStEmpresaTipo = permissionText;
    // With the type letter at index 3, the letters come from indexes 4 to 12. A shorter text
    // yields fewer letters, and position -1 yields none.
    const QString letters = gInPosTipoUsuario >= 0 ? permissionText.mid(gInPosTipoUsuario + 1, kPermissionLetterCount) : QString();
    gPermisos = UserPermissions::derive(gStTipoUsuario, letters);
    gBoUsuaAudi = gStTipoUsuario == QLatin1String("A");
}

void TSessionContext::clear()
{
    *this = TSessionContext();
}

bool TSessionContext::filterNamesField(const QString& filter, const QStringList& fieldNames)
{
    const QString text = suitetext::trim(filter).toUpper();
    if (text.isEmpty())
        return false;
    for (const QString& name : fieldNames) {
        // This is a plain substring test, so a field COD also matches a filter on COD_EMPR.
        if (!name.isEmpty() && text.contains(name.toUpper()))
            return true;
    }
    return false;
}

QString TSessionContext::systemUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system states no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; found is then null and the environment
    // is asked instead.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    for (const char* variable : {"USER", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

bool TSessionContext::isDcom() const
{
    return gStProtocolo.trimmed().compare(QLatin1String("DCOM"), Qt::CaseInsensitive) == 0;
}
