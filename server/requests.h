#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The bodies of the floor app's requests, read and bounded before anything reaches an
// account set: JSON objects of text fields with length limits, ids of a fixed form.
// Numbers stay texts here; the bill service reads them by the desktop's rules.
namespace mx::srv {

inline constexpr int MaxScansPerBatch = 500;
inline constexpr int MaxBodyBytes = 256 * 1024;

struct LoginRequest {
    QString operatorCode;
    QString password;
};

struct DocRequest {
    QString docId; // lower-case UUID
    QString kind;
    QString warehouse;
    QString partner;
    QString goodsClass;
    QString note;
};

struct ScanRequest {
    QString goods;
    QString qty;
    QString unit; // a packing unit's name; empty: the base unit
};

struct BatchRequest {
    QString batchId; // lower-case UUID
    std::vector<ScanRequest> scans;
};

// Each gives an empty text when the body is sound, else the refusal to answer with 400.
QString parseLogin(const QByteArray &body, LoginRequest *out);
QString parseDoc(const QByteArray &body, DocRequest *out);
QString parseBatch(const QByteArray &body, BatchRequest *out);

// A UUID as a phone makes it, in lower case; empty when `text` is none.
QString normalUuid(const QString &text);
// A code from a query string or path: trimmed, at most `maxLength` characters, no control
// characters; false otherwise.
bool boundedCode(const QString &text, int maxLength, QString *out);

} // namespace mx::srv
