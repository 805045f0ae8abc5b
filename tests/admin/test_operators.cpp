// The operator service on both editions: who may do what, the add/edit checks in their
// order, secrets stored only as hashes, rights saved all or nothing, and codes unique
// without regard to case, also when two clients add at once.
#include "core/admin/operatorrights.h"
#include "core/admin/operators.h"
#include "core/data/passwordhash.h"
#include "tests/support/lockwait.h"
#include "tests/support/testaccountset.h"

#include <QtTest>
#include <thread>

using namespace Qt::StringLiterals;
using mx::Outcome;
using mx::operators::ManagerAction;
using mx::operators::OperatorInput;
using mx::test::TestAccountSet;

// Registering both types lets the data rows carry a ManagerAction and a whole OperatorInput
// through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(ManagerAction)
Q_DECLARE_METATYPE(OperatorInput)

namespace {

// Returns an input that passes every add check; the fields go code, name, password, repeated
// password, state, note, question, answer. The default code "Bob" has a capital B, so later
// lookups use "Bob" exactly.
OperatorInput bob(const QString &code = u"Bob"_s)
{
    return {code, u"鲍勃"_s, u"pw.1"_s, u"pw.1"_s, u"使用"_s, u"仓管"_s, u"我的家乡在哪里"_s, u"上海"_s};
}

// Returns an empty map when no row has this code, so comparing a row read before with one read
// after also catches a row that has disappeared.
QVariantMap userRow(mx::Database &db, const QString &code)
{
    QSqlQuery q = db.exec(u"SELECT UserName, UserPassWord, UseState, UserNote, UserWenTi, UserDaan FROM ZlUserInfo "
                          u"WHERE UserCode = :c"_s,
                          {{u":c"_s, code}});
    if (!mx::Database::next(q))
        return {};
    return {{u"name"_s, q.value(0)}, {u"password"_s, q.value(1)}, {u"state"_s, q.value(2)},
            {u"note"_s, q.value(3)}, {u"question"_s, q.value(4)}, {u"answer"_s, q.value(5)}};
}

// Binds the code to ":c", so every query passed here must use that placeholder.
int count(mx::Database &db, const QString &sql, const QString &code)
{
    return db.scalar(sql, {{u":c"_s, code}}).toInt();
}

// A fresh account set holds only the built-in administrator, so a refused add must leave this at 1
// and one successful add brings it to 2.
int operatorCount(mx::Database &db)
{
    return db.scalar(u"SELECT COUNT(*) FROM ZlUserInfo"_s).toInt();
}

} // namespace

// Each slot builds its own TestAccountSet, so no case sees rows left by another.
class TestOperators : public QObject {
    Q_OBJECT
private slots:
    // The refusal table of the user manager, in its order; "保存权限" is the
    // administrator's alone (an operator saving his own rights would grant himself all).
    void refusals_data()
    {
        // Each row gives an action, the logged-in code, the selected code (empty when nothing is
        // selected) and the expected refusal text (empty when the action is allowed).
        QTest::addColumn<ManagerAction>("action");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("text");
        // Select-all and clear-all share this refusal when an operator other than the
        // administrator has someone else selected.
        const QString others = u"您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"_s;
        using A = ManagerAction;
        QTest::newRow("mod none") << A::Modify << u"admin"_s << QString() << u"请选中列表中的用户。"_s;
        QTest::newRow("mod other") << A::Modify << u"bob"_s << u"amy"_s
                                   << u"您不是系统管理员，不能修改其它操作员信息。"_s;
        // Own-record checks ignore case, so "bob" may edit "BOB".
        QTest::newRow("mod own, other case") << A::Modify << u"bob"_s << u"BOB"_s << QString();
        QTest::newRow("mod by admin") << A::Modify << u"admin"_s << u"bob"_s << QString();
        QTest::newRow("admin mods self") << A::Modify << u"admin"_s << u"Admin"_s << QString();
        QTest::newRow("del none") << A::Delete << u"bob"_s << QString() << u"请选择一个操作员。"_s;
        QTest::newRow("del not admin") << A::Delete << u"bob"_s << u"bob"_s
                                       << u"不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"_s;
        // For deleting, the logged-in "ADMIN" is not treated as the administrator, while " admin "
        // with blanks is.
        QTest::newRow("del ADMIN code is not admin")
            << A::Delete << u"ADMIN"_s << u"bob"_s << u"不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"_s;
        // The built-in account is recognised here in another case ("Admin"), and its text comes
        // before any other delete check.
        QTest::newRow("del admin") << A::Delete << u"admin"_s << u"Admin"_s << u"系统内置的管理员帐号不能删除。"_s;
        QTest::newRow("del by admin") << A::Delete << u" admin "_s << u"bob"_s << QString();
        // When bob selects admin, the "selected is the administrator" text wins over the "not your
        // record" text, which shows the order of the checks.
        QTest::newRow("save admin first")
            << A::SaveRights << u"bob"_s << u"admin"_s << u"当前选中的为系统管理员，不能更改权限。"_s;
        QTest::newRow("save other") << A::SaveRights << u"bob"_s << u"amy"_s
                                    << u"您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。"_s;
        QTest::newRow("save own") << A::SaveRights << u"bob"_s << u"bob"_s
                                  << u"您不是系统管理员，不能保存操作员权限，请联系管理员来操作。"_s;
        QTest::newRow("save by admin") << A::SaveRights << u"admin"_s << u"bob"_s << QString();
        // For select-all, the "other operator" check comes before the administrator check; 90
        // shows the same order for clear-all.
        QTest::newRow("all other first") << A::SelectAll << u"bob"_s << u"admin"_s << others;
        QTest::newRow("all admin") << A::SelectAll << u"admin"_s << u"admin"_s
                                   << u"当前选中的为系统操作员，已捅有全权，不需再执行此操作。"_s;
        // An operator may select all of his own rights; only saving them needs the administrator.
        QTest::newRow("all own") << A::SelectAll << u"bob"_s << u"Bob"_s << QString();
        QTest::newRow("clean other first") << A::ClearAll << u"bob"_s << u"admin"_s << others;
        QTest::newRow("clean admin") << A::ClearAll << u"admin"_s << u"admin"_s
                                     << u"系经内置的管理员帐号，不能修改权限。"_s;
        QTest::newRow("clean by admin") << A::ClearAll << u"admin"_s << u"amy"_s << QString();
    }
    void refusals()
    {
        QFETCH(ManagerAction, action);
        QFETCH(QString, current);
        QFETCH(QString, selected);
        QFETCH(QString, text);
        const Outcome o = mx::operators::mayManage(action, current, selected);
        // An empty expected text means the action must be allowed, and allowed outcomes carry no
        // text.
        QCOMPARE(o.ok, text.isEmpty());
        QCOMPARE(o.text, text);
        // Only refusals are checked for kind; every refusal must be a Warning.
        if (!o.ok)
            QCOMPARE(o.kind, mx::MessageKind::Warning);
    }

    // The dialog's checks run in their order; each refusal names the field to focus.
    void addChecks_data()
    {
        QTest::addColumn<OperatorInput>("input");
        QTest::addColumn<QString>("text");
        // The field column names the widget the dialog should focus for that refusal.
        QTest::addColumn<QString>("field");
        OperatorInput in = bob();
        // The lambda takes the input by value, so every row starts from the same valid bob() and
        // changes only the fields named.
        auto with = [](OperatorInput i, auto change) {
            change(i);
            return i;
        };
        // Both the code and the name are bad here; the code's text must win, and a code of blanks
        // counts as empty.
        QTest::newRow("code empty beats name")
            << with(in, [](auto &i) { i.code = u"  "_s, i.name.clear(); }) << u"用户编码不能为空。"_s << u"edtCode"_s;
        // A blank inside, non-ASCII letters and a quote all make a code illegal, and each gives
        // the same text.
        QTest::newRow("code with blank") << with(in, [](auto &i) { i.code = u"b ob"_s; }) << u"非法的用户编号。"_s
                                         << u"edtCode"_s;
        QTest::newRow("code Chinese") << with(in, [](auto &i) { i.code = u"张三"_s; }) << u"非法的用户编号。"_s
                                      << u"edtCode"_s;
        QTest::newRow("code quote") << with(in, [](auto &i) { i.code = u"a'b"_s; }) << u"非法的用户编号。"_s
                                    << u"edtCode"_s;
        QTest::newRow("name empty") << with(in, [](auto &i) { i.name = u" "_s; }) << u"用户名称不能为空。"_s
                                    << u"edtName"_s;
        // With both question and answer cleared, the question's refusal comes first.
        QTest::newRow("question empty") << with(in, [](auto &i) { i.question.clear(), i.answer.clear(); })
                                        << u"请输入密码提示问题，用于找回密码。"_s << u"cbbWen"_s;
        QTest::newRow("answer empty") << with(in, [](auto &i) { i.answer = u" "_s; })
                                      << u"请输入密码提示问题的回答，用于找回客码。"_s << u"edtTi"_s;
        QTest::newRow("passwords differ") << with(in, [](auto &i) { i.repeated = u"pw.2"_s; })
                                          << u"两次输入的用户密码不一致，请重新输入。"_s << u"edtPwd2"_s;
        // With the repeat and the state both cleared, the password mismatch is reported before the
        // missing state.
        QTest::newRow("passwords differ beats state") << with(in, [](auto &i) { i.repeated.clear(), i.state.clear(); })
                                                      << u"两次输入的用户密码不一致，请重新输入。"_s << u"edtPwd2"_s;
        // Only a blank inside the password is refused; outer blanks are trimmed, as the edit with
        // " new.pw " shows.
        QTest::newRow("password blank inside")
            << with(in, [](auto &i) { i.password = i.repeated = u"a b"_s; }) << u"非法的密码字符。"_s << u"edtPwd1"_s;
        QTest::newRow("state empty") << with(in, [](auto &i) { i.state.clear(); }) << u"请选择该用户的状态。"_s
                                     << u"cbbState"_s;
        // The stop check matches the built-in code "ADMIN" whatever its case, and it runs before
        // the duplicate check.
        QTest::newRow("admin stopped") << with(in, [](auto &i) { i.code = u"ADMIN"_s, i.state = u"停用"_s; })
                                       << u"系统内置帐号，不能停用。"_s << u"cbbState"_s;
        // "AdMiN" collides with the existing admin, so the duplicate check ignores case.
        QTest::newRow("exists other case") << with(in, [](auto &i) { i.code = u"AdMiN"_s; })
                                           << u"系统已存在相同的用户编码，请重新输入。"_s << u"edtCode"_s;
        // The built-in display name is refused, but focus goes to the code field, not the name
        // field.
        QTest::newRow("built-in name") << with(in, [](auto &i) { i.name = u"超级管理员"_s; })
                                       << u"该用户为系统内置帐户，不能添加，请重新输入。"_s << u"edtCode"_s;
    }
    void addChecks()
    {
        QFETCH(OperatorInput, input);
        QFETCH(QString, text);
        QFETCH(QString, field);
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        const Outcome o = mx::operators::addOperator(set.db(), input);
        QCOMPARE(o.text, text);
        QCOMPARE(o.field, field);
        QCOMPARE(o.kind, mx::MessageKind::Warning);
        // A refused add must write nothing: the administrator is still the only operator.
        QCOMPARE(operatorCount(set.db()), 1);
    }

    void addStoresHashesAndNoRights()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        const Outcome o = mx::operators::addOperator(db, bob());
        QCOMPARE(o.text, u"添加用户成功，请返回用户帐户管理界面赋予该用户权限。"_s);
        QCOMPARE(o.kind, mx::MessageKind::Notice);
        const QVariantMap r = userRow(db, u"Bob"_s);
        QCOMPARE(r[u"name"_s].toString(), u"鲍勃"_s);
        // The state "使用" is stored as 1; 264 shows "停用" stored as 0.
        QCOMPARE(r[u"state"_s].toInt(), 1);
        QCOMPARE(r[u"question"_s].toString(), u"我的家乡在哪里"_s);
        // The password and the answer get the same treatment: each must be a hash, must not
        // contain its clear text, and must verify against it.
        for (const auto &[key, clear] : {std::pair{u"password"_s, u"pw.1"_s}, std::pair{u"answer"_s, u"上海"_s}}) {
            const QString stored = r[key].toString();
            QVERIFY2(mx::password::isHash(stored), qPrintable(stored));
            QVERIFY(!stored.contains(clear));
            QVERIFY(mx::password::verify(clear, stored));
        }
        // One rights row per catalogue entry, nothing allowed.
        const int catalogue = db.scalar(u"SELECT COUNT(*) FROM ZlFunModule"_s).toInt();
        // Above 50 makes sure the catalogue is really filled, so the row count below proves one
        // rights row per entry rather than an empty match.
        QVERIFY(catalogue > 50);
        QCOMPARE(count(db, u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = :c"_s, u"Bob"_s), catalogue);
        QCOMPARE(count(db, u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = :c AND CanPop <> 0"_s, u"Bob"_s), 0);
        // The same code in another case is the same operator.
        QCOMPARE(mx::operators::addOperator(db, bob(u"bOB"_s)).text, u"系统已存在相同的用户编码，请重新输入。"_s);
        // The refused "bOB" added nothing: the count is still admin plus Bob.
        QCOMPARE(operatorCount(db), 2);
    }

    // The schema itself refuses a code that differs only in case, whoever writes it.
    void lowerCodeIsUniqueInTheSchema()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        try {
            // A raw INSERT skips addOperator's own checks, so only the schema can refuse "ADMIN"
            // beside "admin"; the insert must throw mx::DbError, or QFAIL ends the case.
            set.db().exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UseState) VALUES ('ADMIN', 'x', 1)"_s);
            QFAIL("a second ADMIN was stored");
        } catch (const mx::DbError &e) {
            // The dialect decides whether the error is a unique violation, so the same test holds
            // on SQLite and PostgreSQL.
            QVERIFY2(set.db().dialect().isUniqueViolation(e.sqlError()), qPrintable(e.message()));
        }
    }

    // Another client holds an uncommitted "BOB" while this one adds "bob": whether the check
    // waits for it (SQLite's write lock) or the unique index stops the insert (PostgreSQL),
    // the add is refused with the program's text and one operator remains.
    void twoClientsAddTheSameCodeAtOnce()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        auto other = set.openAnother(u"other"_s);
        QVERIFY(other);
        // The other client's "BOB" stays uncommitted until 236.
        other->begin();
        other->exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UseState) VALUES ('BOB', '另一个', 1)"_s);
        Outcome added;
        // The client thread publishes a pointer to its stack probe here; it stays null if that
        // thread could not connect.
        std::atomic<mx::test::LockWaitProbe *> probe{nullptr};
        std::atomic<bool> ready{false}, checked{false};
        std::thread client([&] {
            auto mine = set.openAnother(u"mine"_s);
            // Setting ready even on failure keeps the main thread from spinning forever; with a
            // null probe, waited becomes false and the case fails at 238.
            if (!mine) {
                added = Outcome::error(u"no connection"_s);
                ready = true;
                return;
            }
            mx::test::LockWaitProbe waits(*mine);
            probe = &waits;
            ready = true;
            // Here the add is expected to block on the other client's uncommitted row until 236
            // commits it.
            added = mx::operators::addOperator(*mine, bob(u"bob"_s));
            // Keeps the probe alive until the main thread has finished using it through the
            // pointer.
            while (!checked)
                std::this_thread::yield();
        });
        while (!ready)
            std::this_thread::yield();
        // The other client commits only once the add waits for it.
        const bool waited = probe && probe.load()->waitUntilWaiting(set.db());
        // Set before the commit: the client can leave its loop only after addOperator returns, and
        // that needs the commit.
        checked = true;
        other->commit();
        client.join();
        QVERIFY2(waited, "the add never waited for the other client's uncommitted code");
        QCOMPARE(added.text, u"系统已存在相同的用户编码，请重新输入。"_s);
        QCOMPARE(added.kind, mx::MessageKind::Warning);
        // LOWER counts every case variant; only the other client's "BOB" may remain.
        QCOMPARE(count(set.db(), u"SELECT COUNT(*) FROM ZlUserInfo WHERE LOWER(UserCode) = :c"_s, u"bob"_s), 1);
        // Zero rights rows means the refused add left none behind, and the other client inserted
        // none.
        QCOMPARE(count(set.db(), u"SELECT COUNT(*) FROM ZlUserModule WHERE LOWER(UserCode) = :c"_s, u"bob"_s), 0);
    }

    // Edit: empty password fields keep the stored hash; only what is typed is hashed and
    // stored; an operator who is not the administrator edits only himself.
    void editKeepsOrReplacesSecrets()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        QVERIFY(mx::operators::addOperator(db, bob()).ok);
        QVERIFY(mx::operators::addOperator(db, bob(u"amy"_s)).ok);
        const QVariantMap before = userRow(db, u"Bob"_s);

        // Empty password, repeat, question and answer mean keep the stored values.
        OperatorInput keep{u"Bob"_s, u"鲍勃二"_s, {}, {}, u"停用"_s, u"新描述"_s, {}, {}};
        Outcome o = mx::operators::editOperator(db, u"admin"_s, keep);
        QCOMPARE(o.text, u"修改用户成功，请您记住该用户的新信息。"_s);
        QVariantMap after = userRow(db, u"Bob"_s);
        QCOMPARE(after[u"password"_s], before[u"password"_s]);
        QCOMPARE(after[u"answer"_s], before[u"answer"_s]);
        QCOMPARE(after[u"question"_s], before[u"question"_s]);
        QCOMPARE(after[u"name"_s].toString(), u"鲍勃二"_s);
        QCOMPARE(after[u"state"_s].toInt(), 0);
        QCOMPARE(after[u"note"_s].toString(), u"新描述"_s);

        // The password has outer blanks and the repeat has none, yet they match: both are trimmed
        // before the comparison and the hash, which is why "new.pw" verifies at 271.
        OperatorInput change{u"Bob"_s,  u"鲍勃"_s, u" new.pw "_s,       u"new.pw"_s,
                             u"使用"_s, {},        u"我的生日是多少"_s, u"五月"_s};
        // "bob" editing "Bob" counts as his own record.
        QVERIFY(mx::operators::editOperator(db, u"bob"_s, change).ok); // his own record
        after = userRow(db, u"Bob"_s);
        QVERIFY(mx::password::verify(u"new.pw"_s, after[u"password"_s].toString()));
        QVERIFY(mx::password::verify(u"五月"_s, after[u"answer"_s].toString()));
        QCOMPARE(after[u"question"_s].toString(), u"我的生日是多少"_s);

        o = mx::operators::editOperator(db, u"bob"_s, bob(u"amy"_s));
        QCOMPARE(o.text, u"您不是系统管理员，不能修改其它操作员信息。"_s);
        // A record another client deleted is an error, not a quiet success.
        db.exec(u"DELETE FROM ZlUserInfo WHERE UserCode = 'amy'"_s);
        o = mx::operators::editOperator(db, u"admin"_s, bob(u"amy"_s));
        QCOMPARE(o.text, u"修改用户失败，请关闭该窗口重试"_s);
        // A missing row must give Error, not the Warning used for refusals.
        QCOMPARE(o.kind, mx::MessageKind::Error);
    }

    void deleteRemovesOperatorAndRights()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        QVERIFY(mx::operators::addOperator(db, bob()).ok);
        {
            // While this transaction is open on the same connection, deleteOperator must answer
            // busy; the block ends it before the next call.
            mx::Transaction busy(db);
            QCOMPARE(mx::operators::deleteOperator(db, u"admin"_s, u"Bob"_s).text, u"系统正忙。。。请稍后再试。"_s);
        }
        QCOMPARE(mx::operators::deleteOperator(db, u"bob"_s, u"Bob"_s).text,
                 u"不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"_s);
        // Both refusals left the operators untouched.
        QCOMPARE(operatorCount(db), 2);
        const Outcome o = mx::operators::deleteOperator(db, u"admin"_s, u"Bob"_s);
        QCOMPARE(o.text, u"已成功删除该操作员。"_s);
        QCOMPARE(operatorCount(db), 1);
        // Deleting the operator also removes his rights rows.
        QCOMPARE(count(db, u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = :c"_s, u"Bob"_s), 0);
        // A second delete finds no row and reports failure instead of success.
        QCOMPARE(mx::operators::deleteOperator(db, u"admin"_s, u"Bob"_s).text, u"删除失败，请重试。"_s);
    }

    // The old password is checked against the stored hash, so a second change right after
    // the first expects the new password, not the one typed at login.
    void ownPasswordVerifiesTheStoredHash()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        using mx::operators::changeOwnPassword;
        // A blank current user is refused before any password check.
        QCOMPARE(changeOwnPassword(db, u" "_s, {}, u"a"_s, u"a"_s).text, u"当前用户不能为空。"_s);
        Outcome o = changeOwnPassword(db, u"admin"_s, u"x"_s, u"first"_s, u"first"_s);
        QCOMPARE(o.text, u"旧密码不正确。"_s);
        QCOMPARE(o.field, u"edtOldPWD"_s);
        // An empty old password passes the old-password check here, so the administrator starts
        // with an empty password; the case then fails on the mismatched new ones.
        o = changeOwnPassword(db, u"admin"_s, {}, u"first"_s, u"frist"_s);
        QCOMPARE(o.text, u"两次输入的新密码不一致，请重新输入。"_s);
        QCOMPARE(o.field, u"edtNewPWD2"_s);
        // " first " and "first" match once both are trimmed; success is Info, not Notice.
        o = changeOwnPassword(db, u"admin"_s, {}, u" first "_s, u"first"_s);
        QCOMPARE(o.text, u"已成功修改当前用户密码，请您记住新密码。"_s);
        QCOMPARE(o.kind, mx::MessageKind::Info);
        // The empty old password now fails, because the stored hash is of "first".
        QCOMPARE(changeOwnPassword(db, u"admin"_s, {}, u"second"_s, u"second"_s).text, u"旧密码不正确。"_s);
        QVERIFY(changeOwnPassword(db, u"admin"_s, u"first"_s, u"second"_s, u"second"_s).ok);
        const QString stored = userRow(db, u"admin"_s)[u"password"_s].toString();
        QVERIFY(mx::password::isHash(stored));
        QVERIFY(mx::password::verify(u"second"_s, stored));
    }

    void hintChangeVerifiesAndHashes_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        // Blanks around the question and the answer are ignored when they are compared.
        QTest::newRow("all match") << u"pw.1"_s << u" 我的家乡在哪里 "_s << u" 上海 "_s << true;
        // the question as it was once misspelt still names the same question
        QTest::newRow("old spelling") << u"pw.1"_s << u"我的家乡在那里"_s << u"上海"_s << true;
        QTest::newRow("wrong password") << u"pw.2"_s << u"我的家乡在那里"_s << u"上海"_s << false;
        QTest::newRow("wrong question") << u"pw.1"_s << u"我的生日是多少"_s << u"上海"_s << false;
        QTest::newRow("wrong answer") << u"pw.1"_s << u"我的家乡在那里"_s << u"北京"_s << false;
        // "<hash>" is a marker; 354 swaps in the stored answer hash, which must not itself pass as
        // the answer.
        QTest::newRow("the stored hash as answer") << u"pw.1"_s << u"我的家乡在那里"_s << u"<hash>"_s << false;
    }
    void hintChangeVerifiesAndHashes()
    {
        QFETCH(QString, password);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        QVERIFY(mx::operators::addOperator(db, bob()).ok);
        const QVariantMap before = userRow(db, u"Bob"_s);
        if (answer == u"<hash>"_s)
            answer = before[u"answer"_s].toString();
        const Outcome o =
            mx::operators::changeHint(db, u"Bob"_s, password, question, answer, u"我的生日是多少"_s, u" 五月 "_s);
        const QVariantMap after = userRow(db, u"Bob"_s);
        if (!ok) {
            QCOMPARE(o.text, u"密码或密码提示问题错误，请重新输入。"_s);
            QCOMPARE(o.kind, mx::MessageKind::Warning);
            // A refusal changes nothing in the row.
            QCOMPARE(after, before);
            return;
        }
        QCOMPARE(o.text, u"新的密码提示问题修改成功，请您记住新的内容。"_s);
        QCOMPARE(after[u"question"_s].toString(), u"我的生日是多少"_s);
        QVERIFY(mx::password::isHash(after[u"answer"_s].toString()));
        QVERIFY(mx::password::verify(u"五月"_s, after[u"answer"_s].toString()));
        // Changing the hint leaves the password hash alone.
        QCOMPARE(after[u"password"_s], before[u"password"_s]);
    }

    // Saving the tree is one transaction: a node whose row is missing stores nothing.
    void rightsSaveIsAllOrNothing()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        mx::Database &db = set.db();
        QVERIFY(mx::operators::addOperator(db, bob()).ok);
        const auto tree = mx::operators::readRights(db, u"Bob"_s);
        QVERIFY(tree.size() > 50);
        // readRights returns the nodes ordered by UpKey, never decreasing.
        for (size_t i = 1; i < tree.size(); ++i)
            QVERIFY(tree[i - 1].UpKey <= tree[i].UpKey);
        std::vector<std::pair<int, bool>> states;
        for (const auto &n : tree)
            states.emplace_back(n.MainKey, true);
        states.emplace_back(999999, true); // a node the account set does not have
        const QString allowedSql = u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = :c AND CanPop = 1"_s;
        // The unknown node makes the whole save fail, and the allowed count of 0 shows the valid
        // nodes were not stored either.
        Outcome o = mx::operators::saveRights(db, u"admin"_s, u"Bob"_s, states);
        QCOMPARE(o.text, u"保存操作员权限失败，请重试。"_s);
        QCOMPARE(o.kind, mx::MessageKind::Error);
        QCOMPARE(count(db, allowedSql, u"Bob"_s), 0);

        // Removes the unknown node, so the remaining states are all valid.
        states.pop_back();
        // Even a valid tree is refused when an operator saves his own rights, and nothing is
        // written.
        QCOMPARE(mx::operators::saveRights(db, u"Bob"_s, u"Bob"_s, states).text,
                 u"您不是系统管理员，不能保存操作员权限，请联系管理员来操作。"_s);
        QCOMPARE(count(db, allowedSql, u"Bob"_s), 0);
        o = mx::operators::saveRights(db, u"admin"_s, u"Bob"_s, states);
        QCOMPARE(o.text, u"操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"_s);
        // Every node was sent as allowed, so the allowed rows equal the tree's size.
        QCOMPARE(count(db, allowedSql, u"Bob"_s), int(tree.size()));
        // The code is a bound value: a quote in it reads nothing rather than everything.
        QVERIFY(mx::operators::readRights(db, u"x' OR 'a'='a"_s).empty());
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestOperators)
#include "test_operators.moc"
