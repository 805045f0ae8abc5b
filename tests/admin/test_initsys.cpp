// System initialisation on both editions: ticked tables are cleared with their lines
// tables, a failing row does not stop the others, and the stand-alone edition keeps a
// safety copy first.
#include "../bills/billfixture.h"
#include "client/admin/tfrminitsys.h"
#include "client/shell/tfrmmain.h"
#include "core/admin/initsys.h"
#include "core/admin/maintenance.h"
#include "core/bills/billservice.h"
#include "tests/support/clientfixture.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::MessageKind;

namespace {

const QString Confirm = u"是否真的要执行系统初始化\\清除所有系统数据操作，系统初始化后，数据将不能再恢复，继续吗？"_s;

struct Fixture : mx::test::ClientFixture {
    int count(const QString &table) { return set.db().scalar(u"SELECT COUNT(*) FROM "_s + table).toInt(); }
};

QTreeWidget *list(mx::TfrmInitSys &dlg)
{
    return dlg.findChild<QTreeWidget *>(u"lstView"_s);
}

// Ticks the rows of the given tables (every row of a table named twice).
void tick(mx::TfrmInitSys &dlg, const QStringList &tables)
{
    for (int i = 0; i < list(dlg)->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list(dlg)->topLevelItem(i);
        if (tables.contains(item->text(0)))
            item->setCheckState(0, Qt::Checked);
    }
}

QString status(mx::TfrmInitSys &dlg, int row)
{
    return list(dlg)->topLevelItem(row)->text(2);
}

QStringList backups(Fixture &f)
{
    return QDir(f.set.appPath() + u"Backup"_s).entryList({u"清除前 *.MDB"_s}, QDir::Files);
}

} // namespace

class TestInitSys : public QObject {
    Q_OBJECT
private slots:
    void listOfTables()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmInitSys dlg(f.ctx);
        QCOMPARE(dlg.windowTitle(), u"系统初始化\\清除所有系统数据"_s);
        QTreeWidget *l = list(dlg);
        QCOMPARE(l->topLevelItemCount(), 28);
        QCOMPARE(l->headerItem()->text(0), u"数据表名"_s);
        QCOMPARE(l->topLevelItem(2)->text(0), u"ZlSpClass"_s);
        QCOMPARE(l->topLevelItem(9)->text(0), u"ZlSpClass"_s);
        QCOMPARE(l->topLevelItem(27)->text(1), u"清空生产入库表"_s);
        for (int i = 0; i < 28; ++i)
            QCOMPARE(l->topLevelItem(i)->checkState(0), Qt::Unchecked);
        dlg.findChild<QRadioButton *>(u"RadioButton1"_s)->click();
        for (int i = 0; i < 28; ++i)
            QCOMPARE(l->topLevelItem(i)->checkState(0), Qt::Checked);
        dlg.findChild<QRadioButton *>(u"RadioButton2"_s)->click();
        for (int i = 0; i < 28; ++i)
            QCOMPARE(l->topLevelItem(i)->checkState(0), Qt::Unchecked);
        // Answered No, or nothing ticked: nothing happens.
        f.sink.answers = {false, true};
        dlg.findChild<QPushButton *>(u"btnYes"_s)->click();
        dlg.findChild<QPushButton *>(u"btnYes"_s)->click();
        QCOMPARE(f.sink.texts(), (QStringList{Confirm, Confirm, u"至少要选中列表中的一个项目。"_s}));
        QCOMPARE(f.sink.boxes[2].caption, u"系统警告"_s);
        QVERIFY(backups(f).isEmpty());
    }

    // A cleared bill table takes its lines along: the next bill drawing the same code
    // holds its own lines only. The stand-alone edition keeps a verified copy first.
    void billTablesGoWithTheirLines()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const int w = addWarehouse(f.set.db(), u"总仓"_s);
        const auto &type = billType(u"CKJH"_s);
        mx::bills::BillService service(f.set.db(), f.set.params());
        mx::bills::BillDraft old = draft(type, w);
        old.lines = {goodsLine(u"G1"_s, u"1"_s, u"1"_s), goodsLine(u"G2"_s, u"2"_s, u"1"_s),
                     goodsLine(u"G3"_s, u"3"_s, u"1"_s)};
        QVERIFY(service.saveNew(type, old).ok);
        QVERIFY(service.audit(type, old.BillCode).ok);

        mx::TfrmInitSys dlg(f.ctx);
        tick(dlg, {u"CKJH"_s, u"StockInfo"_s, u"ZlSpClass"_s});
        f.sink.answers = {true};
        dlg.findChild<QPushButton *>(u"btnYes"_s)->click();
        QCOMPARE(status(dlg, 13), u"已清除"_s);
        QCOMPARE(status(dlg, 12), u"已清除"_s);
        QCOMPARE(status(dlg, 2), u"已清除"_s);
        QCOMPARE(status(dlg, 9), u"已清除"_s); // the second ZlSpClass row finds nothing
        QCOMPARE(status(dlg, 14), QString());
        QCOMPARE(f.count(u"CKJH"_s), 0);
        QCOMPARE(f.count(u"CKJH_2"_s), 0);
        QCOMPARE(f.count(u"StockInfo"_s), 0);
        QCOMPARE(f.count(u"ZlCKInfo"_s), 1);

        mx::bills::BillDraft fresh = draft(type, w);
        fresh.lines = {goodsLine(u"G9"_s, u"5"_s, u"1"_s)};
        QVERIFY(service.saveNew(type, fresh).ok);
        QCOMPARE(fresh.BillCode, old.BillCode);
        mx::bills::BillDraft back;
        QVERIFY(service.load(type, fresh.BillCode, &back).ok);
        QCOMPARE(back.lines.size(), size_t(1));
        QCOMPARE(back.lines[0].SpCode, u"G9"_s);
        QVERIFY(service.audit(type, fresh.BillCode).ok);
        QCOMPARE(stock(f.set.db(), w, u"G1"_s).exists, false);

        if (f.set.edition() == mx::Edition::Server) {
            QCOMPARE(f.sink.texts(), QStringList{Confirm});
            return;
        }
        // The copy taken before holds the cleared bill, and the user is told where it is.
        const QStringList copies = backups(f);
        QCOMPARE(copies.size(), 1);
        const QString copy = f.set.appPath() + u"Backup/"_s + copies[0];
        QCOMPARE(f.sink.boxes.size(), 2);
        QCOMPARE(f.sink.boxes[1].kind, MessageKind::Info);
        QCOMPARE(f.sink.boxes[1].text, u"清除前的账套数据已备份到："_s + QDir::toNativeSeparators(copy));
        QVERIFY(mx::maintenance::verifyAccountSetFile(copy).ok);
        mx::Database before(u"before"_s);
        QString err;
        QVERIFY(before.openFile(copy, &err));
        QCOMPARE(before.scalar(u"SELECT COUNT(*) FROM CKJH_2"_s).toInt(), 3);
    }

    // A row that fails is marked and the rows after it are still cleared.
    void aFailingRowDoesNotStopTheOthers()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        addWarehouse(f.set.db(), u"总仓"_s);
        f.set.db().exec(u"INSERT INTO ZlSpKg (SpKg) VALUES ('大')"_s);
        // A table the clearing cannot empty (the stand-alone copy must still verify, so
        // there a trigger refuses the delete instead of the table going missing).
        f.set.db().exec(u"INSERT INTO ZlSpColor (SpColor) VALUES ('红')"_s);
        if (f.set.edition() == mx::Edition::Access)
            f.set.db().exec(u"CREATE TRIGGER keep BEFORE DELETE ON ZlSpColor BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
        else
            f.set.db().exec(u"DROP TABLE ZlSpColor"_s);
        mx::TfrmInitSys dlg(f.ctx);
        tick(dlg, {u"ZlSpColor"_s, u"ZlSpKg"_s, u"ZlCkInfo"_s});
        f.sink.answers = {true};
        dlg.findChild<QPushButton *>(u"btnYes"_s)->click();
        QCOMPARE(status(dlg, 3), u"已失败"_s);
        QCOMPARE(status(dlg, 4), u"已清除"_s);
        QCOMPARE(status(dlg, 6), u"已清除"_s);
        QCOMPARE(f.count(u"ZlSpKg"_s), 0);
        QCOMPARE(f.count(u"ZlCkInfo"_s), 0);
    }

    // No copy, no clearing: a safety copy that cannot be written stops the run.
    void noSafetyCopyNoClearing()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        if (f.set.edition() != mx::Edition::Access)
            QSKIP("the safety copy is the stand-alone edition's");
        addWarehouse(f.set.db(), u"总仓"_s);
        // A file where the folder should be.
        QDir(f.set.appPath()).rmdir(u"Backup"_s);
        QFile blocker(f.set.appPath() + u"Backup"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        mx::TfrmInitSys dlg(f.ctx);
        tick(dlg, {u"ZlCkInfo"_s});
        f.sink.answers = {true};
        dlg.findChild<QPushButton *>(u"btnYes"_s)->click();
        QCOMPARE(f.sink.boxes.size(), 2);
        QCOMPARE(f.sink.boxes[1].kind, MessageKind::Error);
        QVERIFY2(f.sink.boxes[1].text.startsWith(u"清除前备份当前账套失败，没有清除任何数据。"_s),
                 qPrintable(f.sink.boxes[1].text));
        QCOMPARE(status(dlg, 6), QString());
        QCOMPARE(f.count(u"ZlCkInfo"_s), 1);
    }

    void menuItemOpensTheDialog()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        mx::TfrmMain main(f.ctx);
        QString opened;
        QTimer::singleShot(0, [&opened] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = w->objectName();
                w->findChild<QPushButton *>(u"btnClose"_s)->click();
            }
        });
        main.chooseMenuItem(u"mmClean"_s);
        QCOMPARE(opened, u"frmInitSys"_s);
    }
};

QTEST_MAIN(TestInitSys)
#include "test_initsys.moc"
