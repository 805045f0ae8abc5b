/*
 * Checks, stores, reads and deletes the records of one register, taking every table, column,
 * message and rule from its RegisterDef. A dialog's Record of input texts goes through check
 * (required inputs, numeric defaults, widths, number entries, bar code clash, code uniqueness),
 * then through boundValues, which turns the texts into column values, and insert or update build
 * their SQL from that map inside a transaction. load returns the inputs as dialog texts with the
 * version column appended, and update writes only when that version is still current. remove locks
 * the referring tables, refuses a record still in use, then deletes its empty stock rows, owned
 * rows and the record itself.
 */
#include "core/masterdata/registerservice.h"

#include "core/data/entrynumber.h"
#include "core/data/helpers.h"
#include "core/data/money.h"
#include "core/data/schema.h"
#include "core/masterdata/packs.h"

#include <QDateTime>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx::masterdata {

namespace {

// Trimmed, and never null: an empty input is stored as the empty text, not as NULL, so
// "no bank number" is one value that the uniqueness check finds.
QString text(const Record &r, const QString &field)
{
    const QString t = r.value(field).toString().trimmed();
    return t.isNull() ? u""_s : t;
}

// Reads the key from a class display text; a failed parse or a key of zero or below gives -1,
// which check treats as a missing class and boundValues stores as it is.
int classKey(const QString &display)
{
    bool ok = false;
    const int k = KeyOfText(display.trimmed(), &ok);
    return ok && k > 0 ? k : -1;
}

// A number as the dialogs show it: no trailing zeros, no exponent ("12.5", "3").
QString numberText(Money m)
{
    // Zeros are chopped only after a point, so "1200" stays whole while "12.5000" becomes "12.5"
    // and "3.0000" becomes "3." and then "3".
    QString s = m.toSqlText();
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

QDateTime now()
{
    // The milliseconds are dropped so stamps are whole seconds; insert uses one stamp for both the
    // added and the saved column.
    const QDateTime dt = QDateTime::currentDateTime();
    return dt.addMSecs(-dt.time().msec());
}

} // namespace

QString tooLongText(const QString &label, int width)
{
    // With label "名称 " and width 20 this gives "名称不能超过20个字符，请重新输入。".
    return label.trimmed() + u"不能超过"_s + QString::number(width) + u"个字符，请重新输入。"_s;
}

QString notNumberText(const QString &label)
{
    return entryFaultText(label, EntryFault::NotNumber);
}

QString classDisplayText(Database &db, const QString &classTable, int classId)
{
    // Only a class table that groups a known register goes into the statement; an unknown table, a
    // missing class row or a database error all give the empty text.
    if (!registerOfClassTable(classTable))
        return {};
    try {
        const QVariant name =
            db.scalar(u"SELECT ClassName FROM "_s + classTable + u" WHERE MainID = :id"_s, {{u":id"_s, classId}});
        if (!name.isValid())
            return {};
        return DisplayText(classId, name.toString().trimmed());
    } catch (const DbError &) {
        return {};
    }
}

RegisterService::RegisterService(Database &db, const RegisterDef &def) : m_db(db), m_def(def) {}

QVariant RegisterService::keyParam(const QVariant &key) const
{
    // Counter keys are bound as integers, code keys as trimmed text, so a key "A01 " still finds
    // the row "A01".
    if (m_def.keyIsCounter)
        return key.toInt();
    return key.toString().trimmed();
}

bool RegisterService::haveValue(const QString &field, const QString &value)
{
    // True when any row holds the trimmed value; a database error is not caught here and reaches
    // the caller.
    return m_db
        .scalar(u"SELECT 1 FROM "_s + m_def.table + u" WHERE "_s + field + u" = :v LIMIT 1"_s,
                {{u":v"_s, value.trimmed().isNull() ? u""_s : value.trimmed()}})
        .isValid();
}

Outcome RegisterService::check(Record &record, EditMode mode)
{
    // Required inputs are checked in their listed order and only the first missing one is
    // reported; a class input counts as missing when its text has no key above zero, even if it is
    // not empty.
    for (const auto &req : m_def.required) {
        const InputField *in = m_def.input(req.field);
        const QString v = text(record, req.field);
        const bool missing = in && in->kind == FieldKind::Class ? classKey(v) < 0 : v.isEmpty();
        if (missing)
            return Outcome::warning(req.message, req.field);
    }
    for (const auto &in : m_def.inputs) {
        // Empty numeric inputs take their emptyValue before the number checks below, so an empty
        // discount becomes "1" and passes; the record is changed here and boundValues later reads
        // the filled value.
        if (in.numeric && text(record, in.field).isEmpty())
            record.insert(in.field, in.emptyValue);
    }
    // Texts are never cut to fit their column; numbers are stored exactly as entered or
    // refused.
    for (const auto &in : m_def.inputs) {
        const QString v = text(record, in.field);
        if (in.kind == FieldKind::Text) {
            const int width = schema::textWidth(m_def.table, in.field);
            if (width > 0 && v.size() > width)
                return Outcome::warning(tooLongText(in.label, width), in.field);
        } else if (in.kind == FieldKind::Money || in.kind == FieldKind::Float) {
            Money m;
            if (const EntryFault f = readEntryNumber(v, &m); f != EntryFault::None)
                return Outcome::warning(entryFaultText(in.label, f), in.field);
        }
    }
    // Skipped for registers without a bar code input and for an empty bar code; a packing unit
    // already holding the text gives a warning that names its goods code and unit.
    if (const QString sn = text(record, m_def.barcodeField); !m_def.barcodeField.isEmpty() && !sn.isEmpty()) {
        try {
            QSqlQuery q = m_db.exec(u"SELECT SpCode, PackDw FROM "_s + schema::PackTable + u" WHERE PackSN = :sn"_s,
                                    {{u":sn"_s, sn}});
            if (Database::next(q))
                return Outcome::warning(texts::PackBarcodeOfPack.arg(sn, q.value(0).toString().trimmed(),
                                                                     q.value(1).toString().trimmed()),
                                        m_def.barcodeField);
        } catch (const DbError &e) {
            return Outcome::error(u"保存失败，错误信息："_s + e.message());
        }
    }
    // The code is checked only when adding. A database error in either lookup is returned as an
    // error outcome instead of being thrown, so the retry around insert and update never sees it.
    if (mode == EditMode::Add && !m_def.uniqueMessage.isEmpty()) {
        try {
            if (haveValue(m_def.codeField, text(record, m_def.codeField)))
                return Outcome::warning(m_def.uniqueMessage, m_def.codeField);
        } catch (const DbError &e) {
            return Outcome::error(u"保存失败，错误信息："_s + e.message());
        }
    }
    return Outcome::success();
}

QString RegisterService::stopQuestion(const Record &record) const
{
    // The empty text means no question; the caller asks only when the saved state equals the
    // register's stopped state.
    if (m_def.stateField.isEmpty() || text(record, m_def.stateField) != m_def.stoppedState)
        return {};
    return m_def.stopQuestion;
}

QVariantMap RegisterService::boundValues(const Record &record) const
{
    // Relies on check having passed, so the result of readEntryNumber is not looked at again.
    QVariantMap out;
    for (const auto &in : m_def.inputs) {
        const QString v = text(record, in.field);
        switch (in.kind) {
        case FieldKind::Text:
            out.insert(in.field, v);
            break;
        case FieldKind::Class:
            out.insert(in.field, classKey(v));
            break;
        case FieldKind::Money:
        case FieldKind::Float: {
            Money m; // checked before: within the limit, at most four decimals
            readEntryNumber(v, &m);
            // Money keeps its fixed point value, while a stock limit is stored as a double.
            out.insert(in.field, in.kind == FieldKind::Money ? m.toVariant() : QVariant(m.toDouble()));
            break;
        }
        case FieldKind::Date: {
            // The date of joining keeps no time of day.
            QVariant raw = record.value(in.field);
            // A date may arrive as a date with time, as a date, or as text in the "yyyy-M-d" form;
            // anything unreadable is stored as NULL.
            QDate d = raw.typeId() == QMetaType::QDateTime ? raw.toDateTime().date() : raw.toDate();
            if (!d.isValid())
                d = QDate::fromString(v, u"yyyy-M-d"_s);
            out.insert(in.field, d.isValid() ? QVariant(d) : QVariant());
            break;
        }
        case FieldKind::Integer:
        case FieldKind::DateTime:
            out.insert(in.field, record.value(in.field));
            break;
        }
    }
    return out;
}

Outcome RegisterService::storeError(const DbError &e, EditMode mode)
{
    // A lock wait becomes the busy text. A unique violation while adding means another client
    // stored the same code after check passed, and it gets the register's own message; everything
    // else shows the database text.
    if (m_db.dialect().isLockWait(e.sqlError()))
        return Outcome::warning(OtherUserBusyText);
    if (mode == EditMode::Add && m_db.dialect().isUniqueViolation(e.sqlError()) && !m_def.uniqueMessage.isEmpty())
        return Outcome::warning(m_def.uniqueMessage, m_def.codeField);
    return Outcome::warning(u"提示："_s + e.message());
}

Outcome RegisterService::insert(Record record, const QString &operName, QVariant *newKey)
{
    try {
        // Two clients crossing (a deadlock) go again, one after the other.
        return retryConflicts(m_db, [&]() -> Outcome {
            Transaction tx(m_db);
            Outcome o = check(record, EditMode::Add);
            if (!o)
                return o;
            QVariantMap values = boundValues(record);
            const QDateTime stamp = now();
            if (!m_def.inputDateField.isEmpty())
                values.insert(m_def.inputDateField, stamp);
            if (!m_def.lastModField.isEmpty())
                values.insert(m_def.lastModField, stamp);
            if (!m_def.operField.isEmpty())
                values.insert(m_def.operField, operName.trimmed());
            // Written after the inputs, so a zeroed balance replaces any input of the same name.
            for (const auto &f : m_def.zeroOnInsert)
                values.insert(f, Money().toVariant());
            // QVariantMap keeps its keys sorted, and the columns and the :p0, :p1 marks are built
            // in one pass over it, so each column lines up with its value.
            QStringList cols, marks;
            QVariantMap params;
            int i = 0;
            for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
                cols << it.key();
                const QString p = u":p"_s + QString::number(i);
                marks << p;
                params.insert(p, it.value());
            }
            QString sql = u"INSERT INTO "_s + m_def.table + u" ("_s + cols.join(u", "_s) + u") VALUES ("_s
                          + marks.join(u", "_s) + u')';
            QVariant key;
            // A counter key is read back through RETURNING; a code key is taken from the bound
            // values, so it has to be one of the inputs.
            if (m_def.keyIsCounter) {
                QSqlQuery q = m_db.exec(sql + u" RETURNING "_s + m_def.keyField, params);
                if (Database::next(q))
                    key = q.value(0).toInt();
            } else {
                m_db.exec(sql, params);
                key = values.value(m_def.keyField);
            }
            tx.commit();
            // newKey is set only after the commit, and only on success.
            if (newKey)
                *newKey = key;
            return Outcome::success();
        });
    } catch (const DbError &e) {
        return storeError(e, EditMode::Add);
    }
}

Outcome RegisterService::update(const QVariant &key, Record record, const QString &operName)
{
    // Registers that cannot be modified report success without writing anything.
    if (!m_def.canModify)
        return Outcome::success();
    try {
        // Two clients crossing (a deadlock) go again, one after the other.
        return retryConflicts(m_db, [&]() -> Outcome {
            Transaction tx(m_db);
            Outcome o = check(record, EditMode::Modify);
            if (!o)
                return o;
            QVariantMap values = boundValues(record);
            // A locked code is left out of the SET list, so a changed edtCode is not saved.
            if (m_def.codeLockedOnModify)
                values.remove(m_def.codeField);
            if (!m_def.lastModField.isEmpty())
                values.insert(m_def.lastModField, now());
            if (!m_def.operField.isEmpty())
                values.insert(m_def.operField, operName.trimmed());
            QStringList sets;
            QVariantMap params;
            int i = 0;
            for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
                const QString p = u":p"_s + QString::number(i);
                sets << it.key() + u" = "_s + p;
                params.insert(p, it.value());
            }
            // Only over the version the dialog read: another client's save in between is not
            // overwritten unseen.
            const QString ver = schema::VersionColumn;
            // The version goes up in the same statement that checks it, so a second save from the
            // same read finds no row.
            sets << ver + u" = "_s + ver + u" + 1"_s;
            params.insert(u":key"_s, keyParam(key));
            // A record without a version value binds 0.
            params.insert(u":version"_s, record.value(ver).toLongLong());
            QSqlQuery q = m_db.exec(u"UPDATE "_s + m_def.table + u" SET "_s + sets.join(u", "_s) + u" WHERE "_s
                                        + m_def.keyField + u" = :key AND "_s + ver + u" = :version"_s,
                                    params);
            // No row changed: a row still under the key means its version moved on, otherwise the
            // record is gone; the transaction is not committed in either case.
            if (Database::affected(q) == 0) {
                const bool exists =
                    m_db.scalar(u"SELECT 1 FROM "_s + m_def.table + u" WHERE "_s + m_def.keyField + u" = :key"_s,
                                {{u":key"_s, keyParam(key)}})
                        .isValid();
                return Outcome::warning(exists ? RecordChangedText
                                               : u"提示："_s + u"该记录已不存在，可能已被其他用户删除。"_s);
            }
            tx.commit();
            return Outcome::success();
        });
    } catch (const DbError &e) {
        return storeError(e, EditMode::Modify);
    }
}

Record RegisterService::load(const QVariant &key)
{
    // The inputs come first in dialog order and the version last, so column i belongs to inputs[i]
    // and the version is at inputs.size().
    QStringList cols;
    for (const auto &in : m_def.inputs)
        cols << in.field;
    cols << schema::VersionColumn; // last, after the inputs
    QSqlQuery q = m_db.exec(u"SELECT "_s + cols.join(u", "_s) + u" FROM "_s + m_def.table + u" WHERE "_s
                                + m_def.keyField + u" = :key"_s,
                            {{u":key"_s, keyParam(key)}});
    Record r;
    // A key with no row gives an empty Record.
    if (!Database::next(q))
        return r;
    for (int i = 0; i < int(m_def.inputs.size()); ++i) {
        const InputField &in = m_def.inputs[size_t(i)];
        const QVariant raw = q.value(i);
        switch (in.kind) {
        case FieldKind::Text:
            r.insert(in.field, raw.toString().trimmed());
            break;
        case FieldKind::Class:
            r.insert(in.field, raw.isNull() ? QString() : classDisplayText(m_db, m_def.classTable, raw.toInt()));
            break;
        case FieldKind::Money:
            r.insert(in.field, numberText(Money::fromVariant(raw)));
            break;
        case FieldKind::Float:
            // A NULL limit shows "0"; other values are shown with up to 15 significant digits.
            r.insert(in.field, raw.isNull() ? u"0"_s : QString::number(raw.toDouble(), 'g', 15));
            break;
        case FieldKind::Date:
            r.insert(in.field, readValue(raw, FieldKind::Date));
            break;
        case FieldKind::Integer:
        case FieldKind::DateTime:
            r.insert(in.field, readValue(raw, in.kind));
            break;
        }
    }
    r.insert(schema::VersionColumn, q.value(int(m_def.inputs.size())).toLongLong());
    return r;
}

QVariant RegisterService::referenceValue(const QVariant &key)
{
    // When bills refer to the key itself no query is needed; otherwise the column is read,
    // trimmed, and is invalid when the row no longer exists.
    if (m_def.referenceField.compare(m_def.keyField, Qt::CaseInsensitive) == 0)
        return keyParam(key);
    const QVariant v = m_db.scalar(u"SELECT "_s + m_def.referenceField + u" FROM "_s + m_def.table + u" WHERE "_s
                                       + m_def.keyField + u" = :key"_s,
                                   {{u":key"_s, keyParam(key)}});
    return v.isValid() ? QVariant(v.toString().trimmed()) : QVariant();
}

Outcome RegisterService::checkReferences(const QVariant &key)
{
    // Registers with no references and no stock column are never refused.
    if (m_def.references.empty() && m_def.stockColumn.isEmpty())
        return Outcome::success();
    try {
        const QVariant value = referenceValue(key);
        // A record that is already gone has nothing referring to it, so the delete goes on.
        if (!value.isValid())
            return Outcome::success();
        for (const auto &ref : m_def.references) {
            // The first table holding the value stops the check with inUseText.
            const QVariant hit = m_db.scalar(
                u"SELECT 1 FROM "_s + ref.table + u" WHERE "_s + ref.column + u" = :v LIMIT 1"_s, {{u":v"_s, value}});
            if (hit.isValid())
                return Outcome::warning(m_def.inUseText);
        }
        // Stock left behind would pass to a later record with the same code.
        if (!m_def.stockColumn.isEmpty()
            && m_db.scalar(u"SELECT 1 FROM StockInfo WHERE "_s + m_def.stockColumn
                               + u" = :v AND (COALESCE(SpCount, 0) <> 0 OR COALESCE(SpCosQty, 0) <> 0"
                                 u" OR COALESCE(SpMoney, 0) <> 0) LIMIT 1"_s,
                           {{u":v"_s, value}})
                   .isValid())
            return Outcome::warning(m_def.inUseText);
        return Outcome::success();
    } catch (const DbError &e) {
        return Outcome::error(u"删除失败。错误信息："_s + e.message());
    }
}

Outcome RegisterService::remove(const QVariant &key)
{
    try {
        // Two clients crossing (a deadlock) go again, one after the other.
        return retryConflicts(m_db, [&]() -> Outcome {
            Transaction tx(m_db);
            // No other client may write a bill or a stock row naming the record between the
            // checks and the delete.
            QStringList guarded;
            // Each referring table is listed once; StockInfo is added when the register keeps
            // stock rows.
            for (const auto &ref : m_def.references)
                if (!guarded.contains(ref.table))
                    guarded << ref.table;
            if (!m_def.stockColumn.isEmpty())
                guarded << u"StockInfo"_s;
            // An empty lock statement from the dialect means no lock is run.
            if (const QString lock = m_db.dialect().lockAgainstWriters(guarded); !lock.isEmpty())
                m_db.exec(lock);
            // The checks run after the lock and inside the same transaction, so the deletes below
            // act on what was checked.
            Outcome refs = checkReferences(key);
            if (!refs)
                return refs;
            if (!m_def.stockColumn.isEmpty()) {
                // only empty stock rows are left: they go with the record
                if (const QVariant value = referenceValue(key); value.isValid())
                    m_db.exec(u"DELETE FROM StockInfo WHERE "_s + m_def.stockColumn + u" = :v"_s, {{u":v"_s, value}});
            }
            // Owned rows are found by referenceField; with no owned tables the value is not looked
            // up at all.
            if (const QVariant value = m_def.ownedTables.isEmpty() ? QVariant() : referenceValue(key); value.isValid())
                for (const QString &owned : m_def.ownedTables)
                    m_db.exec(u"DELETE FROM "_s + owned + u" WHERE "_s + m_def.referenceField + u" = :v"_s,
                              {{u":v"_s, value}});
            // The record goes last, after the rows that name it.
            m_db.exec(u"DELETE FROM "_s + m_def.table + u" WHERE "_s + m_def.keyField + u" = :key"_s,
                      {{u":key"_s, keyParam(key)}});
            tx.commit();
            return Outcome::info(u"删除成功。"_s);
        });
    } catch (const DbError &e) {
        // A lock wait here gets the busy text as in storeError; there is no unique case for a
        // delete.
        if (m_db.dialect().isLockWait(e.sqlError()))
            return Outcome::warning(OtherUserBusyText);
        return Outcome::error(u"删除失败。错误信息："_s + e.message());
    }
}

QString RegisterService::listStatement(const Filter &filter) const
{
    // Builds the list statement text from the register's table, list columns and key field for the
    // given filter.
    return masterdata::listStatement(m_def.table, m_def.columns, filter, m_def.keyField);
}

RowSet RegisterService::list(const Filter &filter)
{
    // Loads the list rows through loadRows, passing the same table, columns, filter and key field
    // as listStatement.
    return loadRows(m_db, m_def.table, m_def.columns, filter, m_def.keyField);
}

} // namespace mx::masterdata
