#pragma once

#include <QString>

namespace mx::password {

// Salted PBKDF2-HMAC-SHA256, stored as "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64).
QString hash(const QString &secret);
// True when `secret` matches `stored`. A stored value that is not a hash is a legacy
// clear text: it matches when equal, and *legacy tells the caller to replace it.
bool verify(const QString &secret, const QString &stored, bool *legacy = nullptr);
bool isHash(const QString &stored);

} // namespace mx::password
