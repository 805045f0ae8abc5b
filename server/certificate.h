#pragma once

#include "core/data/outcome.h"

#include <QString>
#include <QStringList>

namespace mx::srv {

// The server's own certificate (phones' cameras need HTTPS): made at the first start,
// self-signed, ECDSA P-256, for the host's names and addresses; the key readable by its
// owner only. The phone trusts it by the fingerprint the desktop's pairing window shows.
struct Certificate {
    QString certPath; // data/floor/cert.pem
    QString keyPath;  // data/floor/key.pem, mode 0600
    QString fingerprint; // SHA-256 of the DER form, 64 lower-case hexadecimal digits
};

// The names a new certificate is made for: "localhost", the host name and every address
// of the machine (link-local IPv6 addresses left out: they need a scope to be reached).
QStringList subjectNames();

// Uses the certificate of `folder` (created with mode 0700 when missing) or makes one for
// `names` ("DNS:..." and "IP:..." entries) when there is none or it cannot be read. A key
// whose file others could read is closed to them first.
Outcome loadOrMakeCertificate(const QString &folder, const QStringList &names, Certificate *out);

// The fingerprint of a PEM certificate file; empty when it cannot be read.
QString certificateFingerprint(const QString &certPath);

} // namespace mx::srv
