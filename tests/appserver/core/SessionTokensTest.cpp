/*
 * Issues session tokens from a set of claims at one moment and verifies them at another, with the
 * clock passed in as a number so that no test has to wait. The tests cover the edge of the
 * lifetime, tokens that were altered or signed with another secret, and secrets the constructor
 * turns down.
 */
#include "appserver/core/SessionTokens.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kSecret("0123456789abcdef0123456789abcdef");

// Leaves issuedAt and expiresAt unset: issue works them out from its time argument and the
// lifetime, here 1000 and 1000 + 600 = 1600.
SessionClaims claims()
{
    SessionClaims c;
    c.user = QStringLiteral("TARVEL");
    c.program = QStringLiteral("KBiZelcu");
    c.company = 2;
    c.userType = QStringLiteral("D");
    return c;
}

TEST(SessionTokens, CarriesTheClaimsUntilExpiry)
{
    SessionTokens tokens(kSecret, 600);
    const QString t = tokens.issue(claims(), 1000);
    const SessionClaims c = tokens.verify(t, 1599);
    EXPECT_EQ(c.user, QStringLiteral("TARVEL"));
    EXPECT_EQ(c.program, QStringLiteral("KBiZelcu"));
    EXPECT_EQ(c.company, 2);
    EXPECT_EQ(c.userType, QStringLiteral("D"));
    EXPECT_EQ(c.issuedAt, 1000);
    EXPECT_EQ(c.expiresAt, 1600);
    // The expiry moment itself is already outside the lifetime; 1599 was the last one accepted.
    EXPECT_THROW(tokens.verify(t, 1600), EAccessDenied);
}

TEST(SessionTokens, RefusesForgedTokens)
{
    SessionTokens tokens(kSecret, 600);
    const QString good = tokens.issue(claims(), 1000);
    const qsizetype dot = good.indexOf(u'.');
    // The payload of another user signed with another secret, or spliced onto a good signature.
    SessionClaims other = claims();
    other.user = QStringLiteral("INTRUSO");
    const QString foreign = SessionTokens(QByteArray(32, 'x'), 600).issue(other, 1000);
    QString flipped = good;
    // Swapping A for B, or anything else for A, makes sure the character really changes. It lies
    // after the dot, so the payload stays intact.
    flipped[dot + 3] = flipped[dot + 3] == u'A' ? u'B' : u'A';
    const QString cases[] = {
        QString(),
        QStringLiteral("garbage"),
        foreign,
        foreign.left(foreign.indexOf(u'.')) + good.mid(dot),
        flipped,
        good.left(dot),
        good + QStringLiteral("x"),
    };
    // At 1001 a token issued at 1000 is far from expiry, so age cannot be the cause of these
    // refusals.
    for (const QString& t : cases)
        EXPECT_THROW(tokens.verify(t, 1001), EAccessDenied) << t.toStdString();
}

TEST(SessionTokens, NeedsARealSecret)
{
    EXPECT_THROW(SessionTokens(QByteArray(), 600), Exception);
    EXPECT_THROW(SessionTokens(QByteArray("short"), 600), Exception);
}

} // namespace
