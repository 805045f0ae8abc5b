#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/masterdata/listquery.h"
#include "core/masterdata/registers.h"

#include <QVariant>
#include <QVariantMap>

namespace mx::masterdata {

// What the edit dialog does with its inputs.
enum class EditMode { Add = 0, Modify = 1, View = 2 };

// A record as the edit dialog holds it: column name -> the input's value. Texts as typed
// (the service trims them), the class as its display text "7)办公用品", the date of joining
// as a QDate. Columns without an input are absent.
using Record = QVariantMap;

// A record another client saved since the dialog read it: the dialog's save stores nothing.
inline const QString RecordChangedText = QStringLiteral("提示：该记录已被其他用户修改，请重新打开后再修改。");

// Checks, stores, loads, lists and deletes the records of one register. Every refusal
// carries the program's text and the column whose input is to be focused.
class RegisterService {
public:
    RegisterService(Database &db, const RegisterDef &def);

    const RegisterDef &def() const { return m_def; }

    // The checks of the dialog in its order: required inputs, lengths, numbers, and the
    // uniqueness of the code when adding. Empty numeric inputs take their empty value
    // ("0", the discount "1") in *record, as the dialog shows them. Throws nothing: a
    // database error comes back as an error outcome.
    Outcome check(Record &record, EditMode mode);
    // The question asked before a stopped record is saved, or empty.
    QString stopQuestion(const Record &record) const;

    // Stores a new record (check() again, in one transaction). On success the outcome
    // holds the new row's key in *newKey (the code, or the database-assigned number).
    Outcome insert(Record record, const QString &operName, QVariant *newKey = nullptr);
    // Stores the changes of the record with the given key; the code of a register whose
    // code is locked when modifying never changes. Only over the version the record was
    // loaded at (its schema::VersionColumn value, as load() gives it; 0 when absent):
    // refused with RecordChangedText when another client saved the row since.
    Outcome update(const QVariant &key, Record record, const QString &operName);

    // The stored record for the dialog: inputs as texts (money and numbers as their
    // text, the class as its display text, the date of joining as a QDate), and the row's
    // version under schema::VersionColumn. Empty when the row is gone. Throws DbError.
    Record load(const QVariant &key);

    // Whether bills refer to the record: the register's in-use warning, or success.
    Outcome checkReferences(const QVariant &key);
    // Deletes the record after the reference checks, in one transaction:
    // "删除成功。" or "删除失败。错误信息：" + the error's text.
    Outcome remove(const QVariant &key);

    // The list under a filter, ordered by the key. Throws DbError.
    RowSet list(const Filter &filter = {});
    // The statement of that list (its values are the filter's parameters).
    QString listStatement(const Filter &filter = {}) const;

    // HaveValue: whether a row of the register has that trimmed value in the column.
    bool haveValue(const QString &field, const QString &value);

private:
    QVariant referenceValue(const QVariant &key);
    Outcome storeError(const DbError &e, EditMode mode);
    QVariantMap boundValues(const Record &record) const;
    QVariant keyParam(const QVariant &key) const;

    Database &m_db;
    const RegisterDef &m_def;
};

// The class display text of a class key: "7)办公用品", empty when no class has that key.
QString classDisplayText(Database &db, const QString &classTable, int classId);

// The message for a text longer than its column allows.
QString tooLongText(const QString &label, int width);
// The message for a numeric input that is no number.
QString notNumberText(const QString &label);

} // namespace mx::masterdata
