#pragma once
// Reaching the in-process demo server from a test as the program does: a connection
// configured for protocol LOCAL with the suite's server identifiers, then Set_Appserver and
// ProgramLogin. Each login costs a slow password hash, so fixtures log in once per suite.
//
//     auto* c = new SDCOMConnection(owner);
//     testsupport::configureLocal(c);
//     ASSERT_EQ(testsupport::logInLocal(c, 1), QString());
#include <QString>

class SDCOMConnection;

namespace testsupport {

void configureLocal(SDCOMConnection* connection);
// Connects, points the local component at the embedded database and logs in; returns the
// server's error text, empty on success.
QString logInLocal(SDCOMConnection* connection, int company = 1, const QString& user = QStringLiteral("TARVEL"),
                   const QString& password = QStringLiteral("tarvel"));

} // namespace testsupport
