// Every delivered template renders to a PDF and prints what it should: the title, the
// company, the values of a stored and audited bill (on both editions) or of a report's
// rows, the totals in capitals.
#include "core/bills/billservice.h"
#include "core/data/helpers.h"
#include "core/data/schema.h"
#include "core/reports/printdata.h"
#include "report/renderer.h"
#include "tests/bills/billfixture.h"
#include "tests/report/pdftext.h"
#include "tests/support/testaccountset.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace mx::report;

namespace {

// The columns of the lists the report windows print (their statements' columns).
const QList<QPair<QString, QStringList>> &reportColumns()
{
    // Each entry pairs a report template's name with its columns in printed order; the order
    // matters because sample() derives each cell's text from the column's index, and the entry
    // count is checked against mx::reportPrintKinds() in everyPrintKindHasATemplate.
    static const QList<QPair<QString, QStringList>> cols{
    {u"供应商供货汇总表"_s, {u"UnitCode"_s, u"TheUnit"_s, u"SpQty"_s, u"SpMoney"_s}},
    {u"供应商退货汇总表"_s, {u"UnitCode"_s, u"TheUnit"_s, u"SpQty"_s, u"SpMoney"_s}},
    {u"货品采购汇总表"_s, {u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpMoney"_s, u"PackText"_s}},
    {u"货品采购退货汇总表"_s, {u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpMoney"_s, u"PackText"_s}},
    {u"客户销售汇总表"_s, {u"UnitCode"_s, u"TheUnit"_s, u"SpQty"_s, u"SpMoney"_s}},
    {u"客户销退汇总表"_s, {u"UnitCode"_s, u"TheUnit"_s, u"SpQty"_s, u"SpMoney"_s}},
    {u"货品销售汇总表"_s, {u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpMoney"_s, u"PackText"_s}},
    {u"货品销退汇总表"_s, {u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpMoney"_s, u"PackText"_s}},
    {u"部门生产入库汇总表"_s, {u"DeptID"_s, u"DeptName"_s, u"SpQty"_s, u"SpMoney"_s}},
    {u"货品生产入库汇总"_s, {u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpMoney"_s, u"PackText"_s}},
    {u"领用退回入库汇总表"_s, {u"DeptID"_s, u"DeptName"_s, u"SpQty"_s, u"SpMoney"_s}},
    {u"领用出库汇总表"_s, {u"DeptID"_s, u"DeptName"_s, u"SpQty"_s, u"SpMoney"_s}},
    {u"货品领用入库汇总"_s, {u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpMoney"_s, u"PackText"_s}},
    {u"货品领用出库汇总"_s, {u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpMoney"_s, u"PackText"_s}},
    {u"供应商供货明细表"_s, {u"UnitCode"_s, u"TheUnit"_s, u"BillCode"_s, u"dDate"_s, u"JHMan"_s, u"DBillCode"_s, u"CKID"_s, u"ISSH"_s, u"SHMan"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"供应商退货明细表"_s, {u"UnitCode"_s, u"TheUnit"_s, u"BillCode"_s, u"dDate"_s, u"ThMan"_s, u"DBillCode"_s, u"CKID"_s, u"ISSH"_s, u"SHMan"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"客户销售明细表"_s, {u"UnitCode"_s, u"TheUnit"_s, u"BillCode"_s, u"dDate"_s, u"ISSH"_s, u"SHMan"_s, u"DBillCode"_s, u"SXMan"_s, u"SpCode"_s, u"SpName"_s, u"SpKG"_s, u"SpDW"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"客户销退明细表"_s, {u"UnitCode"_s, u"TheUnit"_s, u"BillCode"_s, u"dDate"_s, u"ISSH"_s, u"SHMan"_s, u"DBillCode"_s, u"SXMan"_s, u"SpCode"_s, u"SpName"_s, u"SpKG"_s, u"SpDW"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"部门生产入库明细表"_s, {u"DeptID"_s, u"DeptName"_s, u"JHMan"_s, u"dDate"_s, u"OldBillCode"_s, u"CKid"_s, u"IsSH"_s, u"SHMan"_s, u"SpCode"_s, u"SpName"_s, u"SpKG"_s, u"SpDW"_s, u"SpQty"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"领用退回明细表"_s, {u"DeptID"_s, u"DeptName"_s, u"dDate"_s, u"JHMan"_s, u"OldBillCode"_s, u"CKID"_s, u"ISSH"_s, u"SHMan"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"领用出库明细表"_s, {u"DeptID"_s, u"DeptName"_s, u"dDate"_s, u"JHMan"_s, u"ISSH"_s, u"SHMan"_s, u"OldBillCode"_s, u"SpCode"_s, u"SpName"_s, u"SpKG"_s, u"SpDW"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"入库明细"_s, {u"BillCode"_s, u"dDate"_s, u"RKMan"_s, u"ISSH"_s, u"SHMan"_s, u"SpColor"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDw"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"出库明细"_s, {u"BillCode"_s, u"dDate"_s, u"CKMan"_s, u"ISSH"_s, u"SHMan"_s, u"SpColor"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDw"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"盘点明细"_s, {u"BillCode"_s, u"dDate"_s, u"PDMan"_s, u"ISSH"_s, u"SHMan"_s, u"SpColor"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDw"_s, u"SpPDQty"_s, u"SpSysQty"_s, u"SpQty"_s, u"SpNote"_s, u"PackText"_s}},
    {u"调拨明细"_s, {u"BillCode"_s, u"dDate"_s, u"DBMan"_s, u"IsSH"_s, u"DBNote"_s, u"SHMan"_s, u"OutCKName"_s, u"InCKName"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDW"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"PackText"_s}},
    {u"借货入库明细"_s, {u"BillCode"_s, u"OldBillCode"_s, u"dDate"_s, u"JHMan"_s, u"ISSH"_s, u"SHMan"_s, u"CusCode"_s, u"CusName"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDw"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"借货出库明细"_s, {u"BillCode"_s, u"OldBillCode"_s, u"dDate"_s, u"JHMan"_s, u"ISSH"_s, u"SHMan"_s, u"CusCode"_s, u"CusName"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDw"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"借入还出明细"_s, {u"BillCode"_s, u"OldBillCode"_s, u"dDate"_s, u"JHMan"_s, u"ISSH"_s, u"SHMan"_s, u"CusCode"_s, u"CusName"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDw"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"借出还入明细"_s, {u"BillCode"_s, u"OldBillCode"_s, u"dDate"_s, u"JHMan"_s, u"ISSH"_s, u"SHMan"_s, u"CusCode"_s, u"CusName"_s, u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDw"_s, u"SpQty"_s, u"SpPrice"_s, u"SpMoney"_s, u"SpNote"_s, u"PackText"_s}},
    {u"收入明细"_s, {u"BillCode"_s, u"dDate"_s, u"SRMan"_s, u"FeeName"_s, u"FeeMoney"_s, u"FeeNote"_s, u"BankCode"_s, u"BankName"_s, u"SHMan"_s}},
    {u"支出明细"_s, {u"BillCode"_s, u"dDate"_s, u"ZCMan"_s, u"FeeName"_s, u"FeeMoney"_s, u"FeeNote"_s, u"BankCode"_s, u"BankName"_s, u"SHMan"_s}},
    {u"应收客户账款对账单"_s, {u"BillCode"_s, u"dDate"_s, u"BillType"_s, u"Man"_s, u"Note"_s, u"Debit"_s, u"Credit"_s, u"Balance"_s, u"UnitCode"_s, u"TheUnit"_s}},
    {u"应付供应商账款对账单"_s, {u"BillCode"_s, u"dDate"_s, u"BillType"_s, u"Man"_s, u"Note"_s, u"Debit"_s, u"Credit"_s, u"Balance"_s, u"UnitCode"_s, u"TheUnit"_s}},
    {u"收款单明细"_s, {u"BillCode"_s, u"dDate"_s, u"UnitCode"_s, u"TheUnit"_s, u"SKMan"_s, u"IsSH"_s, u"BusBillCode"_s, u"BillType"_s, u"ThisGet"_s, u"GetNote"_s, u"BankCode"_s, u"BankName"_s, u"SHMan"_s}},
    {u"商品出入库明细报表"_s, {u"仓库ID"_s, u"单据编号"_s, u"业务日期"_s, u"单据类型"_s, u"审核状态"_s, u"库存变动"_s, u"商品编码"_s, u"商品名称"_s, u"规格型号"_s, u"颜色"_s}},
    {u"库存报表"_s, {u"仓库名称"_s, u"品牌"_s, u"库存下限"_s, u"库存上限"_s, u"条码"_s, u"编码"_s, u"商品名称"_s, u"规格型号"_s, u"单位"_s, u"库存数量"_s, u"平均价"_s, u"库存金额"_s, u"包装数量"_s}},
    };
    // The function-local static is built once, on the first call, and every caller shares that one
    // list by reference.
    return cols;
}

// Short distinct texts (a long one would wrap in a narrow column and split in the PDF).
QString sample(int column, int row)
{
    // Ten stems and twelve branches give each column index below 120 a distinct two-character
    // prefix.
    static const QString stems = u"甲乙丙丁戊己庚辛壬癸"_s;
    static const QString branches = u"子丑寅卯辰巳午未申酉戌亥"_s;
    // Column 13, row 2 takes stems[3], branches[1] and "2". The text never starts with a digit, so
    // renderAndCheck does not skip it as a number.
    return QString(stems[column % 10]) + branches[(column / 10) % 12] + QString::number(row);
}

// As the PDF's text reads back, without its white space (the layout's, not the data's).
QString squeeze(QString s)
{
    // The string is taken by value, so removing characters changes only the copy. \s also matches
    // line breaks, so a value the layout splits across lines still matches once both sides are
    // squeezed.
    return s.remove(QRegularExpression(u"\\s"_s));
}

// Columns named here get 10.25 × row in reportTemplates. Over rows 1 to 3 that is 10.25 + 20.5 +
// 30.75 = 61.5, which the test expects as "61.50".
bool isNumberColumn(const QString &c)
{
    static const QStringList numbers{u"SpQty"_s, u"SpMoney"_s, u"SpPrice"_s, u"SpPDQty"_s, u"SpSysQty"_s,
                                     u"FeeMoney"_s, u"ThisGet"_s, u"Debit"_s, u"Credit"_s, u"Balance"_s, u"库存变动"_s, u"库存数量"_s, u"库存下限"_s,
                                     u"库存上限"_s, u"平均价"_s, u"库存金额"_s};
    // The match ignores case, because the same column is spelled with different case across
    // templates.
    return numbers.contains(c, Qt::CaseInsensitive);
}

// ID columns get the bare row number rather than sample text. Only CKID is compared without regard
// to case, which covers both CKID and CKid.
bool isIdColumn(const QString &c)
{
    return c.compare(u"CKID"_s, Qt::CaseInsensitive) == 0 || c == u"DeptID"_s || c == u"仓库ID"_s;
}

// Written into the account set's CompanyName in initTestCase, and expected on every rendered page.
const QString Company = u"测试商贸有限公司"_s;
// Used to create the warehouses and named in the bill drafts, so a stock bill's print must show
// these names.
const QString StoreName = u"成品一号仓"_s;
const QString SourceName = u"原料二号仓"_s;

} // namespace

// initTestCase builds one shared account set. The data-driven slots then store or synthesise rows,
// bind them and render each delivered template through renderAndCheck.
class TestTemplates : public QObject {
    Q_OBJECT
private:
    // Created in initTestCase. It owns the database and parameters that every helper and slot
    // uses, so it must exist before any of them runs.
    std::unique_ptr<mx::test::TestAccountSet> m_set;
    // Holds each rendered PDF under the template's name. The directory is kept instead of deleted
    // when MX_KEEP_PDF is set.
    QTemporaryDir m_out;

    // Warehouse ids returned by billtest::addWarehouse. They stay 0 until initTestCase runs.
    int m_store = 0;
    int m_source = 0;

    // Templates are looked up under $MX_APP_DIR/Reports/. An unset variable leaves just
    // "/Reports/".
    QString reportsDir() const { return qEnvironmentVariable("MX_APP_DIR") + u"/Reports/"_s; }

    // A stock bill of two lines stored and audited through the bill service.
    QString storeAuditedBill(const mx::bills::BillType &type)
    {
        // A fresh service is built per bill over the shared database and parameters.
        mx::bills::BillService service(m_set->db(), m_set->params());
        mx::bills::BillDraft d = billtest::draft(type, m_store, m_source);
        // The draft carries the warehouse as id plus display name, so the printed bill can show
        // the name.
        d.warehouse = mx::DisplayText(m_store, StoreName);
        // Only a transfer has a second warehouse, and it gets the source one.
        if (type.isTransfer())
            d.outWarehouse = mx::DisplayText(m_source, SourceName);
        // The stock-take lines carry 100 and 4 as their third figure, the quantities initTestCase
        // stores for G1 and G2. Other bills get amounts 1.005 and 1.67.
        if (type.isStockTake())
            d.lines = {billtest::takeLine(u"G1"_s, u"98"_s, u"100"_s), billtest::takeLine(u"G2"_s, u"5"_s, u"4"_s)};
        else
            d.lines = {billtest::goodsLine(u"G1"_s, u"1"_s, u"1.005"_s),
                       billtest::goodsLine(u"G2"_s, u"1"_s, u"1.67"_s)};
        // An empty return on either failure is what the caller's QVERIFY(!code.isEmpty()) catches,
        // and the warning carries the outcome's text.
        const mx::Outcome saved = service.saveNew(type, d);
        if (!saved) {
            qWarning() << saved.text;
            return {};
        }
        // Auditing needs the bill already saved and uses the code read from the draft after
        // saveNew.
        const mx::Outcome audited = service.audit(type, d.BillCode);
        if (!audited) {
            qWarning() << audited.text;
            return {};
        }
        return d.BillCode;
    }

    // The receipts, payments, income and expense bills have no service yet: their rows are
    // written as one would store them, every column filled, audited, two lines.
    QString storeAuditedFinanceBill(const mx::BillPrintKind &k)
    {
        // The bill code is the header table's first two characters plus a fixed suffix, and the
        // header and both line rows share it.
        const QString code = k.headerTable.left(2) + u".20240315-00001"_s;
        // The header row gets amount "" so its money columns fall back to 10.25 × 1. BillCode and
        // IsSH are forced.
        insertSampleRow(k.headerTable, 1, {{u"BillCode"_s, code}, {u"IsSH"_s, true}}, {});
        const QStringList amounts{u"1.005"_s, u"1.67"_s};
        // Line rows go to the header table's name plus "_2", numbered by SH. Their amounts add to
        // 2.675, which billTemplates expects to print as 2.68.
        for (int i = 1; i <= 2; ++i)
            insertSampleRow(k.headerTable + u"_2"_s, i, {{u"BillCode"_s, code}, {u"SH"_s, i}}, amounts[i - 1]);
        return code;
    }

    // A row with every column filled: texts distinct per column, amounts `amount` (or
    // 10.25 x row); `fixed` wins.
    void insertSampleRow(const QString &table, int row, const QVariantMap &fixed, const QString &amount)
    {
        // The table's schema decides which columns get values and of what kind.
        const auto *t = mx::schema::findTable(table);
        QStringList names, marks;
        QVariantMap params;
        // Only text columns advance col, so each text column gets its own sample stem, even one
        // that a fixed value later replaces.
        int col = 0;
        for (const auto &c : t->columns) {
            // Counter columns are left for the database to fill.
            if (c.type == mx::schema::ColumnType::Counter)
                continue;
            QVariant v;
            // With amount "1.67" the money is 1.67; with "" it is 10.25 × row, e.g. 20.50 for row
            // 2.
            mx::Money money = mx::Money::fromDouble(10.25 * row);
            if (!amount.isEmpty())
                mx::Money::parse(amount, &money);
            // For row 2: Integer 2, Money as above, Float 3.0, Boolean true, and any other type a
            // fixed date in March 2024.
            switch (c.type) {
            case mx::schema::ColumnType::Text:
                v = sample(col++, row);
                break;
            case mx::schema::ColumnType::Integer:
                v = row;
                break;
            case mx::schema::ColumnType::Money:
                v = money.toVariant();
                break;
            case mx::schema::ColumnType::Float:
                v = 1.5 * row;
                break;
            case mx::schema::ColumnType::Boolean:
                v = true;
                break;
            default:
                v = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
                break;
            }
            // Fixed keys match column names without regard to case, so "IsSH" also sets a column
            // named ISSH.
            for (auto it = fixed.begin(); it != fixed.end(); ++it)
                if (it.key().compare(c.name, Qt::CaseInsensitive) == 0)
                    v = it.value();
            names << c.name;
            // Placeholders are numbered :p1, :p2… by position, so they stay aligned with names.
            marks << u":p"_s + QString::number(names.size());
            params.insert(marks.last(), v);
        }
        // Table and column names come from the schema and are spliced into the SQL. Every value is
        // bound through its placeholder.
        m_set->db().exec(u"INSERT INTO "_s + table + u" ("_s + names.join(u","_s) + u") VALUES ("_s + marks.join(u","_s)
                             + u")"_s,
                         params);
    }

    // Renders, writes the PDF and checks every expected text on its only page.
    void renderAndCheck(const QString &templateName, const Bindings &b, QStringList expected,
                        const QStringList &absent = {})
    {
        QString err;
        // The load fails with err set when the file is missing or unreadable, and QVERIFY2 reports
        // that text.
        const auto tpl = ReportTemplate::load(reportsDir() + templateName + mx::TemplateExtension, &err);
        QVERIFY2(tpl, qPrintable(err));
        const auto r = RenderedReport::render(*tpl, b, &err);
        QVERIFY2(r, qPrintable(err));
        // The sample data is small enough for a single page, and the page-caption check below
        // relies on that.
        QCOMPARE(r->pageCount(), 1);
        const QString pdf = m_out.filePath(templateName + u".pdf"_s);
        QVERIFY2(r->writePdf(pdf, &err), qPrintable(err));
        // pdfPages returns the PDF's text page by page, as read back from the written file.
        const QStringList pages = mx::test::pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        // Copied or searched, the PDF gives the printed characters, never a look-alike
        // radical (金 as U+2FA6, 角 as U+2EC6): the template's own captions read back as
        // they stand in it.
        const char32_t radical = mx::test::firstRadical(pages[0]);
        // firstRadical returns 0 when no radical is found. Otherwise the message shows its code
        // point in hex padded to four digits, followed by the whole page.
        QVERIFY2(!radical, qPrintable(templateName + u" reads back U+%1\n"_s.arg(uint(radical), 4, 16) + pages[0]));
        const QString text = squeeze(pages[0]);
        // The title, the company and the page caption are added to every check. expected is a
        // by-value copy, so the caller's list is untouched.
        expected << tpl->title << Company << u"第1页共1页"_s;
        // A caption is demanded only when the template's source contains it.
        for (const QString &caption : {u"金额大写"_s, u"大写金额"_s, u"日期"_s, u"合计"_s, u"单价"_s})
            if (tpl->source.contains(caption))
                expected << caption;
        // Every detail column the template prints shows its first row.
        QSet<QString> used;
        // The pattern captures the field name after "[从表." up to "]" or "|". Names are lowercased
        // so they compare with the bound columns regardless of case.
        static const QRegularExpression field(u"\\[从表\\.([^\\]|]+)"_s);
        for (auto it = field.globalMatch(tpl->source); it.hasNext();)
            used.insert(it.next().captured(1).toLower());
        for (int c = 0; c < b.detail->columns().size(); ++c) {
            const QVariant v = b.detail->value(0, c);
            // Only first-row text values are checked: non-empty, not starting with a digit (the
            // template formats numbers), and used by a detail field in the template.
            if (v.typeId() == QMetaType::QString && !v.toString().isEmpty() && !v.toString().front().isDigit()
                && used.contains(b.detail->columns()[c].toLower()))
                expected << v.toString();
        }
        // Both sides are squeezed, so spacing in the expected text or in the layout does not
        // matter.
        for (const QString &e : expected)
            QVERIFY2(text.contains(squeeze(e)), qPrintable(templateName + u" lacks "_s + e + u"\n"_s + pages[0]));
        for (const QString &a : absent)
            QVERIFY2(!text.contains(squeeze(a)), qPrintable(templateName + u" prints "_s + a + u"\n"_s + pages[0]));
    }

private slots:
    void initTestCase()
    {
        // Auto-removal stays on unless MX_KEEP_PDF is set and non-empty. The path is then logged
        // so the PDFs can be found.
        m_out.setAutoRemove(qEnvironmentVariableIsEmpty("MX_KEEP_PDF"));
        if (!m_out.autoRemove())
            qInfo() << "PDFs in" << m_out.path();
        m_set = std::make_unique<mx::test::TestAccountSet>();
        MX_REQUIRE_ACCOUNT_SET(*m_set);
        // The parameters are set before any bill is stored or rendered. CompanyName is what
        // renderAndCheck expects as Company.
        m_set->params().CompanyName = Company;
        m_set->params().CompanyPhone = u"010-1234"_s;
        m_set->params().CurUserName = u"审核员"_s;
        mx::Database &db = m_set->db();
        // The ids are kept for the drafts built in storeAuditedBill.
        m_store = billtest::addWarehouse(db, StoreName);
        m_source = billtest::addWarehouse(db, SourceName);
        // G1 and G2 are the goods codes that every stock bill line refers to.
        billtest::addGoods(db, u"G1"_s, u"螺丝"_s);
        billtest::addGoods(db, u"G2"_s, u"垫片"_s);
        // The stock-take counts what the warehouse holds.
        billtest::setStock(db, m_store, u"G1"_s, billtest::m("100"), billtest::m("100"), billtest::m("250"));
        billtest::setStock(db, m_store, u"G2"_s, billtest::m("4"), billtest::m("4"), billtest::m("8"));
    }

    void everyPrintKindHasATemplate()
    {
        int withTemplate = 0;
        // Every kind index from 0 to PrintKindCount - 1 is tried, including those that have no
        // template.
        for (int k = 0; k < mx::PrintKindCount; ++k) {
            const auto kind = mx::TBillType(k);
            // Each kind's name must convert back to the same kind.
            QCOMPARE(mx::printKindFromName(mx::printKindName(kind)), kind);
            const QString file = mx::templateFileName(kind);
            const bool listed = mx::findBillPrintKind(kind) || mx::findReportPrintKind(kind);
            // A kind has a template file name exactly when it is listed as a bill or a report
            // print kind.
            QCOMPARE(!file.isEmpty(), listed);
            if (listed) {
                QVERIFY2(QFile::exists(reportsDir() + file), qPrintable(file));
                ++withTemplate;
            }
        }
        // 55 kinds have a template, each of which must exist on disk.
        QCOMPARE(withTemplate, 55);
        // Only the counts are compared, so a renamed report would go unnoticed here but fail in
        // reportTemplates.
        QCOMPARE(reportColumns().size(), mx::reportPrintKinds().size());
        QCOMPARE(mx::printKindName(mx::TBillType::btckdb), u"btckdb"_s);
        QCOMPARE(int(mx::TBillType::btSCRK), 35);
        QVERIFY(mx::templateFileName(mx::TBillType::btNotGet).isEmpty());
    }

    void billTemplates_data()
    {
        QTest::addColumn<int>("kind");
        // One data row per bill print kind, named by the kind's name, with the kind stored as an
        // int.
        for (const auto &k : mx::billPrintKinds())
            QTest::newRow(qPrintable(mx::printKindName(k.kind))) << int(k.kind);
    }
    void billTemplates()
    {
        QFETCH(int, kind);
        const mx::BillPrintKind *k = mx::findBillPrintKind(mx::TBillType(kind));
        // Stock bills go through their service; the finance forms are stored row by row,
        // since their service wants banks, partners and settled business bills first.
        const mx::bills::BillType *found = mx::bills::findBillType(k->headerTable);
        // A header table with no bill type, or a finance type, is stored row by row instead of
        // through the service.
        const mx::bills::BillType *type = found && !found->isFinance() ? found : nullptr;
        const QString code = type ? storeAuditedBill(*type) : storeAuditedFinanceBill(*k);
        QVERIFY(!code.isEmpty());

        mx::RowSet master, detail;
        // The code just stored is loaded back into one header row set and one line row set, the
        // form the templates bind.
        const mx::Outcome o = mx::loadBillPrintData(m_set->db(), k->kind, code, &master, &detail);
        QVERIFY2(o.ok, qPrintable(o.text));
        // Both storing paths write one header and two lines, so any other count means the load
        // went wrong.
        QCOMPARE(master.rowCount(), 1);
        QCOMPARE(detail.rowCount(), 2);
        const Bindings b = Bindings::standard(m_set->params(), makeSource(master), 0, makeSource(detail));
        // Every bill print shows its code and the serial caption.
        QStringList expected{code, u"序号"_s};
        // A stock bill names its warehouse (a transfer both of them), never its number.
        if (type)
            expected << StoreName;
        if (type && type->isTransfer())
            expected << SourceName;
        // The lines' amounts, 1.005 and 1.67, add up to 2.675: the figures and the capitals
        // both read 2.68.
        if (k->kind != mx::TBillType::btKCPD)
            expected << u"2.68"_s << u"贰元陆角捌分"_s;
        // Columns no bill ever fills are not printed.
        renderAndCheck(k->templateName, b, expected, {u"仓库编号"_s, u"折扣"_s, u"颜色"_s});
    }

    void reportTemplates_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QStringList>("columns");
        // One data row per entry of reportColumns, named by the template.
        for (const auto &[name, cols] : reportColumns())
            QTest::newRow(qPrintable(name)) << name << cols;
    }
    void reportTemplates()
    {
        QFETCH(QString, templateName);
        QFETCH(QStringList, columns);
        mx::RowSet rows;
        rows.columns = columns;
        // Three rows. Numbers are 10.25 × r, ids are r, dates 2024-03-11 to 13, IsSH is 1 only on
        // row 1, and other cells get sample(c, r) with c counted over all columns.
        for (int r = 1; r <= 3; ++r) {
            QVariantList row;
            for (int c = 0; c < columns.size(); ++c) {
                const QString &n = columns[c];
                if (isNumberColumn(n))
                    row << 10.25 * r;
                else if (isIdColumn(n))
                    row << r;
                else if (n.compare(u"dDate"_s, Qt::CaseInsensitive) == 0 || n == u"业务日期"_s)
                    row << u"2024-03-1%1 00:00:00"_s.arg(r);
                else if (n.compare(u"IsSH"_s, Qt::CaseInsensitive) == 0)
                    row << (r == 1 ? 1 : 0);
                else
                    row << sample(c, r);
            }
            rows.rows << row;
        }
        // The same three rows are bound as both master and detail, with the period parameters
        // covering March 2024.
        const Bindings b = Bindings::standard(m_set->params(), makeSource(rows), 0, makeSource(rows),
                                              {{u"DateFrom"_s, u"2024-03-01"_s}, {u"DateTo"_s, u"2024-03-31"_s}});
        QStringList expected{u"共3条记录"_s};
        // The money column's sum (the stock-take and the in/out ledger sum quantities only).
        if (templateName != u"盘点明细"_s && templateName != u"商品出入库明细报表"_s)
            expected << u"61.50"_s;
        // The stock report is the one template expected without the period line.
        if (templateName != u"库存报表"_s)
            expected << u"统计期间：2024-03-01至2024-03-31"_s;
        // Only a dDate column, matched without regard to case, demands row 1's date. The 业务日期
        // column is not checked.
        if (columns.contains(u"dDate"_s, Qt::CaseInsensitive))
            expected << u"2024-03-11"_s;
        // A report listing goods quantities prints them in the chosen packing unit too.
        for (const QString &pack : {u"PackText"_s, u"包装数量"_s})
            if (columns.contains(pack))
                expected << sample(int(columns.indexOf(pack)), 1);
        renderAndCheck(templateName, b, expected);
    }
};

// QTEST_MAIN supplies main(), which runs the private slots in declaration order, data functions
// first. The moc include is needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
