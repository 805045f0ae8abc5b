#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mx::masterdata {

// The check digit of an EAN/UPC number whose other digits are `body` (EAN-8, UPC-A,
// EAN-13 and GTIN-14 share the rule); -1 when `body` holds anything but digits.
int eanCheckDigit(QStringView body);
// 8, 12, 13 or 14 digits ending in their right check digit.
bool isValidEanUpc(const QString &code);

inline const QString BarcodeCheckDigitText =
    QStringLiteral("条码“%1”的校验位不正确（按 EAN/UPC 规则应为 %2），扫描枪将读不出这个条码，请检查后重新录入。");
// The warning for a bar code typed in: a number of EAN/UPC length (8, 12 or 13 digits)
// with a wrong check digit; empty for anything else (other codes are not EAN/UPC numbers).
QString barcodeEntryWarning(const QString &code);

// Store-internal EAN-13 codes: the prefix 20 (GS1 keeps 20-29 for use inside a company),
// a running number of ten digits and the check digit.
inline const QString InternalBarcodePrefix = QStringLiteral("20");

struct GeneratedBarcode {
    QString spCode;
    QString spName;
    QString barcode;
};

inline const QString BarcodesNoneText = QStringLiteral("选中的商品都已有条码，没有需要生成条码的商品。");
inline const QString BarcodesDoneText = QStringLiteral("已为 %1 个商品生成店内条码。");
inline const QString BarcodesExhaustedText = QStringLiteral("店内条码的流水号已用完，无法再生成条码。");

// Gives each goods of `spCodes` that has no bar code the next store-internal code above
// every code of that form already stored, in one transaction that is the only one drawing
// such codes until it commits: two clients never hand out the same code. Goods that have a
// code (or got one from another client meanwhile) keep theirs. The codes given come back
// in *made, in the order of `spCodes`.
Outcome generateBarcodes(Database &db, const QStringList &spCodes, QList<GeneratedBarcode> *made);

} // namespace mx::masterdata
