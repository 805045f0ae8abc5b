/*
 * Checks the server's update manifest before any of it is used. verifySignature tests an Ed25519
 * signature over the raw bytes. parseManifest then reads the version with parseVersion and each
 * listed name with refusedName, and keeps a file only with a 64-digit hex SHA-256. The functions
 * share no state; the session verifies the signature first and parses only bytes that passed.
 */
#include "updater/core/manifest.h"

#include "core/data/inifile.h"

#include <openssl/evp.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace mx::update {

// Returns the reason text for the first rule a name breaks, or an empty string when it may be
// written. The order of the checks decides which reason is given: "../x" fails on its ".."
// segment, not on a protected folder.
QString refusedName(const QString &name)
{
    if (name.isEmpty())
        return u"空文件名"_s;
    // A leading slash, any backslash and any colon (as in a drive letter "C:x") are refused, so
    // only relative paths with forward slashes go on.
    if (name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':'))
        return u"绝对路径"_s;
    const QStringList parts = name.split(u'/');
    // An empty segment catches "a//b" and a trailing slash; "." and ".." segments would step
    // around or out of the folder.
    for (const QString &p : parts)
        if (p.isEmpty() || p == u"."_s || p == u".."_s)
            return u"路径不在程序目录内"_s;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return u"含有控制字符"_s;
    // Only the first segment is compared, and case does not matter, so "Data/x" and "updatetmp"
    // are refused but "sub/data/x" is not.
    static const QStringList folders{u"data"_s, u"UpdateTmp"_s, u"UpdateBakFile"_s};
    // Nor a file of the same name, which would take the folder's place.
    for (const QString &f : folders)
        if (parts.first().compare(f, Qt::CaseInsensitive) == 0)
            return u"受保护的目录"_s;
    static const QStringList files{u"SysSet.ini"_s, u"update.ini"_s, u"data"_s};
    // These names are refused only at the top level: "sub/update.ini" passes.
    for (const QString &f : files)
        if (parts.size() == 1 && name.compare(f, Qt::CaseInsensitive) == 0)
            return u"受保护的文件"_s;
    // Only the last segment is checked, at any depth, so "a/b/.netrc" is refused.
    if (parts.last().endsWith(u".pgpass"_s, Qt::CaseInsensitive)
        || parts.last().endsWith(u".netrc"_s, Qt::CaseInsensitive))
        return u"受保护的文件"_s;
    return {};
}

bool parseVersion(const QString &text, int *version)
{
    // At most nine digits keeps toInt within int, since 999999999 is below 2147483647. Signs,
    // spaces and empty text fail; leading zeros pass, and "0100" gives 100.
    static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
    if (!digits.match(text).hasMatch())
        return false;
    *version = text.toInt();
    return true;
}

Outcome parseManifest(const QByteArray &bytes, Manifest *out)
{
    // An IniFile with no path is filled from the bytes in memory, so nothing on disk is read.
    IniFile ini({});
    ini.loadBytes(bytes);
    Manifest m;
    // A missing VER reads as "100".
    if (!parseVersion(ini.readString(u"JXC"_s, u"VER"_s, u"100"_s), &m.version))
        return Outcome::error(u"升级配置文件中的版本号无效。"_s);
    static const QRegularExpression hex(u"^[0-9a-fA-F]{64}$"_s);
    // The first bad name or hash refuses the whole manifest, and *out is assigned only after every
    // entry has passed.
    for (const QString &name : ini.keys(u"FilesList"_s)) {
        if (const QString why = refusedName(name); !why.isEmpty())
            return Outcome::error(u"升级文件列表中含有不允许的文件：%1（%2）"_s.arg(name, why));
        const QString sum = ini.readString(u"FilesList"_s, name);
        if (!hex.match(sum).hasMatch())
            return Outcome::error(u"升级文件列表中的文件校验值无效：%1"_s.arg(name));
        // Stored in lower case to match the lower-case hex that QByteArray::toHex gives when a
        // download is hashed.
        m.files.append({name, sum.toLower().toLatin1()});
    }
    *out = m;
    return Outcome::success();
}

bool verifySignature(const QByteArray &data, const QByteArray &signatureBase64, const QString &publicKeyBase64)
{
    const auto keyResult =
        QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto sigResult =
        QByteArray::fromBase64Encoding(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray key = *keyResult, sig = *sigResult;
    // A raw Ed25519 public key is exactly 32 bytes and a signature exactly 64; any other length
    // fails before OpenSSL is called.
    if (!keyResult || !sigResult || key.size() != 32 || sig.size() != 64)
        return false;
    EVP_PKEY *pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char *>(key.constData()), 32);
    if (!pkey)
        return false;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // Ed25519 is verified in one call with no digest named, over the exact data bytes, so a
    // manifest that differs in any byte fails.
    bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1
              && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(sig.constData()), size_t(sig.size()),
                                  reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
                     == 1;
    // Both are freed on every path that reaches here; EVP_MD_CTX_free accepts a null context.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

} // namespace mx::update
