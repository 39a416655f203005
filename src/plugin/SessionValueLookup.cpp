/*
 * Looks up session values by name for HwSessionValueW. A fixed table pairs each name with a small
 * function that reads the session passed in, so a lookup gives the value of that moment, not one
 * stored when the table was built. All values leave as text, whatever the type of the field.
 */
#include "plugin/SessionValueLookup.h"

#include "session/TSessionContext.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

using Reader = std::function<QString(const TSessionContext&)>;

// Flags leave as "S" for true and "N" for false.
QString flag(bool on)
{
    return on ? QStringLiteral("S") : QStringLiteral("N");
}

// Built at the first call and kept for the life of the module. A new entry here becomes readable
// by hosts through HwSessionValueW and also shows up in names(). A name must match the key
// exactly, so changing a key breaks the hosts that ask for it.
const std::vector<std::pair<QString, Reader>>& table()
{
    static const std::vector<std::pair<QString, Reader>> t = {
        {QStringLiteral("gStProtocolo"), [](const TSessionContext& s) { return s.gStProtocolo; }},
        {QStringLiteral("gStLlaveLogin"), [](const TSessionContext& s) { return s.gStLlaveLogin; }},
        {QStringLiteral("gStServidorApp"), [](const TSessionContext& s) { return s.gStServidorApp; }},
        {QStringLiteral("gStUsuarioCarga"), [](const TSessionContext& s) { return s.gStUsuarioCarga; }},
        {QStringLiteral("gStEmpresaTipo"), [](const TSessionContext& s) { return s.gStEmpresaTipo; }},
        {QStringLiteral("gStFiltroInicial"), [](const TSessionContext& s) { return s.gStFiltroInicial; }},
        {QStringLiteral("gStVersionCliente"), [](const TSessionContext& s) { return s.gStVersionCliente; }},
        {QStringLiteral("gStFechaCliente"), [](const TSessionContext& s) { return s.gStFechaCliente; }},
        {QStringLiteral("gStServerGUID"), [](const TSessionContext& s) { return s.gStServerGUID; }},
        {QStringLiteral("gStServerName"), [](const TSessionContext& s) { return s.gStServerName; }},
        {QStringLiteral("gStServerGUIDNet"), [](const TSessionContext& s) { return s.gStServerGUIDNet; }},
        {QStringLiteral("gStServerNameNet"), [](const TSessionContext& s) { return s.gStServerNameNet; }},
        {QStringLiteral("gStPublicKeyToken"), [](const TSessionContext& s) { return s.gStPublicKeyToken; }},
        {QStringLiteral("gStNombProg"), [](const TSessionContext& s) { return s.gStNombProg; }},
        {QStringLiteral("gStUsuarioWindows"), [](const TSessionContext& s) { return s.gStUsuarioWindows; }},
        {QStringLiteral("gStCodiUsua"), [](const TSessionContext& s) { return s.gStCodiUsua; }},
        {QStringLiteral("gStCodiEmpr"), [](const TSessionContext& s) { return s.gStCodiEmpr; }},
        {QStringLiteral("gStNombEmpr"), [](const TSessionContext& s) { return s.gStNombEmpr; }},
        {QStringLiteral("gStEmpresaInicial"), [](const TSessionContext& s) { return s.gStEmpresaInicial; }},
        {QStringLiteral("gStTipoUsuario"), [](const TSessionContext& s) { return s.gStTipoUsuario; }},
        {QStringLiteral("gBoUsuaAudi"), [](const TSessionContext& s) { return flag(s.gBoUsuaAudi); }},
        {QStringLiteral("gBoFiltroInicial"), [](const TSessionContext& s) { return flag(s.gBoFiltroInicial); }},
        {QStringLiteral("gStDriverDB"), [](const TSessionContext& s) { return s.gStDriverDB; }},
        {QStringLiteral("gStIPCliente"), [](const TSessionContext& s) { return s.gStIPCliente; }},
        {QStringLiteral("gSmEmpresaActual"), [](const TSessionContext& s) { return QString::number(s.gSmEmpresaActual); }},
    };
    return t;
}

} // namespace

// Scans the table in order and compares with case: "gStCodiUsua" is found, "gstcodiusua" is not.
// An unknown name gives nullopt, which differs from a known field that is empty.
std::optional<QString> SessionValueLookup::value(const TSessionContext& session, const QString& name)
{
    for (const auto& [key, read] : table()) {
        if (key == name)
            return read(session);
    }
    return std::nullopt;
}

// Lists the keys in table order; since both functions read the same table, each name listed here
// is one that value accepts.
QStringList SessionValueLookup::names()
{
    QStringList out;
    for (const auto& entry : table())
        out << entry.first;
    return out;
}
