#pragma once

#include "core/data/outcome.h"

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace mx::bills {

// How a bill type keeps its header: which columns, which partner, which postings.
enum class BillGroup {
    Trading,     // purchase and sales bills: partner with address, total, settlement
    Department,  // production and requisition bills: department, total
    Counterpart, // borrowing and lending bills: partner code and name, total
    Other,       // other receipt and issue: note and remark, no money
    Transfer,    // two warehouses, each line posted to both
    StockTake,   // counted and book quantity, posts the difference
    Settlement,  // receipts and payments: partner, bank, settles business bills
    Fee          // daily income and expenses: bank, fee lines
};

// What the lines of a bill hold: goods, business bills settled, or fee items.
enum class LineModel { Goods, Settlement, Fee };

// A kind of business bill a receipt or payment settles, known by its code's first letters.
struct SettledKind {
    QString letters; // "SX"
    QString table;   // "SXCH"
    QString text;    // "销售出货单", the line's BillType
    int sign = 1;    // returns enter the settlement negated
};

enum class PartnerKind { None, Supplier, Customer, Department, Counterpart };

// Which settlement lines keep an audited bill from being un-audited.
enum class SettleCheck { None, Payment /* JHFK_2 */, Receipt /* SXSK_2 */ };

// One column of the entry window's lines grid (column 0 is the line number).
struct GridColumn {
    QString title;
    int width = 0;
    bool editable = false;
    bool numeric = false; // takes digits, "-" and "." only (set where it is not column 5 or 6)
};

// One column of the list window's master grid.
struct ListColumn {
    QString field;
    QString title;
    bool hidden = false;
    bool footerSum = false;
};

// One entry of the list window's search field list (caption -> header column).
struct SearchField {
    QString caption;
    QString field;
};

// Every text a bill type shows, by where it is shown. Empty where the type has none.
struct BillMessages {
    // Entry window: input checks, in the order they run.
    QString partnerMissing;
    QString warehouseMissing;    // transfer: the destination warehouse
    QString outWarehouseMissing; // transfer only: the source warehouse
    QString linesIncomplete;
    QString pickWithoutWarehouse; // choosing goods before the warehouse
    QString duplicateGoods;       // the same goods picked twice
    // Entry window: audit.
    QString notSavedAudit;
    QString auditErrorPrefix; // followed by the database's text
    MessageKind auditErrorKind = MessageKind::Error;
    // List window.
    QString noRecordEdit, noRecordDelete, noRecordView;
    QString noBillAudit, noBillUnaudit;
    QString deleteQuestion;
    QString editAudited, deleteAudited, deleteFailedPrefix;
    QString alreadyAudited, alreadyUnaudited, settled;
    QString unauditDone, unauditFailedPrefix;
    QString listAuditDone; // empty: the stock bills' text
    bool skipEmptyCodeOnEdit = false;
    // Finance bills.
    QString bankMissing;
    QString totalNotPositive;
};

// One row of the bill type table: everything in which the fifteen stock bill types
// differ. The windows, the services and the command-line companion read it; nothing
// else knows a type by its code.
struct BillType {
    QString code;          // "CKJH": header table; lines live in code + "_2"
    QString name;          // "采购入库单", for our own texts
    QString prefix;        // "JH."
    QString listClass;     // "TfrmCKJH"
    QString entryClass;    // "TfrmCKJHBill"
    QString listObject;    // "frmCKJH"
    QString entryObject;   // "frmCKJHBill"
    QString listCaption;   // "采购收货单管理"
    QString newCaption, editCaption, viewCaption;
    QString masterDataset; // "dsQryCKJH1"
    QString reportKind;    // "btCKJH"
    QString rightsKey;     // menu item name, "mmCKJH"

    BillGroup group = BillGroup::Trading;
    PartnerKind partner = PartnerKind::None;
    // Header columns (empty when the type has none).
    QString personColumn;   // "JhMan"
    QString noteColumn;     // "JhNote"
    QString remarkColumn;   // "RKRemark" (other receipt and issue, stock-take)
    QString originalColumn; // "DBillCode" / "OldBillCode"
    bool hasMoney = false;  // BillMoney and GetedMoney

    // Entry window labels.
    QString partnerLabel, warehouseLabel, outWarehouseLabel, noteLabel, remarkLabel;
    // Control names the input checks point at, so the window can focus them.
    QString partnerField, warehouseField, outWarehouseField;

    // Posting: +1 adds the line quantity to SpCount, -1 subtracts it; costBasis moves
    // SpCosQty and SpMoney with the quantity and amount in the same direction.
    int stockSign = 1;
    bool costBasis = false;
    // The purchase receipt's un-audit also copies the line's colour into the stock row.
    bool unauditCopiesColor = false;
    SettleCheck settle = SettleCheck::None;

    // Goods picker: the price the picker shows ("JH"/"SX") and the family whose default
    // price goes into a new line ("JH", "TH", "SX", "ST", "RK", "DB", "CK").
    QString pickerFamily;
    QString lineFamily;
    bool requirePrice = false; // lines must carry a price (column 6)

    std::vector<GridColumn> grid; // 9 columns, 0 = "序号"
    std::vector<int> enterPath;   // grid columns Enter walks through after the picker
    std::vector<ListColumn> listColumns;
    std::vector<SearchField> searchFields;

    BillMessages msg;

    // Finance bills: the line model, the header's total column ("GetedMoney" of receipts,
    // "BillMoney" of income), the bank's direction (+1 money comes in), the partner balance
    // lowered by an audit ("YsMoney") and the business bills the lines may settle.
    LineModel lines = LineModel::Goods;
    QString bankLabel, totalLabel; // entry window: "收入帐户 ", "本次收款"
    QString chooserKind;           // the open-bill chooser's FType: "OUT" receipts, "IN" payments
    QString totalColumn;
    int bankSign = 0;
    QString balanceColumn;
    std::vector<SettledKind> settles;

    QString linesTable() const { return code + QStringLiteral("_2"); }
    bool isTransfer() const { return group == BillGroup::Transfer; }
    bool isStockTake() const { return group == BillGroup::StockTake; }
    bool isFinance() const { return lines != LineModel::Goods; }
    // The kind of business bill a settlement line names; null when the code fits none.
    const SettledKind *settledKind(const QString &busBillCode) const;
    // Search field column for a caption or a column name; empty when the type has none.
    QString searchColumn(const QString &captionOrField) const;
};

// The fifteen stock bill types, in menu order.
std::span<const BillType> billTypes();
// Every bill type: the stock bills, then receipts, payments, income and expenses.
std::span<const BillType> allBillTypes();
// By code ("CKJH"), window class ("TfrmCKJH", "TfrmCKJHBill") or object name
// ("frmCKJH", "frmCKJHBill"), case-insensitive, over all types. Null when unknown.
const BillType *findBillType(const QString &key);

// Texts shared by every stock bill.
namespace texts {
inline const QString CodeMissing = QStringLiteral("单据编号不能为空。");
inline const QString PersonMissing = QStringLiteral("请选择经手人。");
inline const QString TransferSameWarehouse = QStringLiteral("调出与调入仓库相同，不能执行操作，请重新选择。");
inline const QString SavedAsDraft = QStringLiteral("已成功保存为草稿单据，需【审核】后单据才能生效入账。");
inline const QString SaveFailed = QStringLiteral("保存失败");
inline const QString SaveErrorPrefix = QStringLiteral("提示：");
inline const QString NotSavedInWindow = QStringLiteral("单据未保存，不能执行审核过程。");
inline const QString EntryAuditDone = QStringLiteral("本单审核入账成功！");
inline const QString EntryAuditFailed = QStringLiteral("本单审核入账失败！");
inline const QString EntryBusy = QStringLiteral("系统正忙...请稍后再试。");
inline const QString ListBusy = QStringLiteral("系统正在忙...请稍后再试。");
inline const QString ListAuditDone = QStringLiteral("单据审核成功。");
inline const QString ListAuditFailed = QStringLiteral("单据审核失败。");
inline const QString Deleted = QStringLiteral("已成功删除本张单据信息。");
inline const QString NothingToPrint = QStringLiteral("没有数据可打印。");
inline const QString ChooseSearchField = QStringLiteral("请选择查询字段。");
inline const QString DeleteLineQuestion = QStringLiteral("是否真的要删除选中的信息行？删除后不能恢复。");
inline const QString ClearGridQuestion = QStringLiteral("确定要清除表格中的数据吗？");
inline const QString NoStockRowForTake = QStringLiteral("该仓库下没有此商品存在。");
// Numbers of a line: "第%1行的“%2”..." with the line number, the column title and the text.
inline const QString NotANumber = QStringLiteral("第%1行的“%2”不是有效的数字：%3");
inline const QString OutOfRange = QStringLiteral("第%1行的“%2”超出允许的范围（绝对值不能超过100,000,000,000）：%3");
inline const QString TotalOutOfRange = QStringLiteral("合计金额超出允许的范围（绝对值不能超过100,000,000,000）。");
// Another client kept taking the freshly drawn bill code until the save gave up.
inline const QString CodesTaken = QStringLiteral("单据编号多次被其他用户同时占用，本单据未保存，请重新保存。");
// The bill a window shows was saved or deleted by another client since the window read it:
// its save, audit or print would act on figures the user never saw.
inline const QString ChangedByOther = QStringLiteral("单据已被其他用户修改，请重新打开后再修改。");
inline const QString DeletedByOther = QStringLiteral("单据已被其他用户删除。");
} // namespace texts

} // namespace mx::bills
