// The register services on both editions: checks in their order with their texts, storing,
// loading, reference checks on delete, search filters, class trees, pick lists, pickers.
#include "core/data/money.h"
#include "core/masterdata/classtree.h"
#include "core/masterdata/listquery.h"
#include "core/masterdata/pickers.h"
#include "core/masterdata/picklists.h"
#include "core/masterdata/registerservice.h"
#include "tests/support/masterdatarows.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;
using mx::test::addClass;

// Runs the register, class-tree, pick-list and picker services against a fresh TestAccountSet in
// each test function, after checking it with MX_REQUIRE_ACCOUNT_SET. Most tests start from
// validRecord, change one or a few fields, and call insert, update, remove or checkReferences.
// They then read the tables back with plain SQL to prove what was stored and what was left
// untouched. Data-driven tests pair a _data slot that adds rows with the slot of the same name
// that fetches them by column name, which is why RegisterId is declared as a metatype here. Two
// tests open a second connection so that a delete meets another client's open transaction.
Q_DECLARE_METATYPE(mx::masterdata::RegisterId)

namespace {

// A complete, valid record of each register (class 1 must exist where one is needed).
Record validRecord(RegisterId id, const QString &code = u"A001"_s)
{
    // Each case fills exactly the fields that requiredChecksInOrder blanks, so blanking one of
    // them makes its check the first to fail. The code argument goes into CKName for warehouses,
    // FeeName for fee items and BankCode for banks, not into a separate code column.
    switch (id) {
    case RegisterId::Goods:
        return {{u"SpCode"_s, code}, {u"SpName"_s, u"螺丝"_s}, {u"ClassID"_s, u"1)五金"_s},
                {u"SpState"_s, u"启用"_s}, {u"SpPrice"_s, u"12.5"_s}, {u"SpOutPrice"_s, u"15"_s},
                {u"SpHi"_s, u"100"_s}, {u"SpLow"_s, u"2.5"_s}, {u"SpDw"_s, u"个"_s}};
    case RegisterId::Partners:
        return {{u"CusCode"_s, code}, {u"CusName"_s, u"华东贸易"_s}, {u"CusState"_s, u"启用"_s},
                {u"ClassID"_s, u"1)客户"_s}, {u"CusPhone"_s, u"13812345678"_s}};
    case RegisterId::Employees:
        return {{u"EmpCode"_s, code}, {u"EmpName"_s, u"张三"_s}, {u"EmpSex"_s, u"男性"_s},
                {u"ClassID"_s, u"1)销售部"_s}, {u"EmpState"_s, u"在职"_s},
                {u"EmpInDate"_s, QDate(2023, 4, 5)}};
    case RegisterId::Warehouses:
        return {{u"CKName"_s, code}, {u"CKMan"_s, u"李四"_s}, {u"CKLinkMan"_s, u"王五"_s}};
    case RegisterId::FeeItems:
        return {{u"FeeName"_s, code}};
    case RegisterId::Banks:
        return {{u"BankName"_s, u"基本户"_s}, {u"BankCode"_s, code}};
    }
    // Reached only if id holds a value that none of the cases name; the caller then gets an empty
    // Record.
    return {};
}

// Adds one top-level class (parent 0) to each of the three class tables that goods, partners and
// employees point to through ClassID.
void addClassesFor(mx::Database &db)
{
    addClass(db, u"ZlSpClass"_s, 0, u"五金"_s);
    addClass(db, u"ZlCustomClass"_s, 0, u"客户"_s);
    addClass(db, u"ZlEmployeeClass"_s, 0, u"销售部"_s);
}

// Inserts as operator 管理员 and returns the key that insert writes through its last argument. On
// failure it logs the outcome's text and returns an invalid QVariant, so callers test isValid()
// rather than an Outcome.
QVariant insertOk(RegisterService &svc, const Record &r)
{
    QVariant key;
    const mx::Outcome o = svc.insert(r, u"管理员"_s, &key);
    if (!o.ok)
        qWarning() << o.text;
    return o.ok ? key : QVariant();
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TestRegisters : public QObject {
    Q_OBJECT
private slots:
    // Each row blanks a set of fields and names the one whose check must report. The other blanked
    // fields all come later in the service's check order, so a row fails if that order changes.
    // Example: "goods code" blanks SpCode and SpName and expects the SpCode message, which proves
    // the code is checked before the name.
    void requiredChecksInOrder_data()
    {
        QTest::addColumn<RegisterId>("reg");
        QTest::addColumn<QStringList>("blank");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        using R = RegisterId;
        QTest::newRow("goods code") << R::Goods << QStringList{u"SpCode"_s, u"SpName"_s} << u"SpCode"_s << u"商品编码不能为空。"_s;
        QTest::newRow("goods name") << R::Goods << QStringList{u"SpName"_s, u"SpState"_s} << u"SpName"_s << u"商品名称不能为空。"_s;
        QTest::newRow("goods class") << R::Goods << QStringList{u"ClassID"_s, u"SpState"_s} << u"ClassID"_s
                                     << u"该商品所属分类不能为空，请检查是否添加了商品分类信息。"_s;
        QTest::newRow("goods state") << R::Goods << QStringList{u"SpState"_s} << u"SpState"_s << u"使用状态不能为空。"_s;
        QTest::newRow("partner code") << R::Partners << QStringList{u"CusCode"_s} << u"CusCode"_s << u"往来单位编码不能为空。"_s;
        QTest::newRow("partner name") << R::Partners << QStringList{u"CusName"_s, u"ClassID"_s} << u"CusName"_s << u"往来单位名称不能为空。"_s;
        // the partner's state is checked before its class
        QTest::newRow("partner state") << R::Partners << QStringList{u"CusState"_s, u"ClassID"_s} << u"CusState"_s << u"使用状态不能为空。"_s;
        // Only ClassID is blank here, so the class check is reached after code, name and state
        // have passed.
        QTest::newRow("partner class") << R::Partners << QStringList{u"ClassID"_s} << u"ClassID"_s << u"所属分类不能为空。"_s;
        QTest::newRow("emp code") << R::Employees << QStringList{u"EmpCode"_s, u"EmpName"_s} << u"EmpCode"_s << u"工号不能为空。"_s;
        QTest::newRow("emp name") << R::Employees << QStringList{u"EmpName"_s} << u"EmpName"_s << u"姓名不能为空。"_s;
        QTest::newRow("emp sex") << R::Employees << QStringList{u"EmpSex"_s, u"ClassID"_s} << u"EmpSex"_s << u"请选择性别。"_s;
        QTest::newRow("emp dept") << R::Employees << QStringList{u"ClassID"_s, u"EmpState"_s} << u"ClassID"_s << u"请选择所属分类。"_s;
        QTest::newRow("emp state") << R::Employees << QStringList{u"EmpState"_s} << u"EmpState"_s << u"请选择职员状态。"_s;
        QTest::newRow("ck name") << R::Warehouses << QStringList{u"CKName"_s, u"CKMan"_s} << u"CKName"_s << u"仓库名称不能为空。"_s;
        QTest::newRow("ck keeper") << R::Warehouses << QStringList{u"CKMan"_s, u"CKLinkMan"_s} << u"CKMan"_s << u"仓库管理员不能为空。"_s;
        QTest::newRow("ck contact") << R::Warehouses << QStringList{u"CKLinkMan"_s} << u"CKLinkMan"_s << u"联系人不能为空。"_s;
        QTest::newRow("fee name") << R::FeeItems << QStringList{u"FeeName"_s} << u"FeeName"_s << u"类别名称不能为空。"_s;
        QTest::newRow("bank name") << R::Banks << QStringList{u"BankName"_s} << u"BankName"_s << u"帐户名称不能为空。"_s;
    }
    void requiredChecksInOrder()
    {
        QFETCH(RegisterId, reg);
        QFETCH(QStringList, blank);
        QFETCH(QString, field);
        QFETCH(QString, message);
        // A fresh account set per data row, so rows written by one row cannot turn another row's
        // check into a duplicate failure.
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        RegisterService svc(set.db(), registerDef(reg));
        Record r = validRecord(reg);
        for (const auto &f : blank)
            r.insert(f, u"   "_s); // blanks only count as empty
        // The outcome must carry Warning as its kind, the exact message, and the name of the field
        // that failed.
        const mx::Outcome o = svc.insert(r, u"op"_s);
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Warning);
        QCOMPARE(o.text, message);
        QCOMPARE(o.field, field);
        // Counting rows in registerDef(reg).table proves the refusal came before any write, not
        // after a partial insert.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM "_s + registerDef(reg).table).toInt(), 0);
    }

    void uniqueCodeOnAddOnly_data()
    {
        QTest::addColumn<RegisterId>("reg");
        QTest::addColumn<QString>("message");
        QTest::newRow("goods") << RegisterId::Goods
                               << u"注：商品编码具有唯一性，不能重复。系统已存在了相同的商品资料编码，重新录入。"_s;
        QTest::newRow("partners") << RegisterId::Partners << u"系统已存在相同的往来单位名称，重新录入。"_s;
        QTest::newRow("employees") << RegisterId::Employees << u"系统已存在相同的工号。"_s;
        QTest::newRow("warehouses") << RegisterId::Warehouses << u"系统已存在相同的仓库名称，请重新录入一个。"_s;
        QTest::newRow("fees") << RegisterId::FeeItems << u"系统已存在相同的费用类别名称。"_s;
        QTest::newRow("banks") << RegisterId::Banks << u"系统已存在了相同的银行帐户，请输入另外一个。"_s;
    }
    // Inserts one record and then the same code again with blanks around it. Only the first may be
    // stored, and the refusal must name the register's codeField.
    void uniqueCodeOnAddOnly()
    {
        QFETCH(RegisterId, reg);
        QFETCH(QString, message);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        const RegisterDef &def = registerDef(reg);
        RegisterService svc(set.db(), def);
        // The code contains a single quote, and the duplicate lookup below must still find this
        // row.
        QVERIFY(insertOk(svc, validRecord(reg, u"O'Neil"_s)).isValid());
        // the same code with blanks around it is the same code
        const mx::Outcome dup = svc.insert(validRecord(reg, u" O'Neil "_s), u"op"_s);
        QCOMPARE(dup.text, message);
        QCOMPARE(dup.field, def.codeField);
        // Exactly one row remains, so the duplicate was refused before any write.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM "_s + def.table).toInt(), 1);
    }

    // The uniqueness check applies to insert only. Update lets the second warehouse take the first
    // one's name, which leaves two rows with that name.
    void renamedWarehouseMayTakeAnExistingName()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        RegisterService svc(set.db(), registerDef(RegisterId::Warehouses));
        insertOk(svc, validRecord(RegisterId::Warehouses, u"原料仓"_s));
        const QVariant second = insertOk(svc, validRecord(RegisterId::Warehouses, u"成品仓"_s));
        // update is keyed by the QVariant that insertOk returned for the second warehouse.
        QVERIFY(svc.update(second, validRecord(RegisterId::Warehouses, u"原料仓"_s), u"op"_s).ok);
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlCKInfo WHERE CKName = '原料仓'"_s).toInt(), 2);
    }

    void bankWithoutNumberOnce()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        RegisterService svc(set.db(), registerDef(RegisterId::Banks));
        // With an empty code, BankCode stays empty. The first such bank is accepted, so an empty
        // account number is allowed on its own.
        QVERIFY(insertOk(svc, validRecord(RegisterId::Banks, {})).isValid());
        // A second bank with an empty number counts as a duplicate of the first and gets the same
        // text as a repeated number.
        QCOMPARE(svc.insert(validRecord(RegisterId::Banks, {}), u"op"_s).text,
                 u"系统已存在了相同的银行帐户，请输入另外一个。"_s);
        // an empty opening balance is stored as 0
        QCOMPARE(mx::Money::fromVariant(set.db().scalar(u"SELECT BankInitMoney FROM ZlBank"_s)), mx::Money());
    }

    void goodsStoredWithStampsAndDefaults()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        RegisterService svc(set.db(), registerDef(RegisterId::Goods));
        // The code is padded with blanks. Insert trims it, so both the returned key and the stored
        // SpCode are G-1.
        Record r = validRecord(RegisterId::Goods, u"  G-1  "_s);
        // Blanks out the four numeric fields; each must be stored as zero rather than refused.
        for (const auto &f : {u"SpPrice"_s, u"SpOutPrice"_s, u"SpHi"_s, u"SpLow"_s})
            r.insert(f, u" "_s);
        // The note keeps its inner text but loses its outer blanks, as the read-back below shows.
        r.insert(u"SpNote"_s, u"  说明 "_s);
        // One second of slack, so a stamp stored to whole seconds still compares as not earlier
        // than this moment.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // insertOk uses operator 管理员, which OperMan must show below.
        QCOMPARE(insertOk(svc, r).toString(), u"G-1"_s);
        QSqlQuery q = set.db().exec(u"SELECT SpCode, SpNote, ClassID, SpPrice, SpOutPrice, SpHi, SpLow, SpCount, "
                                    u"OperMan, InputDate, LastModDate FROM ZlSpInfo"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"G-1"_s);
        QCOMPARE(q.value(1).toString(), u"说明"_s);
        // ClassID holds only the number before the ')' of "1)五金", not the text.
        QCOMPARE(q.value(2).toInt(), 1);
        // Columns 3 to 7 are SpPrice, SpOutPrice, SpHi, SpLow and SpCount. SpCount was never in
        // the record and must also start at zero.
        for (int i = 3; i <= 7; ++i)
            QCOMPARE(mx::Money::fromVariant(q.value(i)), mx::Money());
        QCOMPARE(q.value(8).toString(), u"管理员"_s);
        QVERIFY(mx::dateTimeFromSql(q.value(9)) >= before);
        // A new record's InputDate and LastModDate hold the same moment.
        QCOMPARE(mx::dateTimeFromSql(q.value(9)), mx::dateTimeFromSql(q.value(10)));
    }

    // Each row puts one bad value into one numeric goods field, and the message starts with that
    // field's label. The range rows show that the limit is on the absolute value 100,000,000,000
    // and is exclusive only beyond it: 100000000000.0001 is refused, while numbersStoredExactly
    // stores 100000000000 itself. An exponent such as 1e5 counts as not a number even though its
    // value is in range.
    void numbersAreChecked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("price with two points") << u"SpPrice"_s << u"12.3.4"_s << u"入库价必须是一个有效的数字，请重新输入。"_s;
        QTest::newRow("selling price letters") << u"SpOutPrice"_s << u"abc"_s << u"出库价必须是一个有效的数字，请重新输入。"_s;
        QTest::newRow("upper limit two points") << u"SpHi"_s << u"12.3.4"_s << u"库存上限必须是一个有效的数字，请重新输入。"_s;
        QTest::newRow("lower limit") << u"SpLow"_s << u"1e"_s << u"库存下限必须是一个有效的数字，请重新输入。"_s;
        const QString range = u"超出允许的范围（绝对值不能超过100,000,000,000），请重新输入。"_s;
        // A 20-digit value is reported as out of range, not as an invalid number.
        QTest::newRow("price too large") << u"SpPrice"_s << u"99999999999999999999"_s << u"入库价"_s + range;
        QTest::newRow("price 1e12") << u"SpPrice"_s << u"1000000000000"_s << u"入库价"_s + range;
        QTest::newRow("price just over") << u"SpOutPrice"_s << u"100000000000.0001"_s << u"出库价"_s + range;
        QTest::newRow("upper limit 1e12") << u"SpHi"_s << u"1000000000000"_s << u"库存上限"_s + range;
        QTest::newRow("exponent") << u"SpPrice"_s << u"1e5"_s << u"入库价必须是一个有效的数字，请重新输入。"_s;
        QTest::newRow("limit exponent") << u"SpLow"_s << u"1e5"_s << u"库存下限必须是一个有效的数字，请重新输入。"_s;
        // Negatives get their own message, separate from the range message.
        QTest::newRow("negative price") << u"SpPrice"_s << u"-1"_s << u"入库价不能是负数，请重新输入。"_s;
        QTest::newRow("negative limit") << u"SpLow"_s << u"-1"_s << u"库存下限不能是负数，请重新输入。"_s;
        // Five decimals are one too many; four decimals pass, as the row "four decimals" of
        // numbersStoredExactly shows.
        QTest::newRow("five decimals") << u"SpOutPrice"_s << u"12.34567"_s
                                       << u"出库价最多只能有4位小数，请重新输入。"_s;
        QTest::newRow("limit five decimals")
            << u"SpHi"_s << u"1.00001"_s << u"库存上限最多只能有4位小数，请重新输入。"_s;
    }
    void numbersAreChecked()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        RegisterService svc(set.db(), registerDef(RegisterId::Goods));
        Record r = validRecord(RegisterId::Goods);
        // Overwrites one field of an otherwise valid record, so the only failure is the one under
        // test.
        r.insert(field, value);
        const mx::Outcome o = svc.insert(r, u"op"_s);
        QCOMPARE(o.text, message);
        QCOMPARE(o.field, field);
        // Zero rows: no goods row was written by a refused number.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 0);
    }

    // What the checks let through is stored exactly as entered: no rounding, no wrapping.
    void numbersStoredExactly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        // 99999999999.99 has two decimals and lies under the limit; it must not be rounded on the
        // way in.
        QTest::newRow("largest price") << u"SpPrice"_s << u"99999999999.99"_s << u"99999999999.99"_s;
        QTest::newRow("limit itself") << u"SpOutPrice"_s << u"100000000000"_s << u"100000000000"_s;
        QTest::newRow("four decimals") << u"SpPrice"_s << u"0.0001"_s << u"0.0001"_s;
        // 12.345000 comes back as 12.345: the value is kept exactly, and trailing zeros are not
        // part of the plain text.
        QTest::newRow("trailing zeros") << u"SpPrice"_s << u"12.345000"_s << u"12.345"_s;
        // Full-width digits are accepted and stored as the number 123.
        QTest::newRow("full-width digits") << u"SpPrice"_s << u"１２３"_s << u"123"_s;
        QTest::newRow("largest limit") << u"SpHi"_s << u"99999999999.99"_s << u"99999999999.99"_s;
        QTest::newRow("limit decimals") << u"SpLow"_s << u"2.0625"_s << u"2.0625"_s;
    }
    void numbersStoredExactly()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        RegisterService svc(set.db(), registerDef(RegisterId::Goods));
        Record r = validRecord(RegisterId::Goods);
        r.insert(field, value);
        QVERIFY(insertOk(svc, r).isValid());
        // Checked twice: once read from the column through Money::toPlainString, and once through
        // load, which returns the text the dialog shows.
        QCOMPARE(mx::Money::fromVariant(set.db().scalar(u"SELECT "_s + field + u" FROM ZlSpInfo"_s)).toPlainString(),
                 stored);
        // load is given A001, the default code that validRecord used.
        QCOMPARE(svc.load(u"A001"_s).value(field).toString(), stored);
    }

    // width is the allowed length in characters and label is the first part of the refusal
    // message. Fee names allow 255 characters; every other field here allows 50.
    void overlongTextsRefusedNeverCut_data()
    {
        QTest::addColumn<RegisterId>("reg");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::newRow("goods code") << RegisterId::Goods << u"SpCode"_s << 50 << u"商品编码"_s;
        QTest::newRow("partner name") << RegisterId::Partners << u"CusName"_s << 50 << u"名称"_s;
        QTest::newRow("employee number") << RegisterId::Employees << u"EmpCode"_s << 50 << u"工号"_s;
        QTest::newRow("warehouse name") << RegisterId::Warehouses << u"CKName"_s << 50 << u"仓库名称"_s;
        QTest::newRow("fee name") << RegisterId::FeeItems << u"FeeName"_s << 255 << u"费用名称"_s;
        QTest::newRow("bank number") << RegisterId::Banks << u"BankCode"_s << 50 << u"银行帐号"_s;
    }
    void overlongTextsRefusedNeverCut()
    {
        QFETCH(RegisterId, reg);
        QFETCH(QString, field);
        QFETCH(int, width);
        QFETCH(QString, label);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        const RegisterDef &def = registerDef(reg);
        RegisterService svc(set.db(), def);
        Record r = validRecord(reg);
        // width + 1 copies of 码, a character that takes more than one byte in UTF-8, so the
        // exact-width insert below passes only if length is counted in characters.
        r.insert(field, QString(width + 1, u'码'));
        const mx::Outcome o = svc.insert(r, u"op"_s);
        // The message is label, then 不能超过, then the width, then the fixed ending. Example: goods
        // code gives 商品编码不能超过50个字符，请重新输入。
        QCOMPARE(o.text, label + u"不能超过"_s + QString::number(width) + u"个字符，请重新输入。"_s);
        QCOMPARE(o.field, field);
        // Zero rows: an overlong value is refused outright, never cut down to fit and stored.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM "_s + def.table).toInt(), 0);
        // exactly the width fits, Chinese characters counted as one each on both editions
        r.insert(field, QString(width, u'码'));
        QVERIFY(insertOk(svc, r).isValid());
        // The value is read back whole, unchanged at its full width.
        QCOMPARE(set.db().scalar(u"SELECT "_s + field + u" FROM "_s + def.table).toString(), QString(width, u'码'));
    }

    void loadGivesDialogTexts()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClass(set.db(), u"ZlSpClass"_s, 0, u"五金"_s);
        // A second class with a padded name. Its returned id is used below rather than an assumed
        // number.
        const int cls = addClass(set.db(), u"ZlSpClass"_s, 0, u" 办公用品 "_s);
        RegisterService svc(set.db(), registerDef(RegisterId::Goods));
        Record r = validRecord(RegisterId::Goods);
        // ClassID is given as id)name. load rebuilds that form from the stored id and the class
        // name, and the blanks around 办公用品 are gone in the result.
        r.insert(u"ClassID"_s, QString(QString::number(cls) + u")办公用品"_s));
        insertOk(svc, r);
        const Record got = svc.load(u"A001"_s);
        // Stored money comes back as its shortest text: 12.5 and 15, without trailing zeros.
        QCOMPARE(got.value(u"SpPrice"_s).toString(), u"12.5"_s);
        QCOMPARE(got.value(u"SpOutPrice"_s).toString(), u"15"_s);
        QCOMPARE(got.value(u"SpLow"_s).toString(), u"2.5"_s);
        QCOMPARE(got.value(u"ClassID"_s).toString(), QString::number(cls) + u")办公用品"_s);
        QCOMPARE(got.value(u"SpName"_s).toString(), u"螺丝"_s);
        // An unknown code yields an empty Record, not an error.
        QVERIFY(svc.load(u"nope"_s).isEmpty());

        // the date of joining keeps no time of day
        addClass(set.db(), u"ZlEmployeeClass"_s, 0, u"销售部"_s);
        RegisterService emp(set.db(), registerDef(RegisterId::Employees));
        Record e = validRecord(RegisterId::Employees);
        // A date with a time of day; only the date part may survive.
        e.insert(u"EmpInDate"_s, QDateTime(QDate(2023, 4, 5), QTime(15, 30)));
        insertOk(emp, e);
        QCOMPARE(emp.load(u"A001"_s).value(u"EmpInDate"_s).toDate(), QDate(2023, 4, 5));
        // The column itself holds midnight, not 15:30, so the time is dropped on storing, not only
        // on loading.
        QCOMPARE(mx::dateTimeFromSql(set.db().scalar(u"SELECT EmpInDate FROM ZlEmployee"_s)).time(), QTime(0, 0));
    }

    void modifyKeepsCodeBalancesAndInputDate()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        RegisterService svc(set.db(), registerDef(RegisterId::Partners));
        Record r = validRecord(RegisterId::Partners, u"P1"_s);
        QVERIFY(insertOk(svc, r).isValid());
        // CusPrice was not in the record, yet a new partner stores 1 in it.
        QCOMPARE(mx::Money::fromVariant(set.db().scalar(u"SELECT CusPrice FROM ZlCustom"_s)), mx::Money::fromInt(1));
        // Sets balances and an old InputDate directly in the table, so the test can show that
        // update leaves them alone.
        set.db().exec(u"UPDATE ZlCustom SET YsMoney = 100, YfMoney = 50, InputDate = '2020-01-01 08:00:00'"_s);
        r.insert(u"CusCode"_s, u"P2"_s); // the code of a partner never changes
        r.insert(u"CusName"_s, u"新名称"_s);
        r.insert(u"CusPrice"_s, u"0.95"_s);
        // update is keyed by the stored code P1; the P2 in the record is not written.
        QVERIFY(svc.update(u"P1"_s, r, u"李"_s).ok);
        QSqlQuery q = set.db().exec(u"SELECT CusCode, CusName, YsMoney, YfMoney, CusPrice, InputDate, LastModDate, OperMan FROM ZlCustom"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"P1"_s);
        QCOMPARE(q.value(1).toString(), u"新名称"_s);
        QCOMPARE(mx::Money::fromVariant(q.value(2)), mx::Money::fromInt(100));
        QCOMPARE(mx::Money::fromVariant(q.value(3)), mx::Money::fromInt(50));
        // toSqlText writes four decimals, so 0.95 reads as 0.9500.
        QCOMPARE(mx::Money::fromVariant(q.value(4)).toSqlText(), u"0.9500"_s);
        QCOMPARE(mx::dateTimeFromSql(q.value(5)), QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
        // LastModDate moves to the current day, while InputDate keeps the value set above.
        QVERIFY(mx::dateTimeFromSql(q.value(6)).date() == QDate::currentDate());
        // OperMan becomes the operator passed to update, not the one from the insert.
        QCOMPARE(q.value(7).toString(), u"李"_s);
        // a new partner starts with zero balances whatever was typed elsewhere
        QVERIFY(insertOk(svc, validRecord(RegisterId::Partners, u"P3"_s)).isValid());
        QCOMPARE(mx::Money::fromVariant(set.db().scalar(u"SELECT YsMoney FROM ZlCustom WHERE CusCode = 'P3'"_s)), mx::Money());
        // a record deleted meanwhile is reported, not silently "saved"
        set.db().exec(u"DELETE FROM ZlCustom WHERE CusCode = 'P3'"_s);
        const mx::Outcome gone = svc.update(u"P3"_s, validRecord(RegisterId::Partners, u"P3"_s), u"op"_s);
        // A missing row gives a Warning with a fixed text rather than a success with nothing
        // written.
        QCOMPARE(gone.kind, mx::MessageKind::Warning);
        QCOMPARE(gone.text, u"提示：该记录已不存在，可能已被其他用户删除。"_s);
    }

    void stopQuestionOnStoppedState()
    {
        mx::Database closed(u"closed"_s); // the question needs no database
        RegisterService dummy(closed, registerDef(RegisterId::Goods));
        Record r = validRecord(RegisterId::Goods);
        // With SpState 启用 from validRecord, stopQuestion returns an empty string.
        QVERIFY(dummy.stopQuestion(r).isEmpty());
        r.insert(u"SpState"_s, u"停用"_s);
        // Setting the state to 停用 yields the confirmation text for goods.
        QCOMPARE(dummy.stopQuestion(r), u"是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"_s);
    }

    // Each row names a bill table and the column in it that refers to the record. refused says
    // whether such a bill must block the delete.
    void referencesRefuseDelete_data()
    {
        QTest::addColumn<RegisterId>("reg");
        QTest::addColumn<QString>("billTable");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("refused");
        using R = RegisterId;
        // every bill type's lines name goods: purchase, sales, production, requisition,
        // loans, other receipts and issues, transfers, stock-takes
        for (const auto &t :
             {u"CKJH_2"_s, u"CKTH_2"_s, u"SXCH_2"_s, u"SXTH_2"_s, u"SCRK_2"_s, u"LRCH_2"_s, u"LRTH_2"_s, u"JHRK_2"_s,
              u"JHCH_2"_s, u"JCRK_2"_s, u"JRHC_2"_s, u"SPRK_2"_s, u"SPCK_2"_s, u"CKDB_2"_s, u"KCPD_2"_s})
            QTest::newRow(qPrintable(u"goods in "_s + t)) << R::Goods << t << u"SpCode"_s << true;
        // Partners are referred to through UnitCode in six header tables.
        for (const auto &t : {u"CKJH"_s, u"CKTH"_s, u"SXCH"_s, u"SXTH"_s, u"JHFK"_s, u"SXSK"_s})
            QTest::newRow(qPrintable(u"partner in "_s + t)) << R::Partners << t << u"UnitCode"_s << true;
        // Employees are named in role-specific columns, one per bill kind.
        QTest::newRow("emp purchase") << R::Employees << u"CKJH"_s << u"JhMan"_s << true;
        QTest::newRow("emp purchase return") << R::Employees << u"CKTH"_s << u"ThMan"_s << true;
        QTest::newRow("emp payment") << R::Employees << u"JHFK"_s << u"FKMan"_s << true;
        QTest::newRow("emp receipt") << R::Employees << u"SXSK"_s << u"SKMan"_s << true;
        // RKMan in SPRK does not count as a use, so deleting the employee goes ahead.
        QTest::newRow("emp other inbound") << R::Employees << u"SPRK"_s << u"RKMan"_s << false;
        // every stock bill's header names its warehouse; a transfer names two
        for (const auto &t : {u"CKJH"_s, u"CKTH"_s, u"SXCH"_s, u"SXTH"_s, u"SCRK"_s, u"LRCH"_s, u"LRTH"_s, u"JHRK"_s,
                              u"JHCH"_s, u"JCRK"_s, u"JRHC"_s, u"SPRK"_s, u"SPCK"_s, u"KCPD"_s})
            QTest::newRow(qPrintable(u"warehouse in "_s + t)) << R::Warehouses << t << u"CKid"_s << true;
        // A transfer blocks the delete from either of its two warehouse columns.
        QTest::newRow("warehouse out of a transfer") << R::Warehouses << u"CKDB"_s << u"OutCK"_s << true;
        QTest::newRow("warehouse into a transfer") << R::Warehouses << u"CKDB"_s << u"InCK"_s << true;
        // Banks are referred to through BankID in four tables.
        for (const auto &t : {u"SRDJ"_s, u"ZCDJ"_s, u"JHFK"_s, u"SXSK"_s})
            QTest::newRow(qPrintable(u"bank in "_s + t)) << R::Banks << t << u"BankID"_s << true;
    }
    void referencesRefuseDelete()
    {
        QFETCH(RegisterId, reg);
        QFETCH(QString, billTable);
        QFETCH(QString, column);
        QFETCH(bool, refused);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        const RegisterDef &def = registerDef(reg);
        RegisterService svc(set.db(), def);
        // The code K'1 holds a quote, so the reference lookup must still match it.
        const QVariant key = insertOk(svc, validRecord(reg, u"K'1"_s));
        QVERIFY(key.isValid());
        // the bill refers to the record the way bills do: code, name or key
        QVariant ref = key;
        // Employees are referred to by name, not by key, so the bill gets validRecord's EmpName.
        if (reg == RegisterId::Employees)
            ref = u"张三"_s;
        // Only BillCode and the reference column are filled; the other columns of each bill table
        // take their defaults.
        set.db().exec(u"INSERT INTO "_s + billTable + u" (BillCode, "_s + column + u") VALUES ('B1', :v)"_s,
                      {{u":v"_s, ref}});
        // checkReferences runs first on its own, then remove is called. When refused, remove
        // returns the same inUseText, so it does the check again itself.
        const mx::Outcome check = svc.checkReferences(key);
        const mx::Outcome del = svc.remove(key);
        const int left = set.db().scalar(u"SELECT COUNT(*) FROM "_s + def.table).toInt();
        // When refused, the record stays. Otherwise remove reports Info with 删除成功。 and the table
        // is empty.
        if (refused) {
            QVERIFY(!check.ok);
            QCOMPARE(check.kind, mx::MessageKind::Warning);
            QCOMPARE(check.text, def.inUseText);
            QCOMPARE(del.text, def.inUseText);
            QCOMPARE(left, 1);
        } else {
            QVERIFY(check.ok);
            QCOMPARE(del.kind, mx::MessageKind::Info);
            QCOMPARE(del.text, u"删除成功。"_s);
            QCOMPARE(left, 0);
        }
    }

    // A stock row that still holds a quantity or a value keeps its goods and its warehouse;
    // empty rows go with the record, so a later record with the same code starts clean.
    void stockRowsRefuseDelete_data()
    {
        QTest::addColumn<RegisterId>("reg");
        QTest::addColumn<QString>("figures"); // SpCount, SpCosQty, SpMoney
        QTest::addColumn<bool>("refused");
        using R = RegisterId;
        // The same five cases for goods and warehouses. Any nonzero figure blocks, a negative
        // count included; only all three zeros lets the delete through.
        for (const R reg : {R::Goods, R::Warehouses}) {
            const QString name = reg == R::Goods ? u"goods"_s : u"warehouse"_s;
            QTest::newRow(qPrintable(name + u": in stock"_s)) << reg << u"5, 5, 50"_s << true;
            QTest::newRow(qPrintable(name + u": below zero"_s)) << reg << u"-0.5, 0, 0"_s << true;
            QTest::newRow(qPrintable(name + u": value only"_s)) << reg << u"0, 0, 12.5"_s << true;
            QTest::newRow(qPrintable(name + u": cost quantity only"_s)) << reg << u"0, 2, 0"_s << true;
            QTest::newRow(qPrintable(name + u": empty row"_s)) << reg << u"0, 0, 0"_s << false;
        }
    }
    void stockRowsRefuseDelete()
    {
        QFETCH(RegisterId, reg);
        QFETCH(QString, figures);
        QFETCH(bool, refused);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        RegisterService goods(set.db(), registerDef(RegisterId::Goods));
        RegisterService warehouses(set.db(), registerDef(RegisterId::Warehouses));
        const QVariant sp = insertOk(goods, validRecord(RegisterId::Goods, u"G1"_s));
        const QVariant ck = insertOk(warehouses, validRecord(RegisterId::Warehouses, u"主仓"_s));
        QVERIFY(sp.isValid() && ck.isValid());
        // One stock row links the new goods to the new warehouse. figures is pasted into VALUES as
        // SpCount, SpCosQty, SpMoney.
        set.db().exec(u"INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (:w, :c, "_s
                          + figures + u')',
                      {{u":w"_s, ck}, {u":c"_s, sp}});
        // The delete is aimed at whichever side the data row names; the other record is not
        // touched.
        RegisterService &svc = reg == RegisterId::Goods ? goods : warehouses;
        const QVariant key = reg == RegisterId::Goods ? sp : ck;
        const mx::Outcome check = svc.checkReferences(key);
        const mx::Outcome del = svc.remove(key);
        const int records = set.db().scalar(u"SELECT COUNT(*) FROM "_s + svc.def().table).toInt();
        const int stockRows = set.db().scalar(u"SELECT COUNT(*) FROM StockInfo"_s).toInt();
        if (refused) {
            QCOMPARE(check.text, svc.def().inUseText);
            QCOMPARE(check.kind, mx::MessageKind::Warning);
            QCOMPARE(del.text, svc.def().inUseText);
            QCOMPARE(records, 1);
            QCOMPARE(stockRows, 1);
        } else {
            QVERIFY(check.ok);
            QCOMPARE(del.text, u"删除成功。"_s);
            QCOMPARE(records, 0);
            // An all-zero stock row is deleted together with the record.
            QCOMPARE(stockRows, 0);
        }
    }

    // Another client saving a bill line for the goods while the delete runs: the delete
    // waits for that bill instead of passing it (here it gives up after a short wait), and
    // once the bill is stored the goods are in use.
    void deleteWaitsForABillBeingSaved()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        RegisterService svc(set.db(), registerDef(RegisterId::Goods));
        QVERIFY(insertOk(svc, validRecord(RegisterId::Goods, u"G1"_s)).isValid());
        // A second connection to the same account set, acting as the other client.
        std::unique_ptr<mx::Database> other = set.openAnother(u"other"_s);
        QVERIFY(other);
        // Its transaction stays open, so its new SCRK_2 row is not yet committed when remove runs.
        other->begin();
        other->exec(u"INSERT INTO SCRK_2 (BillCode, SpCode) VALUES ('RK.1', 'G1')"_s);
        // Caps this connection's wait for a lock at 300 ms: lock_timeout on the server edition,
        // busy_timeout on SQLite. That way remove gives up quickly instead of blocking the test.
        set.db().exec(set.edition() == mx::Edition::Server ? u"SET lock_timeout = '300ms'"_s
                                                           : u"PRAGMA busy_timeout = 300"_s);
        const mx::Outcome waited = svc.remove(u"G1"_s);
        // The wait ran out: said so, nothing deleted.
        QVERIFY(!waited.ok);
        QCOMPARE(waited.kind, mx::MessageKind::Warning);
        QCOMPARE(waited.text, u"其他用户正在处理相关单据，请稍后再试。"_s);
        // Once the other client commits, the bill row is visible. The next remove finds it and
        // refuses with inUseText.
        other->commit();
        // Still one goods row after the refused first attempt.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 1);
        QCOMPARE(svc.remove(u"G1"_s).text, registerDef(RegisterId::Goods).inUseText);
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 1);
    }

    // Two clients cross: the other one writes a stock row and then a bill table, while the
    // delete holds its guard against writers on the bill tables and waits for the stock
    // table. Each waits for the other; the server ends the delete (a deadlock), which goes
    // again once the other is through: the user sees the delete done, not the crossing.
    void crossedDeleteGoesAgain()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        if (set.edition() != mx::Edition::Server)
            QSKIP("SQLite's writers take the file's lock in turn: they never cross");
        addClassesFor(set.db());
        RegisterService svc(set.db(), registerDef(RegisterId::Goods));
        QVERIFY(insertOk(svc, validRecord(RegisterId::Goods, u"G1"_s)).isValid());
        QVERIFY(insertOk(svc, validRecord(RegisterId::Goods, u"G2"_s)).isValid());
        // The first reference table of goods. The other client writes to it after touching
        // StockInfo, which takes its locks in the opposite order from the delete.
        const QString billTable = svc.def().references.at(0).table;
        // Backend pid of the main connection, which lets the other thread see when this connection
        // is waiting on a lock.
        const int pid = set.db().scalar(u"SELECT pg_backend_pid()"_s).toInt();
        // Reads the server's running deadlock count for this database; it is compared before and
        // after the remove.
        const auto deadlocks = [&set] {
            return set.db()
                .scalar(u"SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()"_s)
                .toLongLong();
        };
        const qint64 before = deadlocks();
        // 0 before the other client has run its StockInfo update, 1 once it has, 2 when its thread
        // has finished or failed.
        std::atomic<int> step{0};
        // Written only on the other thread and read only after join, so no lock is needed around
        // it.
        QString otherError;
        // The other client, on a thread of its own.
        std::thread other([&] {
            std::unique_ptr<mx::Database> db = set.openAnother(u"other"_s);
            try {
                if (!db)
                    throw mx::DbError(u"cannot connect"_s);
                // The server looks for the crossing from this side only late: the delete,
                // waiting first, is the one it ends.
                db->exec(u"SET deadlock_timeout = '20s'"_s);
                db->begin();
                db->exec(u"UPDATE StockInfo SET SpCount = SpCount WHERE SpCode = 'G2'"_s);
                step = 1;
                // Gives up after 20 seconds if the main connection never waits on a lock.
                QDeadlineTimer deadline(20000);
                // (A transaction sees the activity as it was at its first look unless told
                // to look again.)
                while (db->scalar(u"SELECT COUNT(*) FROM pg_stat_activity, pg_stat_clear_snapshot() "
                                  u"WHERE pid = :p AND wait_event_type = 'Lock'"_s,
                                  {{u":p"_s, pid}})
                           .toInt()
                       == 0) {
                    // Throwing here leaves otherError set, which fails the check after join.
                    if (deadline.hasExpired())
                        throw mx::DbError(u"the delete never waited"_s);
                    // Polls every 2 ms until the delete is seen waiting.
                    QThread::msleep(2);
                }
                // Deletes no rows, but it still needs a lock on the bill table that the delete's
                // guard holds, which closes the cycle.
                db->exec(u"DELETE FROM "_s + billTable + u" WHERE BillCode = 'none'"_s);
                db->commit();
            } catch (const mx::DbError &e) {
                otherError = e.message();
            }
            step = 2;
        });
        // Waits until the other client has run its StockInfo update before starting remove, so the
        // locks are taken in a known order.
        QTRY_VERIFY_WITH_TIMEOUT(step.load() != 0, 20000);
        // The server ends this remove as the deadlock victim. remove must retry by itself and
        // return success, not the error.
        const mx::Outcome removed = svc.remove(u"G1"_s);
        // Joined before otherError is read, so the thread's write is complete.
        other.join();
        QCOMPARE(otherError, QString());
        QCOMPARE(removed.text, u"删除成功。"_s);
        // G1 is gone and G2 remains.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode IN ('G1', 'G2')"_s).toInt(), 1);
        // It was a crossing the server ended, not a plain wait.
        QTRY_VERIFY_WITH_TIMEOUT(deadlocks() > before, 5000);
    }

    void renamedEmployeeCanBeDeleted()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        RegisterService svc(set.db(), registerDef(RegisterId::Employees));
        insertOk(svc, validRecord(RegisterId::Employees, u"E1"_s));
        // The bill holds the employee's name, the way bills refer to employees.
        set.db().exec(u"INSERT INTO JHFK (BillCode, FKMan) VALUES ('FK.1', '张三')"_s);
        // The name matches, so the employee counts as in use.
        QVERIFY(!svc.checkReferences(u"E1"_s).ok);
        Record r = validRecord(RegisterId::Employees, u"E1"_s);
        r.insert(u"EmpName"_s, u"张三丰"_s);
        // After the rename, no bill carries the new name, so the delete passes. The bill still
        // holds the old name.
        QVERIFY(svc.update(u"E1"_s, r, u"op"_s).ok);
        QCOMPARE(svc.remove(u"E1"_s).text, u"删除成功。"_s);
        QCOMPARE(set.db().scalar(u"SELECT FKMan FROM JHFK"_s).toString(), u"张三"_s);
    }

    void feeItemsDeleteFreely()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        RegisterService svc(set.db(), registerDef(RegisterId::FeeItems));
        const QVariant key = insertOk(svc, validRecord(RegisterId::FeeItems, u"运费"_s));
        // A bill line naming the fee item does not block its deletion.
        set.db().exec(u"INSERT INTO SRDJ_2 (BillCode, FeeName) VALUES ('SR.1', '运费')"_s);
        QCOMPARE(svc.remove(key).text, u"删除成功。"_s);
        // fee items are never modified
        QVERIFY(svc.update(key, {{u"FeeName"_s, u"x"_s}}, u"op"_s).ok);
    }

    void searchFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QStringList>("codes");
        // A blank key gives no restriction, so all four rows come back.
        QTest::newRow("empty key lists all") << u"SpName"_s << u"  "_s << true << QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s};
        // contains matches anywhere in the name, without regard to case.
        QTest::newRow("contains") << u"SpName"_s << u"abc"_s << false << QStringList{u"A1"_s, u"A2"_s};
        QTest::newRow("contains ignores case") << u"SpName"_s << u"ABC"_s << false << QStringList{u"A1"_s, u"A2"_s};
        // exact compares the trimmed key with the whole name: xabcx is not matched.
        QTest::newRow("exact") << u"SpName"_s << u" abc "_s << true << QStringList{u"A1"_s};
        QTest::newRow("quote") << u"SpName"_s << u"O'Brien"_s << false << QStringList{u"A3"_s};
        // SQL-looking keys are matched as plain text and find nothing.
        QTest::newRow("sql text") << u"SpName"_s << u"' OR '1'='1"_s << false << QStringList{};
        QTest::newRow("sql text exact") << u"SpName"_s << u"x' OR 1=1 --"_s << true << QStringList{};
        // % and _ are literal characters, not wildcards. 50% finds only 50%折扣, and _ finds nothing
        // because no name holds an underscore.
        QTest::newRow("percent is plain") << u"SpName"_s << u"50%"_s << false << QStringList{u"A4"_s};
        QTest::newRow("underscore is plain") << u"SpName"_s << u"_"_s << false << QStringList{};
        // Numeric fields can be searched too. A non-number key in exact mode gives no rows rather
        // than an error.
        QTest::newRow("price contains") << u"SpPrice"_s << u"12.5"_s << false << QStringList{u"A2"_s};
        QTest::newRow("price exact") << u"SpPrice"_s << u"12.5"_s << true << QStringList{u"A2"_s};
        QTest::newRow("price exact no number") << u"SpPrice"_s << u"abc"_s << true << QStringList{};
    }
    void searchFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(bool, exact);
        QFETCH(QStringList, codes);
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        RegisterService svc(set.db(), registerDef(RegisterId::Goods));
        const QStringList names{u"abc"_s, u"xabcx"_s, u"O'Brien"_s, u"50%折扣"_s};
        for (int i = 0; i < names.size(); ++i) {
            Record r = validRecord(RegisterId::Goods, u"A"_s + QString::number(i + 1));
            r.insert(u"SpName"_s, names[i]);
            // Only A2 gets the price 12.5; the others get 3.
            r.insert(u"SpPrice"_s, i == 1 ? u"12.5"_s : u"3"_s);
            insertOk(svc, r);
        }
        Filter f;
        // searchFilter builds the filter for the database's dialect. It must succeed on every row,
        // so empty results come from matching, not from refusal.
        QVERIFY(searchFilter(set.db().dialect(), svc.def(), field, key, exact, &f).ok);
        const RowSet rows = svc.list(f);
        QStringList got;
        for (int i = 0; i < rows.size(); ++i)
            got << rows.value(i, u"SpCode"_s).toString();
        QCOMPARE(got, codes);
        // The count of four shows that the SQL-looking keys changed nothing in the table.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 4);
    }

    void dateSearch()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        addClassesFor(set.db());
        const RegisterDef &def = registerDef(RegisterId::Employees);
        RegisterService svc(set.db(), def);
        Record a = validRecord(RegisterId::Employees, u"E1"_s);
        a.insert(u"EmpInDate"_s, QDate(2011, 1, 1));
        Record b = validRecord(RegisterId::Employees, u"E2"_s);
        b.insert(u"EmpInDate"_s, QDate(2011, 1, 2));
        insertOk(svc, a);
        insertOk(svc, b);
        Filter f;
        // Month 13 is refused with a Warning that shows the expected format.
        const mx::Outcome bad = searchFilter(set.db().dialect(), def, u"EmpInDate"_s, u"2011-13-01"_s, false, &f);
        QVERIFY(!bad.ok);
        QCOMPARE(bad.kind, mx::MessageKind::Warning);
        QCOMPARE(bad.text, u"日期非法，请重新输入。格式如：2011-01-01"_s);
        // A padded date without leading zeros is accepted, and the search matches only that day:
        // E2, not E1.
        QVERIFY(searchFilter(set.db().dialect(), def, u"EmpInDate"_s, u" 2011-1-2 "_s, false, &f).ok);
        const RowSet rows = svc.list(f);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.value(0, u"EmpCode"_s).toString(), u"E2"_s);
        QCOMPARE(rows.value(0, u"EmpInDate"_s).toDate(), QDate(2011, 1, 2));
        // a field that is not a search field of the register is refused
        QVERIFY(!searchFilter(set.db().dialect(), def, u"1=1; DROP TABLE ZlEmployee"_s, u"x"_s, false, &f).ok);
    }

    void classTreeOperations()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        ClassTreeService tree(set.db(), u"ZlSpClass"_s);
        QVERIFY(tree.valid());
        // Empty on a fresh account set.
        QVERIFY(tree.load().empty());
        // Receives the id under which a new class goes.
        int parent = -1;
        // at the root: a sibling is refused, a child is a top-level class
        QCOMPARE(tree.siblingParent(ClassSelection::root(), &parent).text,
                 u"当前选中的已是顶级分类。。。请新增下级分类"_s);
        QCOMPARE(tree.siblingParent(ClassSelection::none(), &parent).text, u"请选中一个同级的分类。"_s);
        QCOMPARE(tree.childParent(ClassSelection::none(), &parent).text, u"请选中一个分类。"_s);
        // From the root, a child is a top-level class with parent 0.
        QVERIFY(tree.childParent(ClassSelection::root(), &parent).ok);
        QCOMPARE(parent, 0);
        // add reports Notice with the save text, and it stores the name untrimmed.
        const mx::Outcome added = tree.add(parent, u" 成品 "_s);
        QCOMPARE(added.kind, mx::MessageKind::Notice);
        QCOMPARE(added.text, u"保存成功。"_s);
        QVERIFY(tree.add(0, u"   "_s).text.isEmpty()); // blanks add nothing, silently
        std::vector<ClassNode> nodes = tree.load();
        QCOMPARE(int(nodes.size()), 1);
        QCOMPARE(nodes[0].name, u" 成品 "_s); // stored as typed
        const ClassNode top = nodes[0];
        // a sibling of a top-level class is top-level; of a deeper class, under its parent
        QVERIFY(tree.siblingParent(ClassSelection::of(top), &parent).ok);
        QCOMPARE(parent, 0);
        QVERIFY(tree.childParent(ClassSelection::of(top), &parent).ok);
        QCOMPARE(parent, top.id);
        // Two children under top with the same name.
        tree.add(parent, u"子类"_s);
        tree.add(parent, u"子类"_s); // same name twice is fine
        nodes = tree.load();
        QCOMPARE(int(nodes.size()), 3);
        const ClassNode child = nodes[1];
        // A sibling of a child goes under the child's parent, top.
        QVERIFY(tree.siblingParent(ClassSelection::of(child), &parent).ok);
        QCOMPARE(parent, top.id);

        // rename
        QCOMPARE(tree.canRename(ClassSelection::root()).text, u"顶级分类，不能修改。。。"_s);
        QCOMPARE(tree.canRename(ClassSelection::none()).text, u"请选择一个要修改的分类"_s);
        QVERIFY(tree.rename(ClassSelection::of(top), u"成品"_s).text.isEmpty()); // same name trimmed
        // The rename stores the name with its quote intact.
        QCOMPARE(tree.rename(ClassSelection::of(child), u"O'Neil"_s).text, u"修改成功"_s);
        QCOMPARE(set.db().scalar(u"SELECT ClassName FROM ZlSpClass WHERE MainID = :i"_s, {{u":i"_s, child.id}}).toString(),
                 u"O'Neil"_s);

        // delete
        QCOMPARE(tree.remove(ClassSelection::root()).text, u"顶级分类不能删除。"_s);
        QCOMPARE(tree.remove(ClassSelection::none()).text, u"请选中一个待删除的分类。"_s);
        // A class with children cannot be deleted.
        QCOMPARE(tree.remove(ClassSelection::of(top)).text, u"该类别下有子类，请删除子类再删除该类别。"_s);
        // A goods row referring to the child by its id blocks that child's deletion.
        set.db().exec(u"INSERT INTO ZlSpInfo (SpCode, ClassID) VALUES ('G1', :c)"_s, {{u":c"_s, child.id}});
        QCOMPARE(tree.remove(ClassSelection::of(child)).text, u"该类别已经被相关的资料表引用，请删除相关的资料。"_s);
        // nodes[2] is the other child, with no references and no children, so it is deleted.
        const mx::Outcome gone = tree.remove(ClassSelection::of(nodes[2]));
        QCOMPARE(gone.text, u"删除成功。"_s);
        QCOMPARE(int(tree.load().size()), 2);

        // only the three class tables are served
        ClassTreeService other(set.db(), u"ZlUserInfo"_s);
        // The service is not valid for a table outside the three class tables, and load then
        // returns nothing.
        QVERIFY(!other.valid());
        QVERIFY(other.load().empty());
    }

    void classDescendantsAndFilter()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        // Tree: 3 with children 5 and 6, 9 under 5, and 其他 at the top on its own.
        const int c3 = addClass(db, u"ZlCustomClass"_s, 0, u"3"_s);
        const int other = addClass(db, u"ZlCustomClass"_s, 0, u"其他"_s);
        const int c5 = addClass(db, u"ZlCustomClass"_s, c3, u"5"_s);
        const int c6 = addClass(db, u"ZlCustomClass"_s, c3, u"6"_s);
        const int c9 = addClass(db, u"ZlCustomClass"_s, c5, u"9"_s);
        ClassTreeService tree(db, u"ZlCustomClass"_s);
        const std::vector<ClassNode> nodes = tree.load();
        // No orphan: every parent id exists or is 0.
        QVERIFY(!firstOrphan(nodes));
        // collectClassIds returns the class followed by its descendants, depth first: 3, 5, 9, 6.
        QCOMPARE(collectClassIds(nodes, c3), (QList<int>{c3, c5, c9, c6}));
        QCOMPARE(collectClassIds(nodes, c9), (QList<int>{c9}));
        // An unknown id gives an empty list.
        QVERIFY(collectClassIds(nodes, 999).isEmpty());

        RegisterService svc(db, registerDef(RegisterId::Partners));
        int n = 0;
        // Partners P1 to P4 go into classes 3, 9, 其他 and 6 in that order.
        for (int cls : {c3, c9, other, c6}) {
            Record r = validRecord(RegisterId::Partners, u"P"_s + QString::number(++n));
            r.insert(u"ClassID"_s, QString(QString::number(cls) + u")x"_s));
            insertOk(svc, r);
        }
        // Under 3: P1 in 3, P2 in 9 and P4 in 6, so 3 rows.
        QCOMPARE(svc.list(classFilter(collectClassIds(nodes, c3))).size(), 3);
        // Under 5: only P2, through its class 9.
        QCOMPARE(svc.list(classFilter(collectClassIds(nodes, c5))).size(), 1);
        // An empty id list applies no class restriction.
        QCOMPARE(svc.list(classFilter({})).size(), 4);

        // a row whose parent is missing is found
        db.exec(u"INSERT INTO ZlCustomClass (ParentID, ClassName) VALUES (777, 'lost')"_s);
        // Parent 777 does not exist, so this row is reported as the first orphan.
        const std::vector<ClassNode> broken = tree.load();
        QVERIFY(firstOrphan(broken));
        QCOMPARE(firstOrphan(broken)->name, u"lost"_s);
    }

    void pickLists()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // Kinds 1 to 3 exist; there is no kind 4.
        QVERIFY(!pickListKind(4));
        PickListService colours(set.db(), *pickListKind(1));
        QCOMPARE(colours.kind().caption, u"商品颜色管理"_s);
        // Names are trimmed on add.
        QVERIFY(colours.add(u" 红 "_s).ok);
        // A blank name returns ok but adds nothing, as names() shows.
        QVERIFY(colours.add(u"  "_s).ok);
        QVERIFY(colours.add(u"蓝'色"_s).ok);
        QCOMPARE(colours.names(), (QStringList{u"红"_s, u"蓝'色"_s}));
        // 51 characters are refused with the 50-character message.
        QCOMPARE(colours.add(QString(51, u'红')).text, u"名称不能超过50个字符，请重新输入。"_s);
        QVERIFY(colours.rename(u"红"_s, u" 大红 "_s).ok);
        QVERIFY(colours.rename(u"大红"_s, u" "_s).ok); // blank changes nothing
        QVERIFY(colours.remove(u"蓝'色"_s).ok);
        QCOMPARE(colours.names(), (QStringList{u"大红"_s}));
        // Each kind has its own list: the brands list stays empty.
        PickListService brands(set.db(), *pickListKind(2));
        QVERIFY(brands.names().isEmpty());
        QCOMPARE(pickListKind(3)->table, u"ZlSpKg"_s);
    }

    void pickersOfferRecordsInUse()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        const int top = addClass(db, u"ZlSpClass"_s, 0, u"五金"_s);
        const int sub = addClass(db, u"ZlSpClass"_s, top, u"螺丝"_s);
        const int other = addClass(db, u"ZlSpClass"_s, 0, u"其他"_s);
        RegisterService goods(db, registerDef(RegisterId::Goods));
        auto add = [&](const QString &code, int cls, const QString &state, const QString &name) {
            Record r = validRecord(RegisterId::Goods, code);
            r.insert(u"ClassID"_s, QString(QString::number(cls) + u")x"_s));
            r.insert(u"SpState"_s, state);
            r.insert(u"SpName"_s, name);
            QVERIFY(insertOk(goods, r).isValid());
        };
        add(u"G1"_s, top, u"启用"_s, u"六角螺丝"_s);
        add(u"G2"_s, sub, u"启用"_s, u"十字螺丝"_s);
        add(u"G3"_s, sub, u"停用"_s, u"旧螺丝"_s);
        add(u"G4"_s, other, u"启用"_s, u"扳手"_s);
        PickerService picker(db, PickerKind::Goods);
        auto codes = [](const RowSet &rs) {
            QStringList out;
            for (int i = 0; i < rs.size(); ++i)
                out << rs.value(i, u"SpCode"_s).toString();
            return out;
        };
        // Without classes, the picker offers enabled goods only; G3 is stopped.
        QCOMPARE(codes(picker.list()), (QStringList{u"G1"_s, u"G2"_s, u"G4"_s}));
        ClassTreeService tree(db, u"ZlSpClass"_s);
        // With top's ids: G1 in top and G2 in sub. G4 in 其他 is left out.
        QCOMPARE(codes(picker.list(collectClassIds(tree.load(), top))), (QStringList{u"G1"_s, u"G2"_s}));
        RowSet found;
        // search needs a field and a key that is not blank.
        QCOMPARE(picker.search({}, u"x"_s, &found).text, u"请选择一个查询字段。"_s);
        QCOMPARE(picker.search(u"SpName"_s, u" "_s, &found).text, u"请输入查询关键字。"_s);
        QVERIFY(picker.search(u"SpName"_s, u"螺丝"_s, &found).ok);
        QCOMPARE(codes(found), (QStringList{u"G1"_s, u"G2"_s})); // stopped goods never offered
        QString result;
        // take copies the code from row 1 of found.
        QVERIFY(picker.take(found, 1, &result).ok);
        QCOMPARE(result, u"G2"_s);
        // An empty set gives the message and leaves result empty.
        QCOMPARE(picker.take(RowSet{}, 0, &result).text, u"没有商品信息。"_s);
        QVERIFY(result.isEmpty());

        // stock of a goods item in a warehouse
        db.exec(u"INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (3, 'G1', 12.5)"_s);
        // The label shows SpCount of the StockInfo row for that warehouse id and code; a missing
        // row shows 0.
        QCOMPARE(stockLabelText(db, 3, u"G1"_s), u"当前库存量：12.5"_s);
        QCOMPARE(stockLabelText(db, 3, u"G2"_s), u"当前库存量：0"_s);
        QCOMPARE(stockLabelText(db, 4, u"G1"_s), u"当前库存量：0"_s);

        // partners: display text; employees: the name; fee items
        addClass(db, u"ZlCustomClass"_s, 0, u"客户"_s);
        RegisterService partners(db, registerDef(RegisterId::Partners));
        Record p = validRecord(RegisterId::Partners, u"C01"_s);
        insertOk(partners, p);
        p = validRecord(RegisterId::Partners, u"C02"_s);
        p.insert(u"CusState"_s, u"停用"_s);
        insertOk(partners, p);
        PickerService cp(db, PickerKind::Partners);
        // Both partners have the phone number, but C02 is stopped, so only C01 is found.
        QVERIFY(cp.search(u"CusPhone"_s, u"138"_s, &found).ok);
        QCOMPARE(found.size(), 1);
        QVERIFY(cp.take(found, 0, &result).ok);
        // take for partners returns code)name.
        QCOMPARE(result, u"C01)华东贸易"_s);
        PickerService fee(db, PickerKind::FeeItems);
        // With no fee items, take returns the message that asks for one to be added.
        QCOMPARE(fee.take(fee.list(), 0, &result).text, u"当前没有费用项目，请在基础资料中新增。"_s);
        db.exec(u"INSERT INTO ZlFeeClass (FeeName) VALUES ('  ')"_s);
        // A fee item whose name is blank is refused.
        QCOMPARE(fee.take(fee.list(), 0, &result).text, u"费用项目名称非法。"_s);
    }

    void priceColumnByBillKind_data()
    {
        QTest::addColumn<QString>("billType");
        QTest::addColumn<int>("column");
        // The first letters of the bill type, in either case: SX and CK pick the selling price, JH
        // and RK the purchase price, and anything else none.
        QTest::newRow("SX") << u"SX"_s << int(PriceColumn::Selling);
        QTest::newRow("ck lower") << u"ck"_s << int(PriceColumn::Selling);
        QTest::newRow("JH") << u"JH"_s << int(PriceColumn::Purchase);
        QTest::newRow("rk") << u"rk"_s << int(PriceColumn::Purchase);
        QTest::newRow("empty") << QString() << int(PriceColumn::None);
        QTest::newRow("other") << u"DB"_s << int(PriceColumn::None);
    }
    void priceColumnByBillKind()
    {
        QFETCH(QString, billType);
        QFETCH(int, column);
        QCOMPARE(int(priceColumnFor(billType)), column);
    }
};

// Runs the tests without a GUI application object. The moc include supplies the Q_OBJECT code for
// a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRegisters)
#include "test_registers.moc"
