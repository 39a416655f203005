/*
 * Keeps a table of named server functions and runs the one a caller asks for. standard() fills the
 * table, find() looks a name up, and dispatch() calls the function and joins its error text and
 * outputs into one reply list. Adding and finding both ignore case, so a name has at most one
 * entry.
 */
#include "appserver/core/ServerFunctions.h"

#include "appserver/core/LoginService.h"
#include "appserver/core/ServerCore.h"
#include "appserver/core/SuiteMethods.h"
#include "appserver/core/WriteRights.h"
#include "platform/core/Exception.h"

#include <QDateTime>

ServerFunctions ServerFunctions::standard()
{
    ServerFunctions f;
    f.add(QStringLiteral("GenerarRMT"), [](MethodContext& ctx, const QVariantList& in, QVariantList& out, QString& error) {
        // The function name is already cut off here, so the three inputs start at in[0]; the size
        // must be tested before they are indexed.
        if (in.size() < 3) {
            error = QStringLiteral("GenerarRMT needs company, table and column");
            return 1;
        }
        out << SuiteMethods::generarRmt(ctx, in[0].toInt(), in[1].toString(), in[2].toString());
        return 0;
    });
    f.add(QStringLiteral("BuscarFechaServidor"), [](MethodContext&, const QVariantList&, QVariantList& out, QString&) {
        out << QDateTime::currentDateTime();
        return 0;
    });
    f.add(QStringLiteral("DiviPol"), [](MethodContext& ctx, const QVariantList& in, QVariantList& out, QString&) {
        for (const QString& name : SuiteMethods::divisionNames(ctx.core.database(), in))
            out << name;
        return 0;
    });
    f.add(QStringLiteral("VersionServidor"), [](MethodContext&, const QVariantList&, QVariantList& out, QString&) {
        out << LoginService::serverVersion();
        return 0;
    });
    return f;
}

void ServerFunctions::add(const QString& name, ServerFunction function)
{
    for (auto& entry : m_functions) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = std::move(function);
            return;
        }
    }
    m_functions.append({name, std::move(function)});
}

// Trims the caller's name first. The pointer leads into m_functions, so it must not be kept across
// a later add(), which may move the entries.
const ServerFunction* ServerFunctions::find(QStringView name) const
{
    for (const auto& entry : m_functions)
        if (QStringView(entry.first).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &entry.second;
    return nullptr;
}

// A function needs an entry in the WriteRights rules as well as in the table; lacking either, the
// call gets the same reply as an unknown name.
int ServerFunctions::dispatch(MethodContext& ctx, const QVariantList& in, QVariantList& out) const
{
    const QString name = in.value(0).toString();
    const ServerFunction* fn = find(name);
    // A function the access rules do not know is not served, as for methods.
    if (fn && !WriteRights::method(QStringLiteral("Generic:") + name.trimmed()))
        fn = nullptr;
    if (!fn) {
        out = QVariantList{QStringLiteral("Función remota no registrada: '%1'").arg(name)};
        return 1;
    }
    QVariantList outputs;
    QString error;
    int rc;
    try {
        rc = (*fn)(ctx, in.mid(1), outputs, error);
    } catch (const Exception& e) {
        rc = 1;
        error = e.message();
        // A function may throw after filling some outputs; these are dropped so that the reply
        // holds the error text alone.
        outputs.clear();
    }
    out = QVariantList{error};
    out += outputs;
    return rc;
}
