#pragma once
// Signed, expiring session tokens. A token carries everything the server needs to
// serve a call (user, program, company, user type, issue and expiry times, the user's
// generation and password stamp) and an
// HMAC-SHA256 signature over it, so no server keeps sessions and any server sharing
// the secret accepts it.
//
//     SessionTokens tokens(secret, 8 * 3600);
//     QString t = tokens.issue({"TARVEL", "KBiZelcu", 1, "D"});
//     SessionClaims c = tokens.verify(t);   // throws EAccessDenied when forged or expired
#include <QByteArray>
#include <QString>

struct SessionClaims {
    QString user;
    QString program;
    int company = 0;
    QString userType;    // "C", "D" or "A"
    qint64 issuedAt = 0; // seconds since the epoch
    qint64 expiresAt = 0;
    // The user's generation (SV_USERS.GEN_USUA) and a keyed digest of their password hash
    // when the token was issued: a token of an older generation or password is refused.
    int userGeneration = 0;
    QString userStamp;
    // Random per login: tells apart sessions of one user issued in the same second.
    QString sessionId;
};

class SessionTokens {
public:
    SessionTokens(QByteArray secret, int lifetimeSecs);

    // Signs the claims; issuedAt and expiresAt are set from now (seconds since the epoch;
    // -1: the current time).
    QString issue(SessionClaims claims, qint64 now = -1) const;
    // Checks signature and expiry. Throws EAccessDenied otherwise.
    SessionClaims verify(const QString& token, qint64 now = -1) const;

    int lifetimeSecs() const { return m_lifetime; }

private:
    QByteArray sign(const QByteArray& payload) const;

    QByteArray m_secret;
    int m_lifetime;
};
