/*
 * Turns a password into a self-describing text of scheme, iteration count, salt and hash joined by
 * '$', and checks passwords against such texts. Hashing draws a new salt per call, so equal
 * passwords give different texts. Verification parses the stored text first, then repeats the
 * derivation with the salt and count found there, so texts made with different counts stay
 * verifiable.
 */
#include "appserver/schema/PasswordHasher.h"

#include <QRandomGenerator>
#include <QStringList>
#include <openssl/evp.h>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");

// OpenSSL's PBKDF2 keeps the HMAC keyed across iterations, where a generic digest loop
// re-keys it every round: the same bytes at several times the speed, and the login pays
// one derivation.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray key(PasswordHasher::kHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        return {}; // never equal to a stored hash, so the check fails closed
    return key;
}

// Same time whatever the position of the first difference.
bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    // Parsed hashes have exactly kHashBytes, so in verify() the sizes differ only when derive()
    // failed.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Strict reader: out is written only after every check has passed. The base64 alphabet has no '$',
// so a well-formed text splits into exactly four parts.
bool parse(const QString& stored, Parsed& out)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The upper bound caps the work a stored text can demand of derive(). Comparing with the
    // reprinted number rejects other spellings of it, such as a leading zero or plus sign.
    if (!ok || iterations < PasswordHasher::kMinIterations || iterations > PasswordHasher::kMaxIterations
        || parts[1] != QString::number(iterations))
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() != PasswordHasher::kSaltBytes || hash.decoded.size() != PasswordHasher::kHashBytes)
        return false;
    out.iterations = iterations;
    out.salt = salt.decoded;
    out.hash = hash.decoded;
    return true;
}

} // namespace

QString PasswordHasher::hash(const QString& password, int iterations)
{
    iterations = qBound(kMinIterations, iterations, kMaxIterations);
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The generator fills whole 32-bit words, so kSaltBytes must be a multiple of four.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                         reinterpret_cast<quint32*>(salt.data() + salt.size()));
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
           + QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool PasswordHasher::verify(const QString& password, const QString& stored)
{
    Parsed p;
    if (!parse(stored, p))
        return false;
    return equalConstantTime(derive(password, p.salt, p.iterations), p.hash);
}

bool PasswordHasher::needsRehash(const QString& stored)
{
    Parsed p;
    // Text that doesn't parse also reports true; a count above the default is left alone.
    return !parse(stored, p) || p.iterations < kDefaultIterations;
}
