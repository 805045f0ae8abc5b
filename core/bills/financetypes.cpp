/*
 * Builds the bill type table rows for the four finance bills: receipts and payments, which settle
 * earlier business bills against a customer or supplier, and income and expense bills, which list
 * fee items. financeBase fills the names and the texts all four share, then settlement or fee lays
 * the group, line model, grid, list columns and search fields of its family over that. Each block
 * in financeTypes then sets its own column titles, widths, labels, messages and signs. Later
 * assignments overwrite earlier ones, so the order base, family, per type must hold.
 */
#include "core/bills/financetypes.h"

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

// One finance type's captions, classes and texts shared by the four.
BillType financeBase(const QString &code, const QString &name, const QString &prefix, const QStringList &captions,
                     const QString &listCaption, const QString &dataset, const QString &report,
                     const QString &rightsKey)
{
    // The messages set here stay for every type unless a later step replaces them, as settlement
    // does with unauditDone and the receipt block does with deleteFailedPrefix.
    BillType t = typeNames(code, name, prefix, captions, listCaption, dataset, report, rightsKey);
    t.msg.notSavedAudit = u"本单据尚未保存，不能执行审核操作。"_s;
    t.msg.auditErrorKind = MessageKind::Error;
    t.msg.deleteFailedPrefix = u"单据删除失败。错误信息："_s;
    t.msg.unauditFailedPrefix = u"单据去审失败。"_s;
    t.msg.unauditDone = u"单据去审成功。"_s;
    return t;
}

// Edit, delete and view share one no-record text, while the audit and unaudit texts come in
// separately because the callers pass different strings for them.
void noRecords(BillType &t, const QString &noRecord, const QString &noBillAudit, const QString &noBillUnaudit,
               const QString &question)
{
    t.msg.noRecordEdit = t.msg.noRecordDelete = t.msg.noRecordView = noRecord;
    t.msg.noBillAudit = noBillAudit;
    t.msg.noBillUnaudit = noBillUnaudit;
    t.msg.deleteQuestion = question;
}

// Takes the base by value and returns the changed copy, so it can wrap financeBase directly.
BillType settlement(BillType t, PartnerKind partner, const QString &man, const QString &note, const QString &moneyCol,
                    const QString &moneyTitle, const QString &noteTitle, const QString &chooserKind)
{
    t.group = BillGroup::Settlement;
    t.chooserKind = chooserKind;
    t.lines = LineModel::Settlement;
    t.partner = partner;
    t.personColumn = man;
    t.noteColumn = note;
    // The bill total is read from the same column the list shows as the money column.
    t.totalColumn = u"GetedMoney"_s;
    t.partnerField = u"edtCustomName"_s;
    t.msg.linesIncomplete = u"表格中的业务单据信息填写不完整。"_s;
    t.msg.editAudited = u"已审核的单据不能修改，请去审后再修改。"_s;
    t.msg.deleteAudited = u"已审核的单据不能删除，请作去审处理后再删除。"_s;
    t.msg.alreadyAudited = u"单据已经处于审核状态，不需执行此操作。"_s;
    t.msg.alreadyUnaudited = u"单据已经处于未审核状态，不需执行此操作。"_s;
    t.msg.listAuditDone = u"单据审核已成功。"_s;
    t.msg.unauditDone = u"单据去审已成功。"_s;
    // Eight columns: the serial number at a fixed 40, two fixed titles, three with empty titles
    // that each type fills, then the money and remark columns, the only two with a true third
    // value.
    t.grid = {
        {u"序号"_s, 40, false}, {u"业务单号"_s, 0, false}, {u"单据类型"_s, 0, false}, {{}, 0, false}, {{}, 0, false},
        {{}, 0, false},         {moneyTitle, 0, true},     {u"备注"_s, 0, true}};
    // Indexes 6 and 7 are the money and remark columns of the grid above.
    t.enterPath = {6, 7};
    // Entries for moneyCol and BankID have no caption and a true third value. GetedMoney is the
    // one with a true fourth value.
    t.listColumns = {{u"BillCode"_s, u"单据编号"_s},
                     {u"dDate"_s, u"业务日期"_s},
                     {man, u"经手人"_s},
                     {u"UnitCode"_s, u"往来单位简码"_s},
                     {u"TheUnit"_s, u"往来单位名称"_s},
                     {note, noteTitle},
                     {u"GetedMoney"_s, moneyTitle, false, true},
                     {moneyCol, {}, true},
                     {u"OperMan"_s, u"操作员"_s},
                     {u"IsSH"_s, u"审核状态"_s},
                     {u"InputDate"_s, u"录入时间"_s},
                     {u"LastDate"_s, u"最后修改时间"_s},
                     {u"BankCode"_s, u"卡号"_s},
                     {u"BankID"_s, {}, true},
                     {u"BankName"_s, u"银行名称"_s},
                     {u"SHMan"_s, u"审核人"_s}};
    // Each pair is the title offered for searching, then the column it searches.
    t.searchFields = {{u"单据编号"_s, u"BillCode"_s},
                      {u"经手人"_s, man},
                      {u"往来单位名称"_s, u"TheUnit"_s},
                      {u"往来单位简码"_s, u"UnitCode"_s}};
    return t;
}

// Same pattern as settlement, for the fee family with a four-column grid whose money column alone
// has a true fourth value.
BillType fee(BillType t, const QString &man, const QString &note, const QString &remark, const QString &moneyTitle,
             const QString &noteTitle)
{
    t.group = BillGroup::Fee;
    t.lines = LineModel::Fee;
    t.personColumn = man;
    t.noteColumn = note;
    t.remarkColumn = remark;
    t.totalColumn = u"BillMoney"_s;
    t.msg.linesIncomplete = u"表格中的费用项目资料填写不完整。"_s;
    t.msg.duplicateGoods = u"表格中已存在相同的行信息，请重新选择。"_s;
    t.msg.totalNotPositive = u"本次发生的单据金额为0,请您认真填写好商品的单价或数量。"_s;
    t.msg.alreadyAudited = u"此单据已经处于审核状态，不需执行此操作。"_s;
    t.msg.alreadyUnaudited = u"此单据已经处于未审核状态，不需执行此操作。"_s;
    t.grid = {
        {u"序号"_s, 40, false}, {u"费用项目(名称)"_s, 0, false}, {moneyTitle, 0, true, true}, {u"备注"_s, 0, true}};
    // Indexes 2 and 3 are the money and remark columns of this grid.
    t.enterPath = {2, 3};
    t.totalLabel = u"单据金额"_s;
    t.listColumns = {{u"BillCode"_s, u"单据编号"_s},
                     {u"dDate"_s, u"业务日期"_s},
                     {man, u"经手人"_s},
                     {u"BillMoney"_s, u"单据金额"_s, false, true},
                     {note, noteTitle},
                     {remark, u"备注"_s},
                     {u"IsSH"_s, u"审核状态"_s},
                     {u"IsPrint"_s, {}, true},
                     {u"OperMan"_s, u"操作员"_s},
                     {u"InputDate"_s, u"录入时间"_s},
                     {u"LastDate"_s, u"最后修改时间"_s},
                     {u"BankID"_s, {}, true},
                     {u"BankCode"_s, u"卡号"_s},
                     {u"BankName"_s, u"银行名称"_s},
                     {u"SHMan"_s, u"审核人"_s}};
    t.searchFields = {{u"单据编号"_s, u"BillCode"_s}, {u"经手人"_s, man}};
    return t;
}

// Sets widths from column 0 onward by position. The list must have no more entries than t.grid,
// since the index is not checked, and a shorter list leaves the remaining widths untouched. Every
// call here passes exactly as many values as its grid has columns: 8 for settlement, 4 for fee.
void widths(BillType &t, std::initializer_list<int> w)
{
    int i = 0;
    for (int v : w)
        t.grid[i++].width = v;
}

} // namespace

// Returns the rows in a fixed order: receipt, payment, income, expense.
std::vector<BillType> financeTypes()
{
    std::vector<BillType> v;
    {
        BillType t = settlement(
            financeBase(u"SXSK"_s, u"收款单"_s, u"SK."_s, {u"新建收款单"_s, u"编辑收款单"_s, u"浏览收款单"_s},
                        u"收款单据管理"_s, u"dsQrySK1"_s, u"btSXSK"_s, u"mmSXSK"_s),
            PartnerKind::Customer, u"SKMan"_s, u"SKNote"_s, u"SKMoney"_s, u"收款金额"_s, u"收款说明"_s, u"OUT"_s);
        // Fills the three untitled grid columns that settlement left empty.
        t.grid[3].title = u"应收金额"_s;
        t.grid[4].title = u"已收金额"_s;
        t.grid[5].title = u"未收金额"_s;
        widths(t, {40, 129, 81, 95, 102, 91, 76, 188});
        t.partnerLabel = u"销售客户"_s;
        t.noteLabel = u"收款备注"_s;
        t.bankLabel = u"收入帐户 "_s;
        t.totalLabel = u"本次收款"_s;
        t.msg.partnerMissing = u"请选择待收款的客户名称。"_s;
        t.msg.bankMissing = u"请选择收入帐户。"_s;
        noRecords(t, u"当前没有收款单记录。"_s, u"当前没有收款单据。"_s, u"当前没有收款单据。"_s,
                  u"是否真的要删除当前选中的收款单？"_s);
        // Only the receipt replaces the shared delete-failure prefix.
        t.msg.deleteFailedPrefix = u"删除失败。错误信息："_s;
        // bankSign is 1 for the two bills that take money in (receipt, income) and -1 for the two
        // that pay out (payment, expense).
        t.bankSign = 1;
        t.balanceColumn = u"YsMoney"_s;
        // The two bill kinds a receipt can settle. The sign is 1 for the delivery and -1 for its
        // return, so a return counts against the customer's total.
        t.settles = {{u"SX"_s, u"SXCH"_s, u"销售出货单"_s, 1}, {u"ST"_s, u"SXTH"_s, u"销售退货单"_s, -1}};
        v.push_back(t);
    }
    {
        BillType t = settlement(
            financeBase(u"JHFK"_s, u"付款单"_s, u"FK."_s, {u"新建付款单"_s, u"编辑付款单"_s, u"浏览付款单"_s},
                        u"采购付款单据管理"_s, u"dsQryFK1"_s, u"btCKFK"_s, u"mmCKFK"_s),
            PartnerKind::Supplier, u"FKMan"_s, u"FKNote"_s, u"FKMoney"_s, u"付款金额"_s, u"付款说明"_s, u"IN"_s);
        t.grid[3].title = u"应付金额"_s;
        t.grid[4].title = u"已付金额"_s;
        t.grid[5].title = u"未付金额"_s;
        widths(t, {40, 126, 102, 95, 87, 93, 84, 177});
        t.partnerLabel = u"供 应  商"_s;
        t.noteLabel = u"付款备注"_s;
        t.bankLabel = u"付款帐户 "_s;
        t.totalLabel = u"付款金额"_s;
        t.msg.partnerMissing = u"请选择待付款的供应商名称。"_s;
        t.msg.bankMissing = u"请选择付款帐户。"_s;
        // Replaces the text settlement set a few steps earlier. The order matters: moving this
        // above the settlement call would lose it.
        t.msg.alreadyUnaudited = u"单据已经处于去审状态，不需执行此操作。"_s;
        noRecords(t, u"当前没有付款单记录。"_s, u"当前没有付款单据。"_s, u"当前没有付款单据。"_s,
                  u"是否真的要删除当前选中的付款单？"_s);
        t.bankSign = -1;
        t.balanceColumn = u"YfMoney"_s;
        t.settles = {{u"JH"_s, u"CKJH"_s, u"采购入库单"_s, 1}, {u"TH"_s, u"CKTH"_s, u"采购退货单"_s, -1}};
        v.push_back(t);
    }
    {
        BillType t =
            fee(financeBase(u"SRDJ"_s, u"收入单据"_s, u"SR."_s, {u"新建收入单据"_s, u"编辑收入单据"_s, u"浏览收入单"_s},
                            u"日常收入管理"_s, u"dsQrySRDJ1"_s, u"btSRDJ"_s, u"mmSRDJ"_s),
                u"SRMan"_s, u"SRNote"_s, u"SRRemark"_s, u"收入金额"_s, u"收入说明"_s);
        widths(t, {40, 437, 104, 285});
        // Index 9 of fee's list is the InputDate column; only the income bill retitles it.
        t.listColumns[9].title = u"入录时间"_s;
        t.noteLabel = u"收入说明"_s;
        t.remarkLabel = u"摘要说明"_s;
        t.bankLabel = u"收入帐户 "_s;
        t.msg.bankMissing = u"请选择收入帐户。"_s;
        t.msg.editAudited = u"已审核的单据不能修改，请作去审处理后再修改。"_s;
        t.msg.deleteAudited = u"单据已审核不能删除，请作去审处理后再删除。"_s;
        noRecords(t, u"当前没有收入单据记录。"_s, u"没有收入单据记录。"_s, u"当前没有收入单据记录。"_s,
                  u"是否真的要删除当前选中的收入单据？"_s);
        t.bankSign = 1;
        v.push_back(t);
    }
    {
        BillType t =
            fee(financeBase(u"ZCDJ"_s, u"支出单据"_s, u"ZC."_s, {u"新建支出单据"_s, u"编辑支出单据"_s, u"浏览支出单"_s},
                            u"日常支出管理"_s, u"dsQryZCDJ1"_s, u"btZCDJ"_s, u"mmZCDJ"_s),
                u"ZCMan"_s, u"ZCNote"_s, u"ZCRemark"_s, u"支出金额"_s, u"支出说明"_s);
        widths(t, {40, 406, 111, 292});
        t.noteLabel = u"支出说明"_s;
        t.remarkLabel = u"备注信息"_s;
        t.bankLabel = u"支出帐户 "_s;
        t.msg.bankMissing = u"请选择支出帐户。"_s;
        t.msg.editAudited = u"本单据已审核，修改失败，请作去审处理后再修改。"_s;
        t.msg.deleteAudited = u"本单据已审核不能删除，请作去审处理后再删除。"_s;
        noRecords(t, u"当前没有支出单据记录。"_s, u"没有支出单据记录。"_s, u"当前没有支出单据记录。"_s,
                  u"是否真的要删除当前选中的支出单据？"_s);
        // The expense pays out, matching the payment's -1.
        t.bankSign = -1;
        v.push_back(t);
    }
    return v;
}

} // namespace mx::bills
