#pragma once
// The remote methods the course records program calls by name: ProgramLogin,
// Set_Appserver, AsignaEmpresa, BuscarFechaServidor, ActualizarSalidas, EjecutarSQL,
// GenerarRMT, DiviPol, BuscarPathProgramaArreglo, BuscarBuzonCorreo (the session user's
// own mailbox, for the mail it sends) and Generic.
#include "appserver/core/MethodRegistry.h"

#include <QStringList>

class Database;

class SuiteMethods {
public:
    static void install(MethodRegistry& registry);

    // Shared with the functions of "Generic".
    // Next running number by the GN_CORMT rule, in its own write transaction. The table
    // must be a suite table with COD_EMPR and the column (EDatabaseError otherwise), and the
    // session must have the insert right on it in the company (EAccessDenied otherwise).
    static int generarRmt(MethodContext& context, int company, const QString& table, const QString& column);
    // Names of country, department, municipality and locality; empty where a code is 0 or
    // unknown.
    static QStringList divisionNames(Database& database, const QVariantList& codes);

    // Where the suite keeps a program's module, relative to TARVEL_HOME
    // ("modules/libKNmContr.so"); empty for a program GN_PROGR does not know.
    static QString programLocation(Database& database, const QString& program);
};
