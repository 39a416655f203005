#pragma once
// The service processes a test runs: waits for one to print "listening on
// http://host:port/path" (as tarvel-docstore and tarvel-translation do when they are ready),
// and stops one at the end.
#include <QProcess>
#include <QString>

namespace testsupport {

struct Listening {
    QString url;  // "http://127.0.0.1:port/path"
    quint16 port = 0;
};

// Starts program with args and waits up to timeoutMs for its line; false with *error
// (naming the program, with what it printed) when it does not start or come up.
bool startListening(QProcess& process, const QString& program, const QStringList& args, const QString& name, int timeoutMs,
                    Listening* out, QString* error);

// Asks a running process to end (SIGTERM), killing it when it has not ended within graceMs.
void stopProcess(QProcess& process, int graceMs);

} // namespace testsupport
