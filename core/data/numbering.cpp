#include "core/data/numbering.h"

#include "core/data/schema.h"

#include <QThread>

using namespace Qt::StringLiterals;

namespace mx {

QString GetBillCode(Database &db, const QString &table, const QString &field, const QString &prefix,
                    const QDate &day)
{
    const QString t = table.trimmed(), f = field.trimmed(), p = prefix.trimmed();
    if (t.isEmpty() || f.isEmpty() || p.isEmpty())
        return {};
    // Table and field are built into the statement: only our own tables and columns pass.
    const schema::Table *tbl = schema::findTable(t);
    const schema::Column *column = tbl ? tbl->column(f) : nullptr;
    if (!column)
        throw DbError(u"Unknown table or field: "_s + t + u'.' + f);
    const QString dayPrefix = p + day.toString(u"yyyyMMdd"_s);
    const QVariant max = db.scalar(u"SELECT MAX("_s + column->name + u") AS MAXNO FROM "_s + tbl->name
                                       + u" WHERE "_s + column->name + u" LIKE :p"_s,
                                   {{u":p"_s, QString(dayPrefix + u'%')}});
    const QString maxNo = max.toString().trimmed();
    if (maxNo.isEmpty())
        return dayPrefix + u"-00001"_s;
    bool ok = false;
    const int n = maxNo.mid(12, 5).toInt(&ok);
    if (!ok)
        throw DbError(u"单据编号格式错误："_s + maxNo);
    return dayPrefix + u'-' + QString::number(n + 1).rightJustified(5, u'0');
}

QString saveWithFreshCode(Database &db, const QString &table, const QString &field, const QString &prefix,
                          const std::function<void(const QString &)> &store, const QDate &day, int attempts,
                          const std::function<void(const QString &)> &drawn)
{
    const bool ownTx = !db.inTransaction();
    const auto undo = [&] {
        if (ownTx) {
            db.rollback();
        } else {
            QSqlQuery q(db.handle());
            q.exec(u"ROLLBACK TO SAVEPOINT mx_code"_s);
            q.exec(u"RELEASE SAVEPOINT mx_code"_s);
        }
    };
    for (int attempt = 1;; ++attempt) {
        QString code = GetBillCode(db, table, field, prefix, day);
        if (code.isEmpty())
            throw DbError(u"单据编号为空。"_s);
        if (drawn)
            drawn(code);
        if (ownTx)
            db.begin();
        else
            db.exec(u"SAVEPOINT mx_code"_s);
        try {
            // Codes of the table are drawn one transaction at a time: under the lock the
            // highest stored code is final, so the number drawn again here is free unless a
            // bill was stored without the lock. Drawing only before the transaction let
            // clients saving at the same moment take each other's numbers over and over.
            if (const QString lock = db.dialect().lockNumbering(); !lock.isEmpty())
                db.exec(lock, {{u":numbering"_s, table.trimmed().toUpper()}});
            code = GetBillCode(db, table, field, prefix, day);
            store(code);
            if (ownTx)
                db.commit();
            else
                db.exec(u"RELEASE SAVEPOINT mx_code"_s);
            return code;
        } catch (const DbError &e) {
            undo();
            if (!db.dialect().isUniqueViolation(e.sqlError()) || attempt >= attempts)
                throw;
            QThread::msleep(5 * attempt);
        } catch (...) {
            // Whatever the store threw, nothing of the bill may stay behind.
            undo();
            throw;
        }
    }
}

} // namespace mx
