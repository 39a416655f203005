#pragma once
// The module-wide session: who is working, for which company, against which server and
// with which rights. A plain record, created empty with the library; the load call fills
// the first group (applyLoad), the master form derives the rest while it opens the program
// session (setUpUser before the program login, applyLoginAnswer after it). Every part of
// the module reads these values from sessionContext() instead of asking the host again.
// Only the user-interface thread reads or writes it.
//
//     TSessionContext& s = sessionContext();
//     s.applyLoad(arguments);
//     s.setUpUser(mainDatasetFieldNames);   // throws "Tipo de Usuario Invalido"
//     if (s.gStCodiUsua.isEmpty()) ...
#include "session/HostLoadArguments.h"
#include "session/UserPermissions.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

class TSessionContext {
public:
    // Stored by the load call.
    QString gStProtocolo;
    QString gStLlaveLogin;
    QString gStServidorApp;
    QString gStUsuarioCarga;
    QString gStClaveCarga;
    QString gStEmpresaTipo;       // replaced by the permission text of the login answer
    QString gStFiltroInicial;     // reduced by the filter token rule
    QString gStVersionCliente;
    QString gStFechaCliente;      // rewritten in the session's date format after the login
    QString gStServerGUID;
    QString gStServerName;
    QString gStServerGUIDNet;
    QString gStServerNameNet;
    QString gStPublicKeyToken;

    // Derived while the program opens.
    QString gStNombProg;          // program code, set by the program's form first
    QString gStUsuarioWindows;    // logon name of the workstation user
    QString gStCodiUsua;          // user code; empty when the host passed none
    QString gStClave;
    QString gStCodiEmpr;          // company code (decimal digits); follows the company selector
    QString gStNombEmpr;          // that company's name as the selector shows it (for the host)
    QString gStEmpresaInicial;    // company code at start, never changed afterwards
    QString gStTipoUsuario;       // "C", "D" or "A"
    qsizetype gInPosTipoUsuario = -1;  // index of the user-type letter in gStEmpresaTipo
    bool gBoUsuaAudi = false;     // auditor user (type "A")
    bool gBoFiltroInicial = false;  // the initial filter names a field of the main dataset
    QString gStDriverDB;          // engine code of the login answer
    QString gStIPCliente;         // first IPv4 address of the workstation
    QString gStMaquinaCliente;    // computer name of the workstation
    qint16 gSmEmpresaActual = 0;  // company being worked on; 0 while the selector holds "0"

    // From the program-login answer.
    QString gStNombreBase;        // database name (the server for "ORA")
    QString gStNombreServidor;    // database server
    QString gStSvrVersion;
    QString gStSvrDate;
    int gInValorSesion = 0;       // integer the login answer hands to the session
    qint16 gSmCantHilos = 1;      // worker threads the server allows, at least 1
    bool gBoTraza = false;        // trace mode reported by the server

    // Kept by the master form for the whole module.
    UserPermissions gPermisos;    // effective permissions of the user
    QStringList gLsVexflags;      // company-flag variables of the program, trimmed, upper case
    QVariantList gVaRegistroCopiado;  // the copied record
    bool gBoCopyPaste = false;    // a record has been copied
    quintptr gHdAdmonTareas = 0;  // window of the suite's task administrator, 0 when unknown

    // Stores the load arguments: the user, password, company and filter values, the login
    // key and the protocol; the filter is reduced by the filter token rule unless it is
    // blank; the client version text is split into version and date; the five server
    // identifiers are set.
    void applyLoad(const HostLoadArguments& arguments);

    // The session set-up that precedes the program login, in the master form's order:
    // the workstation user; the host-criteria flag (true when an upper-cased field name of
    // the main dataset occurs in the trimmed, upper-cased initial filter); user code,
    // password and company cleared and taken again from the load values; company, starting
    // company and user type from the company-and-type text when it is not empty.
    // Throws Exception "Tipo de Usuario Invalido" when that text has no type letter.
    void setUpUser(const QStringList& mainFieldNames, const QString& workstationUser = systemUserName());

    // Stores what the program login answered: the engine code and the permission text,
    // which replaces the company-and-type text; the nine permission letters are read from
    // it at the position the type letter had, and the permissions derived.
    void applyLoginAnswer(const QString& engineCode, const QString& permissionText);

    // Back to the state of a freshly attached library.
    void clear();

    // The protocol is "DCOM" (the remote data module reached by computer name), whatever
    // blanks and case the host wrote it with: the one rule every caller follows.
    bool isDcom() const;

    // True when the trimmed filter is not empty and one of the field names, upper-cased,
    // occurs in the trimmed, upper-cased filter. Empty names never match.
    static bool filterNamesField(const QString& filter, const QStringList& fieldNames);

    // Logon name of the user running the process.
    static QString systemUserName();
};

// The one session of the module.
TSessionContext& sessionContext();
