/*
 * Builds the home page's setup checklist from one SQL statement that counts company names,
 * warehouses, goods, partners and rows in every bill table. Once both warehouses and goods exist,
 * the list comes back empty.
 */
#include "core/admin/firststeps.h"

#include "core/bills/billtype.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace mx::admin {

std::vector<FirstStep> firstSteps(Database &db)
{
    // Any bill of any type counts as the first bill; the table names come from the bill
    // type table.
    QStringList bills;
    for (const bills::BillType &t : bills::allBillTypes())
        bills << u"(SELECT COUNT(*) FROM "_s + t.code + u')';
    // Columns 0 to 3 are the company, warehouse, goods and partner counts, and has() reads them by
    // these positions. Column 4 adds the bill tables' counts: 0 + 2 + 0 gives 2 and marks the
    // first bill done.
    QSqlQuery q = db.exec(u"SELECT (SELECT COUNT(*) FROM ZlCompany WHERE TRIM(COALESCE(CompanyName, '')) <> ''), "
                          u"(SELECT COUNT(*) FROM ZlCKInfo), (SELECT COUNT(*) FROM ZlSpInfo), "
                          u"(SELECT COUNT(*) FROM ZlCustom), "_s
                          + bills.join(u" + "_s));
    if (!Database::next(q))
        throw DbError(u"读取账套概况失败。"_s);
    auto has = [&q](int column) { return q.value(column).toLongLong() > 0; };
    const bool warehouses = has(1), goods = has(2);
    if (warehouses && goods)
        return {};
    return {{u"填写企业信息（名称、地址、电话，打印在单据上）"_s, u"$sysset$"_s, has(0)},
            {u"建立仓库"_s, u"$zlckinfo$"_s, warehouses},
            {u"录入货品，或在货品资料中从 Excel 导入"_s, u"$zlspinfo$"_s, goods},
            {u"录入客户和供应商"_s, u"$zlcustom$"_s, has(3)},
            {u"录入第一张单据（采购收货入库）"_s, u"$ckjh$"_s, has(4)}};
}

} // namespace mx::admin
