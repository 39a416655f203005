/*
 * Checks password hashing from both sides: text made by PasswordHasher::hash goes to verify with
 * the right password, with near misses and after damage. The stored text has four fields split by
 * dollar signs: scheme, iteration count, base64 salt and base64 hash. One test builds that text
 * itself from a key derived by Qt, so its result does not rest on hash and verify merely agreeing
 * with each other.
 */
#include "appserver/schema/PasswordHasher.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Few iterations keep the tests quick; the format and checks are the same.
constexpr int kTestIterations = 1000;

TEST(PasswordHasher, VerifiesTheRightPasswordOnly)
{
    const QString stored = PasswordHasher::hash(QStringLiteral("tarvel"), kTestIterations);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("tarvel"), stored));
    // Near misses by case, trailing space, one letter fewer and one letter more, so trimming or
    // case folding before the derivation would show up here.
    for (const char* wrong : {"Tarvel", "tarvel ", "", "tarve", "tarvell"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(PasswordHasher::verify(QString::fromLatin1(wrong), stored));
    }
}

TEST(PasswordHasher, SaltsDifferSoEqualPasswordsGiveDifferentHashes)
{
    const QString a = PasswordHasher::hash(QStringLiteral("consulta"), kTestIterations);
    const QString b = PasswordHasher::hash(QStringLiteral("consulta"), kTestIterations);
    EXPECT_NE(a, b);
    // Field 2, counted from zero, is the salt, so this pins the difference between the two texts
    // to their salts.
    EXPECT_NE(a.section(u'$', 2, 2), b.section(u'$', 2, 2));
    EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("consulta"), a));
    EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("consulta"), b));
}

TEST(PasswordHasher, NonAsciiPasswordsRoundTrip)
{
    const QString pw = QStringLiteral("contraseña-ñandú-€");
    const QString stored = PasswordHasher::hash(pw, kTestIterations);
    EXPECT_TRUE(PasswordHasher::verify(pw, stored));
    // The wrong password differs only in its missing accents; dropping accents before hashing
    // would make it match.
    EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("contrasena-nandu-€"), stored));
}

TEST(PasswordHasher, RefusesTamperedOrMalformedHashes)
{
    const QString stored = PasswordHasher::hash(QStringLiteral("auditor"), kTestIterations);
    const QStringList p = stored.split(u'$');
    ASSERT_EQ(p.size(), 4);
    QString flippedHash = p[3];
    // The first base64 character holds the top six bits of the first byte, so swapping it is sure
    // to change the decoded bytes while the text stays valid base64.
    flippedHash[0] = flippedHash[0] == u'A' ? u'B' : u'A';
    QString flippedSalt = p[2];
    flippedSalt[0] = flippedSalt[0] == u'A' ? u'B' : u'A';
    // 1001 is a well-formed count, refused because it derives another hash. 01000 names the same
    // count as 1000 with salt and hash intact, so it has to be refused for its spelling.
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"hash changed", p[0] + u'$' + p[1] + u'$' + p[2] + u'$' + flippedHash},
        {"salt changed", p[0] + u'$' + p[1] + u'$' + flippedSalt + u'$' + p[3]},
        {"iterations changed", p[0] + QStringLiteral("$1001$") + p[2] + u'$' + p[3]},
        {"iterations below the minimum", p[0] + QStringLiteral("$1$") + p[2] + u'$' + p[3]},
        {"iterations above the maximum", p[0] + QStringLiteral("$99999999$") + p[2] + u'$' + p[3]},
        {"iterations not a number", p[0] + QStringLiteral("$1e3$") + p[2] + u'$' + p[3]},
        {"leading zero", p[0] + QStringLiteral("$01000$") + p[2] + u'$' + p[3]},
        {"other scheme", QStringLiteral("pbkdf2-sha1$") + p[1] + u'$' + p[2] + u'$' + p[3]},
        {"hash truncated", p[0] + u'$' + p[1] + u'$' + p[2] + u'$' + p[3].left(20)},
        {"salt not base64", p[0] + u'$' + p[1] + QStringLiteral("$@@@@$") + p[3]},
        {"extra field", stored + QStringLiteral("$x")},
        {"missing field", p[0] + u'$' + p[1] + u'$' + p[2]},
        {"empty", QString()},
        {"plain password", QStringLiteral("auditor")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("auditor"), c.text));
    }
}

// Hashes stored by earlier versions (derived with Qt's generic PBKDF2) keep verifying: the
// derivation is the same PBKDF2-HMAC-SHA256, checked here against Qt's independent one.
TEST(PasswordHasher, VerifiesHashesDerivedByAnotherPbkdf2)
{
    const struct {
        const char* password;
        const char* salt;
        int iterations;
    } cases[] = {
        {"tarvel", "0123456789abcdef", 1000},
        {"contraseña-€", "\x01\x02salt-of-16-b", 4096},
        {"", "ssssssssssssssss", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        const QByteArray salt(c.salt, PasswordHasher::kSaltBytes);
        const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArray(c.password), salt,
                                                                  c.iterations, PasswordHasher::kHashBytes);
        const QString stored = QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                                   .arg(c.iterations)
                                   .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
        // The key came from the UTF-8 bytes of the password, so the row with ñ and € matches only
        // if PasswordHasher encodes as UTF-8 too.
        EXPECT_TRUE(PasswordHasher::verify(QString::fromUtf8(c.password), stored));
        EXPECT_FALSE(PasswordHasher::verify(QString::fromUtf8(c.password) + u'x', stored));
    }
}

TEST(PasswordHasher, AsksForARehashBelowTheDefaultCost)
{
    // The count inside the stored text decides: 1000 is below the default, a hash made without a
    // count uses the default, and text that cannot be parsed also asks for a rehash.
    EXPECT_TRUE(PasswordHasher::needsRehash(PasswordHasher::hash(QStringLiteral("x"), kTestIterations)));
    EXPECT_FALSE(PasswordHasher::needsRehash(PasswordHasher::hash(QStringLiteral("x"))));
    EXPECT_TRUE(PasswordHasher::needsRehash(QStringLiteral("garbage")));
}

} // namespace
