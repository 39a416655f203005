// The C export of libHwError.so (see include/tarvel/HwError.h).
#include "tarvel/HwError.h"

#include "companions/HwError/ErrorReport.h"
#include "companions/HwError/ErrorWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A null pointer from the caller counts as an empty text.
QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Without a name set in Qt, the file name of the running executable is used, read from the Linux
// /proc link.
QString applicationName()
{
    if (QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty())
        return QCoreApplication::applicationName();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
}

// write() may take only part of the data: if 60 of 100 bytes go out, the loop goes on with the
// other 40.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            // A signal interrupted the call before anything was written, so it is simply repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// One report per block, written with a single append so concurrent writers do not mix.
QByteArray logBlock(const ErrorReport& report)
{
    return (report.text() + QStringLiteral("----\n")).toUtf8();
}

void appendToFile(const QString& path, const ErrorReport& report)
{
    // Creates the file if needed, readable and writable by its owner only. O_APPEND puts each
    // write at the current end, and O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // If the file cannot be opened, the report still goes to standard error.
        writeAll(STDERR_FILENO, logBlock(report));
        return;
    }
    writeAll(fd, logBlock(report));
    ::close(fd);
}

// The order of the tests matters: widgets are impossible without a QApplication, and the variable
// set to 1 then allows windows even on the offscreen platform, which is otherwise refused.
bool canShowWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    if (qEnvironmentVariable("TARVEL_HWERROR_WINDOW") == QLatin1String("1"))
        return true;
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        return false;
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

} // namespace

// Collects the report and gives it to one place only: the log file if one is configured, else
// standard error if no window can be shown, else the modal window.
TARVEL_COMPANION_EXPORT void PGnMostrarError(void* window, const char16_t* formTitle, const char16_t* kind,
                                             int32_t reserved, const HwErrorInfo* error)
{
    try {
        ErrorReport report;
        report.time = QDateTime::currentDateTime();
        report.formTitle = fromWide(formTitle);
        report.kind = fromWide(kind);
        // Fields are read only as far as the caller's structure carries them.
        if (error && error->size >= offsetof(HwErrorInfo, timeText)) {
            report.className = fromWide(error->className);
            report.message = fromWide(error->message);
            report.program = fromWide(error->program);
            report.user = fromWide(error->user);
        }
        // The time text needs its own size test, since a shorter structure may end just before it;
        // without it the report formats its own time.
        if (error && error->size >= offsetof(HwErrorInfo, timeText) + sizeof(error->timeText))
            report.timeText = fromWide(error->timeText);
        if (report.program.isEmpty())
            report.program = applicationName();

        const QString logFile = qEnvironmentVariable("TARVEL_HWERROR_LOG");
        // A configured log file replaces the window, even in a program that could show one.
        if (!logFile.isEmpty()) {
            appendToFile(logFile, report);
            return;
        }
        if (!canShowWindows()) {
            writeAll(STDERR_FILENO, logBlock(report));
            return;
        }
        // The handle must have been passed as a QObject*; null or an object that is not a widget
        // leaves the window without parent.
        QWidget* parent = qobject_cast<QWidget*>(static_cast<QObject*>(window));
        ErrorWindow::exec(parent, report);
    } catch (...) {
        // Nothing may cross the C boundary; the error has no other place to go.
    }
}
