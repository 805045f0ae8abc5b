/*
 * Computes and checks EAN/UPC check digits, warns about typed codes with a wrong one, and gives
 * store-internal EAN-13 codes to goods that lack a bar code. eanCheckDigit is the shared core:
 * isValidEanUpc and barcodeEntryWarning compare a code's last digit with it, and generateBarcodes
 * uses it both to recognise stored internal codes and to finish each new one. Generation runs in
 * one transaction, finding the highest stored internal code before it assigns any.
 */
#include "core/masterdata/barcodes.h"

#include "core/data/schema.h"

using namespace Qt::StringLiterals;

namespace mx::masterdata {

int eanCheckDigit(QStringView body)
{
    if (body.isEmpty())
        return -1;
    int sum = 0;
    // From the right: the digit next to the check digit weighs 3, the next 1, and so on.
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[body.size() - 1 - i];
        if (c < u'0' || c > u'9')
            return -1;
        sum += (c.unicode() - u'0') * (i % 2 == 0 ? 3 : 1);
    }
    // The outer % 10 makes a sum that already ends in 0 give 0, not 10. For example, the body
    // 1234567 weighs 7·3+6+5·3+4+3·3+2+1·3 = 60, so its check digit is 0 and the full code is
    // 12345670.
    return (10 - sum % 10) % 10;
}

bool isValidEanUpc(const QString &code)
{
    const qsizetype n = code.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return false;
    // All but the last character form the body; a non-digit anywhere in it gives -1, so the code
    // is refused.
    const int check = eanCheckDigit(QStringView(code).left(n - 1));
    return check >= 0 && code[n - 1] == QChar(u'0' + check);
}

QString barcodeEntryWarning(const QString &typed)
{
    const QString code = typed.trimmed();
    const qsizetype n = code.size();
    if (n != 8 && n != 12 && n != 13)
        return {};
    const int check = eanCheckDigit(QStringView(code).left(n - 1));
    // Only a code made wholly of digits whose last digit is wrong gets a warning. A non-digit in
    // the body, a matching check digit or a non-digit last character all give the empty text, and
    // so does a 14-digit code, which the length test above already excludes.
    if (check < 0 || isValidEanUpc(code) || code[n - 1] < u'0' || code[n - 1] > u'9')
        return {};
    return BarcodeCheckDigitText.arg(code).arg(check);
}

Outcome generateBarcodes(Database &db, const QStringList &spCodes, QList<GeneratedBarcode> *made)
{
    made->clear();
    try {
        Transaction tx(db);
        // Where the dialect has a numbering lock, taking it first makes a concurrent generator
        // wait here until this transaction ends.
        if (const QString lock = db.dialect().lockNumbering(); !lock.isEmpty())
            db.exec(lock, {{u":numbering"_s, u"ZlSpInfo.SpSN"_s}});
        // The highest code of the internal form stored so far: the running number goes on
        // from there, so no code ever handed out (or typed in that form) comes again.
        const QString low = InternalBarcodePrefix + QString(11, u'0');
        const QString high = InternalBarcodePrefix + QString(11, u'9');
        // In text order, this range takes in every string from 20 followed by eleven zeros to 20
        // followed by eleven nines. Scanning it downwards, the first genuine 13-digit code gives
        // the highest running number.
        QSqlQuery q = db.exec(u"SELECT SpSN FROM ZlSpInfo WHERE SpSN >= :low AND SpSN <= :high ORDER BY SpSN DESC"_s,
                              {{u":low"_s, low}, {u":high"_s, high}});
        // With no internal code stored yet, numbering starts at 1.
        qint64 next = 1;
        while (Database::next(q)) {
            const QString sn = q.value(0).toString();
            // Thirteen digits only: a text that merely sorts among them is no such code.
            if (sn.size() == 13 && eanCheckDigit(sn) >= 0) {
                // Characters 2 to 11 hold the ten-digit running number, between the prefix and the
                // check digit.
                const qint64 running = sn.mid(2, 10).toLongLong();
                next = running + 1;
                break;
            }
        }
        QSqlQuery pick = db.prepare(u"SELECT SpName, SpSN FROM ZlSpInfo WHERE SpCode = :c"_s);
        QSqlQuery give = db.prepare(u"UPDATE ZlSpInfo SET SpSN = :sn, "_s + schema::VersionColumn + u" = "_s
                                    + schema::VersionColumn
                                    + u" + 1 WHERE SpCode = :c AND (SpSN IS NULL OR TRIM(SpSN) = '')"_s);
        QStringList seen;
        for (const QString &raw : spCodes) {
            const QString code = raw.trimmed();
            if (code.isEmpty() || seen.contains(code))
                continue;
            seen << code;
            db.run(pick, {{u":c"_s, code}});
            if (!Database::next(pick))
                continue;
            const QString name = pick.value(0).toString();
            // Goods that already have a bar code are skipped, and no number is used for them.
            if (!pick.value(1).toString().trimmed().isEmpty())
                continue;
            // Ten digits allow running numbers up to 9999999999; past that, the error is returned
            // before the commit.
            if (next > 9999999999LL)
                return Outcome::error(BarcodesExhaustedText);
            // For example, next = 42 gives the body 200000000042, and the check digit is appended
            // to it to make 13 digits.
            const QString body = InternalBarcodePrefix + u"%1"_s.arg(next, 10, 10, QChar(u'0'));
            const QString sn = body + QChar(u'0' + eanCheckDigit(body));
            db.run(give, {{u":sn"_s, sn}, {u":c"_s, code}});
            // The UPDATE changes a row only while its SpSN is still blank. If another client
            // stored a code between the pick and the update, no row changes and the same number
            // goes to the next goods.
            if (Database::affected(give) != 1)
                continue;
            ++next;
            made->push_back({code, name, sn});
        }
        tx.commit();
    } catch (const DbError &e) {
        // After a database error, no code is reported as made.
        made->clear();
        return Outcome::error(u"生成条码失败。错误信息："_s + e.message());
    }
    if (made->isEmpty())
        return Outcome::warning(BarcodesNoneText);
    return Outcome::info(BarcodesDoneText.arg(made->size()));
}

} // namespace mx::masterdata
