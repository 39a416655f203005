/*
 * Moves single files between the local disk and one FTP folder with libcurl. Each operation sets
 * up a fresh handle through session, so no connection is kept between calls and only the settings
 * are shared. Folder and file names are percent-encoded into URLs, except in remove, which sends
 * the name in a plain FTP command. Curl's result codes become exceptions with messages for the
 * user, while remove just answers true or false.
 */
#include "attachments/FtpClient.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// curl_global_init has to run before other curl calls; call_once makes clients constructed at the
// same time wait for the first one to finish it.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

struct SListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Returning 0 tells curl the upload has ended, so a read error needs the separate abort code or it
// would pass for the end of the file.
size_t readFromFile(char* buffer, size_t size, size_t count, void* user)
{
    auto* file = static_cast<QFile*>(user);
    const qint64 n = file->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// Any count other than the one offered makes curl stop with a write error, so a full disk ends the
// download before commit.
size_t writeToFile(char* data, size_t size, size_t count, void* user)
{
    auto* file = static_cast<QSaveFile*>(user);
    const qint64 n = qint64(size * count);
    return file->write(data, n) == n ? size_t(n) : 0;
}

// Claims every byte as consumed. Without a write function curl would print the data to standard
// output.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The segments of a folder, each percent-encoded, so no character of it changes the URL.
QString encodedPath(const QString& folder)
{
    // Empty segments are skipped, so "/a//b c/" gives "a/b%20c". The leading slash is lost with
    // them, and curl then resolves the folder from the login directory.
    QStringList parts;
    for (const QString& p : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(p));
    return parts.join(QLatin1Char('/'));
}

} // namespace

FtpClient::FtpClient(FtpSettings settings) : m_settings(std::move(settings))
{
    initCurl();
}

int FtpClient::timeoutSeconds()
{
    bool ok = false;
    // An unset, non-numeric, zero or negative value gives 30 seconds.
    const int s = qEnvironmentVariableIntValue("TARVEL_FTP_TIMEOUT", &ok);
    return ok && s > 0 ? s : 30;
}

QString FtpClient::folderUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(m_settings.host.trimmed());
    url.setPort(m_settings.port);
    if (!url.isValid() || url.host().isEmpty())
        throw Exception(QStringLiteral("No se ha podido conectar con el servidor ") + m_settings.host);
    const QString path = encodedPath(m_settings.folder);
    return url.toString(QUrl::FullyEncoded) + QLatin1Char('/') + (path.isEmpty() ? QString() : path + QLatin1Char('/'));
}

QString FtpClient::fileUrl(const QString& name) const
{
    // Encoding keeps a name in one piece: in "a#1.pdf" the "#" would otherwise start a URL
    // fragment.
    return folderUrl() + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

namespace {

Curl session(const FtpSettings& s, const QString& url)
{
    Curl c(curl_easy_init());
    if (!c)
        throw Exception(QStringLiteral("No se ha podido conectar con el servidor ") + s.host);
    const QByteArray u = url.toUtf8();
    // Curl copies string options, so the temporary byte arrays here and below may die right after
    // each call.
    curl_easy_setopt(c.get(), CURLOPT_URL, u.constData());
    curl_easy_setopt(c.get(), CURLOPT_USERNAME, s.user.toUtf8().constData());
    curl_easy_setopt(c.get(), CURLOPT_PASSWORD, s.password.toUtf8().constData());
    // Keeps curl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    // A site whose FTP server has a certificate of its own authority names that authority's
    // certificates here; the server's certificate and name are checked either way.
    const QByteArray authorities = qgetenv("TARVEL_FTP_CA_FILE");
    if (!authorities.isEmpty())
        curl_easy_setopt(c.get(), CURLOPT_CAINFO, authorities.constData());
    curl_easy_setopt(c.get(), CURLOPT_FTP_USE_EPSV, 1L);
    const long timeout = FtpClient::timeoutSeconds();
    // The same number of seconds limits connecting, waiting for a server reply and a stalled
    // transfer, meaning one below 1 byte per second for that long. There is no limit on the total
    // time, so a large file may take as long as it keeps moving.
    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c.get(), CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "ftp");
    return c;
}

// Picks the codes that point to the server, the login or the connection. open names the host for
// these and blames the folder for the rest.
bool connectFailure(CURLcode rc)
{
    return rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_LOGIN_DENIED || rc == CURLE_OPERATION_TIMEDOUT
           || rc == CURLE_FTP_WEIRD_SERVER_REPLY || rc == CURLE_FTP_WEIRD_PASS_REPLY || rc == CURLE_GOT_NOTHING
           || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR || rc == CURLE_URL_MALFORMAT || rc == CURLE_SSL_CONNECT_ERROR
           || rc == CURLE_PEER_FAILED_VERIFICATION;
}

} // namespace

// With no body requested and a URL ending in a slash, curl logs in and enters the folder without
// listing it, which proves both usable before a transfer.
void FtpClient::open()
{
    Curl c = session(m_settings, folderUrl());
    curl_easy_setopt(c.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, discard);
    const CURLcode rc = curl_easy_perform(c.get());
    if (rc == CURLE_OK)
        return;
    if (connectFailure(rc))
        throw Exception(QStringLiteral("No se ha podido conectar con el servidor ") + m_settings.host);
    throw Exception(QStringLiteral("No se pudo acceder al directorio \"%1\" en el FTP.\rVerifique con el Administrador.").arg(m_settings.folder));
}

void FtpClient::store(const QString& localPath, const QString& name)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Error Transfiriendo Archivo al FTP."));
    Curl c = session(m_settings, fileUrl(name));
    curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(c.get(), CURLOPT_READDATA, &file);
    // With the size announced, curl reports an error if the number of bytes sent differs from it.
    curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    const CURLcode rc = curl_easy_perform(c.get());
    if (rc == CURLE_OK)
        return;
    // What arrived of the file goes too, so a failed transfer leaves no orphan behind.
    remove(name);
    // The removal's result is ignored, as the caller needs to hear of the failed transfer.
    throw Exception(QStringLiteral("Error Transfiriendo Archivo al FTP."));
}

void FtpClient::retrieve(const QString& name, const QString& localPath)
{
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Error Descargando Archivo desde FTP."));
    Curl c = session(m_settings, fileUrl(name));
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &file);
    const CURLcode rc = curl_easy_perform(c.get());
    // commit runs only after a complete transfer; otherwise the QSaveFile is dropped and an
    // existing local file stays as it was.
    if (rc != CURLE_OK || !file.commit())
        throw Exception(QStringLiteral("Error Descargando Archivo desde FTP."));
}

bool FtpClient::remove(const QString& name)
{
    // An FTP command ends at the line break, so a name containing one would be cut and its
    // remainder read as another command.
    if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
        return false;
    // The folder URL makes curl enter the folder first; the commands in POSTQUOTE run after that,
    // so DELE needs only the bare, unencoded name.
    Curl c = session(m_settings, folderUrl());
    const QByteArray command = QByteArray("DELE ") + name.toUtf8();
    // Curl does not copy this list, so it has to stay alive until curl_easy_perform returns.
    std::unique_ptr<curl_slist, SListDeleter> quote(curl_slist_append(nullptr, command.constData()));
    curl_easy_setopt(c.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(c.get(), CURLOPT_POSTQUOTE, quote.get());
    // A refused DELE makes curl report an error, so a file that is not there also gives false.
    return curl_easy_perform(c.get()) == CURLE_OK;
}
