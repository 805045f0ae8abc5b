#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/data/sysparams.h"

#include <QDate>
#include <QString>

namespace mx::demo {

// The account set a newcomer opens to see the program at work.
inline const QString DefaultName = QStringLiteral("演示账套");

struct DemoOptions {
    // The last business day of the half year of bills. Today by default, so the overview's
    // last twelve months and the stock warnings always have something to show; with the same
    // anchor and seed two runs write the same master data, bills, lines and stock (only
    // the bill codes and entry times follow the day of the run, as for any saved bill).
    QDate anchor = QDate::currentDate();
    quint32 seed = 20240601;
};

struct DemoSummary {
    int goods = 0, partners = 0, bills = 0, audited = 0;
};

// The refusal of an account set that already holds bills or goods (their codes would mix
// with the demo's); success when it is empty enough to fill. Never throws.
Outcome checkEmpty(Database &db);

// Fills an empty account set with a small trading company: company row, three warehouses,
// 300 goods in a class tree (brands, specifications, colours, bar codes, stock limits),
// 40 suppliers and customers, departments and staff, fee items, two bank accounts and six
// months of bills of all nineteen types. Every bill is saved and audited through
// BillService, as an operator would enter it, so stock, settled amounts and balances are
// those the program itself posts; the last days' bills are partly left provisional. A few
// goods end outside their stock limits. The operator's name comes from `params`.
Outcome fillDemoData(Database &db, const SysParams &params, const DemoOptions &options = {},
                     DemoSummary *summary = nullptr);

} // namespace mx::demo
