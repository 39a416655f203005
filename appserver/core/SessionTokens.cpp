/*
 * Issues and checks session tokens of the form payload.signature, both parts in URL-safe Base64.
 * issue() packs the claims into a CBOR array, encodes it and signs the encoded text; verify() goes
 * the opposite way and decodes the payload only after the signature matches. The two share the
 * secret, the version number and the order of the array's items, so a change to one must be made
 * in the other.
 */
#include "appserver/core/SessionTokens.h"

#include "platform/core/Exception.h"

#include <QCborArray>
#include <QCborValue>
#include <QCoreApplication>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {
// First item of every payload. verify() refuses any other number, so raising it when the array's
// layout changes ends the tokens already issued.
constexpr int kTokenVersion = 3;
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

qint64 nowSecs(qint64 now) { return now >= 0 ? now : QDateTime::currentSecsSinceEpoch(); }

// Gathers the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how much of a signature matched.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

[[noreturn]] void denied(const char* why)
{
    throw EAccessDenied(QCoreApplication::translate("SessionTokens", why));
}
} // namespace

SessionTokens::SessionTokens(QByteArray secret, int lifetimeSecs) : m_secret(std::move(secret)), m_lifetime(lifetimeSecs)
{
    // Tests the member, because the parameter has already been moved from.
    if (m_secret.size() < 16)
        throw Exception(QStringLiteral("The session token secret is missing or too short"));
}

QByteArray SessionTokens::sign(const QByteArray& payload) const
{
    return QMessageAuthenticationCode::hash(payload, m_secret, QCryptographicHash::Sha256);
}

QString SessionTokens::issue(SessionClaims c, qint64 now) const
{
    c.issuedAt = nowSecs(now);
    c.expiresAt = c.issuedAt + m_lifetime;
    // Two logins of one user in the same second are two sessions, with caps of their own.
    QByteArray id(12, Qt::Uninitialized);
    // The 12 random bytes become 16 Base64 characters, with no padding.
    QRandomGenerator::system()->generate(id.begin(), id.end());
    c.sessionId = QString::fromLatin1(id.toBase64(kB64));
    const QCborArray body{kTokenVersion, c.user, c.program, c.company, c.userType, c.issuedAt, c.expiresAt,
                          c.userGeneration, c.userStamp, c.sessionId};
    // The signature covers this Base64 text, not the CBOR bytes, which lets verify() check it
    // before decoding anything.
    const QByteArray payload = QCborValue(body).toCbor().toBase64(kB64);
    return QString::fromLatin1(payload + '.' + sign(payload).toBase64(kB64));
}

SessionClaims SessionTokens::verify(const QString& token, qint64 now) const
{
    if (token.isEmpty())
        denied(QT_TRANSLATE_NOOP("SessionTokens", "No session: log in first"));
    const QByteArray raw = token.toLatin1();
    const qsizetype dot = raw.indexOf('.');
    // Refuses a missing dot (-1), an empty payload (0) and oversized input before any hashing is
    // done. The Base64 alphabet used has no dot, so the first one is the separator.
    if (dot <= 0 || raw.size() > 4096)
        denied(QT_TRANSLATE_NOOP("SessionTokens", "Invalid session token"));
    const QByteArray payload = raw.left(dot);
    const auto mac = QByteArray::fromBase64Encoding(raw.mid(dot + 1), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!mac || !constantTimeEqual(*mac, sign(payload)))
        denied(QT_TRANSLATE_NOOP("SessionTokens", "Invalid session token"));
    const auto body = QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!body)
        denied(QT_TRANSLATE_NOOP("SessionTokens", "Invalid session token"));
    const QCborArray a = QCborValue::fromCbor(*body).toArray();
    // Malformed CBOR gives an empty array and fails here too, so the reads below can rely on ten
    // items.
    if (a.size() != 10 || a.at(0).toInteger() != kTokenVersion)
        denied(QT_TRANSLATE_NOOP("SessionTokens", "Invalid session token"));
    SessionClaims c;
    c.user = a.at(1).toString();
    c.program = a.at(2).toString();
    c.company = int(a.at(3).toInteger());
    c.userType = a.at(4).toString();
    c.issuedAt = a.at(5).toInteger();
    c.expiresAt = a.at(6).toInteger();
    c.userGeneration = int(a.at(7).toInteger());
    c.userStamp = a.at(8).toString();
    c.sessionId = a.at(9).toString();
    if (c.user.isEmpty())
        denied(QT_TRANSLATE_NOOP("SessionTokens", "Invalid session token"));
    // The expiry second itself is too late: a token issued at 1000 for 3600 seconds passes at 4599
    // and is refused at 4600.
    if (nowSecs(now) >= c.expiresAt)
        denied(QT_TRANSLATE_NOOP("SessionTokens", "The session has expired: log in again"));
    return c;
}
