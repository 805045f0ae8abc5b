/*
 * Builds the one table of bill types that the windows and services read, and finds types in it.
 * buildTypes makes the fifteen stock types: base fills the shared fields, a group builder
 * (trading, oneSide or other) or direct assignments set the header layout, and then posting,
 * checks and listMessages fill in stock movement and texts. Assignments made after a helper
 * replace what it set, so the order of the calls decides each final value. typeTable builds the
 * table once, on first use, and appends the finance types after the stock ones. billTypes,
 * allBillTypes and findBillType all read that one table.
 */
#include "core/bills/billtype.h"

#include "core/bills/financetypes.h"

using namespace Qt::StringLiterals;

namespace mx::bills {

// Copies the given values into a new BillType and derives the four window names from the code, so
// "CKJH" gives "TfrmCKJH", "TfrmCKJHBill", "frmCKJH" and "frmCKJHBill". Captions are taken by
// position: 0 for new, 1 for edit and 2 for view. QStringList::value returns an empty string for a
// missing index, so a short list leaves the later captions empty.
BillType typeNames(const QString &code, const QString &name, const QString &prefix, const QStringList &captions,
                   const QString &listCaption, const QString &dataset, const QString &report, const QString &rightsKey)
{
    BillType t;
    t.code = code;
    t.name = name;
    t.prefix = prefix;
    t.listClass = u"Tfrm"_s + code;
    t.entryClass = u"Tfrm"_s + code + u"Bill"_s;
    t.listObject = u"frm"_s + code;
    t.entryObject = u"frm"_s + code + u"Bill"_s;
    t.newCaption = captions.value(0);
    t.editCaption = captions.value(1);
    t.viewCaption = captions.value(2);
    t.listCaption = listCaption;
    t.masterDataset = dataset;
    t.reportKind = report;
    t.rightsKey = rightsKey;
    return t;
}

namespace {

// Returns the nine-column goods grid. Column 0 is the line number, and only quantity (5), price
// (6) and remark (8) are editable. The numeric flag stays false here. Stock types rename the price
// column later through grid[6].title instead of passing priceTitle.
std::vector<GridColumn> goodsGrid(const QString &priceTitle = u"单价"_s)
{
    return {{u"序号"_s, 40, false},      {u"商品编码"_s, 74, false}, {u"商品名称"_s, 133, false},
            {u"规格型号"_s, 118, false}, {u"单位"_s, 60, false},     {u"数量"_s, 64, true},
            {priceTitle, 76, true},      {u"金额"_s, 86, false},     {u"备注"_s, 159, true}};
}

// What every stock type shares, from its code, captions and person column.
BillType base(const QString &code, const QString &name, const QString &prefix, const QStringList &captions,
              const QString &listCaption, const QString &dataset, const QString &report, const QString &rightsKey)
{
    // typeNames runs first, so the code-derived names exist before any group builder changes the
    // type.
    BillType t = typeNames(code, name, prefix, captions, listCaption, dataset, report, rightsKey);
    t.grid = goodsGrid();
    // After the picker, Enter moves through quantity, price and remark. Other types and
    // stock-takes replace this list later with their own.
    t.enterPath = {5, 6, 8};
    t.warehouseField = u"cbbInStock"_s;
    // These are defaults. Each type keeps a text unless it assigns its own after base returns.
    t.msg.duplicateGoods = u"表格中已存在相同编码的货品信息，请重新选择。"_s;
    t.msg.notSavedAudit = u"单据尚未保存，不能执行审核操作。"_s;
    t.msg.auditErrorPrefix = u"错误："_s;
    t.msg.auditErrorKind = MessageKind::Error;
    t.msg.editAudited = u"已审核单据不能修改，请去审后再修改。"_s;
    t.msg.deleteAudited = u"已审核的单据不能删除，请去审后再删除。"_s;
    t.msg.deleteFailedPrefix = u"删除失败。错误信息："_s;
    t.msg.alreadyAudited = u"单据已经处于审核状态，不需再执行此操作。"_s;
    t.msg.alreadyUnaudited = u"单据已经处于未审核状态，不需再执行此操作。"_s;
    t.msg.unauditDone = u"单据去审成功。"_s;
    t.msg.unauditFailedPrefix = u"单据去审失败。"_s;
    return t;
}

// A missing entry falls back to the first one. A one-string noRecord list, as for the purchase
// receipt, gives edit, delete and view the same text. A two-string noBill list gives audit the
// first text and un-audit the second. An empty list leaves all of them empty.
void listMessages(BillType &t, const QStringList &noRecord, const QStringList &noBill,
                  const QString &question)
{
    t.msg.noRecordEdit = noRecord.value(0);
    t.msg.noRecordDelete = noRecord.value(1, noRecord.value(0));
    t.msg.noRecordView = noRecord.value(2, noRecord.value(0));
    t.msg.noBillAudit = noBill.value(0);
    t.msg.noBillUnaudit = noBill.value(1, noBill.value(0));
    t.msg.deleteQuestion = question;
}

// The parameters map to messages in the same order as the entry window's checks. Types with no
// partner pass {} for partner, which leaves partnerMissing empty.
void checks(BillType &t, const QString &partner, const QString &warehouse, const QString &lines,
            const QString &pick)
{
    t.msg.partnerMissing = partner;
    t.msg.warehouseMissing = warehouse;
    t.msg.linesIncomplete = lines;
    t.msg.pickWithoutWarehouse = pick;
}

// sign is +1 for receipts into stock and -1 for issues. cost sets whether cost quantity and money
// move as well. picker and line set the price family the goods picker shows and the family whose
// default price goes into a new line.
void posting(BillType &t, int sign, bool cost, const QString &picker, const QString &line)
{
    t.stockSign = sign;
    t.costBasis = cost;
    t.pickerFamily = picker;
    t.lineFamily = line;
}

// Purchase and sales bills: supplier or customer, total, settlement.
BillType trading(BillType t, PartnerKind partner, const QString &person, const QString &note,
                 const QString &noteTitle, const QStringList &moneyTitles, bool unitCodeShort)
{
    // Takes the base type by value and returns the changed copy, so the call nests directly around
    // base(...).
    t.group = BillGroup::Trading;
    t.partner = partner;
    t.personColumn = person;
    t.noteColumn = note;
    t.originalColumn = u"DBillCode"_s;
    t.hasMoney = true;
    t.partnerField = u"edtCustomName"_s;
    // A supplier bill is blocked from un-audit by payment lines and a customer bill by receipt
    // lines. Every other partner kind also falls to Receipt here, but only Supplier and Customer
    // are passed in.
    t.settle = partner == PartnerKind::Supplier ? SettleCheck::Payment : SettleCheck::Receipt;
    // Only the purchase receipt passes false, so its unit-code column gets the longer title.
    const QString unitCodeTitle = unitCodeShort ? u"往来单位简码"_s : u"往来单位编码"_s;
    // Entries are {field, title, hidden, footerSum}. Those with {} and true are loaded but hidden,
    // and BillMoney alone is summed in the footer. The person and note columns come from the
    // parameters because each trading type names them differently.
    t.listColumns = {{u"BillCode"_s, u"单据编号"_s},
                     {u"dDate"_s, u"业务日期"_s},
                     {person, u"经手人"_s},
                     {u"UnitCode"_s, unitCodeTitle},
                     {u"TheUnit"_s, u"往来单位名称"_s},
                     {u"UnitAddr"_s, {}, true},
                     {u"UnitPhone"_s, {}, true},
                     {u"UnitMan"_s, {}, true},
                     {u"DBillCode"_s, u"原始单号"_s},
                     {u"BillMoney"_s, u"单据金额"_s, false, true},
                     {u"GetedMoney"_s, moneyTitles.value(0), true},
                     {u"NotGetMoney"_s, moneyTitles.value(1), true},
                     {note, noteTitle},
                     {u"IsSH"_s, u"审核状态"_s},
                     {u"IsOver"_s, {}, true},
                     {u"IsPrint"_s, {}, true},
                     {u"OperMan"_s, u"操作员"_s},
                     {u"InputDate"_s, u"录入时间"_s},
                     {u"LastDate"_s, u"最后修改时间"_s},
                     {u"IsFp"_s, u"开票状态"_s, true},
                     {u"FpCode"_s, u"发票号码"_s, true},
                     {u"SHMan"_s, u"审核人"_s}};
    // This is the default search list. The purchase receipt replaces it with its own.
    t.searchFields = {{u"单据编号"_s, u"BillCode"_s},
                      {u"经手人"_s, person},
                      {u"往来单位名称"_s, u"TheUnit"_s},
                      {u"往来单位简码"_s, u"UnitCode"_s},
                      {u"原始单号"_s, u"DBillCode"_s}};
    return t;
}

// Production, requisition, borrowing and lending bills: department or counterpart.
BillType oneSide(BillType t, BillGroup group, PartnerKind partner, const QString &partnerLabel,
                 const QString &warehouseLabel, const QStringList &sideTitles, const QString &warehouseTitle)
{
    // group must be Department or Counterpart. It chooses the control that the partner check
    // focuses and the two columns appended at the end of the list.
    t.group = group;
    t.partner = partner;
    t.personColumn = u"JhMan"_s;
    t.noteColumn = u"JhNote"_s;
    t.originalColumn = u"OldBillCode"_s;
    t.hasMoney = true;
    t.partnerLabel = partnerLabel;
    t.warehouseLabel = warehouseLabel;
    t.noteLabel = u"摘要说明"_s;
    // Any group other than Department is handled as a counterpart here, and gets the partner-name
    // control and the CusCode/CusName columns.
    const bool dept = group == BillGroup::Department;
    t.partnerField = dept ? u"cbbDept"_s : u"edtCustomName"_s;
    t.listColumns = {{u"BillCode"_s, u"单据编号"_s},    {u"dDate"_s, u"业务日期"_s},
                     {u"JhMan"_s, u"经手人"_s},         {u"OldBillCode"_s, u"原始单号"_s},
                     {u"BillMoney"_s, u"单据金额"_s, false, true},
                     {u"GetedMoney"_s, {}, true},       {u"CKid"_s, warehouseTitle},
                     {u"JhNote"_s, u"备注"_s},          {u"IsSH"_s, u"审核状态"_s},
                     {u"OperMan"_s, u"操作员"_s},       {u"InputDate"_s, u"录入时间"_s},
                     {u"LastDate"_s, u"最后修改时间"_s}, {u"SHMan"_s, u"审核人"_s}};
    // Department types add a hidden DeptID and a DeptName titled sideTitles[0]. Counterpart types
    // add CusCode and CusName titled sideTitles[0] and [1]. The department entries in sides pass
    // one title, which is all this branch reads.
    if (dept) {
        t.listColumns.push_back({u"DeptID"_s, {}, true});
        t.listColumns.push_back({u"DeptName"_s, sideTitles.value(0)});
    } else {
        t.listColumns.push_back({u"CusCode"_s, sideTitles.value(0)});
        t.listColumns.push_back({u"CusName"_s, sideTitles.value(1)});
    }
    // These types search only by code, person and original number, because their partner columns
    // are appended after the shared list.
    t.searchFields = {{u"单据编号"_s, u"BillCode"_s}, {u"经手人"_s, u"JhMan"_s}, {u"原始单号"_s, u"OldBillCode"_s}};
    return t;
}

// Other receipt and issue: note and remark, no money.
BillType other(BillType t, const QString &person, const QString &note, const QString &remark,
               const QString &noteLabel, const QString &warehouseLabel)
{
    // partner and hasMoney keep their BillType defaults (None and false), because base does not
    // set them. Nothing in the list or search refers to a partner.
    t.group = BillGroup::Other;
    t.personColumn = person;
    t.noteColumn = note;
    t.remarkColumn = remark;
    t.noteLabel = noteLabel;
    t.remarkLabel = u"备注信息"_s;
    t.warehouseLabel = warehouseLabel;
    // Prices are required here even though the bill carries no total.
    t.requirePrice = true;
    // Enter skips the remark column and stops after price.
    t.enterPath = {5, 6};
    t.listColumns = {{u"BillCode"_s, u"单据编号"_s}, {u"dDate"_s, u"业务日期"_s},
                     {person, u"经手人"_s},          {note, noteLabel},
                     {remark, u"备注"_s},            {u"IsSH"_s, u"审核状态"_s},
                     {u"IsPrint"_s, {}, true},       {u"OperMan"_s, u"操作员"_s},
                     {u"InputDate"_s, u"录入时间"_s}, {u"LastDate"_s, u"最后修改时间"_s},
                     {u"SHMan"_s, u"审核人"_s}};
    t.searchFields = {{u"单据编号"_s, u"BillCode"_s}, {u"经手人"_s, person}};
    return t;
}

// Push order is the menu order that billTypes exposes: four trading types, seven department and
// counterpart types, the two other-receipt-and-issue types, the transfer and the stock-take.
// Per-type overrides come last in each block so that they win over the helpers.
std::vector<BillType> buildTypes()
{
    std::vector<BillType> v;
    // Two shared wordings for the incomplete-lines check. Most types take one of these, and a few
    // pass their own text.
    const QString linesLong = u"表格中的商品资料填写不完整。如，数量，单价等"_s;
    const QString linesShort = u"表格中的商品资料填写不完整。"_s;

    {
        BillType t = trading(base(u"CKJH"_s, u"采购入库单"_s, u"JH."_s,
                                  {u"新建采购入库单"_s, u"编辑采购入库单"_s, u"查看采购入库单"_s},
                                  u"采购收货单管理"_s, u"dsQryCKJH1"_s, u"btCKJH"_s, u"mmCKJH"_s),
                             PartnerKind::Supplier, u"JhMan"_s, u"JhNote"_s, u"采购说明"_s,
                             {u"已付金额"_s, u"未付金额"_s}, false);
        t.partnerLabel = u"供 应  商"_s;
        t.warehouseLabel = u"收货仓"_s;
        t.noteLabel = u"采购备注"_s;
        // Among the stock types this is the one whose un-audit also copies the line colour into
        // the stock row.
        t.unauditCopiesColor = true;
        // Purchases add quantity and cost, and both the picker and new lines use the JH price
        // family.
        posting(t, +1, true, u"JH"_s, u"JH"_s);
        checks(t, u"请选择供应商。"_s, u"请选择进货仓。"_s, linesLong, u"请选择货品入库仓。"_s);
        listMessages(t, {u"当前没有采购入库单记录。"_s}, {u"当前没有采购入库单据。"_s, u"没有采购入库单据。"_s},
                     u"是否真的要删除当前选中的采购入库单？"_s);
        // Replaces the list set by trading. It has the same five entries, but unit code comes
        // before unit name.
        t.searchFields = {{u"单据编号"_s, u"BillCode"_s},
                          {u"经手人"_s, u"JhMan"_s},
                          {u"往来单位简码"_s, u"UnitCode"_s},
                          {u"往来单位名称"_s, u"TheUnit"_s},
                          {u"原始单号"_s, u"DBillCode"_s}};
        // base leaves settled empty, so only the trading types, which set it, have a text for
        // blocked un-audits.
        t.msg.settled = u"单据去审失败，已发生付款记录，此单据不能去审。"_s;
        v.push_back(t);
    }
    {
        BillType t = trading(base(u"CKTH"_s, u"采购退货单"_s, u"TH."_s,
                                  {u"新建采购退货单"_s, u"编辑采购退货单"_s, u"浏览采购退货单"_s},
                                  u"采购退货单管理"_s, u"dsQryCKTH1"_s, u"btCKTH"_s, u"mmCKTH"_s),
                             PartnerKind::Supplier, u"ThMan"_s, u"ThNote"_s, u"退货说明"_s,
                             {u"已收账款"_s, u"未收账款"_s}, true);
        t.partnerLabel = u"供 应  商"_s;
        t.warehouseLabel = u"退货仓库 "_s;
        t.noteLabel = u"退货备注"_s;
        // The grid was copied into t by base, so renaming the price column here affects only this
        // type.
        t.grid[6].title = u"退价"_s;
        t.requirePrice = true;
        // A purchase return takes stock out at cost. The picker still shows purchase prices, while
        // new lines take the TH family's price.
        posting(t, -1, true, u"JH"_s, u"TH"_s);
        checks(t, u"请选择待退货的供应商名称。"_s, u"请选择退货仓库。"_s, linesShort, u"请选择货品退货仓。"_s);
        listMessages(t, {u"当前没有采购退货单记录。"_s}, {u"当前没有采购退货单据。"_s},
                     u"是否真的要删除当前选中的采购退货单？"_s);
        t.msg.alreadyAudited = u"单据已经处于审核状态，不能执行此操作。"_s;
        t.msg.alreadyUnaudited = u"单据已经处于未审核状态。不需执行此操作。"_s;
        t.msg.settled = u"单据去审失败，已有付款记录，不能去审。"_s;
        t.msg.editAudited = u"已审核的单据不能修改，请去审后再修改。"_s;
        v.push_back(t);
    }
    {
        BillType t = trading(base(u"SXCH"_s, u"销售出货单"_s, u"SX."_s,
                                  {u"新建销售出货单"_s, u"编辑销售出库单"_s, u"浏览销售出货单"_s},
                                  u"销售出库单管理"_s, u"dsQrySXCH1"_s, u"btSXCH"_s, u"mmSXCH"_s),
                             PartnerKind::Customer, u"SXMan"_s, u"SxNote"_s, u"销售说明"_s,
                             {u"已收金额"_s, u"未收金额"_s}, true);
        t.partnerLabel = u"销售客户"_s;
        t.warehouseLabel = u"出货仓"_s;
        t.noteLabel = u"销售备注"_s;
        t.grid[6].title = u"售价"_s;
        t.requirePrice = true;
        // Sales remove stock without moving cost.
        posting(t, -1, false, u"SX"_s, u"SX"_s);
        checks(t, u"请选择销售出库客户。"_s, u"请选择出库仓库。"_s, u"表格中的商品资料填写不完整。如数量，单价等"_s,
               u"请选择货品出库仓。"_s);
        listMessages(t, {u"当前没有销售出货单记录。"_s}, {u"当前没有销售出货单据。"_s},
                     u"是否真的要删除当前选中的销售出货单？"_s);
        t.msg.auditErrorPrefix = u"提示："_s;
        // base's Error kind is replaced here, so this type shows audit errors as warnings.
        t.msg.auditErrorKind = MessageKind::Warning;
        t.msg.alreadyAudited = u"单据已经处于审核状态，不需执行此操作。"_s;
        t.msg.alreadyUnaudited = u"单据已经处于未审核状态，不需执行此操作。"_s;
        t.msg.settled = u"单据去审失败，已有收款记录，不能去审。"_s;
        t.msg.editAudited = u"已审核的单据不能修改，请去审后再修改。"_s;
        t.msg.deleteAudited = u"单据已审核不能删除，请去审后再删除。"_s;
        t.msg.deleteFailedPrefix = u"单据删除失败。错误信息："_s;
        v.push_back(t);
    }
    {
        BillType t = trading(base(u"SXTH"_s, u"销售退货单"_s, u"ST."_s,
                                  {u"新建销售退货单"_s, u"编辑销售退货单"_s, u"浏览销售退货单"_s},
                                  u"销售退货单管理"_s, u"dsQrySXTH1"_s, u"btSXTH"_s, u"mmSXTH"_s),
                             PartnerKind::Customer, u"SXMan"_s, u"SxNote"_s, u"销退说明"_s,
                             {u"已付金额"_s, u"未付金额"_s}, true);
        t.partnerLabel = u"销售客户"_s;
        t.warehouseLabel = u"退货仓库 "_s;
        t.noteLabel = u"销退备注"_s;
        t.grid[6].title = u"退价"_s;
        t.requirePrice = true;
        // A sales return brings stock back without moving cost, and new lines take the ST family's
        // price.
        posting(t, +1, false, u"SX"_s, u"ST"_s);
        checks(t, u"请选择销退的客户名称。"_s, u"请选择退货仓库。"_s, linesShort, u"请选择货品退货仓。"_s);
        listMessages(t, {u"当前没有销售退货单记录。"_s}, {u"当前没有销售退货单据。"_s},
                     u"是否真的要删除当前选中的销售退货单？"_s);
        t.msg.notSavedAudit = u"本单据尚未保存，不能执行审核操作。"_s;
        t.msg.auditErrorPrefix = u"提示："_s;
        t.msg.auditErrorKind = MessageKind::Warning;
        t.msg.alreadyAudited = u"单据已经处于审核状态。不需要执行此操作"_s;
        t.msg.alreadyUnaudited = u"单据已经处于未审核状态。不需要执行此操作"_s;
        t.msg.settled = u"单据去审失败，已有收款记录，不能去审。"_s;
        t.msg.editAudited = u"已审核单据不能修改，请去审后再修改。。。"_s;
        t.msg.deleteFailedPrefix = u"单据删除失败。错误信息："_s;
        // Copied into the messages as a flag. This type sets it to true, while base leaves it
        // false.
        t.msg.skipEmptyCodeOnEdit = true;
        v.push_back(t);
    }

    // Department bills.
    struct Side {
        // The entries in sides are brace-initialised by position, so they must follow this member
        // order exactly. Adding or reordering a member shifts every value after it.
        QString code, name, prefix;
        QStringList captions;
        QString list, dataset, report, rights;
        QString partnerLabel, warehouseLabel;
        QStringList sideTitles;
        QString warehouseTitle;
        int sign;
        bool cost;
        QString partnerMissing, warehouseMissing, pick;
        QStringList noRecord, noBill;
        QString question;
    };
    // The labels keep their trailing space, and cpTitles is shared by the counterpart entries that
    // pass it.
    const QString dept = u"领用部门 "_s;
    const QString cp = u"对方单位"_s;
    const QStringList cpTitles{u"对方单位编号"_s, u"对方单位名称"_s};
    // Seven entries: three department bills first, then four borrowing and lending bills. In each,
    // sign and cost come right after warehouseTitle.
    const std::vector<Side> sides{
        {u"SCRK"_s, u"生产入库单"_s, u"SC."_s, {u"新建生产入库单"_s, u"编辑生产入库单"_s, u"查看生产入库单"_s},
         u"生产入库单据管理"_s, u"dsQrySCRK"_s, u"btSCRK"_s, u"mmSCRK"_s, u"生产部门 "_s, u"入库仓库 "_s,
         {u"生产部门"_s}, u"仓库编号"_s, +1, true, u"请选择生产部门。"_s, u"请选择入库的仓库。"_s, u"请选择入库仓。"_s,
         {u"当前没有生产产品入库单记录。"_s, u"当前没有生产产品入库记录。"_s, u"当前没有生产产品入库记录。"_s},
         {u"当前没有生产产品入库单据。"_s, u"没有生产产品入库单据。"_s}, u"是否真的要删除当前选中的生产产品入库单？"_s},
        {u"LRCH"_s, u"领用品出库单"_s, u"LC."_s,
         {u"新建领用品出库单"_s, u"编辑领用品出库单"_s, u"查看领用品出库单"_s}, u"领用出库单据管理"_s,
         u"dsQryLRCH"_s, u"btLRCH"_s, u"mmLRCH"_s, dept, u"领料仓"_s, {u"领用部门"_s}, u"仓库编号"_s, -1, false,
         u"请选择领用部门。"_s, u"请选择领料仓。"_s, u"请选择领料仓。"_s,
         {u"当前没有领用品出库单记录。"_s, u"当前没有领用品出库单记录。"_s, u"当前没有领用品出库记录。"_s},
         {u"当前没有领用品出库单据。"_s, u"没有领用品出库单据。"_s}, u"是否真的要删除当前选中的领用品出库单？"_s},
        {u"LRTH"_s, u"领用品退回入库单"_s, u"LT."_s,
         {u"新建领用品退回入库单"_s, u"编辑领用品退回入库单"_s, u"查看领用品退回入库单"_s}, u"领用品退回入库管理"_s,
         u"dsQryLRTH"_s, u"btLRTH"_s, u"mmLRRK"_s, dept, u"退入仓库 "_s, {u"领用部门"_s}, u"仓库编码"_s, +1, true,
         u"请选择领用部门。"_s, u"请选择退入的仓库。"_s, u"请选择货品退入仓。"_s,
         {u"当前没有领用品退回入库单记录。"_s, u"当前没有领用品退回入库单记录。"_s, u"当前没有领用品退回入库记录。"_s},
         {u"当前没有领用品退回入库单据。"_s, u"没有领用品退回入库单据。"_s},
         u"是否真的要删除当前选中的领用品退回入库单？"_s},
        {u"JHRK"_s, u"借货入库单"_s, u"JR."_s, {u"新建借货入库单"_s, u"编辑借货入库单"_s, u"查看借货入库单"_s},
         u"借货入库单据管理"_s, u"dsQryJHRK"_s, u"btJHRK"_s, u"mmJHRK"_s, cp, u"借入仓"_s,
         {u"往来单位编码"_s, u"往来单位名称"_s}, u"仓库编号"_s, +1, true, u"请选择对方单位。"_s, u"请选择借入仓。"_s,
         u"请选择货品入库仓。"_s, {u"当前没有借货入库单记录。"_s, u"当前没有借货入库记录。"_s, u"当前没有借货入库记录。"_s},
         {u"当前没有借货入库单据。"_s, u"没有借货入库单据。"_s}, u"是否真的要删除当前选中的借货入库单？"_s},
        {u"JHCH"_s, u"借货出库单"_s, u"JC."_s, {u"新建借货出库单"_s, u"编辑借货出库单"_s, u"查看借货出库单"_s},
         u"货品借出单据管理"_s, u"dsQryJHCH"_s, u"btJHCK"_s, u"mmJHCK"_s, cp, u"借出仓"_s, cpTitles, u"仓库编号"_s,
         -1, false, u"请选择对方单位。"_s, u"请选择借出仓。"_s, u"请选择出货仓。"_s,
         {u"当前没有借货出库单记录。"_s, u"当前没有借货出库记录。"_s, u"当前没有借货出库记录。"_s},
         {u"当前没有借货出库单据。"_s, u"没有借货出库单据。"_s}, u"是否真的要删除当前选中的借货出库单？"_s},
        {u"JCRK"_s, u"借出还入单"_s, u"JC."_s, {u"新建借出还入单"_s, u"编辑借出还入单"_s, u"查看借出还入单"_s},
         u"借出还入单据管理"_s, u"dsQryJCRK"_s, u"btJCHR"_s, u"mmJCRK"_s, cp, u"还入仓"_s, cpTitles, u"仓库编号"_s,
         +1, true, u"请选择对方单位。"_s, u"请选择还入仓。"_s, u"请选择入库仓。"_s,
         {u"当前没有借出还入单记录。"_s, u"当前没有借出还入记录。"_s, u"当前没有借出还入记录。"_s},
         {u"当前没有借出还入单据。"_s, u"没有借出还入单据。"_s}, u"是否真的要删除当前选中的借出还入单？"_s},
        {u"JRHC"_s, u"借入还出单"_s, u"HC."_s, {u"新建借入还出单"_s, u"编辑借入还出单"_s, u"查看借入还出单"_s},
         u"借入还出单据管理"_s, u"dsQryJRHC"_s, u"btJRHC"_s, u"mmJRHC"_s, cp, u"还出仓"_s, cpTitles, u"仓库编号"_s,
         -1, false, u"请选择对方单位。"_s, u"请选择还出仓。"_s, u"请选择出货仓。"_s,
         {u"当前没有借入还出单记录。"_s, u"当前没有借入还出记录。"_s, u"当前没有借入还出单记录。"_s},
         {u"当前没有借入还出单据。"_s, u"没有借入还出单据。"_s}, u"是否真的要删除当前选中的借入还出单？"_s},
    };
    // Each Side becomes one BillType, built with the same order of calls as the trading blocks.
    for (const Side &s : sides) {
        // Department types are recognised by code alone. A new department bill added to sides must
        // also be named here, or it is built as a counterpart type.
        const bool isDept = s.code == u"SCRK"_s || s.code == u"LRCH"_s || s.code == u"LRTH"_s;
        BillType t = oneSide(base(s.code, s.name, s.prefix, s.captions, s.list, s.dataset, s.report, s.rights),
                             isDept ? BillGroup::Department : BillGroup::Counterpart,
                             isDept ? PartnerKind::Department : PartnerKind::Counterpart, s.partnerLabel,
                             s.warehouseLabel, s.sideTitles, s.warehouseTitle);
        // Inbound types show the purchase price, outbound ones the sale price.
        posting(t, s.sign, s.cost, s.sign > 0 ? u"JH"_s : u"SX"_s, s.sign > 0 ? u"JH"_s : u"SX"_s);
        // All seven types use the long wording for incomplete lines.
        checks(t, s.partnerMissing, s.warehouseMissing, linesLong, s.pick);
        listMessages(t, s.noRecord, s.noBill, s.question);
        v.push_back(t);
    }

    {
        // Other receipt: no partner, with note and remark columns.
        BillType t = other(base(u"SPRK"_s, u"其它入库单"_s, u"RK."_s,
                                {u"新建其它入库单"_s, u"编辑其它入库单"_s, u"浏览其它入库单"_s}, u"其它入库单管理"_s,
                                u"dsQrySPRK1"_s, u"btSPRK"_s, u"mmRKDJ"_s),
                           u"RKMan"_s, u"RKNote"_s, u"RKRemark"_s, u"入库说明"_s, u"入货仓"_s);
        // Receipts add stock at cost. New lines take the RK family's price.
        posting(t, +1, true, u"JH"_s, u"RK"_s);
        // An empty partner text, because this type has no partner to check.
        checks(t, {}, u"请选择入库仓库。"_s, linesShort, u"请选择货品入库仓。"_s);
        listMessages(t, {u"当前没有商品入库单记录。"_s}, {u"没有其它入库单据。"_s, u"当前没有商品入库单据。"_s},
                     u"是否真的要删除当前选中的商品入库单？"_s);
        t.msg.auditErrorPrefix = u"提示："_s;
        t.msg.auditErrorKind = MessageKind::Warning;
        t.msg.alreadyAudited = u"单据已经处于审核状态，不需执行此操作。"_s;
        t.msg.alreadyUnaudited = u"单据已经处于未审核状态，不需执行此操作。"_s;
        t.msg.editAudited = u"已审核的单据不能修改，请去审后再修改。"_s;
        t.msg.deleteAudited = u"单据已审核不能删除，请去审后再删除。"_s;
        t.msg.deleteFailedPrefix = u"单据删除失败。错误信息："_s;
        t.msg.skipEmptyCodeOnEdit = true;
        v.push_back(t);
    }
    {
        BillType t = other(base(u"SPCK"_s, u"其它出库单"_s, u"CK."_s,
                                {u"新建其它出库单"_s, u"编辑其它出库单"_s, u"浏览其它出库单"_s}, u"其它出库单管理"_s,
                                u"dsQrySPCK1"_s, u"btSPCK"_s, u"mmCKDJ"_s),
                           u"CKMan"_s, u"CKNote"_s, u"CKRemark"_s, u"出库说明"_s, u"出货仓"_s);
        // Other issue: removes stock without moving cost. The picker shows sales prices.
        posting(t, -1, false, u"SX"_s, u"CK"_s);
        checks(t, {}, u"请选择出库的仓库。"_s, linesShort, u"请选择货品出库仓。"_s);
        listMessages(t, {u"当前没有商品出库单记录。"_s}, {u"当前没有商品出库单据。"_s},
                     u"是否真的要删除当前选中的商品出库？"_s);
        t.msg.notSavedAudit = u"本单据尚未保存，不能执行审核操作。"_s;
        // Only the prefix changes. auditErrorKind keeps base's Error, unlike the other receipt,
        // which switches to Warning.
        t.msg.auditErrorPrefix = u"审核失败。"_s;
        t.msg.alreadyAudited = u"单据已经处于审核状态。。。不需要执行此操作。"_s;
        t.msg.alreadyUnaudited = u"单据已经处于未审核状态。不需执行此操作。。。"_s;
        t.msg.editAudited = u"已审核的单据不能修改，请去审后再修改。"_s;
        t.msg.deleteAudited = u"单据已审核不能删除，请去审后再删除。"_s;
        t.msg.deleteFailedPrefix = u"单据删除失败。错误信息："_s;
        v.push_back(t);
    }
    {
        // Transfer is built from base with no group builder. hasMoney stays false and partner
        // stays None.
        BillType t = base(u"CKDB"_s, u"仓库调拨单"_s, u"DB."_s,
                          {u"新建仓库调拨单"_s, u"编辑仓库调拨单"_s, u"查看仓库调拨单"_s}, u"仓库调拨单据管理"_s,
                          u"dsQryCKDB"_s, u"btckdb"_s, u"mmCKDB"_s);
        t.group = BillGroup::Transfer;
        t.personColumn = u"DBMan"_s;
        t.noteColumn = u"DBNote"_s;
        t.noteLabel = u"摘要说明"_s;
        t.warehouseLabel = u"调入仓库"_s;
        t.outWarehouseLabel = u"调出仓库"_s;
        // Replaces base's warehouse control with the destination warehouse, and adds the source
        // warehouse control next.
        t.warehouseField = u"cbbInCK"_s;
        t.outWarehouseField = u"cbbOutCK"_s;
        t.requirePrice = true;
        t.enterPath = {5, 6};
        // Posts with sign +1 and cost. New lines take the DB family's price.
        posting(t, +1, true, u"JH"_s, u"DB"_s);
        checks(t, {}, u"请选择调入的仓库。"_s, u"表格中的商品资料填写不完整。如数量"_s, u"请选择货品调出仓。"_s);
        // Set after checks, which has no parameter for the source warehouse.
        t.msg.outWarehouseMissing = u"请选择调出的仓库。"_s;
        listMessages(t, {u"当前没有仓库调拨单记录。"_s, u"当前没有仓库调拨记录。"_s, u"当前没有仓库调拨单记录。"_s},
                     {u"当前没有仓库调拨单据。"_s}, u"是否真的要删除当前选中的仓库调拨？"_s);
        t.msg.auditErrorPrefix = u"提示："_s;
        t.msg.auditErrorKind = MessageKind::Warning;
        // Un-audit texts specific to the transfer. alreadyAudited keeps base's wording.
        t.msg.alreadyUnaudited = u"单据已经处于去核状态，不需再执行此操作。"_s;
        t.msg.unauditDone = u"单据去核成功。"_s;
        t.msg.unauditFailedPrefix = u"单据去核失败。"_s;
        // Own list layout with hidden warehouse ids, both warehouse names and no total column.
        t.listColumns = {{u"BillCode"_s, u"单据编号"_s},    {u"dDate"_s, u"业务日期"_s},
                         {u"DBMan"_s, u"经手人"_s},         {u"DBNote"_s, u"调拨说明"_s},
                         {u"IsSH"_s, u"审核状态"_s},        {u"IsPrint"_s, {}, true},
                         {u"OperMan"_s, u"操作员"_s},       {u"InputDate"_s, u"录入时间"_s},
                         {u"LastDate"_s, u"最后修改时间"_s}, {u"SHMan"_s, u"审核人"_s},
                         {u"OutCK"_s, {}, true},            {u"InCK"_s, {}, true},
                         {u"InCKName"_s, u"调入仓库"_s},    {u"OutCKName"_s, u"调出仓库"_s}};
        t.searchFields = {{u"单据编号"_s, u"BillCode"_s}, {u"经手人"_s, u"DBMan"_s}};
        v.push_back(t);
    }
    {
        // Stock-take is also built straight from base. It has no partner and no money.
        BillType t = base(u"KCPD"_s, u"商品盘点单"_s, u"PD."_s,
                          {u"新建商品盘点单"_s, u"编辑商品盘点单"_s, u"浏览商品盘点单"_s}, u"商品库存盘点单管理"_s,
                          u"dsQryKCPD1"_s, u"btKCPD"_s, u"mmKCPD"_s);
        t.group = BillGroup::StockTake;
        t.personColumn = u"PDMan"_s;
        t.noteColumn = u"PDNote"_s;
        t.remarkColumn = u"PDRemark"_s;
        t.noteLabel = u"盘点说明"_s;
        t.remarkLabel = u"盘点备注"_s;
        t.warehouseLabel = u"盘点仓库"_s;
        // A different grid: column 5 is the counted quantity and the only editable figure, column
        // 6 is the book stock and column 7 the difference.
        t.grid = {{u"序号"_s, 40, false},    {u"商品编码"_s, 74, false}, {u"商品名称"_s, 133, false},
                  {u"规格型号"_s, 118, false}, {u"单位"_s, 60, false},    {u"实际库存"_s, 64, true},
                  {u"系统库存"_s, 76, false},  {u"损溢数量"_s, 86, false}, {u"备注"_s, 159, true}};
        // Enter goes from the counted quantity straight to the remark, because columns 6 and 7 are
        // not editable.
        t.enterPath = {5, 8};
        // lineFamily is empty, so new lines get no family default price.
        posting(t, +1, false, u"JH"_s, {});
        checks(t, {}, u"请选择盘点的仓库。"_s, linesShort, u"请选择货品盘点仓库。"_s);
        // Stock-take has its own wording for a duplicate line.
        t.msg.duplicateGoods = u"表格中已存在相同的行信息，请重新选择。"_s;
        t.msg.notSavedAudit = u"本单据尚未保存，不能执行审核操作。"_s;
        listMessages(t, {u"当前没有库存盘点单记录。"_s, u"当前没有商品库存盘点单记录。"_s, u"当前没有商品库存盘点单记录。"_s},
                     {u"当前没有商品库存盘点单据。"_s}, u"是否真的要删除当前选中的商品库存盘点单？"_s);
        t.msg.alreadyUnaudited = u"单据已经处于未审核状态，不需执行此操作。"_s;
        t.msg.editAudited = u"已审核的单据不能修改，请去审后再修改。"_s;
        t.msg.deleteFailedPrefix = u"单据删除失败。错误信息："_s;
        t.msg.skipEmptyCodeOnEdit = true;
        t.listColumns = {{u"BillCode"_s, u"单据编号"_s},    {u"dDate"_s, u"业务日期"_s},
                         {u"PDMan"_s, u"经手人"_s},         {u"PDNote"_s, u"盘点说明"_s},
                         {u"PDRemark"_s, u"备注"_s},        {u"IsSH"_s, u"审核状态"_s},
                         {u"IsPrint"_s, {}, true},          {u"OperMan"_s, u"操作员"_s},
                         {u"InputDate"_s, u"录入时间"_s},   {u"LastDate"_s, u"最后修改时间"_s},
                         {u"SHMan"_s, u"审核人"_s}};
        t.searchFields = {{u"单据编号"_s, u"BillCode"_s}, {u"经手人"_s, u"PDMan"_s}};
        v.push_back(t);
    }
    return v;
}

} // namespace

// Trims the key, then returns the field of the first entry whose caption matches exactly or whose
// field matches ignoring case. For the purchase receipt, " jhman " becomes "jhman" and returns
// "JhMan". If nothing matches, it returns an empty string.
QString BillType::searchColumn(const QString &captionOrField) const
{
    const QString key = captionOrField.trimmed();
    for (const auto &f : searchFields)
        if (f.caption == key || f.field.compare(key, Qt::CaseInsensitive) == 0)
            return f.field;
    return {};
}

// Returns the first settled kind whose letters start the trimmed code, ignoring case, so the order
// of settles decides overlaps. The pointer points into this type's own vector. buildTypes never
// fills settles, so for stock types the result is null.
const SettledKind *BillType::settledKind(const QString &busBillCode) const
{
    const QString c = busBillCode.trimmed();
    for (const auto &k : settles)
        if (c.startsWith(k.letters, Qt::CaseInsensitive))
            return &k;
    return nullptr;
}

namespace {

// One table: the stock bills first, then the finance bills.
struct TypeTable {
    // Stock types first, finance types after them.
    std::vector<BillType> all;
    // Number of stock types, and so the index where the finance types begin.
    std::size_t stock = 0;
};

// The static is built once, on first call, and C++ makes that first initialisation thread-safe.
// The table is never changed afterwards, so spans and pointers into it stay valid.
const TypeTable &typeTable()
{
    static const TypeTable table = [] {
        TypeTable t;
        t.all = buildTypes();
        // Recorded before the finance types are appended, so it counts only the stock types.
        t.stock = t.all.size();
        // Moves each finance type in after the stock ones.
        for (auto &f : financeTypes())
            t.all.push_back(std::move(f));
        return t;
    }();
    return table;
}

} // namespace

// Spans only the first stock entries. With fifteen stock types, that is indices 0 to 14.
std::span<const BillType> billTypes()
{
    const TypeTable &t = typeTable();
    return std::span<const BillType>(t.all.data(), t.stock);
}

// Spans the whole table, finance types included.
std::span<const BillType> allBillTypes()
{
    return typeTable().all;
}

// A linear search in table order that compares the trimmed key, ignoring case, with the code and
// the four window names. The first match wins, so stock types come before finance types.
// "frmckjhbill" returns the purchase receipt through entryObject.
const BillType *findBillType(const QString &key)
{
    const QString k = key.trimmed();
    for (const auto &t : allBillTypes())
        if (t.code.compare(k, Qt::CaseInsensitive) == 0 || t.listClass.compare(k, Qt::CaseInsensitive) == 0
            || t.entryClass.compare(k, Qt::CaseInsensitive) == 0 || t.listObject.compare(k, Qt::CaseInsensitive) == 0
            || t.entryObject.compare(k, Qt::CaseInsensitive) == 0)
            return &t;
    // No type matches, for example an empty key or an unknown code.
    return nullptr;
}

} // namespace mx::bills
