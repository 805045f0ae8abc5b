/*
 * Holds the one table of report windows: fourteen summaries that total bill lines by partner,
 * department or goods, and detail windows that list bill lines. build() assembles each ReportDef
 * through head(), then summary() or detail() or by hand, from small column and filter helpers, and
 * finally attaches the main menu items that open each window. reportDefs() keeps the result in a
 * function-local static, so it is built on first use and every pointer handed out stays valid.
 * findReport, ReportDef::filter and columnIndex search that table by name.
 */
#include "core/reports/reportdef.h"

#include "core/data/menucatalogue.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace mx::reports {

namespace {

using F = ColumnFormat;
using V = ValueType;

// ReportColumn is filled positionally: SQL expression, result field name, title, value type,
// display format and whether the footer sums the column.
ReportColumn col(const QString &expr, const QString &field, const QString &title, V type = V::Text, F format = F::None,
                 bool sum = false)
{
    return {expr, field, title, type, format, sum};
}

// Header column a.X and line column b.X, shown under the column's own name.
ReportColumn a(const QString &field, const QString &title, V type = V::Text)
{
    // Example: a(u"dDate"_s, ...) selects a.dDate as field dDate; header columns never carry a
    // format or a footer sum.
    return col(u"a."_s + field, field, title, type);
}
ReportColumn b(const QString &field, const QString &title, V type = V::Text, F format = F::None, bool sum = false)
{
    // Only line columns can be formatted and summed, e.g. b(u"SpMoney"_s, ..., F::Money, true).
    return col(u"b."_s + field, field, title, type, format, sum);
}

// Row keys of the summaries.
std::vector<ReportColumn> partnerKey(const QString &codeTitle, const QString &nameTitle)
{
    // Summaries group by code and name both, so one partner code stored under two names yields two
    // rows.
    return {a(u"UnitCode"_s, codeTitle), a(u"TheUnit"_s, nameTitle)};
}
std::vector<ReportColumn> deptKey()
{
    return {a(u"DeptID"_s, u"部门编号"_s, V::Integer), a(u"DeptName"_s, u"部门名称"_s)};
}
std::vector<ReportColumn> goodsKey(const QString &specTitle = u"规格型号"_s)
{
    // The spec title varies by window, e.g. the goods purchase summary passes "规格".
    return {b(u"SpCode"_s, u"货品编码"_s), b(u"SpName"_s, u"货品名称"_s), b(u"SpKg"_s, specTitle),
            b(u"SpDW"_s, u"单位"_s)};
}

ReportFilter partnerFilter(const QString &caption, bool customer, bool typing)
{
    // customer changes only the widget names (btnCustom and cbbCustom against btnUnit and
    // cbbUnit); both kinds filter a.UnitCode with the Partner picker.
    const QString name = customer ? u"Custom"_s : u"Unit"_s;
    return {u"UnitCode"_s,   caption,         u"a.UnitCode"_s,         u"btn"_s + name,
            u"cbb"_s + name, Picker::Partner, FilterValue::CodeBefore, typing};
}
ReportFilter deptFilter()
{
    return {u"DeptID"_s,  u"部门"_s,          u"a.DeptID"_s,          u"btnDept"_s,
            u"cbbDept"_s, Picker::Department, FilterValue::KeyBefore, false};
}
ReportFilter handlerFilter(const QString &column)
{
    // column is the header column naming the handler, e.g. RKMan; the value is free text and
    // typing is allowed.
    return {column, u"经手人"_s, u"a."_s + column, u"btnMan"_s, u"cbbMan"_s, Picker::Employee, FilterValue::Text, true};
}
std::vector<ReportFilter> goodsFilters(const QStringList &captions = {u"货品编码"_s, u"货品名称"_s, u"规格型号"_s})
{
    // captions must hold three entries, read by index; these braces leave the remaining
    // ReportFilter members at their defaults.
    return {{u"SpCode"_s, captions[0], u"b.SpCode"_s, u"btnSpCode"_s, u"cbbSpCode"_s, Picker::GoodsCode},
            {u"SpName"_s, captions[1], u"b.SpName"_s, u"btnSpName"_s, u"cbbSpName"_s, Picker::GoodsName},
            {u"SpKg"_s, captions[2], u"b.SpKg"_s, u"btnKg"_s, u"cbbKg"_s, Picker::GoodsSpec}};
}

// build() fills this by aggregate initialization, so the braced values there must follow this
// member order.
struct SummarySpec {
    QString cls, caption, table;
    std::vector<ReportColumn> key;
    QString qtyTitle, moneyTitle;
    // Goods summaries pass std::nullopt and then get no ReportFilter at all.
    std::optional<ReportFilter> filter;
    TBillType print;
    // Copied into stateRefreshesAtOnce; only the two supplier summaries pass true.
    bool atOnce;
    ViewAction view;
    QString error;
    MessageKind errorKind;
};

// What every row names first: window, caption, kind, bill table, print kind, texts.
ReportDef head(const QString &cls, const QString &caption, ReportKind kind, const QString &table, TBillType print,
               ViewAction view, const QString &error, MessageKind errorKind)
{
    // Columns, filters and the view and refresh members are left for summary(), detail() or
    // build() to set.
    ReportDef d;
    d.windowClass = cls;
    // Drops the first letter of the class, e.g. "TfrmGYGHSum" becomes "frmGYGHSum"; findReport
    // matches either form.
    d.objectName = cls.mid(1);
    d.caption = caption;
    d.kind = kind;
    d.billTable = table;
    d.printKind = print;
    d.view = view;
    d.errorPrefix = error;
    d.errorKind = errorKind;
    return d;
}

ReportDef summary(const SummarySpec &s)
{
    ReportDef d = head(s.cls, s.caption, ReportKind::Summary, s.table, s.print, s.view, s.error, s.errorKind);
    d.columns = s.key;
    // Every key column is also a GROUP BY term, so the two SUM columns below are the only
    // aggregates.
    for (const auto &c : s.key)
        d.groupBy << c.expression;
    // Only TfrmLRRKSum shows its quantity total in the money format; every other summary uses the
    // count format.
    const F qtyFormat = s.cls == u"TfrmLRRKSum"_s ? F::Money : F::Count;
    // Column order is key columns, quantity, amount: goodsKey gives six columns in all, partnerKey
    // or deptKey four.
    d.columns.push_back(col(u"SUM(b.SpQty)"_s, u"SpQty"_s, s.qtyTitle, V::Number, qtyFormat, true));
    d.columns.push_back(col(u"SUM(b.SpMoney)"_s, u"SpMoney"_s, s.moneyTitle, V::Number, F::Money, true));
    if (s.filter)
        d.filters.push_back(*s.filter);
    d.stateRefreshesAtOnce = s.atOnce;
    // Only TfrmKHSTSum opens on a year; every other summary opens on a month.
    d.period = s.cls == u"TfrmKHSTSum"_s ? DefaultPeriod::Year : DefaultPeriod::Month;
    return d;
}

// Also aggregate-initialized in build(); goodsCaptions is the only member with a default, so a
// window that omits it gets the three standard captions.
struct DetailSpec {
    QString cls, caption, table;
    bool inner;
    std::vector<ReportColumn> columns;
    ReportFilter first;
    TBillType print;
    ViewAction view;
    QString emptyText;
    QString error;
    MessageKind errorKind;
    QStringList goodsCaptions = {u"货品编码"_s, u"货品名称"_s, u"规格型号"_s};
};

// Line columns shared by most details, with the formats the windows give them.
// Unit prices are never summed in a footer: a sum of prices means nothing.
std::vector<ReportColumn> lineTail(F priceFormat, bool withPrice = true, bool withNote = true,
                                   const QString &noteTitle = u"备注"_s)
{
    // Example: lineTail(F::Money) gives SpQty, SpPrice, SpMoney, SpNote; lineTail(F::None, false)
    // drops the price, leaving three columns.
    std::vector<ReportColumn> v{b(u"SpQty"_s, u"数量"_s, V::Number, F::Count, true)};
    if (withPrice)
        v.push_back(b(u"SpPrice"_s, u"单价"_s, V::Number, priceFormat));
    v.push_back(b(u"SpMoney"_s, u"金额"_s, V::Number, F::Money, true));
    if (withNote)
        v.push_back(b(u"SpNote"_s, noteTitle));
    return v;
}

ReportDef detail(const DetailSpec &s)
{
    ReportDef d = head(s.cls, s.caption, ReportKind::Detail, s.table, s.print, s.view, s.error, s.errorKind);
    d.innerJoin = s.inner;
    d.columns = s.columns;
    // The window's own filter comes first and the three goods filters follow, so every window
    // built here has four filters.
    d.filters.push_back(s.first);
    for (auto &f : goodsFilters(s.goodsCaptions))
        d.filters.push_back(f);
    // Bill tables whose detail windows refresh at once when the state option changes; the same set
    // also needs a bill code to print.
    static const QStringList atOnce{u"SPRK"_s, u"SPCK"_s, u"KCPD"_s, u"CKDB"_s,
                                    u"JHRK"_s, u"JHCH"_s, u"JRHC"_s, u"JCRK"_s};
    // Decided by the bill table, not the window: e.g. the JHRK and JHCH details refresh at once,
    // the CKJH detail never does.
    d.stateRefreshesAtOnce = atOnce.contains(s.table);
    d.printNeedsBillCode = d.stateRefreshesAtOnce;
    // Only OpenBill windows get a bill type and code column to open from; NoAction and Hidden
    // windows leave them unset.
    if (s.view == ViewAction::OpenBill) {
        d.viewBillType = s.table;
        d.viewCodeColumn = u"BillCode"_s;
    }
    d.viewEmptyText = s.emptyText;
    return d;
}

// The fold expression appends each tail in argument order; head is taken by value, so the caller's
// vectors stay unchanged.
template <typename... L>
std::vector<ReportColumn> join(std::vector<ReportColumn> head, const L &...tails)
{
    (head.insert(head.end(), tails.begin(), tails.end()), ...);
    return head;
}

// t must hold six entries; the 13 columns here occupy indexes 0 to 12, so a lineTail joined after
// them puts SpQty at index 13.
std::vector<ReportColumn> tradeDetail(const QStringList &t)
{
    // t: partner code title, partner name title, person column, goods titles
    // (code, name, spec)
    return {a(u"UnitCode"_s, t[0]),
            a(u"TheUnit"_s, t[1]),
            a(u"BillCode"_s, u"单据编号"_s),
            a(u"dDate"_s, u"业务日期"_s, V::Date),
            a(t[2], u"经手人"_s),
            a(u"DBillCode"_s, u"原始单号"_s),
            a(u"CKid"_s, u"仓库编号"_s, V::Integer),
            a(u"IsSH"_s, u"审核状态"_s, V::Flag),
            a(u"SHMan"_s, u"审核人"_s),
            b(u"SpCode"_s, t[3]),
            b(u"SpName"_s, t[4]),
            b(u"SpKg"_s, t[5]),
            b(u"SpDW"_s, u"单位"_s)};
}

// Unlike tradeDetail the partner titles are fixed and the handler is always SXMan; only the goods
// titles vary.
std::vector<ReportColumn> salesDetail(const QString &codeTitle, const QString &nameTitle)
{
    return {a(u"UnitCode"_s, u"单位编码"_s),
            a(u"TheUnit"_s, u"单位名称"_s),
            a(u"BillCode"_s, u"单据编号"_s),
            a(u"dDate"_s, u"业务日期"_s, V::Date),
            a(u"IsSH"_s, u"审核状态"_s, V::Flag),
            a(u"SHMan"_s, u"审核人"_s),
            a(u"DBillCode"_s, u"原始单号"_s),
            a(u"SXMan"_s, u"经手人"_s),
            b(u"SpCode"_s, codeTitle),
            b(u"SpName"_s, nameTitle),
            b(u"SpKg"_s, u"规格型号"_s),
            b(u"SpDW"_s, u"单位"_s)};
}

// For bills without a partner; person is the header column naming the handler, e.g. RKMan, CKMan
// or PDMan.
std::vector<ReportColumn> otherDetail(const QString &person)
{
    return {a(u"BillCode"_s, u"单据编号"_s), a(u"dDate"_s, u"业务日期"_s, V::Date),
            a(person, u"经手人"_s),          a(u"IsSH"_s, u"审核状态"_s, V::Flag),
            a(u"SHMan"_s, u"审核人"_s),      b(u"SpColor"_s, u"颜色"_s),
            b(u"SpCode"_s, u"商品编码"_s),   b(u"SpName"_s, u"商品名称"_s),
            b(u"SpKg"_s, u"规格及型号"_s),   b(u"SpDw"_s, u"计量单位"_s)};
}

// These bills keep their partner in CusCode and CusName and their original number in OldBillCode,
// and title the note column "商品备注".
std::vector<ReportColumn> lendDetail(const QString &codeTitle, const QString &nameTitle)
{
    return join(std::vector<ReportColumn>{a(u"BillCode"_s, u"单据编号"_s), a(u"OldBillCode"_s, u"原始单号"_s),
                                          a(u"dDate"_s, u"业务日期"_s, V::Date), a(u"JhMan"_s, u"经手人"_s),
                                          a(u"IsSH"_s, u"审核状态"_s, V::Flag), a(u"SHMan"_s, u"审核人"_s),
                                          a(u"CusCode"_s, codeTitle), a(u"CusName"_s, nameTitle),
                                          b(u"SpCode"_s, u"商品编码"_s), b(u"SpName"_s, u"商品名称"_s),
                                          b(u"SpKg"_s, u"规格型号"_s), b(u"SpDw"_s, u"单位"_s)},
                lineTail(F::None, true, true, u"商品备注"_s));
}

std::vector<ReportColumn> deptHead(bool withBillCode)
{
    std::vector<ReportColumn> v{a(u"DeptID"_s, u"部门编号"_s, V::Integer), a(u"DeptName"_s, u"部门名称"_s)};
    if (withBillCode)
        v.push_back(a(u"BillCode"_s, u"单据编号"_s));
    return v;
}

std::vector<ReportDef> build()
{
    using M = MessageKind;
    using VA = ViewAction;
    using enum TBillType;
    // Allows typing for the supplier summaries; the supplier details below build the same filter
    // with typing off.
    const auto supplier = partnerFilter(u"供应商"_s, false, true);
    std::vector<ReportDef> v;
    // Summaries.
    v.push_back(summary({u"TfrmGYGHSum"_s, u"供应商供货汇总报表"_s, u"CKJH"_s,
                         partnerKey(u"供应商编码"_s, u"供应商名称"_s), u"供货总数量"_s, u"供货总金额"_s, supplier,
                         btGYGHSum, true, VA::Hidden, u"生成供应商供货汇总表出错,请重试："_s, M::Warning}));
    v.push_back(summary({u"TfrmGYTHSum"_s, u"采购退货明细报表"_s, u"CKTH"_s,
                         partnerKey(u"供应商编码"_s, u"供应商名称"_s), u"退货总数量"_s, u"退货总金额"_s, supplier,
                         btGYTHSum, true, VA::Hidden, u"生成供应商退货汇总表出错,请重试："_s, M::Warning}));
    // Goods summaries pass std::nullopt as their filter.
    v.push_back(summary({u"TfrmSPCKSum"_s, u"货品采购汇总表"_s, u"CKJH"_s, goodsKey(u"规格"_s), u"采购总数量"_s,
                         u"采购总金额"_s, std::nullopt, btSPCKSum, false, VA::Hidden, u"生成货品采购汇总表出错："_s,
                         M::Error}));
    v.push_back(
        summary({u"TfrmSPCTSum"_s, u"货品采购退货汇总表"_s, u"CKTH"_s, goodsKey(), u"退货总数量"_s, u"退货总金额"_s,
                 std::nullopt, btSPTHSum, false, VA::Hidden, u"生成货品退货汇总报表出错："_s, M::Error}));
    v.push_back(summary({u"TfrmKHSXSum"_s, u"客户销售汇总表"_s, u"SXCH"_s, partnerKey(u"客户编码"_s, u"客户名称"_s),
                         u"销售总数量"_s, u"销售总金额"_s, partnerFilter(u"客户名称"_s, true, true), btKHSXSUM, false,
                         VA::Hidden, u"生成客户销售汇总表出错,请重试："_s, M::Error}));
    v.push_back(summary({u"TfrmKHSTSum"_s, u"客户销退汇总表"_s, u"SXTH"_s, partnerKey(u"单位编码"_s, u"单位名称"_s),
                         u"销退总数量"_s, u"销退总金额"_s, partnerFilter(u"客户"_s, true, true), btKHSTSUM, false,
                         VA::Hidden, u"生成客户销退汇总表出错："_s, M::Error}));
    v.push_back(summary({u"TfrmSPSXSum"_s, u"货品销售汇总表"_s, u"SXCH"_s, goodsKey(), u"总数量"_s, u"总金额"_s,
                         std::nullopt, btSPSXSum, false, VA::NoAction, u"生成货品销售汇总表出错："_s, M::Error}));
    v.push_back(summary({u"TfrmSpSTSum"_s, u"货品销退汇总表"_s, u"SXTH"_s, goodsKey(), u"总数量"_s, u"总金额"_s,
                         std::nullopt, btSPSTSum, false, VA::Hidden, u"生成货品销退明细表出错："_s, M::Error}));
    v.push_back(summary({u"TfrmDeptSCSum"_s, u"部门生产入库汇总表"_s, u"SCRK"_s, deptKey(), u"生产总数量"_s,
                         u"生产总金额"_s, std::nullopt, btDeptSCRKSUM, false, VA::Hidden,
                         u"生成部门生产入库汇总表出错,请重试："_s, M::Warning}));
    v.push_back(summary({u"TfrmSpSCSum"_s, u"货品生产入库汇总表"_s, u"SCRK"_s, goodsKey(), u"总数量"_s, u"总金额"_s,
                         std::nullopt, btSpSCRKSum, false, VA::Hidden, u"生成货品生产入库汇总表出错："_s, M::Error}));
    // Sums LRTH bills; summary() gives this class the money format for its quantity total.
    v.push_back(
        summary({u"TfrmLRRKSum"_s, u"部门领用入库汇总表"_s, u"LRTH"_s, deptKey(), u"退回总数量"_s, u"退回总金额"_s,
                 std::nullopt, btLRTHSUM, false, VA::NoAction, u"生成部门领用退回入库单出错,请重试："_s, M::Warning}));
    v.push_back(
        summary({u"TfrmDeptLRCKSum"_s, u"部门领用出库汇总表"_s, u"LRCH"_s, deptKey(), u"领用出库总量"_s, u"总金额"_s,
                 std::nullopt, btLRCKSUM, false, VA::NoAction, u"生成部门领用出库汇总表出错,请重试："_s, M::Warning}));
    v.push_back(
        summary({u"TfrmSpLRSum"_s, u"货品领用入库汇总表"_s, u"LRTH"_s, goodsKey(), u"领用入库总量"_s, u"总金额"_s,
                 std::nullopt, btSPLRRKSum, false, VA::Hidden, u"生成货品领用入库汇总表出错,请重试："_s, M::Warning}));
    v.push_back(summary({u"TfrmSpLRCKSum"_s, u"货品领用出库汇总表"_s, u"LRCH"_s, goodsKey(), u"出库总数量"_s,
                         u"总金额"_s, std::nullopt, btSPLRCKSUM, false, VA::NoAction,
                         u"生成货品领用出库汇总表出错,请重试："_s, M::Warning}));

    // Details.
    const auto supplierDetail = partnerFilter(u"供  应  商"_s, false, false);
    v.push_back(detail(
        {u"TfrmGYGHDetail"_s, u"供应商供货明细表"_s, u"CKJH"_s, false,
         join(tradeDetail({u"供应商编码"_s, u"供应商名称"_s, u"JhMan"_s, u"货品编码"_s, u"货品名称"_s, u"货品规格"_s}),
              lineTail(F::Money)),
         supplierDetail, btGYGHDetail, VA::OpenBill, u"没有明细信息。"_s, u"统计供应商明细表出错："_s, M::Error}));
    // Here tradeDetail plus lineTail puts SpQty at index 13, the column changed below.
    auto gyth =
        join(tradeDetail({u"供应商编码"_s, u"供应商名称"_s, u"ThMan"_s, u"商品编码"_s, u"商品名称"_s, u"规格"_s}),
             lineTail(F::Money));
    gyth[13].format = F::Money; // this window shows its quantities with the money format
    v.push_back(detail({u"TfrmGYTHDetail"_s, u"供应商退货明细表"_s, u"CKTH"_s, false, gyth,
                        partnerFilter(u"供应商"_s, false, false), btGYTHDetail, VA::OpenBill, u"没有明细信息。"_s,
                        u"统计供应商退货明细表出错："_s, M::Error}));
    // Shared by both customer details, which filter without typing.
    const auto customer = partnerFilter(u"客户名称"_s, true, false);
    v.push_back(detail({u"TfrmKHSXDetail"_s,
                        u"客户销售明细表"_s,
                        u"SXCH"_s,
                        false,
                        join(salesDetail(u"商品编码"_s, u"商品名称"_s), lineTail(F::Money)),
                        customer,
                        btKHSXDetail,
                        VA::NoAction,
                        {},
                        u"生成客户销售明细表出错："_s,
                        M::Error}));
    v.push_back(detail({u"TfrmKHSTDETAIL"_s,
                        u"客户销退明细表"_s,
                        u"SXTH"_s,
                        false,
                        join(salesDetail(u"货品编码"_s, u"货品名称"_s), lineTail(F::Money)),
                        customer,
                        btKHSTDetail,
                        VA::Hidden,
                        {},
                        u"生成客户销退明细表出错："_s,
                        M::Error}));
    // Built with lineTail(F::None, false), so this window has no price column.
    auto deptSC =
        join(deptHead(false),
             std::vector<ReportColumn>{a(u"JhMan"_s, u"经手人"_s), a(u"dDate"_s, u"业务日期"_s, V::Date),
                                       a(u"OldBillCode"_s, u"原始单号"_s), a(u"CKid"_s, u"仓库编号"_s, V::Integer),
                                       a(u"IsSH"_s, u"审核状态"_s, V::Flag), a(u"SHMan"_s, u"审核人"_s),
                                       b(u"SpCode"_s, u"货品编码"_s), b(u"SpName"_s, u"货品名称"_s),
                                       b(u"SpKg"_s, u"规格型号"_s), b(u"SpDW"_s, u"单位"_s)},
             lineTail(F::None, false));
    // This window formats and sums its amounts only.
    for (auto &c : deptSC)
        if (c.field == u"SpQty"_s) {
            c.format = F::None;
            c.footerSum = false;
        }
    v.push_back(detail({u"TfrmDeptSCDetail"_s,
                        u"部门生产入库明细表"_s,
                        u"SCRK"_s,
                        false,
                        deptSC,
                        deptFilter(),
                        btDeptSCRKDETAIL,
                        VA::Hidden,
                        {},
                        u"生成部门生产入库明细表出错："_s,
                        M::Error}));
    v.push_back(detail(
        {u"TfrmLRRKDetail"_s,
         u"部门领用入库明细表"_s,
         u"LRTH"_s,
         false,
         join(deptHead(false),
              std::vector<ReportColumn>{a(u"dDate"_s, u"业务日期"_s, V::Date), a(u"JhMan"_s, u"经手人"_s),
                                        a(u"OldBillCode"_s, u"原始单号"_s), a(u"CKid"_s, u"仓库编号"_s, V::Integer),
                                        a(u"IsSH"_s, u"审核状态"_s, V::Flag), a(u"SHMan"_s, u"审核人"_s),
                                        b(u"SpCode"_s, u"货品编码"_s), b(u"SpName"_s, u"货品名称"_s),
                                        b(u"SpKg"_s, u"规格型号"_s), b(u"SpDW"_s, u"单位"_s)},
              lineTail(F::Price)),
         deptFilter(),
         btLRTHDetail,
         VA::NoAction,
         {},
         u"生成部门领用入库明细表出错,请重试："_s,
         M::Warning}));
    v.push_back(detail({u"TfrmDeptLRCKDetail"_s,
                        u"部门领用出库明细表"_s,
                        u"LRCH"_s,
                        false,
                        join(deptHead(false),
                             std::vector<ReportColumn>{a(u"dDate"_s, u"业务日期"_s, V::Date),
                                                       a(u"JhMan"_s, u"经手人"_s), a(u"IsSH"_s, u"审核状态"_s, V::Flag),
                                                       a(u"SHMan"_s, u"审核人"_s), a(u"OldBillCode"_s, u"原始单号"_s),
                                                       b(u"SpCode"_s, u"货品编码"_s), b(u"SpName"_s, u"货品名称"_s),
                                                       b(u"SpKg"_s, u"规格"_s), b(u"SpDW"_s, u"单位"_s)},
                             lineTail(F::Price)),
                        deptFilter(),
                        btLRCKDETAIL,
                        VA::Hidden,
                        {},
                        u"生成部门领用出库明细表出错 ,请重试："_s,
                        M::Warning}));
    // The other-bill details join with innerJoin set and title their note column "描述".
    v.push_back(detail({u"TfrmSpRKDetail"_s, u"其它入库明细报表"_s, u"SPRK"_s, true,
                        join(otherDetail(u"RKMan"_s), lineTail(F::None, true, true, u"描述"_s)),
                        handlerFilter(u"RKMan"_s), btRKDetail, VA::OpenBill, u"当前没有其它入库明细报表。"_s,
                        u"生成其它入库明细报表出错,请重试："_s, M::Warning}));
    v.push_back(detail({u"TfrmSPCKDetail"_s, u"其它出库明细报表"_s, u"SPCK"_s, true,
                        join(otherDetail(u"CKMan"_s), lineTail(F::None, true, true, u"描述"_s)),
                        handlerFilter(u"CKMan"_s), btCKDetail, VA::OpenBill, u"当前没有其它出库明细报表。"_s,
                        u"生成其它出库明细报表出错,请重试："_s, M::Warning}));
    // The stock-take detail replaces lineTail with counted stock, system stock and the difference
    // in SpQty, which is its only summed column.
    auto kcpd = otherDetail(u"PDMan"_s);
    kcpd.push_back(b(u"SpPDQty"_s, u"实际库存"_s, V::Number));
    kcpd.push_back(b(u"SpSysQty"_s, u"系统库存"_s, V::Number));
    kcpd.push_back(b(u"SpQty"_s, u"损溢数量"_s, V::Number, F::Count, true));
    kcpd.push_back(b(u"SpNote"_s, u"描述"_s));
    // The twelfth braced value overrides goodsCaptions, giving the goods filters the "商品" titles.
    v.push_back(detail({u"TfrmKCPDDetail"_s,
                        u"库存盘点明细报表"_s,
                        u"KCPD"_s,
                        true,
                        kcpd,
                        handlerFilter(u"PDMan"_s),
                        btPDDetail,
                        VA::OpenBill,
                        u"当前没有库存盘点单据。"_s,
                        u"生成库存盘点明细报表出错,请重试："_s,
                        M::Warning,
                        {u"商品编码"_s, u"商品名称"_s, u"商品规格"_s}}));
    v.push_back(
        detail({u"TfrmCKDBDetail"_s, u"仓库调拨单据明细报表"_s, u"CKDB"_s, true,
                join(std::vector<ReportColumn>{a(u"BillCode"_s, u"单据编号"_s), a(u"dDate"_s, u"业务日期"_s, V::Date),
                                               a(u"DBMan"_s, u"经手人"_s), a(u"IsSH"_s, u"审核状态"_s, V::Flag),
                                               a(u"DBNote"_s, u"备注说明"_s), a(u"SHMan"_s, u"审核人"_s),
                                               a(u"OutCKName"_s, u"调出仓"_s), a(u"InCKName"_s, u"调入仓"_s),
                                               b(u"SpCode"_s, u"商品编码"_s), b(u"SpName"_s, u"商品名称"_s),
                                               b(u"SpKg"_s, u"规格型号"_s), b(u"SpDW"_s, u"单位"_s)},
                     lineTail(F::None, true, false)),
                handlerFilter(u"DBMan"_s), btDBDetail, VA::OpenBill, u"当前没有仓库调拨明细报表。"_s,
                u"生成调拨明细报表出错,请重试："_s, M::Warning}));
    v.push_back(
        detail({u"TfrmJHRKDetail"_s, u"借货入库明细报表"_s, u"JHRK"_s, true,
                lendDetail(u"对方单位编码"_s, u"对方单位名称"_s), handlerFilter(u"JhMan"_s), btJHRKDetail, VA::OpenBill,
                u"当前没有借货入库明细报表。"_s, u"生成借货入库明细报表出错,请重试："_s, M::Warning}));
    v.push_back(
        detail({u"TfrmJHCHDetail"_s, u"借货出库明细报表"_s, u"JHCH"_s, true,
                lendDetail(u"对方单位编码"_s, u"对方单位名称"_s), handlerFilter(u"JhMan"_s), btJHCHDetail, VA::OpenBill,
                u"当前没有借货出库明细报表。"_s, u"生成借货出库明细报表出错,请重试："_s, M::Warning}));
    v.push_back(detail({u"TfrmJRHCDetail"_s, u"借入还出明细报表"_s, u"JRHC"_s, true,
                        lendDetail(u"客户编码"_s, u"客户名称"_s), handlerFilter(u"JhMan"_s), btJRHCDetail, VA::OpenBill,
                        u"当前没有借入还出明细报表。"_s, u"生成借入还出明细报表出错,请重试："_s, M::Warning}));
    v.push_back(detail({u"TfrmJCHRDetail"_s, u"借出还入明细报表"_s, u"JCRK"_s, true,
                        lendDetail(u"客户编码"_s, u"客户名称"_s), handlerFilter(u"JhMan"_s), btJCHRDetail, VA::OpenBill,
                        u"当前没有借出还入明细报表。"_s, u"生成借出还入明细报表出错,请重试："_s, M::Warning}));

    // The finance line reports.
    auto bank = [] {
        // The account id is kept among the columns but not shown.
        ReportColumn id = a(u"BankID"_s, u"帐户编号"_s, V::Integer);
        id.hidden = true;
        return std::vector<ReportColumn>{a(u"BankCode"_s, u"卡号"_s), id, a(u"BankName"_s, u"银行名称"_s),
                                         a(u"SHMan"_s, u"审核人"_s)};
    };
    {
        // Built without detail(): no goods filters are added, and the join, view and refresh
        // members are set by hand below.
        ReportDef d = head(u"TfrmSXSKDetail"_s, u"销售收款单明细"_s, ReportKind::Detail, u"SXSK"_s, btSKDetail,
                           VA::OpenBill, u"生成销售收款明细报表出错,请重试："_s, M::Warning);
        d.innerJoin = true;
        d.columns =
            join(std::vector<ReportColumn>{a(u"BillCode"_s, u"单据编号"_s), a(u"dDate"_s, u"业务日期"_s, V::Date),
                                           a(u"UnitCode"_s, u"往来单位编码"_s), a(u"TheUnit"_s, u"往来单位名称"_s),
                                           a(u"SKMan"_s, u"经手人"_s), a(u"IsSH"_s, u"审核状态"_s, V::Flag),
                                           b(u"BusBillCode"_s, u"业务单据号"_s), b(u"BillType"_s, u"单据类型"_s),
                                           b(u"ThisGet"_s, u"收款抵账金额"_s, V::Number, F::Money, true),
                                           b(u"GetNote"_s, u"备注"_s)},
                 bank());
        // Only two filters: the partner filter with the btnUnit and cbbUnit widgets, and the SKMan
        // handler.
        d.filters = {partnerFilter(u"往来单位"_s, false, false), handlerFilter(u"SKMan"_s)};
        d.stateRefreshesAtOnce = true;
        d.viewBillType = u"SXSK"_s;
        d.viewCodeColumn = u"BillCode"_s;
        d.viewEmptyText = u"当前没有销售收款明细报表。"_s;
        v.push_back(d);
    }
    // Income and expenses: the state options apply to them as to every other report.
    for (const bool income : {true, false}) {
        const QString table = income ? u"SRDJ"_s : u"ZCDJ"_s;
        const QString man = income ? u"SRMan"_s : u"ZCMan"_s;
        // The window classes come out as TfrmSRDJDetail and TfrmZCDJDetail.
        ReportDef d = head(u"Tfrm"_s + table + u"Detail"_s, income ? u"收入单据明细报表"_s : u"支出单据明细报表"_s,
                           ReportKind::Detail, table, income ? btSRDetail : btZCDetail, VA::OpenBill,
                           income ? u"生成收入单据明细报表出错："_s : u"生成支出单据明细报表出错："_s, M::Error);
        d.innerJoin = true;
        d.columns =
            join(std::vector<ReportColumn>{a(u"BillCode"_s, u"单据编号"_s), a(u"dDate"_s, u"业务日期"_s, V::Date),
                                           a(man, u"经手人"_s), b(u"FeeName"_s, u"费用项目名称"_s),
                                           b(u"FeeMoney"_s, income ? u"收入金额"_s : u"支出金额"_s, V::Number, F::Money,
                                             true),
                                           b(u"FeeNote"_s, u"描述"_s)},
                 bank());
        // Each gets the handler filter and a fee item filter on b.FeeName, which takes text
        // without typing.
        d.filters = {handlerFilter(man),
                     {u"FeeName"_s, u"费用项目"_s, u"b.FeeName"_s, u"btnFee"_s, u"cbbFee"_s, Picker::FeeItem,
                      FilterValue::Text, false}};
        d.viewBillType = table;
        d.viewCodeColumn = u"BillCode"_s;
        d.viewEmptyText = income ? u"当前没有收入单据明细报表。"_s : u"当前支出单据明细报表。"_s;
        v.push_back(d);
    }

    // The menu items come from the main menu itself, so rights and menu never
    // disagree.
    for (auto &d : v)
        for (const auto &item : menu::mainMenu())
            if (item.action == menu::MenuAction::Page && item.target == d.windowClass)
                d.menuItems << item.name;
    // Each def's menuItems now hold the name of every Page item whose target equals its
    // windowClass exactly; a window with no such item keeps an empty list.
    return v;
}

} // namespace

const ReportFilter *ReportDef::filter(const QString &key) const
{
    // The trimmed key matches the filter key case-insensitively or the caption exactly; the first
    // match is returned, nullptr when none.
    const QString k = key.trimmed();
    for (const auto &f : filters)
        if (f.key.compare(k, Qt::CaseInsensitive) == 0 || f.caption == k)
            return &f;
    return nullptr;
}

int ReportDef::columnIndex(const QString &field) const
{
    // The first column whose field matches case-insensitively; -1 when none does.
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const std::vector<ReportDef> &reportDefs()
{
    // Built on the first call only; the reference and every pointer into the vector stay valid for
    // the rest of the program.
    static const std::vector<ReportDef> defs = build();
    return defs;
}

const ReportDef *findReport(const QString &name)
{
    // Trimmed first; an empty name finds nothing.
    const QString n = name.trimmed();
    if (n.isEmpty())
        return nullptr;
    // Window class and object name match case-insensitively, the caption only exactly; the first
    // def in table order wins.
    for (const auto &d : reportDefs())
        if (d.windowClass.compare(n, Qt::CaseInsensitive) == 0 || d.objectName.compare(n, Qt::CaseInsensitive) == 0
            || d.caption == n)
            return &d;
    // Failing that, a Page menu item found by its exact caption or case-insensitive name leads to
    // the def whose windowClass equals its target.
    for (const auto &item : menu::mainMenu())
        if (item.action == menu::MenuAction::Page
            && (item.caption == n || item.name.compare(n, Qt::CaseInsensitive) == 0))
            for (const auto &d : reportDefs())
                if (d.windowClass == item.target)
                    return &d;
    return nullptr;
}

QStringList windowsRefreshingOnStateChange()
{
    // Listed in reportDefs() order.
    QStringList v;
    for (const auto &d : reportDefs())
        if (d.stateRefreshesAtOnce)
            v << d.windowClass;
    return v;
}

} // namespace mx::reports
