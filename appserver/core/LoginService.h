#pragma once
// "ProgramLogin": checks a suite user's password for a program and answers the 16 values
// the master form reads (engine, database, block state, companies, permission text, date
// format, ...). A successful login issues the session token (in the response envelope).
//
// Results: 0 logged in (or without companies, as the outputs say); 1 refused, with an
// error text; 2 logged in, but SV_CONFIG "login.requireMenuLaunch" = "S" asks the client to
// check that it was launched from the suite menu. An unknown user, a wrong password, a
// blocked user and a source waiting after failed logins (LoginThrottle) answer the same 1.
// The login key may carry a session token this server issued to the same user for the same
// program (the suite menu hands its own session to the program it starts): when it is
// valid and older than no password or generation change, the password is not hashed again;
// every other check and answer stays. Any other key leaves the password to prove the login.
// The login key and the password are blanked in the input array the answer carries back.
//
// SV_CONFIG keys read: login.requireMenuLaunch (S/N), login.dateFormat (default
// "dd/MM/yyyy"), login.trace (S/N), login.maxFailedAttempts.
#include "appserver/core/MethodRegistry.h"

class LoginService {
public:
    // Input elements (by index).
    enum Input { InLoginKey, InUser, InPassword, InUserType, InCompany, InProgram, InClientIp, InProtocol, InputCount };
    // Output elements (by index).
    enum Output {
        OutEngine, OutDatabase, OutServer, OutBlockMessage, OutBlocked, OutUnused, OutHasCompanies, OutCompanyCodes,
        OutCompanyNames, OutServerVersion, OutServerDate, OutPermissions, OutSessionMinutes, OutDateFormat,
        OutWorkerThreads, OutTrace, OutputCount
    };

    // args: [input array, output array (by reference), error text (by reference)].
    static QVariant programLogin(MethodContext& context, QVariantList& args);
    // The letters the user has on a program in a company: "S"/"N" × 9, type letter; empty
    // when the user has no rights there.
    struct Rights {
        QString userType;
        QString letters;
    };
    static Rights rightsOf(MethodContext& context, const QString& user, const QString& program, int company);
    // The companies (code, name) of a user that carry rights on the program.
    static QVector<QPair<int, QString>> companiesOf(MethodContext& context, const QString& user, const QString& program);
    // Both at once, in one statement (what every write checks): the companies of companiesOf,
    // each with what rightsOf answers for it.
    static QVector<QPair<int, Rights>> companyRightsOf(MethodContext& context, const QString& user, const QString& program);

    static QString serverVersion();
    // Password hashes computed by logins in this process so far (verifications and rehashes).
    static quint64 passwordHashes();
};
