// The operator windows offscreen on both editions: the user manager's refusals and flows,
// the operator dialog's checks and key filters, the own-password and hint dialogs from
// the menu; asserted on the boxes the user sees and on the database afterwards.
#include "client/admin/tfrmedituser.h"
#include "client/admin/tfrmmodpwd.h"
#include "client/admin/tfrmmodwenti.h"
#include "client/admin/tfrmusermanager.h"
#include "client/shell/tfrmmain.h"
#include "client/widgets/datagrid.h"
#include "core/admin/operators.h"
#include "core/data/passwordhash.h"
#include "tests/support/clientfixture.h"
#include "tests/support/modalstandin.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::MessageKind;
using mx::test::ClientFixture;
using mx::test::ModalStandIn;

namespace {

using Box = mx::test::RecordingSink::Box;

// The fields are code, name, the password twice, the state "使用", an empty field, the hint question
// and its answer. A failing QVERIFY2 returns only from this helper, so the calling test goes on.
void addOperator(mx::Database &db, const QString &code, const QString &name)
{
    const mx::Outcome o =
        mx::operators::addOperator(db, {code, name, u"pw"_s, u"pw"_s, u"使用"_s, {}, u"我的家乡在哪里"_s, u"上海"_s});
    QVERIFY2(o.ok, qPrintable(o.text));
}

// Lets an operator use every control of the user manager (a new operator has no rights).
void allowManager(mx::Database &db, const QString &code)
{
    // Sets CanPop on each ZlUserModule row the operator already has; no rows are created.
    db.exec(u"UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = :c"_s, {{u":c"_s, code}});
}

// Counts the operator's granted module rows; the tests use it as a before/after baseline.
int allowedRights(mx::Database &db, const QString &code)
{
    return db.scalar(u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = :c AND CanPop = 1"_s, {{u":c"_s, code}})
        .toInt();
}

// Returns the raw column, which the tests expect to hold a hash and never the plain password.
QString storedPassword(mx::Database &db, const QString &code)
{
    return db.scalar(u"SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = :c"_s, {{u":c"_s, code}}).toString();
}

// Searches the grid rows by UserCode and moves the current row, which the rights tree follows. If
// the code is absent, QFAIL returns from this helper only.
void selectOperator(mx::TfrmUserManager &m, const QString &code)
{
    for (int i = 0; i < m.DBGrid->rowCount(); ++i)
        if (m.DBGrid->value(i, u"UserCode"_s).toString() == code) {
            m.DBGrid->setCurrentRow(i); // as the arrow keys move it
            return;
        }
    QFAIL(qPrintable(u"no row for "_s + code));
}

// The iterator visits children as well as top-level items; only fully Checked items are counted,
// not partly checked ones.
QList<QTreeWidgetItem *> checkedNodes(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            out << *it;
    return out;
}

// Warns rather than fails, so the caller's own QVERIFY reports the null pointer.
template <class T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning("missing control %s", qPrintable(name));
    return c;
}

// Kind, caption and text must all match.
bool sameBox(const Box &b, MessageKind kind, const QString &caption, const QString &text)
{
    return b.kind == kind && b.caption == caption && b.text == text;
}

} // namespace

class TestUserManager : public QObject {
    Q_OBJECT
private slots:
    // The three menu items open their windows; the grid holds no secrets.
    void menuOpensTheWindows()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        // The main window is shown, and the user manager opens inside it as a child widget, so
        // findChild can reach it.
        mx::TfrmMain main(f.ctx);
        main.show();
        main.chooseMenuItem(u"mmOperMan"_s);
        auto *m = main.findChild<mx::TfrmUserManager *>();
        QVERIFY(m);
        QCOMPARE(m->windowTitle(), u"操作员权限管理"_s);
        // A fresh account set holds only the built-in admin.
        QCOMPARE(m->DBGrid->rowCount(), 1);
        QCOMPARE(m->DBGrid->value(0, u"UserCode"_s).toString(), u"admin"_s);
        QStringList titles;
        for (int c = 0; c < m->DBGrid->columnCount(); ++c)
            titles << m->DBGrid->columnTitle(c);
        QCOMPARE(titles, (QStringList{u"操作员编码"_s, u"操作员名称"_s, u"使用状态"_s, u"操作员描述"_s}));
        // Each secret column must read as an invalid value from the grid, while UserCode reads a
        // string.
        for (const QString &secret : {u"UserPassWord"_s, u"UserWenTi"_s, u"UserDaan"_s})
            QVERIFY(!m->DBGrid->value(0, secret).isValid());
        QVERIFY(m->TVQX->topLevelItemCount() > 5);
        QVERIFY(f.sink.boxes.isEmpty());

        // Each ModalStandIn runs its callback on the dialog its menu item opens; it is scoped to
        // one pass of the loop, so every item gets its own.
        for (const auto &[item, name, title] :
             {std::tuple{u"mmModPas"_s, u"frmModPWD"_s, u"修改当前用户密码"_s},
              std::tuple{u"mmModWen"_s, u"frmModWenTi"_s, u"修改当前操作员的密码提示问题"_s}}) {
            ModalStandIn seen([&](QDialog *d) {
                QCOMPARE(d->objectName(), name);
                QCOMPARE(d->windowTitle(), title);
            });
            main.chooseMenuItem(item);
        }
    }

    // The refusal table through the buttons, with the operator's rights to the buttons
    // granted so only the table decides; nothing changes in the database.
    void refusalsThroughTheButtons_data()
    {
        // Columns: the button to press, the logged-in user, the operator selected in the grid, and
        // the warning expected.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("text");
        const QString others = u"您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"_s;
        QTest::newRow("修改 other") << u"btnMod"_s << u"bob"_s << u"amy"_s
                                    << u"您不是系统管理员，不能修改其它操作员信息。"_s;
        QTest::newRow("删除 not admin") << u"btnDel"_s << u"bob"_s << u"bob"_s
                                        << u"不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"_s;
        QTest::newRow("删除 admin") << u"btnDel"_s << u"admin"_s << u"admin"_s << u"系统内置的管理员帐号不能删除。"_s;
        QTest::newRow("保存 admin") << u"btnSave"_s << u"bob"_s << u"admin"_s
                                    << u"当前选中的为系统管理员，不能更改权限。"_s;
        QTest::newRow("保存 other") << u"btnSave"_s << u"bob"_s << u"amy"_s
                                    << u"您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。"_s;
        QTest::newRow("保存 own") << u"btnSave"_s << u"bob"_s << u"bob"_s
                                  << u"您不是系统管理员，不能保存操作员权限，请联系管理员来操作。"_s;
        QTest::newRow("全选 other") << u"btnSelectAll"_s << u"bob"_s << u"amy"_s << others;
        QTest::newRow("全选 admin") << u"btnSelectAll"_s << u"admin"_s << u"admin"_s
                                    << u"当前选中的为系统操作员，已捅有全权，不需再执行此操作。"_s;
        QTest::newRow("全清 other") << u"btnClean"_s << u"bob"_s << u"admin"_s << others;
        QTest::newRow("全清 admin") << u"btnClean"_s << u"admin"_s << u"admin"_s
                                    << u"系经内置的管理员帐号，不能修改权限。"_s;
    }
    void refusalsThroughTheButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, current);
        QFETCH(QString, selected);
        QFETCH(QString, text);
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addOperator(f.set.db(), u"bob"_s, u"鲍勃"_s);
        addOperator(f.set.db(), u"amy"_s, u"艾米"_s);
        allowManager(f.set.db(), u"bob"_s);
        const int bobRights = allowedRights(f.set.db(), u"bob"_s);
        // The current user is set before the window is built, so the window sees it from the
        // start.
        f.set.params().CurUserCode = current;
        mx::TfrmUserManager m(f.ctx);
        m.show();
        selectOperator(m, selected);
        // Baseline for proving that a refusal leaves the tree's checks alone.
        const int checkedBefore = int(checkedNodes(m.TVQX).size());
        auto *b = child<QToolButton>(&m, button);
        QVERIFY(b && b->isEnabled());
        // A confirmation, if one were asked, would be answered yes; exactly one box is expected,
        // so the refusal comes before any question.
        f.sink.answers = {true};
        b->click();
        QCOMPARE(f.sink.boxes.size(), 1);
        QVERIFY2(sameBox(f.sink.boxes.first(), MessageKind::Warning, u"系统警告"_s, text),
                 qPrintable(f.sink.lastText()));
        QCOMPARE(int(checkedNodes(m.TVQX).size()), checkedBefore);
        // admin, bob and amy: nothing was deleted or added.
        QCOMPARE(f.set.db().scalar(u"SELECT COUNT(*) FROM ZlUserInfo"_s).toInt(), 3);
        QCOMPARE(allowedRights(f.set.db(), u"bob"_s), bobRights);
        // amy was added without rights and must stay at none.
        QCOMPARE(allowedRights(f.set.db(), u"amy"_s), 0);
    }

    // "新建": the checks stop the save and keep the dialog; a complete form adds the
    // operator with hashed secrets, and the grid shows him.
    void addThroughTheDialog()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmUserManager m(f.ctx);
        m.show();
        // The callback drives the dialog while btnAdd waits on it.
        ModalStandIn run([&](QDialog *d) {
            auto *dlg = qobject_cast<mx::TfrmEditUser *>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), u"新增用户"_s);
            QCOMPARE(dlg->cbbState->currentText(), u"使用"_s);
            // Ten hint questions are offered.
            QCOMPARE(dlg->cbbWen->count(), 10);
            // Saving the empty form warns about the code first and puts the focus there.
            dlg->btnSave->click();
            QVERIFY(sameBox(f.sink.boxes.last(), MessageKind::Warning, u"系统警告"_s, u"用户编码不能为空。"_s));
            QCOMPARE(d->focusWidget(), dlg->edtCode);
            // keyClicks goes through the dialog's key filters, unlike setText.
            QTest::keyClicks(dlg->edtCode, u"Carl"_s);
            dlg->edtName->setText(u"卡尔"_s);
            QTest::keyClicks(dlg->edtPwd1, u"s3cret!"_s);
            // The second password lacks the "!", so this save must fail on the mismatch.
            QTest::keyClicks(dlg->edtPwd2, u"s3cret"_s);
            dlg->cbbWen->setCurrentIndex(2);
            dlg->edtTi->setText(u"王芳"_s);
            dlg->btnSave->click();
            QCOMPARE(f.sink.lastText(), u"两次输入的用户密码不一致，请重新输入。"_s);
            QCOMPARE(d->focusWidget(), dlg->edtPwd2);
            // The dialog is still open and not accepted after the refused save.
            QCOMPARE(d->result(), int(QDialog::Rejected));
            // Appending "!" makes both passwords match, so this save goes through and closes the
            // dialog.
            QTest::keyClicks(dlg->edtPwd2, u"!"_s);
            dlg->btnSave->click();
        });
        m.btnAdd->click();
        // All box texts are joined into the failure message to show what appeared instead.
        QVERIFY2(sameBox(f.sink.boxes.last(), MessageKind::Notice, u"友情提示"_s,
                         u"添加用户成功，请返回用户帐户管理界面赋予该用户权限。"_s),
                 qPrintable(f.sink.texts().join(u'|')));
        // The grid is reloaded, its current row moves to the new operator, and the tree follows
        // it.
        QCOMPARE(m.DBGrid->rowCount(), 2);
        QCOMPARE(m.DBGrid->value(m.DBGrid->currentRow(), u"UserCode"_s).toString(), u"Carl"_s);
        QCOMPARE(m.treeCode(), u"Carl"_s);
        // A new operator may change his own password and hint question, nothing more.
        QStringList open;
        for (const QTreeWidgetItem *i : checkedNodes(m.TVQX))
            open << i->text(0);
        QStringList expected{u"【系统管理】"_s, u"修改当前操作员密码"_s, u"修改密码提示问题"_s};
        // Both lists are sorted, so the tree's order does not matter.
        open.sort();
        expected.sort();
        QCOMPARE(open, expected);
        // The three granted rows match the three checked nodes, the parent and its two children.
        QCOMPARE(allowedRights(f.set.db(), u"Carl"_s), 3);
        const QString stored = storedPassword(f.set.db(), u"Carl"_s);
        // The password is stored as a hash that verifies against the typed text.
        QVERIFY(mx::password::isHash(stored));
        QVERIFY(mx::password::verify(u"s3cret!"_s, stored));
        const QString answer =
            f.set.db().scalar(u"SELECT UserDaan FROM ZlUserInfo WHERE UserCode = 'Carl'"_s).toString();
        QVERIFY(mx::password::verify(u"王芳"_s, answer));
        // The question is stored as its plain text, the list's entry at index 2, while the answer
        // is hashed.
        QCOMPARE(f.set.db().scalar(u"SELECT UserWenTi FROM ZlUserInfo WHERE UserCode = 'Carl'"_s).toString(),
                 mx::operators::hintQuestions().at(2));
    }

    // The rights tree gets half the window or more, and its border moves.
    void rightsTreeHasRoom()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmUserManager m(f.ctx);
        // A fixed size, then a wait until the window is exposed, so the layout has given out real
        // widths.
        m.resize(1000, 640);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        auto *split = m.findChild<QSplitter *>(u"splitRights"_s);
        QVERIFY(split);
        // The tree must take at least half the splitter, less one handle width.
        QVERIFY2(m.TVQX->width() >= split->width() / 2 - split->handleWidth(),
                 qPrintable(QString::number(m.TVQX->width()) + u" of "_s + QString::number(split->width())));
        const int before = m.TVQX->width();
        // Moving the border 150 pixels towards the grid must widen the tree by more than 100.
        split->setSizes({before + 150, split->width() - before - 150});
        QVERIFY(m.TVQX->width() > before + 100);
    }

    // Key filters: a blank or a Chinese character is refused in the code; the password
    // takes letters, digits and ! . _ ~ only.
    void keyFilters()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmEditUser dlg(f.ctx);
        dlg.show();
        // The blank in "a b" is dropped and warned about.
        QTest::keyClicks(dlg.edtCode, u"a b"_s);
        // A key press carrying only the text 张 is sent straight to the edit; it too is refused.
        QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, u"张"_s);
        QApplication::sendEvent(dlg.edtCode, &chinese);
        QCOMPARE(dlg.edtCode->text(), u"ab"_s);
        // One warning per refused key: the blank and 张.
        QCOMPARE(f.sink.texts(), (QStringList{u"非法的用户编号。"_s, u"非法的用户编号。"_s}));
        f.sink.clear();
        // The blank and "#" are refused; letters, digits and "!._~" stay.
        QTest::keyClicks(dlg.edtPwd1, u"A1!._~ #"_s);
        QCOMPARE(dlg.edtPwd1->text(), u"A1!._~"_s);
        QCOMPARE(f.sink.texts(), (QStringList{u"非法的密码字符。"_s, u"非法的密码字符。"_s}));
        QCOMPARE(f.sink.boxes.first().caption, u"系统警告"_s);
    }

    // "修改": the stored password is never put into the dialog; saving with the fields
    // empty keeps it, typing a new one stores its hash.
    void editKeepsThePasswordUnlessTyped()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addOperator(f.set.db(), u"bob"_s, u"鲍勃"_s);
        const QString before = storedPassword(f.set.db(), u"bob"_s);
        mx::TfrmUserManager m(f.ctx);
        m.show();
        selectOperator(m, u"bob"_s);
        {
            ModalStandIn run([&](QDialog *d) {
                auto *dlg = qobject_cast<mx::TfrmEditUser *>(d);
                QCOMPARE(dlg->windowTitle(), u"修改用户"_s);
                QCOMPARE(dlg->edtCode->text(), u"bob"_s);
                QVERIFY(dlg->edtCode->isReadOnly());
                QCOMPARE(dlg->edtName->text(), u"鲍勃"_s);
                // The password fields and the question start empty on editing.
                QVERIFY(dlg->edtPwd1->text().isEmpty());
                QVERIFY(dlg->edtPwd2->text().isEmpty());
                QVERIFY(dlg->cbbWen->currentText().isEmpty());
                dlg->edtName->setText(u"鲍勃二"_s);
                dlg->btnSave->click();
            });
            m.btnMod->click();
        }
        QVERIFY(sameBox(f.sink.boxes.last(), MessageKind::Notice, u"友情提示"_s,
                        u"修改用户成功，请您记住该用户的新信息。"_s));
        // An empty password field keeps the stored hash unchanged.
        QCOMPARE(storedPassword(f.set.db(), u"bob"_s), before);
        QCOMPARE(m.DBGrid->value(m.DBGrid->currentRow(), u"UserName"_s).toString(), u"鲍勃二"_s);
        {
            ModalStandIn run([&](QDialog *d) {
                auto *dlg = qobject_cast<mx::TfrmEditUser *>(d);
                // Both fields are typed, so the new password is hashed and stored.
                QTest::keyClicks(dlg->edtPwd1, u"fresh"_s);
                QTest::keyClicks(dlg->edtPwd2, u"fresh"_s);
                dlg->btnSave->click();
            });
            m.btnMod->click();
        }
        QVERIFY(mx::password::verify(u"fresh"_s, storedPassword(f.set.db(), u"bob"_s)));
    }

    // The tree follows the current row whichever way it moves; a checked parent leaves its
    // children alone; "保存权限" stores exactly the tree's states for that operator.
    void rightsTreeFollowsTheRowAndSaves()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addOperator(f.set.db(), u"bob"_s, u"鲍勃"_s);
        addOperator(f.set.db(), u"amy"_s, u"艾米"_s);
        mx::TfrmUserManager m(f.ctx);
        m.show();
        selectOperator(m, u"bob"_s);
        QCOMPARE(m.treeCode(), u"bob"_s);
        // bob was added without rights, so nothing is checked.
        QVERIFY(checkedNodes(m.TVQX).isEmpty());
        QTreeWidgetItem *top = m.TVQX->topLevelItem(0);
        QVERIFY(top->childCount() > 0);
        // Checking the parent leaves its children unchecked: one checked node.
        top->setCheckState(0, Qt::Checked);
        QCOMPARE(checkedNodes(m.TVQX).size(), 1);

        // Moving to amy reloads the tree from her stored rights and drops bob's unsaved check.
        selectOperator(m, u"amy"_s);
        QCOMPARE(m.treeCode(), u"amy"_s);
        QVERIFY(checkedNodes(m.TVQX).isEmpty());
        m.TVQX->topLevelItem(0)->setCheckState(0, Qt::Checked);
        f.sink.answers = {true};
        m.btnSave->click();
        // A confirmation naming the operator, then the notice.
        QCOMPARE(f.sink.boxes.size(), 2);
        QCOMPARE(f.sink.boxes[0].text, u"确定要更改用户：艾米 的权限吗？"_s);
        QVERIFY(sameBox(f.sink.boxes[1], MessageKind::Notice, u"友情提示"_s,
                        u"操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"_s));
        QCOMPARE(allowedRights(f.set.db(), u"amy"_s), 1);
        // bob's check was never saved.
        QCOMPARE(allowedRights(f.set.db(), u"bob"_s), 0);

        m.btnSelectAll->click();
        // Select all checks one node for every ZlFunModule row.
        QCOMPARE(checkedNodes(m.TVQX).size(), f.set.db().scalar(u"SELECT COUNT(*) FROM ZlFunModule"_s).toInt());
        // Answering no to the confirmation stores nothing.
        f.sink.answers = {false};
        m.btnSave->click();
        QCOMPARE(allowedRights(f.set.db(), u"amy"_s), 1); // answered no: nothing stored
        // Clearing all and saving with yes removes every right.
        m.btnClean->click();
        QVERIFY(checkedNodes(m.TVQX).isEmpty());
        f.sink.answers = {true};
        m.btnSave->click();
        QCOMPARE(allowedRights(f.set.db(), u"amy"_s), 0);
    }

    void deleteThroughTheWindow()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addOperator(f.set.db(), u"bob"_s, u"鲍勃"_s);
        mx::TfrmUserManager m(f.ctx);
        m.show();
        selectOperator(m, u"bob"_s);
        // Answering no leaves both rows.
        f.sink.answers = {false};
        m.btnDel->click();
        QCOMPARE(f.sink.lastText(), u"确定要从系统中删除操作员：鲍勃 吗？"_s);
        QCOMPARE(m.DBGrid->rowCount(), 2);
        f.sink.answers = {true};
        // Answering yes removes the operator and his module rows, and the tree moves to admin, the
        // remaining row.
        m.btnDel->click();
        QVERIFY(sameBox(f.sink.boxes.last(), MessageKind::Notice, u"友情提示"_s, u"已成功删除该操作员。"_s));
        QCOMPARE(m.DBGrid->rowCount(), 1);
        QCOMPARE(f.set.db().scalar(u"SELECT COUNT(*) FROM ZlUserModule WHERE UserCode = 'bob'"_s).toInt(), 0);
        QCOMPARE(m.treeCode(), u"admin"_s);
    }

    // The delivered administrator has an empty password and sets one here; the next change
    // expects the new password as the old one.
    void ownPasswordFromTheMenu()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        // Each call opens a fresh dialog from the menu, fills it and saves.
        const auto change = [&](const QString &old, const QString &n1, const QString &n2) {
            ModalStandIn run([&](QDialog *d) {
                auto *dlg = qobject_cast<mx::TfrmModPWD *>(d);
                QVERIFY(dlg);
                QCOMPARE(dlg->edtCurUser->text(), u"admin"_s);
                QCOMPARE(dlg->edtUserName->text(), u"管理员"_s);
                QTest::keyClicks(dlg->edtOldPWD, old);
                QTest::keyClicks(dlg->edtNewPWD, n1);
                QTest::keyClicks(dlg->edtNewPWD2, n2);
                dlg->btnSave->click();
            });
            main.chooseMenuItem(u"mmModPas"_s);
        };
        // The new password and its repeat differ, so the save is refused.
        change({}, u"abc"_s, u"abd"_s);
        QVERIFY(sameBox(f.sink.boxes.last(), MessageKind::Warning, u"系统警告"_s,
                        u"两次输入的新密码不一致，请重新输入。"_s));
        // An empty old password is accepted for the delivered administrator.
        change({}, u"abc"_s, u"abc"_s);
        QVERIFY(sameBox(f.sink.boxes.last(), MessageKind::Info, u"友情提示"_s,
                        u"已成功修改当前用户密码，请您记住新密码。"_s));
        QVERIFY(mx::password::verify(u"abc"_s, storedPassword(f.set.db(), u"admin"_s)));
        // Once a password is set, an empty old password is refused.
        change({}, u"xyz"_s, u"xyz"_s);
        QCOMPARE(f.sink.lastText(), u"旧密码不正确。"_s);
        change(u"abc"_s, u"xyz"_s, u"xyz"_s);
        QCOMPARE(f.sink.lastText(), u"已成功修改当前用户密码，请您记住新密码。"_s);
        const QString stored = storedPassword(f.set.db(), u"admin"_s);
        // The stored value holds no plain text, only a hash that verifies.
        QVERIFY(!stored.contains(u"xyz"_s));
        QVERIFY(mx::password::verify(u"xyz"_s, stored));
    }

    void hintFromTheMenu()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        const auto change = [&](const QString &pwd, const QString &oldAnswer) {
            ModalStandIn run([&](QDialog *d) {
                auto *dlg = qobject_cast<mx::TfrmModWenTi *>(d);
                QVERIFY(dlg);
                // The code and name are shown joined by ")".
                QCOMPARE(dlg->edtCode->text(), u"admin)管理员"_s);
                QTest::keyClicks(dlg->edtPassword, pwd);
                dlg->edtOldDaan->setText(oldAnswer);
                // The new question is typed into the editable combo rather than picked from its
                // list.
                dlg->cbbNewWenTi->setEditText(u"我的中学老师是谁"_s);
                dlg->edtNewDaan->setText(u"李老师"_s);
                dlg->btnYes->click();
            });
            main.chooseMenuItem(u"mmModWen"_s);
        };
        // A wrong password is refused with a warning.
        change(u"wrong"_s, {});
        QVERIFY(sameBox(f.sink.boxes.last(), MessageKind::Warning, u"系统警告"_s,
                        u"密码或密码提示问题错误，请重新输入。"_s));
        change({}, {}); // the delivered administrator: empty password, question and answer
        QVERIFY(sameBox(f.sink.boxes.last(), MessageKind::Notice, u"友情提示"_s,
                        u"新的密码提示问题修改成功，请您记住新的内容。"_s));
        // The question reads back as plain text; the answer is stored as a hash.
        QCOMPARE(mx::operators::storedQuestion(f.set.db(), u"admin"_s), u"我的中学老师是谁"_s);
        const QString answer =
            f.set.db().scalar(u"SELECT UserDaan FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toString();
        QVERIFY(mx::password::isHash(answer));
        QVERIFY(mx::password::verify(u"李老师"_s, answer));
        // The stored question now shows as the old one.
        mx::TfrmModWenTi again(f.ctx);
        QCOMPARE(again.cbbOldWenTi->currentText(), u"我的中学老师是谁"_s);
    }

    // Enter on the focused 保存 saves, and Alt+S saves as well afterwards.
    void ownPasswordByKeyboard()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.params().CurUserCode = u"admin"_s;
        // Shows and activates the dialog before typing, since the key events need an active
        // window.
        const auto fill = [](mx::TfrmModPWD &dlg, const QString &old, const QString &n) {
            dlg.show();
            dlg.activateWindow();
            QApplication::setActiveWindow(&dlg);
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            QTest::keyClicks(dlg.edtOldPWD, old);
            QTest::keyClicks(dlg.edtNewPWD, n);
            QTest::keyClicks(dlg.edtNewPWD2, n);
        };
        {
            mx::TfrmModPWD dlg(f.ctx);
            fill(dlg, {}, u"abc"_s);
            dlg.btnSave->setFocus();
            // Return on the focused save button saves and closes the dialog.
            QTest::keyClick(dlg.btnSave, Qt::Key_Return);
            QCOMPARE(f.sink.texts(), QStringList{u"已成功修改当前用户密码，请您记住新密码。"_s});
            QVERIFY(mx::password::verify(u"abc"_s, storedPassword(f.set.db(), u"admin"_s)));
            QVERIFY(!dlg.isVisible());
        }
        f.sink.clear();
        mx::TfrmModPWD dlg(f.ctx);
        fill(dlg, u"abc"_s, u"xyz"_s);
        // Focus sits on the close button, so Alt+S must work as a shortcut rather than through
        // focus.
        dlg.btnClose->setFocus();
        QTest::keyClick(dlg.btnClose, Qt::Key_S, Qt::AltModifier);
        // Gives the shortcut's handling time to run before the checks.
        QTest::qWait(300);
        QCOMPARE(f.sink.texts(), QStringList{u"已成功修改当前用户密码，请您记住新密码。"_s});
        QVERIFY(mx::password::verify(u"xyz"_s, storedPassword(f.set.db(), u"admin"_s)));
    }

    // The state column reads 使用 / 停用, not the stored number.
    void stateShownAsText()
    {
        ClientFixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addOperator(f.set.db(), u"bob"_s, u"鲍勃"_s);
        // The state is set to 0 directly in the database, bypassing the windows.
        f.set.db().exec(u"UPDATE ZlUserInfo SET UseState = 0 WHERE UserCode = 'bob'"_s);
        mx::TfrmUserManager m(f.ctx);
        m.show();
        QStringList states;
        for (int r = 0; r < m.DBGrid->rowCount(); ++r)
            states << m.DBGrid->value(r, u"UserCode"_s).toString() + u'=' + m.DBGrid->text(r, 2);
        states.sort();
        // Sorted, so the row order does not matter.
        QCOMPARE(states, (QStringList{u"admin=使用"_s, u"bob=停用"_s}));
    }
};

// QTEST_MAIN builds the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestUserManager)
#include "test_usermanager.moc"
