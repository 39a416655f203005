#pragma once
// Salted slow password hashes: PBKDF2-HMAC-SHA256 with a random 16-byte salt, stored as
//   "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>"
// so the cost can be raised later without invalidating stored hashes.
//
//   QString stored = PasswordHasher::hash(u"tarvel"_s);
//   bool ok = PasswordHasher::verify(u"tarvel"_s, stored);   // constant-time comparison
#include <QString>

class PasswordHasher {
public:
    static constexpr int kDefaultIterations = 100000;
    static constexpr int kMinIterations = 1000;      // below: refused as tampered
    static constexpr int kMaxIterations = 10000000;  // above: refused (bounds the cost)
    static constexpr int kSaltBytes = 16;
    static constexpr int kHashBytes = 32;

    static QString hash(const QString& password, int iterations = kDefaultIterations);
    // False for a wrong password and for any malformed or tampered hash text.
    static bool verify(const QString& password, const QString& stored);
    // True when the stored hash uses fewer iterations than the default (rehash at next login).
    static bool needsRehash(const QString& stored);
};
