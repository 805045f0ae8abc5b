// The root window: Enter moves the focus to the next control in tab order and never
// reaches the control itself, also in controls added after the window was built.
#include "client/shell/tfrmbase.h"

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
        QTest::keyClick(button, Qt::Key(key));
        QVERIFY(!clicked); // the default button is not pressed by Enter
        QCOMPARE(QApplication::focusWidget(), late);
        QTest::keyClick(late, Qt::Key(key));
        QCOMPARE(late->text(), QString());
        QVERIFY(w.isVisible()); // Enter never accepts the dialog
    }
};

QTEST_MAIN(TestRootWindow)
#include "test_rootwindow.moc"
