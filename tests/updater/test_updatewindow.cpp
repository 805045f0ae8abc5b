// The updater's window offscreen: check, list, update, the boxes it shows and
// the states of its buttons; it restarts the client after a good update.
#include "tests/updater/updatefixture.h"
#include "updater/core/updatesession.h"
#include "updater/gui/boxes.h"
#include "updater/gui/tform1.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::test::UpdateFixture;

namespace {
// One message box as handed to the recorder, in place of being shown.
struct Box {
    mx::MessageKind kind;
    QString caption;
    QString text;
};

// Records every box the updater raises into boxes. The destructor removes the recorder because the
// lambda captures this, which would otherwise dangle after the test.
struct WindowFixture {
    UpdateFixture f;
    QList<Box> boxes;
    WindowFixture()
    {
        mx::update::setBoxRecorder([this](mx::MessageKind k, const QString &c, const QString &t) {
            boxes.append({k, c, t});
        });
    }
    ~WindowFixture() { mx::update::setBoxRecorder(nullptr); }
};

// Looks a button up by its object name.
QPushButton *button(QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QString::fromLatin1(name));
}
} // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT

private slots:
    // Before a check, Button2 is disabled. A check adds one row per served name with no box. An
    // update shows exactly one box, hides the window and starts the client.
    void checkListsThenUpdateRestartsTheClient()
    {
        WindowFixture w;
        QVERIFY2(w.f.startServer(), qPrintable(w.f.server.error()));
        mx::update::UpdateSession session(w.f.app, u"mxck"_s);
        mx::update::TForm1 form(&session);
        form.show();
        QCOMPARE(form.windowTitle(), u"Morvix软件智能在线升级程序"_s);
        QCOMPARE(form.findChild<QLabel *>(u"StatusBar1"_s)->text(), u"就绪..."_s);
        QVERIFY(!button(form, "Button2")->isEnabled());

        QTest::mouseClick(button(form, "Button1"), Qt::LeftButton);
        QVERIFY(w.boxes.isEmpty());
        auto *list = form.findChild<QTreeWidget *>(u"ListView1"_s);
        QCOMPARE(list->topLevelItemCount(), 5);
        QCOMPARE(list->topLevelItem(0)->text(0), u"a.txt"_s);
        // Column 1 is the server's base URL, including this fixture's port.
        QCOMPARE(list->topLevelItem(0)->text(1), w.f.baseUrl());
        QCOMPARE(list->topLevelItem(0)->text(2), u"未下载"_s);
        QVERIFY(button(form, "Button1")->isEnabled());
        QVERIFY(button(form, "Button2")->isEnabled());
        QCOMPARE(form.findChild<QLabel *>(u"StatusBar1"_s)->text(), u"就绪..."_s);

        QTest::mouseClick(button(form, "Button2"), Qt::LeftButton);
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].caption, u"提示"_s);
        QCOMPARE(w.boxes[0].text, u"恭喜!本次更新已经完成，即将启动Morvix软件主程序。"_s);
        // Row 4 is new.txt, the last of names().
        QCOMPARE(list->topLevelItem(4)->text(2), u"完成"_s);
        QVERIFY(!form.isVisible());
        QTRY_VERIFY(w.f.clientStarted());
        QCOMPARE(w.f.snapshot().value(u"a.txt"_s).content, UpdateFixture::newContent(u"a.txt"_s));
    }

    // The manifest still lists the SHA-256 of the new content, so serving "evil" makes the hash
    // check fail. The test then expects an error box, only Button2 enabled, the window still shown
    // and the application folder unchanged.
    void failedUpdateCanBeStartedAgain()
    {
        WindowFixture w;
        w.f.serve(u"a.txt"_s, "evil\n");
        QVERIFY2(w.f.startServer(), qPrintable(w.f.server.error()));
        mx::update::UpdateSession session(w.f.app, u"mxck"_s);
        mx::update::TForm1 form(&session);
        form.show();
        // Taken after show() and before any click, so it covers contents and modes of every file.
        const auto before = w.f.snapshot();
        QTest::mouseClick(button(form, "Button1"), Qt::LeftButton);
        QTest::mouseClick(button(form, "Button2"), Qt::LeftButton);
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].kind, mx::MessageKind::Error);
        QCOMPARE(w.boxes[0].caption, u"提示"_s);
        QCOMPARE(w.boxes[0].text, u"文件校验失败，未更新任何文件：a.txt"_s);
        QVERIFY(!button(form, "Button1")->isEnabled());
        QVERIFY(button(form, "Button2")->isEnabled());
        QVERIFY(form.isVisible());
        QCOMPARE(w.f.snapshot(), before);

        // The server is fixed: the same window updates on the second try.
        w.f.serve(u"a.txt"_s, UpdateFixture::newContent(u"a.txt"_s));
        // There is no new check: the second update reuses the list from the first one, and the
        // manifest needs no new publish.
        QTest::mouseClick(button(form, "Button2"), Qt::LeftButton);
        QCOMPARE(w.boxes.last().text, u"恭喜!本次更新已经完成，即将启动Morvix软件主程序。"_s);
        QTRY_VERIFY(w.f.clientStarted());
    }

    // A version of 120 equals the local VER. A version of 0 selects a manifest with an empty file
    // list. With serverUp false, nothing listens on the port.
    void checkBoxes_data()
    {
        QTest::addColumn<int>("serverVersion");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("same version") << 120 << true << u"提示"_s << u"当前系统版本已经是最新版，不需要更新。"_s;
        QTest::newRow("no files listed") << 0 << true << u"信息"_s << u"没有检测到升级文件列表"_s;
        QTest::newRow("server down") << 130 << false << u"提示"_s << u"更新失败，请稍后重试。"_s;
    }

    void checkBoxes()
    {
        QFETCH(int, serverVersion);
        QFETCH(bool, serverUp);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        WindowFixture w;
        // The hand-built manifest says VER=130 but lists no files, and publish() still signs it.
        if (serverVersion == 0)
            w.f.publish("[JXC]\r\nVER=130\r\n[FilesList]\r\n");
        else
            w.f.publish(w.f.manifest(serverVersion));
        if (serverUp)
            QVERIFY2(w.f.startServer(), qPrintable(w.f.server.error()));
        mx::update::UpdateSession session(w.f.app, u"mxck"_s);
        mx::update::TForm1 form(&session);
        form.show();
        QTest::mouseClick(button(form, "Button1"), Qt::LeftButton);
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].caption, caption);
        QCOMPARE(w.boxes[0].text, text);
        QVERIFY(button(form, "Button1")->isEnabled());
        QVERIFY(!button(form, "Button2")->isEnabled());

        // "开始更新" without a list says so.
        w.boxes.clear();
        // Called directly because Button2 is disabled, and a click on a disabled button does
        // nothing.
        form.Button2Click();
        QCOMPARE(w.boxes.size(), 1);
        // This text ends in a full stop, unlike the "no files listed" row's text.
        QCOMPARE(w.boxes[0].text, u"没有检测到升级文件列表。"_s);
    }
};

QTEST_MAIN(TestUpdateWindow)
#include "test_updatewindow.moc"
