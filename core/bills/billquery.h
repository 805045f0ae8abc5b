#pragma once

#include "core/bills/billtype.h"
#include "core/data/database.h"
#include "core/data/money.h"
#include "core/data/outcome.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>
#include <utility>
#include <vector>

namespace mx::bills {

// Which bills a list shows by audit state (bsComfir, bsCancel, bsAll).
enum class AuditFilter { Audited, Unaudited, All };

// The list window's query state.
struct BillSearch {
    QDate begin, end;       // business dates, whole days
    QString field;          // header column (or its caption) to search in; empty: none
    QString value;          // searched text; empty: none
    bool like = true;       // contains-search; false: exact match ("精确查询")
    AuditFilter state = AuditFilter::All;

    // The opening state: the current month, all audit states, no field search.
    static BillSearch currentMonth(const QDate &today = QDate::currentDate());
};

// The rows of a list: one value list per bill, in the order of the type's list columns.
// Dates come as QDate (dDate) or QDateTime, flags as bool, money as mx::Money.
struct BillList {
    QStringList fields;
    std::vector<QVariantList> rows;
    Money totalMoney; // sum of BillMoney over the rows (types with a total)
};

Outcome searchBills(Database &db, const BillType &type, const BillSearch &search, BillList *out);
// The statement of a list query (the type's list columns, in their order) and its bound
// values, for a grid that loads the rows itself. Refuses a search field the type lacks.
Outcome billListSql(Database &db, const BillType &type, const BillSearch &search, QString *sql,
                    QVariantMap *params);

// One bill's list columns as stored (raw values by field name), for a list that shows a
// bill saved or audited in place of loading the whole list again. False when missing.
Outcome billListRow(Database &db, const BillType &type, const QString &code, QVariantMap *row, bool *found);

// The period lists of the query panel.
const QStringList &yearItems();  // "上一年", "下一年", "前年", "去年", "今年"
const QStringList &monthItems(); // "1月份" ... "12月份", "全年", "上半年", "下半年"
// The period an item selects; `begin` is the current first date of the query state.
// An unknown item gives an invalid period.
std::pair<QDate, QDate> yearPeriod(const QString &item, const QDate &begin,
                                   const QDate &today = QDate::currentDate());
std::pair<QDate, QDate> monthPeriod(const QString &item, const QDate &begin);

} // namespace mx::bills
