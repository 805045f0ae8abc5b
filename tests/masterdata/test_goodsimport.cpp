// The goods import service on both editions: the mapping refusals, the dry run's faulty
// rows, what a stored record holds, and all-or-nothing storing, also when another client
// stores a code meanwhile.
#include "core/data/money.h"
#include "core/masterdata/goodsimport.h"
#include "core/masterdata/packs.h"
#include "tests/support/testaccountset.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;
using mx::TextRow;
using mx::TextTable;

namespace {

// The order matters: sheetOf writes the code into column 0 and the name into column 2, and the
// fixture maps every field to its default column over this list, so moving or renaming a header
// changes both the sheet and the mapping.
const QStringList TemplateHeader{u"商品编码"_s,  u"商品条码"_s, u"商品名称"_s,  u"商品规格"_s, u"商品品牌"_s,
                                 u"商品颜色"_s,  u"计量单位"_s, u"入库价"_s,    u"出库价"_s,   u"备注"_s,
                                 u"库存上限"_s,  u"库存下限"_s, u"包装单位1"_s, u"换算1"_s,    u"条码1"_s,
                                 u"包装单位2"_s, u"换算2"_s,    u"条码2"_s};

// A sheet in the template's columns; each row gives code, name and the other cells by
// header name, and by header name what a cell's format shows and why a cell could not be
// read. Rows are numbered from 2, as under a header row.
struct SheetRow {
    // The code and name go into cells 0 and 2; every other cell comes from more.
    QString code, name;
    // Keys must be exact header texts, because each key is looked up with indexOf to find its
    // cell.
    QHash<QString, QString> more;
    // The key is a header text and the value is the cell's formatted display. It is stored in the
    // row under the column index, so a cell can show 000456 while its value is 456.
    QHash<QString, QString> shown = {};
    // The key is a header text and the value is the reader's reason the cell could not be read.
    // The import must report it as that row's fault.
    QHash<QString, QString> faults = {};
};
// Rows are numbered 2, 3, 4, … in list order, so three rows become sheet rows 2 to 4. These are
// the numbers the expected fault texts cite.
TextTable sheetOf(const QList<SheetRow> &rows)
{
    TextTable t;
    t.name = u"商品"_s;
    t.header = TemplateHeader;
    int n = 2;
    for (const SheetRow &r : rows) {
        TextRow row;
        row.number = n++;
        // Every row gets one empty cell per header column, so an unset field is a blank cell
        // rather than a missing one.
        row.cells = QStringList(TemplateHeader.size());
        row.cells[0] = r.code;
        row.cells[2] = r.name;
        for (auto it = r.more.cbegin(); it != r.more.cend(); ++it)
            row.cells[TemplateHeader.indexOf(it.key())] = it.value();
        // TextRow keys shown text and faults by column index, so the header name is turned into
        // its position here.
        for (auto it = r.shown.cbegin(); it != r.shown.cend(); ++it)
            row.shown.insert(int(TemplateHeader.indexOf(it.key())), it.value());
        for (auto it = r.faults.cbegin(); it != r.faults.cend(); ++it)
            row.faults.insert(int(TemplateHeader.indexOf(it.key())), it.value());
        t.rows << row;
    }
    return t;
}

// Goods G1 ... Gn named 商品1 ... 商品n, in sheet rows 2 ... n + 1.
QList<SheetRow> numberedRows(int n)
{
    // Row i becomes sheet row i + 1. For example, G10 is row 11 and G450 is row 451, which is what
    // the failure texts name.
    QList<SheetRow> rows;
    for (int i = 1; i <= n; ++i)
        rows << SheetRow{u"G%1"_s.arg(i), u"商品%1"_s.arg(i), {}};
    return rows;
}

// Inserts a top-level class (ParentID 0) and returns its new MainID through RETURNING. The fixture
// sends all imported goods to this class.
int addClass(mx::Database &db, const QString &name)
{
    return db
        .scalar(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, :n) RETURNING MainID"_s, {{u":n"_s, name}})
        .toInt();
}

// Stores a goods record straight into the table with ClassID 1, bypassing the import. Tests use it
// for a code that already exists and for another client's concurrent insert.
void addGoods(mx::Database &db, const QString &code)
{
    db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpState) VALUES (:c, '旧商品', 1, '启用')"_s,
            {{u":c"_s, code}});
}

int goodsCount(mx::Database &db)
{
    return db.scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt();
}

// If the account set did not open, the constructor returns early, leaving cls at 0 and the mapping
// empty.
struct Fixture {
    mx::test::TestAccountSet set;
    int cls = 0;
    GoodsImportMapping mapping;
    Fixture()
    {
        if (!set.ok())
            return;
        cls = addClass(set.db(), u"五金"_s);
        // Starts with every field mapped to its default column; each test then unmaps, removes or
        // remaps single fields.
        mapping.columns = defaultColumns(TemplateHeader);
        mapping.classId = cls;
        mapping.state = u"启用"_s;
    }
};

// Writes each fault as row|column|reason, one per line, in the order the import reports them. An
// empty list gives an empty string, matching the QString() expected by the clean data rows.
QString faultText(const QList<ImportFault> &faults)
{
    QStringList out;
    for (const ImportFault &f : faults)
        out << u"%1|%2|%3"_s.arg(f.row).arg(f.column, f.reason);
    return out.join(u'\n');
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry a list of SheetRow values.
Q_DECLARE_METATYPE(QList<SheetRow>)

class TestGoodsImport : public QObject {
    Q_OBJECT
private slots:
    // Each row breaks one mapping setting and expects the warning text and the name of the control
    // to focus. A classId of 0 keeps the fixture's class, while -1 and 9999 name classes that do
    // not exist.
    void mappingRefusals_data()
    {
        QTest::addColumn<QString>("unmap"); // field mapped to nothing
        QTest::addColumn<int>("classId");   // 0: the fixture's class
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("control");
        QTest::newRow("code") << u"SpCode"_s << 0 << u"启用"_s << u"请选择商品编码对应的EXCEL列。"_s << u"cbbSpCode"_s;
        QTest::newRow("name") << u"SpName"_s << 0 << u"启用"_s << u"请选择商品名称对应的EXCEL列。"_s << u"cbbSpName"_s;
        const QString noClass = u"请选择商品类别，如果没有商品类别请在商品资料中新增。"_s;
        QTest::newRow("no class") << QString() << -1 << u"启用"_s << noClass << u"cbbSpClass"_s;
        QTest::newRow("unknown class") << QString() << 9999 << u"启用"_s << noClass << u"cbbSpClass"_s;
        QTest::newRow("no state") << QString() << 0 << QString() << u"请选择商品的使用状态。"_s << u"cbbSpState"_s;
        QTest::newRow("odd state") << QString() << 0 << u"作废"_s << u"请选择商品的使用状态。"_s << u"cbbSpState"_s;
    }
    void mappingRefusals()
    {
        QFETCH(QString, unmap);
        QFETCH(int, classId);
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(QString, control);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // Mapping a field to an empty column name leaves it unmapped.
        if (!unmap.isEmpty())
            f.mapping.columns.insert(unmap, QString());
        if (classId)
            f.mapping.classId = classId;
        f.mapping.state = state;
        GoodsImport imp(f.set.db());
        QList<ImportFault> faults;
        // A mapping refusal comes back in the Outcome itself, not as row faults.
        const mx::Outcome o = imp.dryRun(sheetOf({{u"A1"_s, u"螺丝"_s, {}}}), f.mapping, &faults);
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Warning);
        QCOMPARE(o.text, text);
        QCOMPARE(o.field, control);
        // The import checks the mapping the same way as the dry run and refuses with the same
        // text, so nothing is stored.
        QCOMPARE(imp.import(sheetOf({{u"A1"_s, u"螺丝"_s, {}}}), f.mapping, u"管理员"_s).text, text);
        QCOMPARE(goodsCount(f.set.db()), 0);
    }

    // A mapped column absent from the header is an Error, not a Warning. An import started while
    // the connection already holds an open transaction is refused as busy.
    void missingColumnAndBusy()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        GoodsImport imp(f.set.db());
        // 颜色 is not one of the template's headers, so the mapping points at a missing column.
        f.mapping.columns.insert(u"SpColor"_s, u"颜色"_s);
        mx::Outcome o = imp.import(sheetOf({{u"A1"_s, u"螺丝"_s, {}}}), f.mapping, u"管理员"_s);
        QCOMPARE(o.kind, mx::MessageKind::Error);
        QCOMPARE(o.text, u"导入商品资料失败：EXCEL表格中没有“颜色”列。"_s);
        f.mapping.columns.insert(u"SpColor"_s, u"商品颜色"_s);
        // The transaction is rolled back after the call so the later count runs on a clean
        // connection.
        f.set.db().begin();
        o = imp.import(sheetOf({{u"A1"_s, u"螺丝"_s, {}}}), f.mapping, u"管理员"_s);
        f.set.db().rollback();
        QCOMPARE(o.text, u"系统正在忙。。。请稍后再试。"_s);
        QCOMPARE(goodsCount(f.set.db()), 0);
    }

    // Every faulty cell of the sheet is found before anything is stored.
    void dryRunFaults_data()
    {
        // Faults within a row are listed in header column order, and rows in sheet order.
        QTest::addColumn<QList<SheetRow>>("rows");
        QTest::addColumn<QString>("faults");
        const QString blankCode = u"EXCEL文件中的商品编码字段为空，不能导入。请填好EXCEL列。"_s;
        const QString blankName = u"EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。"_s;
        QTest::newRow("clean") << QList<SheetRow>{{u"A1"_s, u"螺丝"_s, {{u"入库价"_s, u"2.5"_s}}}} << QString();
        // The blank code is on row 3 and the blank name on row 4; row 2 is clean and brings no
        // fault.
        QTest::newRow("blank code and name")
            << QList<SheetRow>{{u"A1"_s, u"螺丝"_s, {}}, {QString(), u"扳手"_s, {}}, {u"A3"_s, QString(), {}}}
            << u"3|商品编码|%1\n4|商品名称|%2"_s.arg(blankCode, blankName);
        // The repeat is reported on the later row and cites the row where the code first appeared.
        QTest::newRow("code repeated in the sheet")
            << QList<SheetRow>{{u"A1"_s, u"螺丝"_s, {}}, {u"A2"_s, u"扳手"_s, {}}, {u"A1"_s, u"铁丝"_s, {}}}
            << u"4|商品编码|商品编码“A1”与第2行重复。"_s;
        // OLD is stored by dryRunFaults before the dry run, so the second row clashes with the
        // register.
        QTest::newRow("code in the register") << QList<SheetRow>{{u"A1"_s, u"螺丝"_s, {}}, {u"OLD"_s, u"扳手"_s, {}}}
                                              << u"3|商品编码|商品编码“OLD”在商品资料中已存在。"_s;
        // Text, a second decimal point and an exponent are unreadable. A negative stock limit
        // reads as a number but is refused.
        QTest::newRow("unreadable numbers")
            << QList<SheetRow>{{u"A1"_s,
                                u"螺丝"_s,
                                {{u"入库价"_s, u"12.3.4"_s},
                                 {u"出库价"_s, u"1e20"_s},
                                 {u"库存上限"_s, u"很多"_s},
                                 {u"库存下限"_s, u"-2"_s}}}}
            << u"2|入库价|入库价“12.3.4”不是有效的数字。\n2|出库价|出库价“1e20”不是有效的数字。\n"
               u"2|库存上限|库存上限“很多”不是有效的数字。\n2|库存下限|库存下限“-2”不能是负数。"_s;
        // held to the goods dialog's rule: nothing is stored rounded, wrapped or signed
        QTest::newRow("numbers beyond the register's rule")
            << QList<SheetRow>{{u"A1"_s,
                                u"螺丝"_s,
                                {{u"入库价"_s, u"1000000000000"_s},
                                 {u"出库价"_s, u"12.34567"_s},
                                 {u"库存上限"_s, u"1e5"_s},
                                 {u"库存下限"_s, u"100000000000.5"_s}}},
                               {u"A2"_s, u"扳手"_s, {{u"入库价"_s, u"-1"_s}, {u"库存上限"_s, u"0.00001"_s}}}}
            << u"2|入库价|入库价“1000000000000”超出允许的范围（绝对值不能超过100,000,000,000）。\n"
               u"2|出库价|出库价“12.34567”最多只能有4位小数。\n2|库存上限|库存上限“1e5”不是有效的数字。\n"
               u"2|库存下限|库存下限“100000000000.5”超出允许的范围（绝对值不能超过100,000,000,000）。\n"
               u"3|入库价|入库价“-1”不能是负数。\n3|库存上限|库存上限“0.00001”最多只能有4位小数。"_s;
        // These are boundaries that pass. 99999999999.99 is under the limit, 100000000000 equals
        // it, full-width digits read as 123, and 1.50000 counts as one decimal because trailing
        // zeros are ignored.
        QTest::newRow("largest numbers and full-width digits") << QList<SheetRow>{{u"A1"_s,
                                                                                   u"螺丝"_s,
                                                                                   {{u"入库价"_s, u"99999999999.99"_s},
                                                                                    {u"出库价"_s, u"１２３"_s},
                                                                                    {u"库存上限"_s, u"100000000000"_s},
                                                                                    {u"库存下限"_s, u"1.50000"_s}}}}
                                                               << QString();
        // a cell the reader could not read is a fault of its row, never an empty or zero value
        const QString noResult = u"公式没有保存计算结果，无法读取，请在表格程序中重新计算并保存。"_s;
        // A reader fault is reported as the column name, a colon and the reader's reason, whether
        // the column is a number or a text.
        QTest::newRow("cells that could not be read")
            << QList<SheetRow>{{u"A1"_s, u"螺丝"_s, {}, {}, {{u"入库价"_s, noResult}}},
                               {u"A2"_s, u"扳手"_s, {}, {}, {{u"商品名称"_s, u"单元格是错误值 #N/A，无法读取。"_s}}}}
            << u"2|入库价|入库价：%1\n3|商品名称|商品名称：单元格是错误值 #N/A，无法读取。"_s.arg(noResult);
        // A NUL anywhere in a text cell is refused, both in the middle and at the end.
        QTest::newRow("NUL in a text")
            << QList<SheetRow>{{u"A1"_s, u"螺"_s + QChar(0) + u"丝"_s, {}},
                               {u"A2"_s, u"扳手"_s, {{u"商品规格"_s, u"M6"_s + QChar(0)}}}}
            << u"2|商品名称|商品名称中含有空字符（NUL），不能导入。\n3|商品规格|商品规格中含有空字符（NUL），不能导入。"_s;
        const QString fifty(50, u'码');
        // Fifty characters pass for the code while 51 fail for the name and bar code. The note
        // fails at 256, and a 255-character unit passes.
        QTest::newRow("texts too long")
            << QList<SheetRow>{{fifty,
                                fifty + u'x',
                                {{u"商品条码"_s, QString(51, u'9')},
                                 {u"备注"_s, QString(256, u'注')},
                                 {u"计量单位"_s, QString(255, u'个')}}}}
            << u"2|商品条码|商品条码超过50个字符（共51个字符）。\n2|商品名称|商品名称超过50个字符（共51个字符）。\n"
               u"2|备注|备注超过255个字符（共256个字符）。"_s;
    }
    // Packing unit columns: each unit needs its factor, differs from the base unit and the
    // row's other unit; a pack's bar code belongs to nobody else, in the sheet or stored.
    void packFaults_data()
    {
        QTest::addColumn<QList<SheetRow>>("rows");
        QTest::addColumn<QString>("faults");
        using H = QHash<QString, QString>;
        // The second unit has no bar code, which is allowed. The import branch of packFaults reads
        // this row's packs back.
        QTest::newRow("clean") << QList<SheetRow>{{u"A1"_s, u"水"_s, H{{u"计量单位"_s, u"瓶"_s}, {u"包装单位1"_s, u"箱"_s},
                                                                       {u"换算1"_s, u"24"_s}, {u"条码1"_s, u"11"_s},
                                                                       {u"包装单位2"_s, u"包"_s}, {u"换算2"_s, u"6"_s}}}}
                               << QString();
        // Row 2 lacks a factor, row 3 has a factor of 0, and row 4 gives a factor without its
        // unit; the report names the unit column.
        QTest::newRow("factor missing, zero, unit alone")
            << QList<SheetRow>{{u"A1"_s, u"水"_s, H{{u"包装单位1"_s, u"箱"_s}}},
                               {u"A2"_s, u"水"_s, H{{u"包装单位1"_s, u"箱"_s}, {u"换算1"_s, u"0"_s}}},
                               {u"A3"_s, u"水"_s, H{{u"换算2"_s, u"6"_s}}}}
            << u"2|换算1|包装单位“箱”的换算必须是大于 0 的数字。\n3|换算1|包装单位“箱”的换算必须是大于 0 的数字。\n"
               u"4|包装单位2|包装单位2为空，换算和条码不能单独导入。"_s;
        // A pack unit may not equal the row's base unit, nor the row's other pack unit.
        QTest::newRow("the base unit, twice the same")
            << QList<SheetRow>{{u"A1"_s, u"水"_s, H{{u"计量单位"_s, u"瓶"_s}, {u"包装单位1"_s, u"瓶"_s}, {u"换算1"_s, u"2"_s}}},
                               {u"A2"_s, u"水"_s, H{{u"包装单位1"_s, u"箱"_s}, {u"换算1"_s, u"2"_s},
                                                     {u"包装单位2"_s, u"箱"_s}, {u"换算2"_s, u"3"_s}}}}
            << u"2|包装单位1|包装单位不能与计量单位“瓶”相同。\n3|包装单位2|该商品已有包装单位“箱”。"_s;
        // Goods and pack bar codes are checked against each other and against OLD's stored codes.
        // Row 4's second code is reported as a repeat of row 5, not as OLD's stored pack. Row 6
        // repeats row 2's goods bar code and gets no fault, so only codes held by a pack are
        // refused here.
        QTest::newRow("bar codes held elsewhere")
            << QList<SheetRow>{{u"A1"_s, u"水"_s, H{{u"商品条码"_s, u"77"_s}, {u"包装单位1"_s, u"箱"_s}, {u"换算1"_s, u"2"_s},
                                                     {u"条码1"_s, u"88"_s}}},
                               {u"A2"_s, u"水"_s, H{{u"包装单位1"_s, u"箱"_s}, {u"换算1"_s, u"2"_s}, {u"条码1"_s, u"88"_s},
                                                     {u"包装单位2"_s, u"包"_s}, {u"换算2"_s, u"2"_s}, {u"条码2"_s, u"77"_s}}},
                               {u"A3"_s, u"水"_s, H{{u"包装单位1"_s, u"箱"_s}, {u"换算1"_s, u"2"_s},
                                                     {u"条码1"_s, u"6900000000017"_s}, {u"包装单位2"_s, u"包"_s},
                                                     {u"换算2"_s, u"2"_s}, {u"条码2"_s, u"6901234567892"_s}}},
                               {u"A4"_s, u"水"_s, H{{u"商品条码"_s, u"6901234567892"_s}}},
                               {u"A5"_s, u"水"_s, H{{u"商品条码"_s, u"77"_s}}}}
            << u"3|条码1|条码“88”与第2行重复。\n3|条码2|条码“77”与第2行重复。\n"
               u"4|条码1|条码“6900000000017”在商品资料中已存在。\n4|条码2|条码“6901234567892”与第5行重复。\n"
               u"5|商品条码|条码“6901234567892”已是包装单位的条码。"_s;
    }
    // OLD gets goods bar code 6900000000017 and a pack with 6901234567892. The dry run succeeds
    // even when it lists faults, and a faulty sheet must then fail on import too.
    void packFaults()
    {
        QFETCH(QList<SheetRow>, rows);
        QFETCH(QString, faults);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpSN, ClassID, SpState) "
                        u"VALUES ('OLD', '旧', '个', '6900000000017', 1, '启用')"_s);
        f.set.db().exec(u"INSERT INTO SpPack (SpCode, PackDw, PackRate, PackSN) VALUES ('OLD', '箱', 12, '6901234567892')"_s);
        GoodsImport imp(f.set.db());
        QList<ImportFault> found;
        const mx::Outcome o = imp.dryRun(sheetOf(rows), f.mapping, &found);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(faultText(found), faults);
        if (faults.isEmpty()) {
            QVERIFY(imp.import(sheetOf(rows), f.mapping, u"op"_s).ok);
            // The two packs come back with 包 first; its factor is 6 and it has no bar code.
            const QList<Pack> packs = packsOf(f.set.db(), u"A1"_s);
            QCOMPARE(packs.size(), 2);
            QCOMPARE(packs[0].PackDw, u"包"_s);
            QCOMPARE(packs[0].PackRate, mx::Money::fromInt(6));
            QVERIFY(packs[0].PackSN.isEmpty());
            QCOMPARE(packs[1].PackDw, u"箱"_s);
            QCOMPARE(packs[1].PackSN, u"11"_s);
        } else {
            QVERIFY(!imp.import(sheetOf(rows), f.mapping, u"op"_s).ok);
            // Only OLD's pack remains, so no pack of a faulty sheet was stored.
            QCOMPARE(f.set.db().scalar(u"SELECT COUNT(*) FROM SpPack"_s).toInt(), 1);
        }
    }

    void dryRunFaults()
    {
        QFETCH(QList<SheetRow>, rows);
        QFETCH(QString, faults);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // This gives the register clash row its stored OLD code.
        addGoods(f.set.db(), u"OLD"_s);
        GoodsImport imp(f.set.db());
        QList<ImportFault> found;
        const mx::Outcome o = imp.dryRun(sheetOf(rows), f.mapping, &found);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(faultText(found), faults);
        // The count is still 1, so the dry run stored nothing even for clean sheets.
        QCOMPARE(goodsCount(f.set.db()), 1);
    }

    // What each field of a new record holds: mapped cells, blank mapped cells, unmapped
    // fields, the one class and state, the stamps.
    void storedValues()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // Removing these three fields leaves them unmapped, unlike a mapped field whose cell is
        // blank.
        f.mapping.state = u"停用"_s;
        f.mapping.columns.remove(u"SpKg"_s);
        f.mapping.columns.remove(u"SpHi"_s);
        f.mapping.columns.remove(u"SpNote"_s);
        const TextTable sheet = sheetOf({{u"1001"_s,
                                          u"六角螺丝"_s,
                                          {{u"商品条码"_s, u"6901234567890"_s},
                                           {u"入库价"_s, u"2.5"_s},
                                           {u"出库价"_s, u"1,234.5678"_s},
                                           {u"库存下限"_s, u"3.5"_s},
                                           {u"计量单位"_s, u"个"_s},
                                           {u"商品规格"_s, u"M6"_s}}},
                                         {u"1002"_s, u"扳手"_s, {}}});
        GoodsImport imp(f.set.db());
        QList<int> progress;
        int stored = -1;
        // Taken one second early so a timestamp stored at whole-second precision still compares as
        // not earlier.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // The callback reports (done, total) and returning true lets the import go on. Here it is
        // called once, with 2 of 2.
        const mx::Outcome o = imp.import(
            sheet, f.mapping, u"管理员"_s,
            [&](int done, int total) {
                progress << done << total;
                return true;
            },
            &stored);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.kind, mx::MessageKind::Notice);
        QCOMPARE(o.text, u"导入商品资料成功。共导入2条商品资料。"_s);
        QCOMPARE(stored, 2);
        QCOMPARE(progress, (QList<int>{2, 2}));

        QSqlQuery q = f.set.db().exec(
            u"SELECT SpCode, SpName, SpSN, SpKg, SpPinPai, SpColor, SpDw, SpNote, SpPrice, SpOutPrice, SpHi, SpLow, "
            u"ClassID, SpState, SpCount, OperMan, InputDate, LastModDate, SpCosPrice FROM ZlSpInfo ORDER BY SpCode"_s);
        QVERIFY(mx::Database::next(q));
        QCOMPARE(q.value(0).toString(), u"1001"_s);
        QCOMPARE(q.value(1).toString(), u"六角螺丝"_s);
        QCOMPARE(q.value(2).toString(), u"6901234567890"_s);
        QCOMPARE(q.value(3).toString(), QString()); // not mapped: empty text
        QVERIFY(!q.value(3).isNull());
        QVERIFY(q.value(4).isNull()); // mapped, blank cell: unset
        QVERIFY(q.value(5).isNull());
        QCOMPARE(q.value(6).toString(), u"个"_s);
        QVERIFY(q.value(7).isNull()); // the note is never filled when not mapped
        // Money counts 10000 units per whole, so 2.5 is 25000 units. In the next line, 1,234.5678
        // with its thousands separator is 12345678 units.
        QCOMPARE(mx::Money::fromVariant(q.value(8)), mx::Money::fromUnits(25000));
        QCOMPARE(mx::Money::fromVariant(q.value(9)), mx::Money::fromUnits(12345678));
        // SpHi was unmapped and reads 0, while the mapped SpLow holds 3.5.
        QCOMPARE(q.value(10).toDouble(), 0.0);
        QCOMPARE(q.value(11).toDouble(), 3.5);
        QCOMPARE(q.value(12).toInt(), f.cls);
        QCOMPARE(q.value(13).toString(), u"停用"_s);
        QCOMPARE(mx::Money::fromVariant(q.value(14)), mx::Money());
        QCOMPARE(q.value(15).toString(), u"管理员"_s);
        QVERIFY(mx::dateTimeFromSql(q.value(16)) >= before);
        // A new record gets the same input and last-change time.
        QCOMPARE(mx::dateTimeFromSql(q.value(16)), mx::dateTimeFromSql(q.value(17)));
        QCOMPARE(mx::Money::fromVariant(q.value(18)), mx::Money());
        QVERIFY(mx::Database::next(q));
        QCOMPARE(q.value(0).toString(), u"1002"_s);
        // On the second row a blank mapped price stores 0, while a blank mapped unit stays NULL.
        QCOMPARE(mx::Money::fromVariant(q.value(8)), mx::Money()); // mapped, blank: 0
        QVERIFY(q.value(6).isNull());
    }

    // Text fields store what the cell shows (a code's zeros from its format), number fields
    // the cell's value, not its rounded display.
    void textFieldsTakeWhatTheCellShows()
    {
        // The code cell's value is 456 shown as 000456, and the price is 1.875 shown as 1.88.
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const TextTable sheet = sheetOf({{u"456"_s,
                                          u"螺丝"_s,
                                          {{u"入库价"_s, u"1.875"_s}, {u"商品条码"_s, u"6901234567890"_s}},
                                          {{u"商品编码"_s, u"000456"_s}, {u"入库价"_s, u"1.88"_s}}}});
        QList<ImportFault> faults;
        GoodsImport imp(f.set.db());
        QVERIFY(imp.dryRun(sheet, f.mapping, &faults).ok);
        QCOMPARE(faultText(faults), QString());
        const mx::Outcome o = imp.import(sheet, f.mapping, u"管理员"_s);
        QVERIFY2(o.ok, qPrintable(o.text));
        QSqlQuery q = f.set.db().exec(u"SELECT SpCode, SpPrice, SpSN FROM ZlSpInfo"_s);
        QVERIFY(mx::Database::next(q));
        // The code keeps the zeros from its format, while the price keeps the value 1.875 (18750
        // units), not the rounded display.
        QCOMPARE(q.value(0).toString(), u"000456"_s);
        QCOMPARE(mx::Money::fromVariant(q.value(1)), mx::Money::fromUnits(18750));
        QCOMPARE(q.value(2).toString(), u"6901234567890"_s);
    }

    void headerOnlyStoresNothing()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        int stored = -1;
        // A sheet with a header and no rows succeeds with a count of 0. The empty callback means
        // no progress is reported.
        const mx::Outcome o = GoodsImport(f.set.db()).import(sheetOf({}), f.mapping, u"管理员"_s, {}, &stored);
        QVERIFY(o.ok);
        QCOMPARE(o.text, u"导入商品资料成功。共导入0条商品资料。"_s);
        QCOMPARE(stored, 0);
    }

    // A faulty last row keeps every row out, even when the import is called without a
    // dry run.
    void faultInLastRowStoresNothing()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // Ten clean rows, with an unreadable price put into the last one, sheet row 11.
        QList<SheetRow> rows = numberedRows(10);
        rows.last().more.insert(u"入库价"_s, u"abc"_s);
        int stored = -1;
        const mx::Outcome o = GoodsImport(f.set.db()).import(sheetOf(rows), f.mapping, u"管理员"_s, {}, &stored);
        QVERIFY(!o.ok);
        // The import runs its own checks and counts the faulty rows, here 1, before storing
        // anything.
        QCOMPARE(o.text, u"导入商品资料失败：EXCEL文件中有1行数据不能导入，未导入任何商品。"_s);
        QCOMPARE(stored, 0);
        QCOMPARE(goodsCount(f.set.db()), 0);
    }

    // Another client stores the code of the last row after the dry run: the unique index
    // stops the import and the nine rows before it are rolled back.
    void codeStoredMeanwhileFailsWholeImport()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const TextTable sheet = sheetOf(numberedRows(10));
        GoodsImport imp(f.set.db());
        QList<ImportFault> faults;
        // The dry run passes, so the clash below comes only from the other connection.
        QVERIFY(imp.dryRun(sheet, f.mapping, &faults).ok);
        QVERIFY(faults.isEmpty());
        auto other = f.set.openAnother(u"other"_s);
        // A second connection stores G10, the code of sheet row 11, between the dry run and the
        // import.
        addGoods(*other, u"G10"_s);
        const mx::Outcome o = imp.import(sheet, f.mapping, u"管理员"_s);
        QVERIFY(!o.ok);
        QCOMPARE(
            o.text,
            u"导入商品资料失败：第11行的商品编码“G10”在商品资料中已存在（可能刚由其他用户录入），未导入任何商品。"_s);
        // The one record is the other client's, and the nine earlier rows were rolled back.
        QCOMPARE(goodsCount(f.set.db()), 1);
        // No transaction is left open on the import's connection after the failure.
        QVERIFY(!f.set.db().inTransaction());
    }

    // On the server edition another client can store while the import runs; the import
    // still stores nothing. (A stand-alone file lets one writer at a time.)
    void codeStoredDuringImport()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // On a stand-alone file the second writer would wait for the import, whose callback is
        // itself waiting for that insert.
        if (f.set.edition() != mx::Edition::Server)
            QSKIP("a second writer waits for the import on a stand-alone file");
        auto other = f.set.openAnother(u"other"_s);
        const mx::Outcome o =
            GoodsImport(f.set.db()).import(sheetOf(numberedRows(500)), f.mapping, u"管理员"_s, [&](int done, int) {
                if (done == 200)
                    addGoods(*other, u"G450"_s);
                return true;
            });
        QVERIFY(!o.ok);
        QVERIFY2(o.text.contains(u"第451行的商品编码“G450”"_s), qPrintable(o.text));
        // Only the other client's G450 remains; the 200 and more rows already written were undone.
        QCOMPARE(goodsCount(f.set.db()), 1);
    }

    void cancelStoresNothing()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const mx::Outcome o =
            GoodsImport(f.set.db()).import(sheetOf(numberedRows(450)), f.mapping, u"管理员"_s, [](int done, int) {
                // Returning false once done reaches 400 cancels the import, and the rows written
                // so far are rolled back.
                return done < 400;
            });
        QVERIFY(!o.ok);
        QCOMPARE(o.text, u"已取消导入，未导入任何商品。"_s);
        QCOMPARE(goodsCount(f.set.db()), 0);
    }
};

// The tests run without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestGoodsImport)
#include "test_goodsimport.moc"
