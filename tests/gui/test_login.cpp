// The login dialog and password recovery on both editions: every refusal with its text,
// stopped operators, trimmed inputs, the remembered operator, hashed and legacy passwords.
#include "client/shell/tfrmgetpassword.h"
#include "client/shell/tfrmlogin.h"
#include "core/data/inifile.h"
#include "core/data/passwordhash.h"
#include "core/data/settings.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::test::RecordingSink;
using mx::test::TestAccountSet;

namespace {

// Writes the row directly with bound values. storedPassword goes in exactly as given, so callers
// pass either a hash or plain text in the legacy form; question and answer default to empty.
void addOperator(mx::Database &db, const QString &code, const QString &name, const QString &storedPassword,
                 int useState, const QString &question = {}, const QString &storedAnswer = {})
{
    db.exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UserNote, UseState, UserWenTi, UserDaan) "
            u"VALUES (:c, :n, :p, '', :s, :w, :d)"_s,
            {{u":c"_s, code}, {u":n"_s, name}, {u":p"_s, storedPassword}, {u":s"_s, useState},
             {u":w"_s, question}, {u":d"_s, storedAnswer}});
}

QString storedPassword(mx::Database &db, const QString &code)
{
    return db.scalar(u"SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = :c"_s, {{u":c"_s, code}}).toString();
}

// The operators every case works with.
void addStaff(mx::Database &db)
{
    // op1 is active (state 1), with a hashed password and a hashed recovery answer.
    addOperator(db, u"op1"_s, u"张三"_s, mx::password::hash(u"secret"_s), 1, u"我的生日"_s,
                mx::password::hash(u"0101"_s));
    // op2 has state 0, which the refusal rows treat as a stopped operator, and it has no question
    // or answer.
    addOperator(db, u"op2"_s, u"李四"_s, mx::password::hash(u"pw"_s), 0);
    // op3 is active, with its password and answer stored as plain text, the legacy form that later
    // cases expect to be replaced by hashes.
    addOperator(db, u"op3"_s, u"王五"_s, u"Legacy1"_s, 1, u"颜色"_s, u"蓝色"_s);
}

// Members are built in declaration order, so ctx is made from set after set exists. Each case
// makes its own fixture, so rows and settings changed in one case never reach another; sink
// collects the text and caption of every message box raised while it lives.
struct LoginFixture {
    TestAccountSet set;
    mx::ClientContext ctx{set.tdm(), set.params()};
    RecordingSink sink;
};

// Types into the dialog as a user would: code, leave the field, password, press login.
void typeAndLogin(mx::TfrmLogin &dlg, const QString &code, const QString &password)
{
    dlg.findChild<QLineEdit *>(u"edtCode"_s)->setText(code);
    // setText neither moves focus nor fires the field's leave handler, so the handler is called by
    // hand, as leaving the field would do.
    dlg.edtCodeExit();
    dlg.findChild<QLineEdit *>(u"edtPassWord"_s)->setText(password);
    dlg.findChild<QPushButton *>(u"btnLogin"_s)->click();
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void refusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The code is two spaces only: it must be trimmed to empty before the empty check, or this
        // row would be reported as an unknown code instead.
        QTest::newRow("no code") << u"  "_s << u""_s << u"请键入用户编码。"_s << u"edtCode"_s;
        QTest::newRow("unknown code") << u"nobody"_s << u""_s << u"此用户编码不存在。"_s << u"edtCode"_s;
        // An empty focus column means focus is not checked for this row.
        QTest::newRow("stopped, right password") << u"op2"_s << u"pw"_s
                                                 << u"该用户已经被停用，请您联系管理员开通用户。"_s << u""_s;
        // Differs from op1's password only in case, so password comparison is case sensitive.
        QTest::newRow("wrong password") << u"op1"_s << u"SECRET"_s
                                        << u"登陆失败，验证用户和密码错误，请重新输入您的密码。"_s << u"edtPassWord"_s;
        // The same case rule holds for an operator whose stored password is still plain text.
        QTest::newRow("legacy password, other case") << u"op3"_s << u"legacy1"_s
                                                     << u"登陆失败，验证用户和密码错误，请重新输入您的密码。"_s << u"edtPassWord"_s;
    }
    void refusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addStaff(f.set.db());
        // The dialog is shown and exposed so that the focus moves it makes can be observed through
        // QApplication::focusWidget.
        mx::TfrmLogin dlg(f.ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        typeAndLogin(dlg, code, password);
        // Exactly one message box is expected, with exactly this text.
        QCOMPARE(f.sink.texts(), QStringList{message});
        QCOMPARE(f.sink.boxes.first().caption, u"提示"_s);
        // A refusal leaves the dialog open and CanLogin false, and sets no current user in the
        // parameters.
        QVERIFY(!dlg.CanLogin());
        QVERIFY(dlg.isVisible());
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY(f.set.params().CurUserCode.isEmpty());
    }

    void opensWithAdminAndItsName()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // With IfLogin 0 the dialog fills in admin and admin's name, and puts focus on the
        // password field.
        f.set.params().IfLogin = 0;
        mx::TfrmLogin dlg(f.ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.findChild<QLineEdit *>(u"edtCode"_s)->text(), u"admin"_s);
        QCOMPARE(dlg.findChild<QComboBox *>(u"cbbName"_s)->currentText(), u"超级管理员"_s);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"edtPassWord"_s);
        // admin's delivered password is empty
        dlg.findChild<QPushButton *>(u"btnLogin"_s)->click();
        // An empty password is accepted for admin with no message at all.
        QVERIFY(f.sink.boxes.isEmpty());
        QVERIFY(dlg.CanLogin());
    }

    void rememberedOperatorDeleted()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // A remembered code that is padded with spaces and has no row in the database: the dialog
        // trims it to "gone", finds no name, and the login is refused with the empty-name message
        // rather than the unknown-code one.
        f.set.params().IfLogin = 1;
        f.set.params().LastLoginUser = u" gone "_s;
        mx::TfrmLogin dlg(f.ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.findChild<QLineEdit *>(u"edtCode"_s)->text(), u"gone"_s);
        QCOMPARE(dlg.findChild<QComboBox *>(u"cbbName"_s)->currentText(), QString());
        dlg.findChild<QPushButton *>(u"btnLogin"_s)->click();
        QCOMPARE(f.sink.texts(), QStringList{u"用户名称不能为空。"_s});
    }

    void successTrimsAndRemembers()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addStaff(f.set.db());
        f.set.params().IfLogin = 1;
        // With IfLogin 1 the remembered operator's name is shown as soon as the dialog opens.
        f.set.params().LastLoginUser = u"op1"_s;
        mx::TfrmLogin dlg(f.ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.findChild<QComboBox *>(u"cbbName"_s)->currentText(), u"张三"_s);
        // Both inputs are padded: "  op1 " must be trimmed to "op1" and " secret  " to "secret"
        // before the checks, or this login would fail.
        typeAndLogin(dlg, u"  op1 "_s, u" secret  "_s);
        QVERIFY(f.sink.boxes.isEmpty());
        QVERIFY(dlg.CanLogin());
        QCOMPARE(f.set.params().CurUserCode, u"op1"_s);
        QCOMPARE(f.set.params().CurUserName, u"张三"_s);
        // The code of the successful login is written to the SysSet section of the settings file
        // under the application path, and is read back from the file itself rather than from
        // memory.
        mx::IniFile ini(mx::sysset::path(f.set.appPath()));
        ini.load();
        QCOMPARE(ini.readString(u"SysSet"_s, u"LastLoginUser"_s), u"op1"_s);
    }

    void nameChosenFromListSetsTheCode()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addStaff(f.set.db());
        mx::TfrmLogin dlg(f.ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The drop-down handler is called by hand so that the list is filled. The four names are
        // admin's plus the three added by addStaff.
        dlg.cbbNameDropDown();
        auto *names = dlg.findChild<QComboBox *>(u"cbbName"_s);
        QCOMPARE(names->count(), 4);
        // Choosing a name must fill in its code and move focus to the password field.
        names->setCurrentIndex(names->findText(u"李四"_s));
        QCOMPARE(dlg.findChild<QLineEdit *>(u"edtCode"_s)->text(), u"op2"_s);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"edtPassWord"_s);
    }

    void enterMovesAndLogsIn()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addStaff(f.set.db());
        mx::TfrmLogin dlg(f.ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *code = dlg.findChild<QLineEdit *>(u"edtCode"_s);
        code->setFocus();
        code->setText(u"op1"_s);
        // Return in the code field does what leaving the field does, fills in the name, and then
        // moves on to the password field, where a second Return logs in.
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"edtPassWord"_s);
        QCOMPARE(dlg.findChild<QComboBox *>(u"cbbName"_s)->currentText(), u"张三"_s);
        QTest::keyClicks(QApplication::focusWidget(), u"secret"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dlg.CanLogin());
    }

    void legacyPasswordIsReplacedByHash()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addStaff(f.set.db());
        // Two logins with the same plain text: the first replaces the stored Legacy1 with a hash,
        // and the second must verify the typed text against that hash, which shows the replacement
        // still accepts the old password.
        for (int round = 0; round < 2; ++round) {
            mx::TfrmLogin dlg(f.ctx);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            typeAndLogin(dlg, u"op3"_s, u"Legacy1"_s);
            QVERIFY(dlg.CanLogin());
            QVERIFY(mx::password::isHash(storedPassword(f.set.db(), u"op3"_s)));
        }
        QVERIFY(f.sink.boxes.isEmpty());
    }

    // A stored hash is trusted only with sound parameters; one made with fewer rounds
    // than new hashes get is replaced at the next login.
    void storedHashParameters_data()
    {
        // A positive value makes the row's stored value a fresh hash with that many rounds; 0
        // takes the stored column as it stands.
        QTest::addColumn<int>("rounds"); // of the stored hash; 0: the crafted value below
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("earlier 20,000 rounds: accepted and replaced") << 20000 << QString() << u"secret"_s << true;
        QTest::newRow("earlier 20,000 rounds, wrong password") << 20000 << QString() << u"other"_s << false;
        // This value splits on '$' into four fields, with "1" as the round count and empty salt
        // and hash fields. It must be refused for any typed password, including an empty one.
        QTest::newRow("crafted: one round, no salt, no hash") << 0 << u"pbkdf2-sha256$1$$"_s << u"anything"_s << false;
        QTest::newRow("crafted: one round, empty password") << 0 << u"pbkdf2-sha256$1$$"_s << u""_s << false;
    }
    void storedHashParameters()
    {
        QFETCH(int, rounds);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (rounds > 0) {
            // Hashes made from here on use the given round count, so the stored value comes out
            // weaker than the program's own.
            mx::password::setIterationsForTesting(rounds);
            stored = mx::password::hash(u"secret"_s);
        }
        // The real round count, as the program runs.
        mx::password::setIterationsForTesting(mx::password::Iterations);
        addOperator(f.set.db(), u"op9"_s, u"赵九"_s, stored, 1);
        mx::TfrmLogin dlg(f.ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        typeAndLogin(dlg, u"op9"_s, typed);
        QCOMPARE(dlg.CanLogin(), accepted);
        const QString now = storedPassword(f.set.db(), u"op9"_s);
        // A refused login shows the wrong-password message and must leave the stored value
        // untouched.
        if (!accepted) {
            QCOMPARE(f.sink.lastText(), u"登陆失败，验证用户和密码错误，请重新输入您的密码。"_s);
            QCOMPARE(now, stored);
            return;
        }
        QVERIFY(f.sink.boxes.isEmpty());
        // The round count is the field at index 1 after splitting on '$'. For example
        // "pbkdf2-sha256$1$$" gives "1"; a re-hashed value must give Iterations.
        QCOMPARE(now.split(u'$').value(1).toInt(), mx::password::Iterations);
        QVERIFY(mx::password::verify(u"secret"_s, now));
        // Replaced once: the next login leaves the new hash alone.
        mx::TfrmLogin again(f.ctx);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        typeAndLogin(again, u"op9"_s, u"secret"_s);
        QVERIFY(again.CanLogin());
        QCOMPARE(storedPassword(f.set.db(), u"op9"_s), now);
    }

    void exitLeavesCanLoginFalse()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmLogin dlg(f.ctx);
        dlg.show();
        // Works without waiting for exposure: Exit only hides the dialog and leaves CanLogin
        // false.
        dlg.findChild<QPushButton *>(u"btnExit"_s)->click();
        QVERIFY(!dlg.CanLogin());
        QVERIFY(!dlg.isVisible());
    }

    void recoveryRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        // Input that is only whitespace fails as empty, so the code, question and answer are
        // trimmed before they are checked.
        QTest::newRow("no code") << u" "_s << u"q"_s << u"a"_s << u"请输入用户编码。"_s << u"系统警告"_s;
        QTest::newRow("no question") << u"op1"_s << u" "_s << u"a"_s << u"请输入密码提示问题。"_s << u"系统警告"_s;
        QTest::newRow("no answer") << u"op1"_s << u"我的生日"_s << u""_s << u"请输入密码提示答案。"_s << u"系统警告"_s;
        // A wrong answer, a wrong question and an unknown code all give the same message, so the
        // dialog does not reveal which of the three did not match.
        QTest::newRow("wrong answer") << u"op1"_s << u"我的生日"_s << u"0102"_s
                                      << u"密码找回失败，请正确填入您的信息。"_s << u"系统警告"_s;
        QTest::newRow("wrong question") << u"op1"_s << u"我的名字"_s << u"0101"_s
                                        << u"密码找回失败，请正确填入您的信息。"_s << u"系统警告"_s;
        QTest::newRow("unknown code") << u"zz"_s << u"我的生日"_s << u"0101"_s
                                      << u"密码找回失败，请正确填入您的信息。"_s << u"系统警告"_s;
    }
    void recoveryRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addStaff(f.set.db());
        mx::TfrmGetPassWord dlg(f.ctx);
        dlg.show();
        dlg.findChild<QLineEdit *>(u"edtUserCode"_s)->setText(code);
        dlg.findChild<QLineEdit *>(u"edtWen"_s)->setText(question);
        dlg.findChild<QLineEdit *>(u"edtTi"_s)->setText(answer);
        dlg.findChild<QPushButton *>(u"btnYes"_s)->click();
        QCOMPARE(f.sink.texts(), QStringList{message});
        QCOMPARE(f.sink.boxes.first().caption, caption);
        // After any refusal the new-password field stays disabled.
        QVERIFY(!dlg.findChild<QLineEdit *>(u"edtNewPassWord"_s)->isEnabled());
    }

    void recoverySetsANewPassword()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addStaff(f.set.db());
        mx::TfrmGetPassWord dlg(f.ctx);
        dlg.show();
        dlg.findChild<QLineEdit *>(u"edtUserCode"_s)->setText(u" op1 "_s);
        // Leaving the code field trims " op1 " and fills in the stored question, which is then
        // submitted unchanged.
        dlg.edtUserCodeExit();
        QCOMPARE(dlg.findChild<QLineEdit *>(u"edtWen"_s)->text(), u"我的生日"_s);
        dlg.findChild<QLineEdit *>(u"edtTi"_s)->setText(u" 0101 "_s);
        dlg.findChild<QPushButton *>(u"btnYes"_s)->click();
        QCOMPARE(f.sink.lastText(), u"身份验证成功，请为该用户设置新密码。"_s);
        // Once verified, the new-password field is enabled and the code is made read-only, so the
        // new password can only go to the operator who was verified.
        QVERIFY(dlg.findChild<QLineEdit *>(u"edtNewPassWord"_s)->isEnabled());
        QVERIFY(dlg.findChild<QLineEdit *>(u"edtUserCode"_s)->isReadOnly());

        dlg.findChild<QLineEdit *>(u"edtNewPassWord"_s)->setText(u"new1"_s);
        dlg.findChild<QLineEdit *>(u"edtNewPassWord2"_s)->setText(u"new2"_s);
        dlg.findChild<QPushButton *>(u"btnSetPwd"_s)->click();
        // Mismatched new passwords are refused, and op1 keeps its old password.
        QCOMPARE(f.sink.lastText(), u"两次输入的新密码不一致，请重新输入。"_s);
        QVERIFY(mx::password::verify(u"secret"_s, storedPassword(f.set.db(), u"op1"_s)));

        // " new1" against "new1" is accepted, so the second entry is trimmed before the two are
        // compared.
        dlg.findChild<QLineEdit *>(u"edtNewPassWord2"_s)->setText(u" new1"_s);
        dlg.findChild<QPushButton *>(u"btnSetPwd"_s)->click();
        QCOMPARE(f.sink.lastText(), u"新密码设置成功，请记住新密码。"_s);
        QCOMPARE(f.sink.boxes.last().caption, u"友情提示"_s);
        const QString stored = storedPassword(f.set.db(), u"op1"_s);
        QVERIFY(mx::password::verify(u"new1"_s, stored));
        QVERIFY(!mx::password::verify(u"secret"_s, stored));
        // The old password is never shown.
        for (const QString &t : f.sink.texts())
            QVERIFY(!t.contains(u"secret"_s));

        // The new password must also work in the login dialog, built on the same context.
        mx::TfrmLogin login(f.ctx);
        login.show();
        typeAndLogin(login, u"op1"_s, u"new1"_s);
        QVERIFY(login.CanLogin());
    }

    void recoveryAcceptsLegacyAnswerOnce()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addStaff(f.set.db());
        mx::TfrmGetPassWord dlg(f.ctx);
        dlg.show();
        dlg.findChild<QLineEdit *>(u"edtUserCode"_s)->setText(u"op3"_s);
        dlg.edtUserCodeExit();
        // op3's answer is stored as plain text; after the recovery succeeds, the stored answer
        // must have been replaced by a hash that still verifies.
        dlg.findChild<QLineEdit *>(u"edtTi"_s)->setText(u"蓝色"_s);
        dlg.findChild<QPushButton *>(u"btnYes"_s)->click();
        QCOMPARE(f.sink.lastText(), u"身份验证成功，请为该用户设置新密码。"_s);
        const QString answer =
            f.set.db().scalar(u"SELECT UserDaan FROM ZlUserInfo WHERE UserCode = 'op3'"_s).toString();
        QVERIFY(mx::password::isHash(answer));
        QVERIFY(mx::password::verify(u"蓝色"_s, answer));
    }

    // "默认密码空" stands only while the administrator's password really is empty.
    void defaultPasswordHint()
    {
        LoginFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::Database &db = f.set.db();
        {
            // The hint is decided when the dialog is built: none of these dialogs is shown, and
            // each is made after the update it checks.
            mx::TfrmLogin dlg(f.ctx);
            auto *hint = dlg.findChild<QLabel *>(u"Label2"_s);
            QCOMPARE(hint->text(), u"默认密码空"_s);
            QVERIFY(!hint->isHidden());
        }
        db.exec(u"UPDATE ZlUserInfo SET UserPassWord = :p WHERE UserCode = 'admin'"_s,
                {{u":p"_s, mx::password::hash(u"admin.1"_s)}});
        mx::TfrmLogin dlg(f.ctx);
        QVERIFY(dlg.findChild<QLabel *>(u"Label2"_s)->isHidden());
        // a password set to empty again brings the hint back
        db.exec(u"UPDATE ZlUserInfo SET UserPassWord = :p WHERE UserCode = 'admin'"_s,
                {{u":p"_s, mx::password::hash(QString())}});
        mx::TfrmLogin again(f.ctx);
        QVERIFY(!again.findChild<QLabel *>(u"Label2"_s)->isHidden());
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
