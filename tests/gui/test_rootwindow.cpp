// The root window: Enter moves the focus to the next control in tab order and never
// reaches the control itself, also in controls added after the window was built; Enter on
// a focused button presses that button (and a disabled one nothing). Message boxes carry
// dialog buttons only and whole titles, and Qt's own texts are Chinese.
#include "client/shell/messages.h"
#include "client/shell/startup.h"
#include "client/shell/tfrmbase.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestRootWindow : public QObject {
    Q_OBJECT
private slots:
    void enterMovesToTheNextControl_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void enterMovesToTheNextControl()
    {
        QFETCH(int, key);
        mx::TfrmBase w;
        auto *layout = new QVBoxLayout(&w);
        auto *first = new QLineEdit(&w);
        auto *memo = new QPlainTextEdit(&w);
        auto *button = new QPushButton(u"确定(&Y)"_s, &w);
        button->setDefault(true);
        bool clicked = false;
        connect(button, &QPushButton::clicked, this, [&] { clicked = true; });
        layout->addWidget(first);
        layout->addWidget(memo);
        layout->addWidget(button);
        // added after the window is shown: still watched
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *late = new QLineEdit(&w);
        layout->addWidget(late);
        late->show();
        QApplication::setActiveWindow(&w);

        first->setFocus();
        QTest::keyClicks(first, u"ab"_s);
        QTest::keyClick(first, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), memo);
        QTest::keyClicks(memo, u"cd"_s);
        QTest::keyClick(memo, Qt::Key(key));
        QCOMPARE(memo->toPlainText(), u"cd"_s); // no line break reached the memo
        QCOMPARE(QApplication::focusWidget(), button);
        button->setEnabled(false);
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key));
        QVERIFY(!clicked);
        button->setEnabled(true);
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key));
        QVERIFY(clicked); // the focused button is pressed, not passed over
        QCOMPARE(QApplication::focusWidget(), button);
        late->setFocus();
        QTest::keyClick(late, Qt::Key(key));
        QCOMPARE(late->text(), QString());
        QVERIFY(w.isVisible()); // Enter never accepts the dialog
    }

    // A message box has the buttons of a dialog only and is wide enough for its title.
    void messageBoxes_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("short text") << u"系统警告"_s << u"保存成功"_s;
        QTest::newRow("long caption") << u"Morvix仓库管理软件 系统询问"_s << u"是否继续？"_s;
    }
    void messageBoxes()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
        mx::fitMessageBox(&box);
        const Qt::WindowFlags flags = box.windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY2(box.width() > box.fontMetrics().horizontalAdvance(caption) + 100,
                 qPrintable(QString::number(box.width())));
        box.close();
    }

    // Qt's own texts are Chinese, also the file dialog's type names.
    void qtTextsInChinese()
    {
        mx::applyLook(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath())), u"文件夹"_s);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消"_s);
    }
};

QTEST_MAIN(TestRootWindow)
#include "test_rootwindow.moc"
