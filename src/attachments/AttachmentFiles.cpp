/*
 * Builds and checks the names of attachment files and moves their bytes on disk. Naming and
 * whole-file functions report trouble by throwing, while copyReplacing returns false. Both writers
 * go through QSaveFile, which leaves the target as it was until commit succeeds.
 */
#include "attachments/AttachmentFiles.h"

#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace AttachmentFiles {

// The pattern admits single dots, so ".." needs its own test. An underscore in the program is
// refused too, which keeps the four parts separable at "_". Since "%" cannot occur either, the
// later arg calls find no stray marker inside the program text.
QString storedName(const QString& program, int company, int radCont, int adjCont)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]*$"));
    const QString p = program.trimmed();
    if (!safe.match(p).hasMatch() || p.contains(QLatin1String("..")))
        throw Exception(QStringLiteral("Código de programa no válido para nombrar adjuntos: \"%1\"").arg(program));
    return QStringLiteral("%1_%2_%3_%4").arg(p).arg(company).arg(radCont).arg(adjCont);
}

QString companyFolder(const QString& arcPhat)
{
    const QString folder = arcPhat.trimmed();
    const QString local = SuitePaths::toLocal(folder);
    if (QDir::isRelativePath(local))
        return SuitePaths::resolveUnder(SuitePaths::home(), folder);
    return local;
}

QString storedPath(const QString& folder, const QString& storedName)
{
    const QString path = QDir(folder).filePath(storedName);
    // QDir::filePath returns an absolute name unchanged, and a name such as "a/b" ends in the file
    // name "b"; both fail the first comparison. The second compares cleaned absolute folders, so
    // differences in spelling alone do not refuse a file.
    if (QFileInfo(path).fileName() != storedName || QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(QDir(folder).absolutePath()))
        throw Exception(QStringLiteral("Nombre de archivo no válido: \"%1\"").arg(storedName));
    return path;
}

QString safeFileName(const QString& adjNomb, const QString& fallback)
{
    QString name = adjNomb;
    // Backslashes become slashes first, so a Windows path is cut on any system: "C:\docs\acta.pdf"
    // gives "acta.pdf". A name ending in a separator gives an empty text and so the fallback.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1).trimmed();
    QString clean;
    for (const QChar c : std::as_const(name))
        if (c.category() != QChar::Other_Control && c != QChar(0))
            clean += c;
    // Tested after the control characters are gone, since removing them can leave nothing or a
    // bare "..".
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return fallback;
    // A file name of this system holds at most 255 bytes: keep the end (the extension).
    while (clean.toUtf8().size() > 255)
        clean.remove(0, 1);
    return clean;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    // The order of the tests matters: commit is reached only after every byte was accepted, and a
    // QSaveFile destroyed without commit discards what it wrote.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(QStringLiteral("No se pudo escribir el archivo \"%1\": %2").arg(path, f.errorString()));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer el archivo \"%1\": %2").arg(path, f.errorString()));
    return f.readAll();
}

bool copyReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[1 << 16];
    // Copies in blocks of 64 KiB, so memory use does not grow with the file. Zero bytes read is
    // the end and a negative count an error; the early returns skip commit and so keep the old
    // target.
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    return out.commit();
}

} // namespace AttachmentFiles
