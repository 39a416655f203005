#pragma once
// The functions "Generic" dispatches to by name: each takes the caller's input values and
// fills its outputs; the result is 0 for success, anything else with an error text.
//
//     functions.add(u"VersionServidor"_s, [](MethodContext&, const QVariantList&, QVariantList& out, QString&) {
//         out << QStringLiteral("1.0");
//         return 0;
//     });
#include "appserver/core/MethodRegistry.h"

using ServerFunction = std::function<int(MethodContext& context, const QVariantList& in, QVariantList& out, QString& error)>;

class ServerFunctions {
public:
    // The functions every server offers: GenerarRMT, BuscarFechaServidor, DiviPol,
    // VersionServidor.
    static ServerFunctions standard();

    void add(const QString& name, ServerFunction function);
    const ServerFunction* find(QStringView name) const;

    // Runs "Generic": in[0] is the function name, the rest its inputs. out becomes
    // [error text, outputs...]; returns the function's result (1 when it is unknown or fails).
    int dispatch(MethodContext& context, const QVariantList& in, QVariantList& out) const;

private:
    QVector<QPair<QString, ServerFunction>> m_functions;
};
