/*
 * Loads the server's TLS certificate and private key from a folder, or makes a new self-signed
 * ECDSA P-256 pair when they are missing or unreadable, and reports the certificate's SHA-256
 * fingerprint. OpenSSL objects are held in unique_ptrs whose deleters call the matching OpenSSL
 * free function, so every early return releases them. loadOrMakeCertificate creates the folder,
 * tries readCertificate and keyReadable, and falls back to makeCertificate. makeCertificate writes
 * the key through writePrivate before it writes the certificate through files::writeThenRename.
 * subjectNames gathers the "DNS:" and "IP:" entries that callers pass in as the names.
 */
#include "server/certificate.h"

#include "core/data/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace mx::srv {

namespace {

// Turns an OpenSSL free function, given as a template argument, into a stateless deleter type for
// std::unique_ptr.
template <typename T, void (*F)(T *)>
struct Free {
    void operator()(T *p) const { F(p); }
};
using X509Ptr = std::unique_ptr<X509, Free<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Free<X509_EXTENSION, X509_EXTENSION_free>>;

// Digests the DER encoding with SHA-256: the 32 bytes become 64 lower-case hexadecimal characters
// through toHex. Returns an empty string when X509_digest fails.
QString fingerprintOf(X509 *cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(cert, EVP_sha256(), md, &n) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md), int(n)).toHex());
}

// Reads the whole file into memory and parses the first PEM certificate in it. Returns null when
// the file cannot be opened or holds no certificate that parses.
X509Ptr readCertificate(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray pem = f.readAll();
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// Parses the key only to learn whether it parses; the key object is freed at once.
bool keyReadable(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pem = f.readAll();
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)) != nullptr;
}

// The flag picks which object is serialized, so the other pointer may be null. The key is written
// without a cipher. The bytes are copied out of the memory BIO before the BIO is freed, because
// `data` points into the BIO's own buffer.
QByteArray pemOf(bool key, X509 *cert, EVP_PKEY *pkey)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    const int ok = key ? PEM_write_bio_PrivateKey(bio.get(), pkey, nullptr, nullptr, 0, nullptr, nullptr)
                       : PEM_write_bio_X509(bio.get(), cert);
    if (ok != 1)
        return {};
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(n));
}

// Writes the key under a temporary name created 0600 (never readable by others, not even
// for a moment) and renames it into place.
bool writePrivate(const QString &path, const QByteArray &data)
{
    // A stale temporary file from an earlier failed run is removed first; otherwise O_EXCL would
    // make the open fail.
    const QByteArray tmp = QFile::encodeName(path + u".tmp"_s);
    ::unlink(tmp.constData());
    // O_EXCL guarantees the file is newly created, so mode 0600 applies from its first byte. A
    // mode given to open only takes effect on creation, and the umask can only narrow it.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    // Loops over short writes. Any write returning zero or less, including one interrupted by a
    // signal, abandons the file.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.constData());
            return false;
        }
        done += n;
    }
    // fsync comes before rename, so the new name never points at content that is not yet on disk.
    // The result of close is checked as well.
    const bool ok = ::fsync(fd) == 0 && ::close(fd) == 0;
    // rename replaces an existing key file in one step. The temporary file is removed on every
    // failure path.
    if (!ok || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tmp.constData());
        return false;
    }
    return true;
}

// Builds an extension from OpenSSL's configuration text, for example "critical,CA:FALSE". The
// context names the certificate as both issuer and subject, as a self-signed certificate needs.
// With no configuration database, values cannot refer to config sections. X509_add_ext stores its
// own copy, so ExtPtr frees this one.
bool addExtension(X509 *cert, int nid, const QString &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.toUtf8().constData()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// Steps run in a fixed order: generate the key, choose the serial, set validity, names and
// extensions, then sign. The key file is written before the certificate file. Every failure before
// the certificate write returns the same error naming the certificate path.
Outcome makeCertificate(const Certificate &where, const QStringList &names, QString *fingerprint)
{
    const Outcome failed = Outcome::error(u"不能生成服务器证书："_s + where.certPath);
    KeyPtr key(EVP_EC_gen("P-256"));
    X509Ptr cert(X509_new());
    if (!key || !cert)
        return failed;
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return failed;
    // Clearing the top bit of the first byte turns, for example, 0xF3 into 0x73, so the serial is
    // at most 127 bits.
    serial[0] &= 0x7f; // a positive number
    std::unique_ptr<BIGNUM, Free<BIGNUM, BN_free>> bn(BN_bin2bn(serial, sizeof serial, nullptr));
    X509_NAME *subject = X509_get_subject_name(cert.get());
    const bool built =
        X509_set_version(cert.get(), 2) == 1 && bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()))
        && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600)
        && X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600)
        && X509_set_pubkey(cert.get(), key.get()) == 1
        && X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char *>("Morvix仓库管理软件"), -1, -1, 0)
               == 1
        && X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char *>("mxstock-server"), -1, -1, 0)
               == 1
        && X509_set_issuer_name(cert.get(), subject) == 1
        && addExtension(cert.get(), NID_basic_constraints, u"critical,CA:FALSE"_s)
        && addExtension(cert.get(), NID_key_usage, u"critical,digitalSignature"_s)
        && addExtension(cert.get(), NID_ext_key_usage, u"serverAuth"_s)
        && addExtension(cert.get(), NID_subject_alt_name, names.join(u','))
        && X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
    if (!built)
        return failed;
    const QByteArray keyPem = pemOf(true, nullptr, key.get()), certPem = pemOf(false, cert.get(), nullptr);
    if (keyPem.isEmpty() || certPem.isEmpty() || !writePrivate(where.keyPath, keyPem))
        return failed;
    QString err;
    // The certificate goes through the shared write-then-rename helper. The lambda fills the
    // temporary file the helper names, and the write counts only if every byte was written and
    // flushed.
    const bool written = files::writeThenRename(
        where.certPath, files::Existing::Replace,
        [&](const QString &tmp, QString *error) {
            QFile f(tmp);
            if (f.open(QIODevice::WriteOnly) && f.write(certPem) == certPem.size() && f.flush())
                return true;
            *error = f.errorString();
            return false;
        },
        &err);
    if (!written)
        return Outcome::error(u"不能生成服务器证书："_s + err);
    *fingerprint = fingerprintOf(cert.get());
    return {};
}

} // namespace

QStringList subjectNames()
{
    QStringList names{u"DNS:localhost"_s};
    const QString host = QHostInfo::localHostName();
    if (!host.isEmpty() && host != u"localhost"_s)
        names << u"DNS:"_s + host;
    const QString domain = QHostInfo::localDomainName();
    if (!host.isEmpty() && !domain.isEmpty())
        names << u"DNS:"_s + host + u'.' + domain;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (!a.scopeId().isEmpty() || a.isNull())
            continue;
        const QString ip = u"IP:"_s + a.toString();
        if (!names.contains(ip))
            names << ip;
    }
    if (!names.contains(u"IP:127.0.0.1"_s))
        names << u"IP:127.0.0.1"_s;
    return names;
}

QString certificateFingerprint(const QString &certPath)
{
    const X509Ptr cert = readCertificate(certPath);
    return cert ? fingerprintOf(cert.get()) : QString();
}

// mkpath also succeeds when the folder already exists.
Outcome loadOrMakeCertificate(const QString &folder, const QStringList &names, Certificate *out)
{
    if (!QDir().mkpath(folder))
        return Outcome::error(u"不能创建证书文件夹："_s + folder);
    // The folder is narrowed to owner-only access (0700) on every call. The result of that call is
    // not checked.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Certificate c{QDir(folder).filePath(u"cert.pem"_s), QDir(folder).filePath(u"key.pem"_s), {}};
    const X509Ptr cert = readCertificate(c.certPath);
    // The stored pair is reused only when both the certificate and the key parse. Otherwise a new
    // pair replaces them.
    if (cert && keyReadable(c.keyPath)) {
        ::chmod(QFile::encodeName(c.keyPath).constData(), 0600);
        c.fingerprint = fingerprintOf(cert.get());
        *out = c;
        return {};
    }
    // makeCertificate writes the fingerprint straight into c. On failure, *out is left untouched.
    if (const Outcome o = makeCertificate(c, names, &c.fingerprint); !o)
        return o;
    *out = c;
    return {};
}

} // namespace mx::srv
