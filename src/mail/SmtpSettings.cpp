/*
 * Reads the mail settings from key and value texts and finds the file that holds them. readFile
 * collects the CORREO section into a table and hands read a lookup into it, so defaults and
 * conversions live in read alone, whatever the source. Bad or absent values do not raise an error
 * here; they become defaults, and an absent host or port is refused later by SmtpClient::send.
 */
#include "mail/SmtpSettings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {

// Only the single letter counts, in either case: " s " is yes, while "SI" and "1" are no.
bool yes(const QString& v)
{
    return v.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

// Finds an entry whatever its case, for file systems that tell "version" from "Version". Without a
// match it returns the path with the name as given, so the caller gets a path that does not exist
// rather than an empty one.
QString entryIn(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    for (const QString& e : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return dir.filePath(name);
}

} // namespace

SmtpSettings SmtpSettings::read(const Reader& value)
{
    SmtpSettings s;
    s.host = value(QStringLiteral("SERVIDOR"), QString()).trimmed();
    bool ok = false;
    const int port = value(QStringLiteral("PORT"), QStringLiteral("0")).trimmed().toInt(&ok);
    // Text that is no number gives 0. A number out of range, such as 70000, is kept and refused by
    // send.
    s.port = ok ? port : 0;
    s.useSsl = yes(value(QStringLiteral("USEASSL"), QStringLiteral("N")));
    s.useExchange = yes(value(QStringLiteral("USEAEXCHANGE"), QStringLiteral("N")));
    s.useTls = yes(value(QStringLiteral("USETLS"), QStringLiteral("N")));
    // The test is for "N", unlike the other switches, so an empty or mistyped value leaves
    // verification on.
    s.verifyCertificate = value(QStringLiteral("VERIFICARCERT"), QStringLiteral("S")).trimmed().compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
    s.caFile = value(QStringLiteral("CERTIFICADOS"), QString()).trimmed();
    s.forceImplicitTls = yes(value(QStringLiteral("TLSIMPLICITO"), QStringLiteral("N")));
    const int timeout = value(QStringLiteral("TIEMPOESPERA"), QStringLiteral("30")).trimmed().toInt(&ok);
    // "0" and "abc" give 30, and "7200" is cut to 3600.
    s.timeoutSeconds = ok && timeout > 0 ? std::min(timeout, 3600) : 30;
    return s;
}

SmtpSettings SmtpSettings::readFile(const QString& iniPath)
{
    QHash<QString, QString> values;
    QFile f(iniPath);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        bool inSection = false;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(u'[')) {
                inSection = line.mid(1, line.indexOf(u']') - 1).trimmed().compare(QLatin1String("CORREO"), Qt::CaseInsensitive) == 0;
                continue;
            }
            // The first '=' splits the line, so a value may contain more of them. A key that
            // appears twice keeps its last value.
            const qsizetype eq = line.indexOf(u'=');
            if (inSection && eq > 0 && !line.startsWith(u';'))
                values.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1));
        }
    }
    return read([&](const QString& key, const QString& def) { return values.value(key.toUpper(), def); });
}

QString SmtpSettings::suiteFile()
{
    QString home = qEnvironmentVariable("TARVEL_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share/tarvel");
    return entryIn(entryIn(home, QStringLiteral("Version")), QStringLiteral("Textos.ini"));
}
