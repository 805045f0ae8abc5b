// mxstock-cli import-goods as a script runs it, on both editions: the faulty-row list and
// exit code of a dry run with the first rows as they will be stored, the import, column
// mapping and encoding options, workbooks of other programs and the import right.
#include "core/data/passwordhash.h"
#include "tests/support/clirun.h"
#include "tests/support/sourcedir.h"
#include "tests/support/testaccountset.h"

#include <QStringEncoder>

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Run = mx::test::CliRun;
using mx::test::runCli;

// Writes the bytes unchanged, so each test chooses the file's encoding itself. If the file can't
// be opened it returns an empty path, and that empty path is then passed to the CLI as the file
// name.
QString writeCsv(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(text);
    return path;
}

// Counts every row of the goods register. The tests use it to show that a refused run or a dry run
// stored nothing.
int goodsCount(mx::Database &db)
{
    return db.scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt();
}

} // namespace

class TestImportCli : public QObject {
    Q_OBJECT
private slots:
    // Exit code 1 marks a refused import. The faulty-row list goes to standard output and the
    // count of faulty rows to standard error.
    void dryRunThenImport()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        QTemporaryDir dir;
        // RETURNING yields the new class key. It is passed as --class, and the stored goods are
        // later checked against it.
        const int cls =
            set.db()
                .scalar(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '五金') RETURNING MainID"_s)
                .toInt();
        const QString id = QString::number(cls);
        const QString bad =
            writeCsv(dir, u"bad.csv"_s, "商品编码,商品名称,入库价\n1001,螺丝,2.5\n,扳手,\n1001,铁丝,x\n");
        Run r = runCli(set, {u"import-goods"_s, bad, u"--class"_s, id});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out.split(u'\n'),
                 (QStringList{
                     u"行号\t列\t原因"_s, u"3\t商品编码\tEXCEL文件中的商品编码字段为空，不能导入。请填好EXCEL列。"_s,
                     u"4\t商品编码\t商品编码“1001”与第2行重复。"_s, u"4\t入库价\t入库价“x”不是有效的数字。"_s}));
        QCOMPARE(r.err, u"EXCEL文件中有2行数据不能导入，未导入任何商品。"_s);
        // The one good row of three is not stored either, because the import is all or nothing.
        QCOMPARE(goodsCount(set.db()), 0);

        const QString good = writeCsv(dir, u"good.csv"_s, "编码,名称,入库价\n1001,螺丝,2.5\n1002,扳手,\n");
        // Both spellings of the option are accepted. The field may be named by its register name
        // SpCode or by its title 商品名称, with the sheet titles 编码 and 名称 on the right.
        const QStringList map{u"--map"_s, u"SpCode=编码"_s, u"--map=商品名称=名称"_s};
        r = runCli(set, QStringList{u"import-goods"_s, good, u"--class"_s, id, u"--dry-run"_s} + map);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The dry-run output has the chosen encoding, the titles as the register names them, each
        // row under its sheet line number, a blank line and then the count. The empty price of row
        // 3 stays empty.
        QCOMPARE(r.out.split(u'\n'), (QStringList{u"文字编码\tUTF-8"_s, u"行号\t商品编码\t商品名称\t入库价"_s,
                                                 u"2\t1001\t螺丝\t2.5"_s, u"3\t1002\t扳手\t"_s, QString(),
                                                 u"检查完毕，2行数据都可以导入。"_s}));
        QCOMPARE(goodsCount(set.db()), 0);
        // without --map the sheet's own titles don't name the code column
        r = runCli(set, {u"import-goods"_s, good, u"--class"_s, id});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"请选择商品编码对应的EXCEL列。"_s);

        // --state sets SpState on every imported row, and OperMan must come out non-empty.
        r = runCli(set, QStringList{u"import-goods"_s, good, u"--class"_s, id, u"--state"_s, u"停用"_s} + map);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"导入商品资料成功。共导入2条商品资料。"_s);
        QSqlQuery q =
            set.db().exec(u"SELECT SpCode, SpName, ClassID, SpState, OperMan FROM ZlSpInfo ORDER BY SpCode"_s);
        QVERIFY(mx::Database::next(q));
        QCOMPARE(q.value(1).toString(), u"螺丝"_s);
        QCOMPARE(q.value(2).toInt(), cls);
        QCOMPARE(q.value(3).toString(), u"停用"_s);
        QVERIFY(!q.value(4).toString().isEmpty());

        // the same file again: every code is in the register now
        r = runCli(set, QStringList{u"import-goods"_s, good, u"--class"_s, id} + map);
        QCOMPARE(r.code, 1);
        // The title line plus one line per row, because codes 1001 and 1002 are both in the
        // register now.
        QCOMPARE(r.out.split(u'\n').size(), 3);
        // The column is named by the sheet's own title 编码 rather than the field title. In the
        // bad.csv run the two happened to be the same, 商品编码.
        QVERIFY(r.out.contains(u"2\t编码\t商品编码“1001”在商品资料中已存在。"_s));
        QCOMPARE(goodsCount(set.db()), 2);
    }

    // GB18030 text whose bytes are valid UTF-8 too: the dry run names the encoding it took
    // and shows the rows so decoded before anything is stored; --encoding overrides it.
    void csvEncoding()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        QTemporaryDir dir;
        const QString id = set.db()
                               .scalar(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '五金') RETURNING MainID"_s)
                               .toString();
        const QString csv =
            writeCsv(dir, u"gb.csv"_s, QStringEncoder("GB18030").encode(u"code,name\nA1,砂纸\nA2,铜\n"_s));
        const QStringList args{u"import-goods"_s, csv, u"--class"_s, id, u"--map"_s, u"SpCode=code"_s,
                               u"--map"_s,        u"SpName=name"_s};
        Run r = runCli(set, args + QStringList{u"--dry-run"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Without --encoding the detector took GB18030, and the names decode back to the
        // characters that were written.
        QCOMPARE(r.out.split(u'\n').mid(0, 4), (QStringList{u"文字编码\tGB18030"_s, u"行号\t商品编码\t商品名称"_s,
                                                          u"2\tA1\t砂纸"_s, u"3\tA2\t铜"_s}));
        r = runCli(set, args + QStringList{u"--dry-run"_s, u"--encoding"_s, u"UTF-8"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out.split(u'\n').value(0), u"文字编码\tUTF-8"_s);
        // Read as UTF-8, the same bytes give other characters, so 砂纸 is absent. Neither dry run
        // stored anything.
        QVERIFY(!r.out.contains(u"砂纸"_s));
        QCOMPARE(goodsCount(set.db()), 0);
        // An encoding name the CLI doesn't support is a run-time failure (code 1), not a usage
        // error.
        r = runCli(set, args + QStringList{u"--encoding"_s, u"big5"_s});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(u"不支持的文字编码“big5”"_s), qPrintable(r.err));

        // The real import uses the encoding it detects itself, the one its dry run showed.
        r = runCli(set, args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(set.db().scalar(u"SELECT SpName FROM ZlSpInfo WHERE SpCode = 'A1'"_s).toString(), u"砂纸"_s);
    }

    // Workbooks of other programs (files/ of the sheet tests): the visible sheet, not the
    // hidden first one; a code's zeros from its format, a formula's stored result, a date;
    // an error value is a faulty row and nothing is stored.
    void otherProgramsWorkbooks()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const QString id = set.db()
                               .scalar(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '五金') RETURNING MainID"_s)
                               .toString();
        const QString files = mx::test::sourceDir() + u"/tests/sheet/files/"_s;
        // The only faulty cell is an error value in row 4, yet the whole file is refused.
        Run r = runCli(set, {u"import-goods"_s, files + u"exceljs.xlsx"_s, u"--class"_s, id});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out.split(u'\n'),
                 (QStringList{u"行号\t列\t原因"_s, u"4\t入库价\t入库价：单元格是错误值 #DIV/0!，无法读取。"_s}));
        QCOMPARE(goodsCount(set.db()), 0);

        // Runs without --map, so the workbook's titles are matched as they stand.
        r = runCli(set, {u"import-goods"_s, files + u"sheetjs.xls"_s, u"--class"_s, id});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"导入商品资料成功。共导入2条商品资料。"_s);
        QSqlQuery q =
            set.db().exec(u"SELECT SpCode, SpName, SpPrice, SpOutPrice, SpSN, SpNote FROM ZlSpInfo ORDER BY SpCode"_s);
        QVERIFY(mx::Database::next(q));
        // Compared as text, because a numeric read would lose the zeros.
        QCOMPARE(q.value(0).toString(), u"000456"_s);
        QCOMPARE(q.value(1).toString(), u"六角螺丝"_s);
        QCOMPARE(q.value(2).toDouble(), 1.2);
        QCOMPARE(q.value(3).toDouble(), 1.8);
        QCOMPARE(q.value(4).toString(), u"6901234567890"_s);
        // The date cell is stored in year-month-day form.
        QCOMPARE(q.value(5).toString(), u"2026-03-15"_s);
        QVERIFY(mx::Database::next(q));
        QCOMPARE(q.value(0).toString(), u"A-02"_s);
        QCOMPARE(q.value(4).toString(), u"6901234567891"_s);
        QVERIFY(!mx::Database::next(q));
    }

    // Usage errors exit with code 2 and failures at run time with code 1.
    void wrongUseAndRights()
    {
        mx::test::TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        QTemporaryDir dir;
        set.db().exec(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '五金')"_s);
        const QString good = writeCsv(dir, u"g.csv"_s, "商品编码,商品名称\nA1,螺丝\n");
        // Without --class the command is a usage error.
        QCOMPARE(runCli(set, {u"import-goods"_s, good}).code, 2);
        // A class that isn't a number is a usage error as well.
        QCOMPARE(runCli(set, {u"import-goods"_s, good, u"--class"_s, u"x"_s}).code, 2);
        // A --map target the goods register doesn't have is a usage error.
        QCOMPARE(runCli(set, {u"import-goods"_s, good, u"--class"_s, u"1"_s, u"--map"_s, u"Colour=颜色"_s}).code, 2);
        // A sheet name the file doesn't contain is a run-time failure, code 1.
        Run r = runCli(set, {u"import-goods"_s, good, u"--class"_s, u"1"_s, u"--sheet"_s, u"第二页"_s});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"工作簿中没有工作表“第二页”。"_s);
        // A file that doesn't exist also fails with code 1.
        r = runCli(set, {u"import-goods"_s, dir.filePath(u"none.xls"_s), u"--class"_s, u"1"_s});
        QCOMPARE(r.code, 1);

        // an operator whose goods list has no import button may not import
        set.db().exec(
            u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES ('op', '操作员', :p, 1)"_s,
            {{u":p"_s, mx::password::hash(u"pw"_s)}});
        // Gives op a copy of every function module with CanPop set to 1.
        set.db().exec(
            u"INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
            "SELECT 'op', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 1 FROM ZlFunModule"_s);
        // Then clears CanPop for the btnPrint entry under the goods-list module mmSpInfo, and only
        // there.
        set.db().exec(
            u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'op' AND ModuleEnName = 'btnPrint' AND UpKey IN "
            "(SELECT MainKey FROM ZlUserModule WHERE UserCode = 'op' AND ModuleEnName = 'mmSpInfo')"_s);
        // Runs as op with the password pw. The run is refused and nothing is stored.
        r = runCli(set, {u"import-goods"_s, good, u"--class"_s, u"1"_s}, u"op"_s, u"pw"_s);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"没有分配此权限。"_s);
        QCOMPARE(goodsCount(set.db()), 0);
        // The same command without a user and password succeeds, so the refusal came from op's
        // rights.
        r = runCli(set, {u"import-goods"_s, good, u"--class"_s, u"1"_s});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestImportCli)
#include "test_importcli.moc"
