/*
 * Secrets are stored as "pbkdf2-sha256$<rounds>$<base64 salt>$<base64 hash>". `hash` makes such a
 * string from a random salt and the current round count. `saltOf` gives out only
 * "<rounds>$<salt>", from which `derive` rebuilds the fourth field; the SQL function
 * mx_hash_matches compares exactly that field. `verify` recomputes the hash locally and reports
 * through `rehash` when the stored text should be replaced. `g_iterations` is shared by `hash` and
 * `verify` and changes only through `setIterationsForTesting`.
 */
#include "core/data/passwordhash.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

using namespace Qt::StringLiterals;

namespace mx::password {

namespace {

const QString Tag = u"pbkdf2-sha256"_s;
int g_iterations = Iterations;

// An empty result means OpenSSL failed; `hash` treats this as fatal, and `derive` passes the empty
// text on.
QByteArray pbkdf2(const QByteArray &pass, const QByteArray &salt, int rounds)
{
    QByteArray out(HashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), HashBytes,
                          reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    return out;
}

// Strict base64 of exactly `bytes` bytes, or nothing.
QByteArray decoded(const QString &text, int bytes)
{
    const auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != bytes)
        return {};
    return r.decoded;
}

// The round count as stored: plain digits within the accepted range, else 0.
int storedRounds(const QString &text)
{
    // At most nine ASCII digits, so `toInt` cannot overflow. Non-ASCII digits, which `isDigit`
    // accepts, are refused. For example, "+5", " 5" or "1e6" yield 0.
    if (text.isEmpty() || text.size() > 9
        || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return 0;
    const int n = text.toInt();
    return n >= MinIterations && n <= MaxIterations ? n : 0;
}

} // namespace

int iterations()
{
    return g_iterations;
}

void setIterationsForTesting(int rounds)
{
    // Test runs may lower the round count but never raise it above the default.
    g_iterations = std::clamp(rounds, MinIterations, Iterations);
}

bool isHash(const QString &stored)
{
    // Only the prefix is checked here; `saltOf`, `derive` and `verify` check the full form.
    return stored.startsWith(Tag + u'$');
}

QString hash(const QString &secret)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    const QByteArray h = RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes) == 1
                             ? pbkdf2(secret.toUtf8(), salt, g_iterations)
                             : QByteArray();
    if (h.isEmpty())
        qFatal("no random numbers or PBKDF2 from OpenSSL"); // never store a weak hash instead
    return Tag + u'$' + QString::number(g_iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
           + QString::fromLatin1(h.toBase64());
}

QString saltOf(const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (!isHash(stored) || parts.size() != 4 || storedRounds(parts[1]) == 0 || decoded(parts[2], SaltBytes).isEmpty())
        return {};
    return parts[1] + u'$' + parts[2];
}

QString derive(const QString &secret, const QString &saltSpec)
{
    const QStringList parts = saltSpec.split(u'$');
    if (parts.size() != 2)
        return {};
    const int rounds = storedRounds(parts[0]);
    const QByteArray salt = decoded(parts[1], SaltBytes);
    if (rounds == 0 || salt.isEmpty())
        return {};
    // The base64 of the bare hash equals the stored fourth field when the secret is right, e.g.
    // derive(s, saltOf(hash(s))).
    return QString::fromLatin1(pbkdf2(secret.toUtf8(), salt, rounds).toBase64());
}

bool verify(const QString &secret, const QString &stored, bool *rehash)
{
    if (rehash)
        *rehash = false;
    if (!isHash(stored)) {
        if (rehash)
            *rehash = true;
        // Text that is not a hash is compared as clear text, and `rehash` asks the caller to store
        // a hash instead.
        return secret == stored;
    }
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4)
        return false;
    const int rounds = storedRounds(parts[1]);
    const QByteArray salt = decoded(parts[2], SaltBytes);
    const QByteArray expected = decoded(parts[3], HashBytes);
    if (rounds == 0 || salt.isEmpty() || expected.isEmpty())
        return false;
    const QByteArray actual = pbkdf2(secret.toUtf8(), salt, rounds);
    // The comparison takes constant time, so timing does not reveal how many leading bytes
    // matched.
    if (actual.size() != HashBytes || CRYPTO_memcmp(actual.constData(), expected.constData(), HashBytes) != 0)
        return false;
    // A correct hash made with fewer rounds than the current count is flagged for rehashing.
    if (rehash)
        *rehash = rounds < g_iterations;
    return true;
}

} // namespace mx::password
