#pragma once

#include <QString>

namespace mx::password {

// Salted PBKDF2-HMAC-SHA256, stored as "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64).
// New hashes use Iterations rounds, a 16-byte salt and a 32-byte hash. A stored hash is
// only accepted with exactly those lengths and a round count from MinIterations to
// MaxIterations: a crafted "pbkdf2-sha256$1$$" matches nothing, and a huge count cannot
// stall a login.
inline constexpr int Iterations = 600000;
inline constexpr int MinIterations = 10000; // earlier hashes used 20,000 and are replaced
inline constexpr int MaxIterations = 2000000;
inline constexpr int SaltBytes = 16;
inline constexpr int HashBytes = 32;

QString hash(const QString &secret);
// True when `secret` matches `stored`. *rehash tells the caller to store hash(secret) in
// place of `stored`: a legacy clear text (it matches when equal) or a hash made with
// fewer rounds than new hashes get.
bool verify(const QString &secret, const QString &stored, bool *rehash = nullptr);
bool isHash(const QString &stored);
// The "<iterations>$<salt>" part of a stored hash (what a check on the other side of a
// connection needs to derive the same hash), empty for anything else.
QString saltOf(const QString &stored);
// The base64 hash part that `secret` gives with `saltSpec` ("<iterations>$<salt>"), the
// value a stored hash ends in when the secret matches; empty for a spec not accepted.
QString derive(const QString &secret, const QString &saltSpec);

// The rounds of new hashes. Only test fixtures lower it (clamped to MinIterations..
// Iterations), so that suites creating many operators stay quick; nothing reads it from
// a file, a setting or the environment.
int iterations();
void setIterationsForTesting(int rounds);

} // namespace mx::password
