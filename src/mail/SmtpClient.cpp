/*
 * Sends one message over SMTP with libcurl and turns the outcome into an SmtpResult. send first
 * checks settings and addresses without touching the network, then has MimeWriter build the whole
 * message in memory, sets up a fresh curl handle and blocks in curl_easy_perform. During that call
 * libcurl pulls the bytes through readChunk and reports to the caller through progressOf. When it
 * fails, classify reads the handle and the error buffer to tell what went wrong and at which
 * stage, so both must still exist at that point.
 */
#include "mail/SmtpClient.h"

#include "mail/MimeWriter.h"

#include <QRegularExpression>

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

// curl_global_init has to run before the first handle is made. call_once lets several threads call
// send for the first time together and still runs it a single time.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The read position of one transfer. It only points at the message bytes, which must stay alive
// and unchanged until curl_easy_perform returns.
struct Upload {
    const QByteArray* data;
    qsizetype at = 0;
};

// Hands libcurl the next piece, at most size * count bytes, and moves the position on. Returning 0
// tells libcurl that the upload is complete: with 100 bytes and a buffer of 64, the calls return
// 64, 36 and 0.
size_t readChunk(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), up->data->size() - up->at);
    if (n > 0) {
        memcpy(buffer, up->data->constData() + up->at, size_t(n));
        up->at += n;
    }
    return size_t(std::max<qsizetype>(n, 0));
}

// The caller's callback returns true to go on, while libcurl takes any value but 0 as a stop,
// hence the swap. A stop comes back as CURLE_ABORTED_BY_CALLBACK, which classify reports as
// Cancelled. The two download counters are ignored, since the message is an upload.
int progressOf(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t now)
{
    const auto* p = static_cast<const SmtpClient::Progress*>(user);
    return (*p)(qint64(now), qint64(total)) ? 0 : 1;
}

// The host is put into the URL as it stands, so '/', '@' and a ':' outside brackets must not
// match, or they would change which server or port the URL names. An IPv6 address needs its
// brackets, as in "[::1]".
bool validHost(const QString& host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252})$"));
    static const QRegularExpression v6(QStringLiteral("^\\[[0-9A-Fa-f:.]+\\]$"));
    return name.match(host).hasMatch() || v6.match(host).hasMatch();
}

SmtpResult failure(SmtpResult::Kind kind, SmtpResult::Stage stage, const QString& error, long code = 0)
{
    SmtpResult r;
    r.kind = kind;
    r.stage = stage;
    r.error = error;
    r.serverCode = code;
    return r;
}

// The error of a finished transfer: what it was and at which stage it happened.
SmtpResult classify(CURL* c, CURLcode rc, const char* errorBuffer)
{
    using K = SmtpResult::Kind;
    using S = SmtpResult::Stage;
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t pretransfer = 0;
    // Stays 0 until libcurl is ready to transfer. The branches below read 0 as still connecting,
    // which turns the same timeout into Unreachable at Connect or Timeout at Send.
    curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    // libcurl does not fill the buffer for every error, so an empty one falls back to the general
    // text of the code.
    const QString detail = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(rc)).trimmed();
    const QString text = code > 0 ? QStringLiteral("%1 (%2)").arg(detail).arg(code) : detail;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return failure(K::Unreachable, S::Connect, text);
    case CURLE_OPERATION_TIMEDOUT:
        return pretransfer == 0 ? failure(K::Unreachable, S::Connect, QStringLiteral("Tiempo de espera agotado: ") + text)
                                : failure(K::Timeout, S::Send, QStringLiteral("Tiempo de espera agotado: ") + text);
    case CURLE_USE_SSL_FAILED:
        return failure(K::StartTlsMissing, S::Connect,
                       QStringLiteral("El servidor no ofrece STARTTLS; la clave no fue enviada (") + detail + u')');
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return failure(K::Tls, S::Connect, QStringLiteral("Error de TLS: ") + detail);
    case CURLE_LOGIN_DENIED:
        return failure(K::LoginRefused, S::Connect, QStringLiteral("El servidor rechazó el usuario o la clave: ") + text, code);
    case CURLE_ABORTED_BY_CALLBACK:
        return failure(K::Cancelled, pretransfer == 0 ? S::Connect : S::Send, QStringLiteral("Envío cancelado"));
    default:
        break;
    }
    // These refusals are told apart by the opening words of libcurl's message, not by a code. If
    // the wording differed, a refused sender or recipient would end up below as Unreachable or
    // MessageRefused.
    if (detail.startsWith(QLatin1String("MAIL failed")))
        return failure(K::SenderRefused, S::Send, QStringLiteral("El servidor rechazó el remitente: ") + text, code);
    if (detail.startsWith(QLatin1String("RCPT failed")))
        return failure(K::RecipientRefused, S::Send, QStringLiteral("El servidor rechazó el destinatario: ") + text, code);
    if (pretransfer == 0)
        return failure(K::Unreachable, S::Connect, text, code);
    return failure(K::MessageRefused, S::Send, QStringLiteral("El servidor rechazó el mensaje: ") + text, code);
}

} // namespace

QString SmtpResult::kindName() const
{
    switch (kind) {
    case Kind::Sent: return QStringLiteral("ESmtpSent");
    case Kind::Settings: return QStringLiteral("ESmtpSettings");
    case Kind::Unreachable: return QStringLiteral("ESmtpUnreachable");
    case Kind::Tls: return QStringLiteral("ESmtpTls");
    case Kind::StartTlsMissing: return QStringLiteral("ESmtpStartTlsMissing");
    case Kind::LoginRefused: return QStringLiteral("ESmtpLoginRefused");
    case Kind::SenderRefused: return QStringLiteral("ESmtpSenderRefused");
    case Kind::RecipientRefused: return QStringLiteral("ESmtpRecipientRefused");
    case Kind::NoRecipients: return QStringLiteral("ESmtpNoRecipients");
    case Kind::MessageRefused: return QStringLiteral("ESmtpMessageRefused");
    case Kind::Timeout: return QStringLiteral("ESmtpTimeout");
    case Kind::Cancelled: return QStringLiteral("ESmtpCancelled");
    case Kind::Failed: return QStringLiteral("ESmtpFailed");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return QStringLiteral("ESmtpFailed");
}

SmtpClient::SmtpClient(SmtpSettings settings) : m_settings(std::move(settings)) {}

// Each call to write makes a new Message-ID, boundary and date, so this text is not byte for byte
// the one that send transmits, even for the same message.
QByteArray SmtpClient::wireMessage(const MailMessage& message)
{
    return MimeWriter::write(message);
}

// Runs on the calling thread until the transfer ends. Every refusal before globalInit happens
// without a connection; an empty host or an impossible port is reported there as Unreachable at
// Connect, not as Settings. The callback in m_progress is used in place, so it must not be
// replaced while send runs.
SmtpResult SmtpClient::send(const MailMessage& message, const QString& login, const QString& password) const
{
    using K = SmtpResult::Kind;
    using S = SmtpResult::Stage;
    const SmtpSettings& s = m_settings;
    if (s.useTls && !s.useSsl)
        return failure(K::Settings, S::None, QStringLiteral("La conexión con STARTTLS (USETLS) necesita la capa TLS (USEASSL)"));
    if (s.host.isEmpty())
        return failure(K::Unreachable, S::Connect, QStringLiteral("No hay servidor de correo en la configuración (SERVIDOR)"));
    if (s.port <= 0 || s.port > 65535)
        return failure(K::Unreachable, S::Connect, QStringLiteral("No hay puerto del servidor de correo en la configuración (PORT)"));
    if (!validHost(s.host))
        return failure(K::Settings, S::None, QStringLiteral("El nombre del servidor de correo no es válido: ") + MimeWriter::oneLine(s.host));
    if (!MailMessage::isPlainAddress(message.fromAddress.trimmed()))
        return failure(K::SenderRefused, S::Send, QStringLiteral("La dirección del remitente no es válida: ") + MimeWriter::oneLine(message.fromAddress));
    QStringList to;
    // Blank entries are dropped before the count, so a list of blanks only gives NoRecipients
    // rather than an invalid address.
    for (const QString& a : message.to)
        if (!a.trimmed().isEmpty())
            to << a.trimmed();
    if (to.isEmpty())
        return failure(K::NoRecipients, S::Send, QStringLiteral("El mensaje no tiene destinatarios"));
    for (const QString& a : std::as_const(to))
        if (!MailMessage::isPlainAddress(a))
            return failure(K::RecipientRefused, S::Send, QStringLiteral("La dirección del destinatario no es válida: ") + MimeWriter::oneLine(a));

    globalInit();
    std::unique_ptr<CURL, CurlDeleter> c(curl_easy_init());
    if (!c)
        return failure(K::Failed, S::None, QStringLiteral("No se pudo iniciar el cliente de correo"));

    MailMessage sent = message;
    // The To header and the SMTP recipients below come from the same trimmed list and so name the
    // same addresses.
    sent.to = to;
    const QByteArray wire = MimeWriter::write(sent);
    Upload upload{&wire};
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    const QByteArray url = (s.implicitTls() ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://")) + s.host.toLatin1()
                           + ':' + QByteArray::number(s.port);
    const QByteArray from = '<' + message.fromAddress.trimmed().toUtf8() + '>';
    std::unique_ptr<curl_slist, ListDeleter> recipients;
    for (const QString& a : std::as_const(to)) {
        curl_slist* next = curl_slist_append(recipients.get(), ('<' + a.toUtf8() + '>').constData());
        (void)recipients.release();
        recipients.reset(next);
    }
    CURL* h = c.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps the pointers to this buffer, the recipient list and the upload instead of
    // copying what they point to, so all of them are locals that outlive curl_easy_perform.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(wire.size()));
    const long timeout = s.timeoutSeconds;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // Less than 1 byte per second for the whole timeout ends the transfer. There is no limit on
    // the total time, so a large attachment may take as long as it needs while data moves.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
    // CURLUSESSL_ALL makes STARTTLS a condition: if the server does not offer it, libcurl gives up
    // before the login and classify reports StartTlsMissing.
    if (s.useTls)
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, s.verifyCertificate ? 1L : 0L);
    // 2 requires the certificate to carry the name of the host connected to; a valid chain alone
    // is not enough.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, s.verifyCertificate ? 2L : 0L);
    const QByteArray caFile = s.caFile.toLocal8Bit();
    // Setting an empty path would replace libcurl's default certificates with nothing usable, so
    // the option is left alone.
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    QByteArray user = login.toUtf8();
    QByteArray secret = password.toUtf8();
    if (!s.useExchange) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, secret.constData());
    }
    if (m_progress) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progressOf);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &m_progress);
    }
    const CURLcode rc = curl_easy_perform(h);
    secret.fill('\0');
    if (rc == CURLE_OK)
        return SmtpResult{};
    return classify(h, rc, errorBuffer);
}
