#pragma once
// The file an export writes, written under a temporary name in the target's folder and
// put in place only when complete: a failed or stopped export leaves no partial file that
// looks finished, and an existing file of that name stays until the new one replaces it.
//
//     ExportFile out(target);            // EInOutError when the folder cannot take a file
//     write(out.tempPath());
//     out.commit();                      // renamed over the target
//     // leaving the scope without commit() removes the temporary file
#include "platform/core/Exception.h"

#include <QString>

// The user stopped an export; its partial file is gone.
TARVEL_EXCEPTION(EExportStopped, Exception)

class ExportFile {
public:
    explicit ExportFile(const QString& target);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    QString target() const { return m_target; }
    QString tempPath() const { return m_temp; }
    QString folder() const;
    // Replaces the target with the temporary file; EInOutError when it cannot.
    void commit();
    // Removes the temporary file (done again by the destructor when not committed).
    void discard();

    // "No fue posible escribir el archivo "<file>": <reason>\rSe eliminó el archivo incompleto."
    [[noreturn]] void fail(const QString& reason);
    // What a stopped export says.
    [[noreturn]] void stopped();

    static QString stoppedMessage();

private:
    QString m_target;
    QString m_temp;
    bool m_committed = false;
};
