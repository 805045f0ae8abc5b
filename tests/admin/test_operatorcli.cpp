// mxstock-cli operator add|passwd|list as a script runs them, on both editions: secrets
// come from the environment or standard input and are stored hashed; the refusals are
// the windows' texts.
#include "core/data/passwordhash.h"
#include "tests/support/clirun.h"
#include "tests/support/testaccountset.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using mx::test::CliOptions;
using mx::test::CliRun;
using mx::test::TestAccountSet;

// Runs a command on the account set as `op`, whose password comes from MXSTOCK_PASSWORD
// (or, when `login` is nullopt, from the first line of standard input).
CliRun run(TestAccountSet &set, const QStringList &args, const QString &op, std::optional<QString> login,
           const QByteArray &input = {}, const QProcessEnvironment &extra = {})
{
    CliOptions o;
    o.password = std::move(login);
    o.input = input;
    o.extra = extra;
    return mx::test::runCli(
        QStringList{u"--app-dir"_s, set.appPath(), u"--account-set"_s, set.params().CurDBName, u"--operator"_s, op}
            + args,
        o);
}

QString stored(TestAccountSet &set, const QString &column, const QString &code)
{
    return set.db()
        .scalar(u"SELECT "_s + column + u" FROM ZlUserInfo WHERE UserCode = :c"_s, {{u":c"_s, code}})
        .toString();
}

QProcessEnvironment newPassword(const QString &value)
{
    QProcessEnvironment e;
    e.insert(u"MXSTOCK_NEW_PASSWORD"_s, value);
    return e;
}

} // namespace

class TestOperatorCli : public QObject {
    Q_OBJECT
private slots:
    void addListAndPasswd()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        // The new password as one line of standard input.
        CliRun r = run(set, {u"operator"_s, u"add"_s, u"Bob"_s, u"鲍勃"_s, u"--note"_s, u"仓管"_s}, u"admin"_s,
                       QString(), "s3cret\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"添加用户成功，请返回用户帐户管理界面赋予该用户权限。"_s);
        QVERIFY(mx::password::verify(u"s3cret"_s, stored(set, u"UserPassWord"_s, u"Bob"_s)));
        // He starts with his own password and hint question, and the menu holding them.
        QStringList open;
        QSqlQuery q = set.db().exec(
            u"SELECT ModuleEnName FROM ZlUserModule WHERE UserCode = 'Bob' AND CanPop = 1 ORDER BY ModuleEnName"_s);
        while (q.next())
            open << q.value(0).toString().trimmed();
        QCOMPARE(open, (QStringList{u"N38"_s, u"mmModPas"_s, u"mmModWen"_s}));

        r = run(set, {u"operator"_s, u"add"_s, u"bOB"_s, u"另一个"_s}, u"admin"_s, QString(), "x\n");
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"系统已存在相同的用户编码，请重新输入。"_s);

        // Login password and new password both from standard input, then the hint answer.
        r = run(set, {u"operator"_s, u"add"_s, u"amy"_s, u"艾米"_s, u"--question"_s, u"我的生日是多少"_s}, u"admin"_s,
                std::nullopt, "\npw.2\n五月\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(mx::password::verify(u"pw.2"_s, stored(set, u"UserPassWord"_s, u"amy"_s)));
        QVERIFY(mx::password::verify(u"五月"_s, stored(set, u"UserDaan"_s, u"amy"_s)));
        QCOMPARE(stored(set, u"UserWenTi"_s, u"amy"_s), u"我的生日是多少"_s);

        r = run(set, {u"operator"_s, u"list"_s}, u"admin"_s, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.split(u'\n'),
                 (QStringList{u"UserCode\tUserName\tUseState\tUserNote"_s, u"admin\t超级管理员\t1\t系统内置管理员"_s,
                              u"amy\t艾米\t1\t"_s, u"Bob\t鲍勃\t1\t仓管"_s}));

        // Bob may change his own password from the start, nobody else's; without the menu
        // item's right not even his own.
        set.db().exec(u"UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'Bob' AND ModuleEnName = 'mmModPas'"_s);
        r = run(set, {u"operator"_s, u"passwd"_s}, u"Bob"_s, u"s3cret"_s, {}, newPassword(u"n3w"_s));
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"没有分配此权限。"_s);
        set.db().exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'Bob' AND ModuleEnName = 'mmModPas'"_s);
        r = run(set, {u"operator"_s, u"passwd"_s}, u"Bob"_s, u"s3cret"_s, {}, newPassword(u"n3w"_s));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(mx::password::verify(u"n3w"_s, stored(set, u"UserPassWord"_s, u"Bob"_s)));
        set.db().exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'Bob'"_s); // every right
        r = run(set, {u"operator"_s, u"passwd"_s, u"amy"_s}, u"Bob"_s, u"n3w"_s, {}, newPassword(u"hijack"_s));
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"您不是系统管理员，不能修改其它操作员信息。"_s);
        QVERIFY(mx::password::verify(u"pw.2"_s, stored(set, u"UserPassWord"_s, u"amy"_s)));

        // The administrator sets anyone's.
        r = run(set, {u"operator"_s, u"passwd"_s, u"amy"_s}, u"admin"_s, QString(), "given\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(mx::password::verify(u"given"_s, stored(set, u"UserPassWord"_s, u"amy"_s)));
    }

    // A password is never an argument: the option does not exist.
    void passwordIsNoArgument()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const CliRun r = run(set, {u"operator"_s, u"add"_s, u"carl"_s, u"卡尔"_s, u"--password"_s, u"x"_s}, u"admin"_s,
                             QString(), "x\n");
        QCOMPARE(r.code, 2);
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlUserInfo"_s).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOperatorCli)
#include "test_operatorcli.moc"
