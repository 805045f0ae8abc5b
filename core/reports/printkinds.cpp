/*
 * Holds the print kind tables: a name for each TBillType value by index, and two lists mapping
 * kinds to templates. Bill kinds carry the SQL for their header and lines, while report kinds
 * carry a window class. The SQL builders bind the bill code as :sCode, order lines by SH and
 * rename columns to the titles the templates print. Lookups scan the lists linearly, and
 * templateFileName tries bill kinds before report kinds.
 */
#include "core/reports/printkinds.h"

#include <array>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Indexed by the enum's integer value, so the entries must follow TBillType's order exactly.
constexpr std::array<const char16_t *, PrintKindCount> kNames{
    u"btCKJH", u"btCKTH", u"btSXCH", u"btSXTH", u"btSPRK", u"btSPCK", u"btKCPD", u"btSRDJ",
    u"btZCDJ", u"btSXSK", u"btCKFK", u"btNotGet", u"btNotPay", u"btSXDetail", u"btSTDetail",
    u"btJHDetail", u"btTHDetail", u"btRKDetail", u"btCKDetail", u"btPDDetail", u"btSRDetail",
    u"btZCDetail", u"btSKCount", u"btFKCount", u"btDayReport", u"btMonthReport", u"btYearReport",
    u"btCustomReport", u"btInOutReport", u"btStockView", u"btFKDetail", u"btSKDetail", u"btSpCos",
    u"btEmpCos", u"btCusCos", u"btSCRK", u"btLRTH", u"btJHRK", u"btJCHR", u"btLRCH", u"btJHCK",
    u"btJRHC", u"btGYGHSum", u"btGYTHSum", u"btGYGHDetail", u"btGYTHDetail", u"btSPCKSum",
    u"btSPTHSum", u"btKHSXSUM", u"btKHSTSUM", u"btKHSXDetail", u"btKHSTDetail", u"btSPSXSum",
    u"btSPSTSum", u"btDeptSCRKSUM", u"btDeptSCRKDETAIL", u"btSpSCRKSum", u"btSpSCRKDetail",
    u"btLRTHSUM", u"btLRCKSUM", u"btLRTHDetail", u"btLRCKDETAIL", u"btSPLRRKSum", u"btSPLRCKSUM",
    u"btckdb", u"btDBDetail", u"btJRHCDetail", u"btJCHRDetail", u"btJHRKDetail", u"btJHCHDetail",
};
// Ties the table's size to btJHCHDetail, which holds only while that is the last kind
// PrintKindCount counts.
static_assert(int(TBillType::btJHCHDetail) + 1 == PrintKindCount);

// The header row. A bill kept in one warehouse also hands over that warehouse's name
// (CKName), which a reader wants printed rather than its number.
QString header(const QString &table)
{
    // The plain header, used by the fee, settlement and transfer bills.
    return u"SELECT * FROM "_s + table + u" WHERE BillCode=:sCode"_s;
}

QString headerWithWarehouse(const QString &table)
{
    // The LEFT JOIN keeps the header when no warehouse row matches CKid, CKName then being NULL.
    return u"SELECT h.*, w.CKName AS CKName FROM "_s + table
           + u" h LEFT JOIN ZlCKInfo w ON w.ID = h.CKid WHERE h.BillCode=:sCode"_s;
}

// The packing unit a line was entered in and the count in it (the printout adds 包装数量,
// "2箱(48瓶)", from them).
const QString PackColumns = u"PackDw AS 包装单位,PackQty AS 包装件数"_s;

// The lines of the trade bills under the names their templates print.
QString tradeLines(const QString &table, bool colourBeforePrice)
{
    // Only the order of 颜色 and 单价 differs: the sales bills pass true for colour first, the
    // purchase bills false for price first.
    const QString priceColour = colourBeforePrice ? u"SpColor AS 颜色,SpPrice AS 单价,"_s
                                                  : u"SpPrice AS 单价,SpColor AS 颜色,"_s;
    return u"SELECT SpCode AS 商品编码,SpName AS 商品名称,SpKg AS 规格型号,SpDW AS 单位,"_s + priceColour
        + u"SpQty AS 数量,JK AS 折扣,JKPrice AS 折后价,SpMoney AS 金额,SpNote AS 备注, SH AS 序号,"_s
        + PackColumns + u" FROM "_s
        + table + u" WHERE BillCode=:sCode ORDER BY SH"_s;
}

QString stockLines(const QString &table)
{
    return u"SELECT SpCode AS 商品编码,SpName AS 商品名称,SpKg AS 规格型号,SpDW AS 单位,SpColor AS 颜色,"
           u"SpQty AS 数量,SpPrice AS 单价,SpMoney AS 金额,SpNote AS 备注, SH AS 序号,"_s
        + PackColumns + u" FROM "_s
        + table + u" WHERE BillCode=:sCode ORDER BY SH"_s;
}

QString allLines(const QString &table)
{
    // Every line column under its stored name; addPackQuantities also looks for PackDw, PackQty
    // and SpQty, which cover these lines when their tables carry those columns.
    return u"SELECT * FROM "_s + table + u" WHERE BillCode=:sCode ORDER BY SH"_s;
}

QString settleLines(const QString &table, const QString &done, const QString &open, const QString &now)
{
    // done, open and now title the settled, open and current amounts, so receipts and payments
    // share one statement shape.
    return u"SELECT BusBillCode AS 业务单据号,BillType AS 单据类型,BillMoney AS 单据金额,GetedMoney AS "_s + done
        + u",NotGetMoney AS "_s + open + u",ThisGet AS "_s + now + u",GetNote AS 备注, SH AS 序号 FROM "_s + table
        + u" WHERE BillCode=:sCode ORDER BY SH"_s;
}

QString feeLines(const QString &table, const QString &moneyTitle)
{
    return u"SELECT FeeName AS 费用项目,FeeMoney AS "_s + moneyTitle + u",FeeNote AS 备注, SH AS 序号 FROM "_s
        + table + u" WHERE BillCode=:sCode ORDER BY SH"_s;
}

} // namespace

QString printKindName(TBillType kind)
{
    const int i = int(kind);
    // An out-of-range value gives an empty string instead of reading past the table.
    return i >= 0 && i < PrintKindCount ? QString::fromUtf16(kNames[size_t(i)]) : QString();
}

std::optional<TBillType> printKindFromName(const QString &name)
{
    const QString n = name.trimmed();
    // The enum value is the matching index, e.g. " btsxch" trims and matches without case at index
    // 2, giving btSXCH.
    for (int i = 0; i < PrintKindCount; ++i)
        if (n.compare(QString::fromUtf16(kNames[size_t(i)]), Qt::CaseInsensitive) == 0)
            return TBillType(i);
    return std::nullopt;
}

const QList<BillPrintKind> &billPrintKinds()
{
    using enum TBillType;
    // Static, so findBillPrintKind can return pointers into it. The stock-take names its counted
    // quantity 实际库存, which addPackQuantities reads ahead of 数量.
    static const QList<BillPrintKind> kinds{
        {btCKJH, u"采购进货"_s, u"CKJH"_s, headerWithWarehouse(u"CKJH"_s), tradeLines(u"CKJH_2"_s, false)},
        {btCKTH, u"采购退货"_s, u"CKTH"_s, headerWithWarehouse(u"CKTH"_s), tradeLines(u"CKTH_2"_s, false)},
        {btSXCH, u"销售出货"_s, u"SXCH"_s, headerWithWarehouse(u"SXCH"_s), tradeLines(u"SXCH_2"_s, true)},
        {btSXTH, u"销售退货"_s, u"SXTH"_s, headerWithWarehouse(u"SXTH"_s), tradeLines(u"SXTH_2"_s, true)},
        {btSPRK, u"商品入库"_s, u"SPRK"_s, headerWithWarehouse(u"SPRK"_s), stockLines(u"SPRK_2"_s)},
        {btSPCK, u"商品出库"_s, u"SPCK"_s, headerWithWarehouse(u"SPCK"_s), stockLines(u"SPCK_2"_s)},
        {btKCPD, u"库存盘点"_s, u"KCPD"_s, headerWithWarehouse(u"KCPD"_s),
         u"SELECT SpCode AS 商品编码,SpName AS 商品名称,SpKg AS 规格型号,SpColor AS 颜色,SpPDQty AS 实际库存,"
         u"SpSysQty AS 系统库存,SpDW AS 单位,SpQty AS 损溢数量,SpNote AS 备注, SH AS 序号,"_s
             + PackColumns + u" FROM KCPD_2 WHERE BillCode=:sCode ORDER BY SH"_s},
        {btSRDJ, u"收入单"_s, u"SRDJ"_s, header(u"SRDJ"_s), feeLines(u"SRDJ_2"_s, u"收入金额"_s)},
        {btZCDJ, u"支出单"_s, u"ZCDJ"_s, header(u"ZCDJ"_s), feeLines(u"ZCDJ_2"_s, u"支出金额"_s)},
        {btSXSK, u"收款单"_s, u"SXSK"_s, header(u"SXSK"_s),
         settleLines(u"SXSK_2"_s, u"已收金额"_s, u"未收金额"_s, u"本次收款"_s)},
        {btCKFK, u"付款单"_s, u"JHFK"_s, header(u"JHFK"_s),
         settleLines(u"JHFK_2"_s, u"已付金额"_s, u"未付金额"_s, u"本次付款"_s)},
        {btSCRK, u"生产入库单"_s, u"SCRK"_s, headerWithWarehouse(u"SCRK"_s), allLines(u"SCRK_2"_s)},
        {btLRTH, u"领用退回单"_s, u"LRTH"_s, headerWithWarehouse(u"LRTH"_s), allLines(u"LRTH_2"_s)},
        {btJHRK, u"借货入库单"_s, u"JHRK"_s, headerWithWarehouse(u"JHRK"_s), allLines(u"JHRK_2"_s)},
        {btJCHR, u"借出还入单"_s, u"JCRK"_s, headerWithWarehouse(u"JCRK"_s), allLines(u"JCRK_2"_s)},
        {btLRCH, u"领用出库单"_s, u"LRCH"_s, headerWithWarehouse(u"LRCH"_s), allLines(u"LRCH_2"_s)},
        {btJHCK, u"借货出库单"_s, u"JHCH"_s, headerWithWarehouse(u"JHCH"_s), allLines(u"JHCH_2"_s)},
        {btJRHC, u"借入还出单"_s, u"JRHC"_s, headerWithWarehouse(u"JRHC"_s), allLines(u"JRHC_2"_s)},
        {btckdb, u"调拨单"_s, u"CKDB"_s, header(u"CKDB"_s), stockLines(u"CKDB_2"_s)},
    };
    return kinds;
}

const QList<ReportPrintKind> &reportPrintKinds()
{
    using enum TBillType;
    // Report kinds carry no SQL, only the kind, a title and the report window's class name.
    static const QList<ReportPrintKind> kinds{
        {btRKDetail, u"入库明细"_s, u"TfrmSpRKDetail"_s},
        {btCKDetail, u"出库明细"_s, u"TfrmSPCKDetail"_s},
        {btPDDetail, u"盘点明细"_s, u"TfrmKCPDDetail"_s},
        {btSRDetail, u"收入明细"_s, u"TfrmSRDJDetail"_s},
        {btZCDetail, u"支出明细"_s, u"TfrmZCDJDetail"_s},
        {btInOutReport, u"商品出入库明细报表"_s, u"TfrmInOutDetail"_s},
        {btStockView, u"库存报表"_s, u"TfrmViewStock"_s},
        {btSKDetail, u"收款单明细"_s, u"TfrmSXSKDetail"_s},
        {btSKCount, u"应收客户账款对账单"_s, u"TfrmYSCount"_s},
        {btFKCount, u"应付供应商账款对账单"_s, u"TfrmYFCount"_s},
        {btGYGHSum, u"供应商供货汇总表"_s, u"TfrmGYGHSum"_s},
        {btGYTHSum, u"供应商退货汇总表"_s, u"TfrmGYTHSum"_s},
        {btGYGHDetail, u"供应商供货明细表"_s, u"TfrmGYGHDetail"_s},
        {btGYTHDetail, u"供应商退货明细表"_s, u"TfrmGYTHDetail"_s},
        {btSPCKSum, u"货品采购汇总表"_s, u"TfrmSPCKSum"_s},
        {btSPTHSum, u"货品采购退货汇总表"_s, u"TfrmSPCTSum"_s},
        {btKHSXSUM, u"客户销售汇总表"_s, u"TfrmKHSXSum"_s},
        {btKHSTSUM, u"客户销退汇总表"_s, u"TfrmKHSTSum"_s},
        {btKHSXDetail, u"客户销售明细表"_s, u"TfrmKHSXDetail"_s},
        {btKHSTDetail, u"客户销退明细表"_s, u"TfrmKHSTDETAIL"_s},
        {btSPSXSum, u"货品销售汇总表"_s, u"TfrmSPSXSum"_s},
        {btSPSTSum, u"货品销退汇总表"_s, u"TfrmSpSTSum"_s},
        {btDeptSCRKSUM, u"部门生产入库汇总表"_s, u"TfrmDeptSCSum"_s},
        {btDeptSCRKDETAIL, u"部门生产入库明细表"_s, u"TfrmDeptSCDetail"_s},
        {btSpSCRKSum, u"货品生产入库汇总"_s, u"TfrmSpSCSum"_s},
        {btLRTHSUM, u"领用退回入库汇总表"_s, u"TfrmLRRKSum"_s},
        {btLRCKSUM, u"领用出库汇总表"_s, u"TfrmDeptLRCKSum"_s},
        {btLRTHDetail, u"领用退回明细表"_s, u"TfrmLRRKDetail"_s},
        {btLRCKDETAIL, u"领用出库明细表"_s, u"TfrmDeptLRCKDetail"_s},
        {btSPLRRKSum, u"货品领用入库汇总"_s, u"TfrmSpLRSum"_s},
        {btSPLRCKSUM, u"货品领用出库汇总"_s, u"TfrmSpLRCKSum"_s},
        {btDBDetail, u"调拨明细"_s, u"TfrmCKDBDetail"_s},
        {btJRHCDetail, u"借入还出明细"_s, u"TfrmJRHCDetail"_s},
        {btJCHRDetail, u"借出还入明细"_s, u"TfrmJCHRDetail"_s},
        {btJHRKDetail, u"借货入库明细"_s, u"TfrmJHRKDetail"_s},
        {btJHCHDetail, u"借货出库明细"_s, u"TfrmJHCHDetail"_s},
    };
    return kinds;
}

const BillPrintKind *findBillPrintKind(TBillType kind)
{
    // The first entry of the kind wins, with null when the kind has no bill print entry.
    for (const auto &k : billPrintKinds())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

const ReportPrintKind *findReportPrintKind(TBillType kind)
{
    // The same linear search over the report kinds.
    for (const auto &k : reportPrintKinds())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

QString templateFileName(TBillType kind)
{
    // A kind in both lists takes its bill template; an unknown kind gives an empty name.
    if (const auto *b = findBillPrintKind(kind))
        return b->templateName + TemplateExtension;
    if (const auto *r = findReportPrintKind(kind))
        return r->templateName + TemplateExtension;
    return {};
}

QString templatePath(const QString &appPath, TBillType kind)
{
    const QString file = templateFileName(kind);
    // appPath is joined directly, so it must end with a separator, e.g. "/app/" gives
    // "/app/Reports/" followed by the file name.
    return file.isEmpty() ? QString() : appPath + u"Reports/"_s + file;
}

} // namespace mx
