// The program updater (tarvel/hwsrlocal.h): checks what it was asked to bring up to date and
// writes one line of it to the suite's log folder ($TARVEL_HOME/Log/hwsrlocal.log). The
// workstation's programs are installed by the system's packages, so there is nothing to copy.
#include "tarvel/hwsrlocal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString text(const char16_t* t)
{
    return t ? QString::fromUtf16(t) : QString();
}

// A text that goes into one log line: no line breaks or other control characters.
QString oneLine(QString t)
{
    for (QChar& c : t)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return t;
}

QString logFolder()
{
    QString home = qEnvironmentVariable("TARVEL_HOME");
    if (home.isEmpty())
        home = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("tarvel"));
    return QDir(home).filePath(QStringLiteral("Log"));
}

} // namespace

/* Results: 0 logged; 1 no program named; 2 the log could not be written. */
TARVEL_COMPANION_EXPORT int32_t actprogserv(const char16_t* program, const char16_t* folder, const char16_t* arguments)
{
    try {
        const QString name = text(program).trimmed();
        if (name.isEmpty())
            return 1;
        const QString dir = logFolder();
        if (!QDir().mkpath(dir))
            return 2;
        const QByteArray line = QStringLiteral("%1\tactualizar\t%2\t%3\t%4\n")
                                    .arg(QDateTime::currentDateTime().toString(Qt::ISODate), oneLine(name),
                                         oneLine(text(folder).trimmed()), oneLine(text(arguments)))
                                    .toUtf8();
        // Several programs may log at once: one write in append mode keeps each line whole.
        const int fd = ::open(QFile::encodeName(QDir(dir).filePath(QStringLiteral("hwsrlocal.log"))).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return 2;
        const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
        ::close(fd);
        return written == ssize_t(line.size()) ? 0 : 2;
    } catch (...) {
        return 2;
    }
}
