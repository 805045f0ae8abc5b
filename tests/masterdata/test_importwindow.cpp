// The goods import window as the user drives it from the goods list's "导入" button:
// opening a workbook through the file dialog, the preset mapping, the refusals, the list
// of faulty rows, the import with its notice, and the goods list refreshed afterwards.
#include "client/bills/refillcombobox.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/tfrmexceltosp.h"
#include "client/masterdata/tfrmregisterlist.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "spreadsheet/sheetwriter.h"
#include "tests/support/progresswatch.h"
#include "tests/support/recordingsink.h"
#include "tests/support/sourcedir.h"
#include "tests/support/testaccountset.h"

#include <QStringEncoder>
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using mx::TfrmExcelToSp;
using mx::test::RecordingSink;

namespace {

class Rows : public mx::sheet::RowSource {
public:
    QList<QVariantList> rows;
    int rowCount() const override { return int(rows.size()); }
    QVariant cell(int r, int c) const override { return rows.at(r).value(c); }
};

// A goods sheet in the template's first columns (code, barcode, name); codes as numbers.
void writeGoods(const QString &path, const QList<QVariantList> &rows)
{
    QFile::remove(path);
    QList<mx::sheet::Column> cols;
    for (const QString &t : {u"商品编码"_s, u"商品条码"_s, u"商品名称"_s, u"入库价"_s})
        cols.append({t, mx::sheet::CellKind::Text, 0, 10});
    Rows src;
    src.rows = rows;
    QString error;
    QVERIFY2(mx::sheet::writeXls(path, u"商品"_s, cols, src, &error), qPrintable(error));
}

struct Fixture {
    mx::test::TestAccountSet set;
    mx::ClientContext ctx{set.tdm(), set.params()};
    RecordingSink sink;
    QTemporaryDir dir;
    int cls = 0;
    Fixture()
    {
        set.params().CurUserName = u"管理员"_s;
        set.params().CurUserCode = u"admin"_s;
        if (set.ok())
            cls = set.db()
                      .scalar(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '五金') RETURNING MainID"_s)
                      .toInt();
    }
    std::unique_ptr<mx::TfrmRegisterList> goodsList()
    {
        std::unique_ptr<mx::TfrmRegisterList> w(
            qobject_cast<mx::TfrmRegisterList *>((*mx::findPage(u"TfrmZlSp"_s))(ctx)));
        w->show();
        return w;
    }
};

mx::RefillComboBox *box(TfrmExcelToSp *w, const QString &name)
{
    return w->findChild<mx::RefillComboBox *>(name);
}

void choose(mx::RefillComboBox *b, const QString &text)
{
    b->refill();
    b->setChoice(text);
}

QStringList codes(mx::DataGrid *g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->value(r, u"SpCode"_s).toString();
    out.sort();
    return out;
}

int goodsCount(mx::Database &db)
{
    return db.scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt();
}

} // namespace

class TestImportWindow : public QObject {
    Q_OBJECT
private slots:
    // The faulty rows are listed and nothing is stored; once the file is fixed the
    // same click imports it, closes the window and the goods list shows the new goods.
    void faultyRowsThenImportFromGoodsList()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        const QString file = f.dir.filePath(u"goods.xls"_s);
        writeGoods(file, {{1001.0, 6901234567890.0, u"六角螺丝"_s, 2.5},
                          {1002.0, QVariant(), QVariant(), u"贵"_s},
                          {1001.0, QVariant(), u"扳手"_s, QVariant()}});
        auto list = f.goodsList();
        QCOMPARE(list->grid()->rowCount(), 0);

        int result = -1;
        mx::ModalRunnerScope scope([&](QDialog *d) {
            if (auto *fd = qobject_cast<QFileDialog *>(d)) {
                fd->setDirectory(f.dir.path());
                fd->selectFile(u"goods.xls"_s);
                QMetaObject::invokeMethod(fd, "accept"); // as the Open button does
                return;
            }
            auto *w = qobject_cast<TfrmExcelToSp *>(d);
            QVERIFY(w);
            QCOMPARE(w->windowTitle(), u"商品资料导入"_s);
            QCOMPARE(w->size(), QSize(849, 504));
            w->findChild<QPushButton *>(u"btnExcel"_s)->click();
            auto *sheets = w->findChild<QComboBox *>(u"cbbSheet"_s);
            QCOMPARE(sheets->count(), 1);
            QCOMPARE(sheets->currentText(), u"商品"_s);
            auto *grid = w->findChild<QTableView *>(u"DBGrid"_s);
            QCOMPARE(grid->model()->rowCount(), 3);
            QCOMPARE(grid->model()->index(0, 1).data().toString(), u"6901234567890"_s);
            // the template's titles map themselves; the rest stay unmapped
            QCOMPARE(box(w, u"cbbSpCode"_s)->choice(), u"商品编码"_s);
            QCOMPARE(box(w, u"cbbSpSn"_s)->choice(), u"商品条码"_s);
            QCOMPARE(box(w, u"cbbSpInPrice"_s)->choice(), u"入库价"_s);
            QCOMPARE(box(w, u"cbbSpKg"_s)->choice(), QString());
            QCOMPARE(box(w, u"cbbSpState"_s)->choice(), u"启用"_s);
            // typing into a mapping box is swallowed
            QTest::keyClick(box(w, u"cbbSpState"_s), Qt::Key_Down);
            QTest::keyClick(box(w, u"cbbSpState"_s), Qt::Key_T);
            QCOMPARE(box(w, u"cbbSpState"_s)->choice(), u"启用"_s);

            auto *yes = w->findChild<QPushButton *>(u"btnYes"_s);
            yes->click();
            QCOMPARE(f.sink.lastText(), u"请选择商品类别，如果没有商品类别请在商品资料中新增。"_s);
            QCOMPARE(f.sink.boxes.last().caption, u"系统警告"_s);
            box(w, u"cbbSpClass"_s)->hidePopup();
            choose(box(w, u"cbbSpClass"_s), u"%1)五金"_s.arg(f.cls));
            f.sink.clear();

            yes->click();
            auto *faults = w->findChild<QTableView *>(u"lvFaults"_s);
            QVERIFY(faults->isVisible());
            QCOMPARE(w->findChild<QLabel *>(u"lblFaults"_s)->text(),
                     u"以下2行数据不能导入，请修改EXCEL文件后重新导入："_s);
            QStringList listed;
            for (int r = 0; r < faults->model()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < 3; ++c)
                    cells << faults->model()->index(r, c).data().toString();
                listed << cells.join(u'|');
            }
            QCOMPARE(listed, (QStringList{u"3|商品名称|EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。"_s,
                                          u"3|入库价|入库价“贵”不是有效的数字。"_s,
                                          u"4|商品编码|商品编码“1001”与第2行重复。"_s}));
            QCOMPARE(f.sink.boxes.size(), 1);
            QCOMPARE(f.sink.boxes[0].kind, mx::MessageKind::Warning);
            QCOMPARE(f.sink.lastText(), u"EXCEL文件中有数据不能导入，请按列表中的提示修改EXCEL文件后重新导入。"_s);
            QCOMPARE(goodsCount(f.set.db()), 0);
            QVERIFY(w->isVisible());

            // the user fixes the file and starts again: the file is read anew
            writeGoods(file, {{1001.0, 6901234567890.0, u"六角螺丝"_s, 2.5},
                              {1002.0, QVariant(), u"铁丝"_s, u"3"_s},
                              {1003.0, QVariant(), u"扳手"_s, QVariant()}});
            f.sink.clear();
            yes->click();
            QVERIFY(!faults->isVisible());
            QCOMPARE(f.sink.boxes.size(), 1);
            QCOMPARE(f.sink.boxes[0].kind, mx::MessageKind::Notice);
            QCOMPARE(f.sink.boxes[0].caption, u"友情提示"_s);
            QCOMPARE(f.sink.lastText(), u"导入商品资料成功。共导入3条商品资料。"_s);
            result = w->result();
        });
        list->button(u"btnPrint"_s)->click();
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(codes(list->grid()), (QStringList{u"1001"_s, u"1002"_s, u"1003"_s}));
        QCOMPARE(f.set.db().scalar(u"SELECT SpSN FROM ZlSpInfo WHERE SpCode = '1001'"_s).toString(),
                 u"6901234567890"_s);
    }

    // The import runs beside the window with its steps shown; "取消" while the rows are
    // read, checked or stored leaves the register as it was; once the commit has begun the
    // button is off and the import ends as usual.
    void importBesideTheWindow_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("cancellable");
        QTest::addColumn<int>("stored");
        QTest::newRow("reading the file") << u"正在读取EXCEL文件……"_s << true << 0;
        QTest::newRow("checking the rows") << u"正在检查商品资料……"_s << true << 0;
        QTest::newRow("storing the rows") << u"正在导入商品资料……"_s << true << 0;
        QTest::newRow("committing") << u"正在保存商品资料……"_s << false << 450;
    }

    void importBesideTheWindow()
    {
        QFETCH(QString, step);
        QFETCH(bool, cancellable);
        QFETCH(int, stored);
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        f.set.db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpState) VALUES ('X1', '已有', 1, '启用')"_s);
        const QString file = f.dir.filePath(u"goods.xls"_s);
        QList<QVariantList> rows;
        for (int i = 1; i <= 450; ++i)
            rows.append({u"G%1"_s.arg(i, 3, 10, QChar(u'0')), QVariant(), u"商品%1"_s.arg(i), 1.5});
        writeGoods(file, rows);

        TfrmExcelToSp w(f.ctx);
        w.show();
        QVERIFY(w.OpenWorkbook(file));
        w.OpenSheet(u"商品"_s);
        choose(box(&w, u"cbbSpClass"_s), u"%1)五金"_s.arg(f.cls));
        QString title, shown;
        bool enabled = false;
        int barValue = -1;
        mx::test::StepHold hold(step, [&](QWidget *progress) {
            QVERIFY(progress);
            title = progress->windowTitle();
            shown = mx::test::shownStep(progress);
            enabled = mx::test::cancelButton(progress)->isEnabled();
            barValue = progress->findChild<QProgressBar *>(u"pbStep"_s)->value();
            // Another client's view meanwhile: nothing is stored before the commit.
            QCOMPARE(goodsCount(f.set.db()), 1);
            mx::test::cancelButton(progress)->click();
        });
        w.findChild<QPushButton *>(u"btnYes"_s)->click();
        QVERIFY(hold.reached);
        QCOMPARE(title, u"商品资料导入"_s);
        QCOMPARE(shown, step);
        QCOMPARE(enabled, cancellable);
        if (step == u"正在导入商品资料……"_s)
            QCOMPARE(barValue, 200); // the rows stored so far of 450
        QCOMPARE(goodsCount(f.set.db()), 1 + stored);
        QCOMPARE(f.sink.boxes.size(), 1);
        if (stored) {
            QCOMPARE(f.sink.lastText(), u"导入商品资料成功。共导入450条商品资料。"_s);
            QCOMPARE(w.result(), int(QDialog::Accepted));
        } else {
            QCOMPARE(f.sink.lastText(), u"已取消导入，未导入任何商品。"_s);
            QCOMPARE(f.sink.boxes[0].kind, mx::MessageKind::Warning);
            QVERIFY(w.isVisible());
            // Nothing half done stays behind: the same import then stores every row.
            f.sink.clear();
            w.findChild<QPushButton *>(u"btnYes"_s)->click();
            QCOMPARE(f.sink.lastText(), u"导入商品资料成功。共导入450条商品资料。"_s);
            QCOMPARE(goodsCount(f.set.db()), 451);
        }
    }

    // A workbook of another program (SheetJS) whose first sheet is hidden opens on its
    // visible sheet, and the grid shows the cells as that program does: the code 456 under
    // "000456", the date as a date; the import stores what the grid shows.
    void otherProgramsWorkbook()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        QVERIFY(QFile::copy(mx::test::sourceDir() + u"/tests/sheet/files/sheetjs.xls"_s, f.dir.filePath(u"s.xls"_s)));
        auto list = f.goodsList();
        mx::ModalRunnerScope scope([&](QDialog *d) {
            if (auto *fd = qobject_cast<QFileDialog *>(d)) {
                fd->setDirectory(f.dir.path());
                fd->selectFile(u"s.xls"_s);
                QMetaObject::invokeMethod(fd, "accept");
                return;
            }
            auto *w = qobject_cast<TfrmExcelToSp *>(d);
            QVERIFY(w);
            w->findChild<QPushButton *>(u"btnExcel"_s)->click();
            auto *sheets = w->findChild<QComboBox *>(u"cbbSheet"_s);
            QCOMPARE(sheets->count(), 2);
            QCOMPARE(sheets->currentText(), u"商品"_s);
            auto *grid = w->findChild<QTableView *>(u"DBGrid"_s);
            QCOMPARE(grid->model()->rowCount(), 2);
            QCOMPARE(grid->model()->index(0, 0).data().toString(), u"000456"_s);
            QCOMPARE(grid->model()->index(0, 3).data().toString(), u"1.8"_s);
            QCOMPARE(grid->model()->index(0, 5).data().toString(), u"2026-03-15"_s);
            choose(box(w, u"cbbSpClass"_s), u"%1)五金"_s.arg(f.cls));
            w->findChild<QPushButton *>(u"btnYes"_s)->click();
            QCOMPARE(f.sink.lastText(), u"导入商品资料成功。共导入2条商品资料。"_s);
        });
        list->button(u"btnPrint"_s)->click();
        QCOMPARE(codes(list->grid()), (QStringList{u"000456"_s, u"A-02"_s}));
    }

    // A CSV in GB18030 whose bytes are valid UTF-8 too shows its rows decoded as GB18030
    // before anything is stored; the user may read it as UTF-8 instead, and back, and the
    // import stores the names as shown.
    void csvEncodingBeforeImport()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        QFile csv(f.dir.filePath(u"gb.csv"_s));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(QStringEncoder("GB18030").encode(u"code,barcode,name\nA1,,砂纸\nA2,,铜\n"_s));
        csv.close();
        auto list = f.goodsList();
        mx::ModalRunnerScope scope([&](QDialog *d) {
            if (auto *fd = qobject_cast<QFileDialog *>(d)) {
                fd->setDirectory(f.dir.path());
                fd->selectFile(u"gb.csv"_s);
                QMetaObject::invokeMethod(fd, "accept");
                return;
            }
            auto *w = qobject_cast<TfrmExcelToSp *>(d);
            QVERIFY(w);
            auto *encoding = w->findChild<QComboBox *>(u"cbbEncoding"_s);
            QVERIFY(!encoding->isEnabled()); // no file yet
            w->findChild<QPushButton *>(u"btnExcel"_s)->click();
            auto *grid = w->findChild<QTableView *>(u"DBGrid"_s);
            QCOMPARE(grid->model()->index(0, 2).data().toString(), u"砂纸"_s);
            QVERIFY(encoding->isEnabled());
            QCOMPARE(w->findChild<QLabel *>(u"lblEncoding"_s)->text(), u"文字编码（按 GB18030 读取）"_s);
            // The user steps through the choices with the arrow key: 自动识别, UTF-8, GB18030.
            encoding->setFocus();
            QTest::keyClick(encoding, Qt::Key_Down);
            QCOMPARE(encoding->currentText(), u"UTF-8"_s);
            QCOMPARE(w->findChild<QLabel *>(u"lblEncoding"_s)->text(), u"文字编码（按 UTF-8 读取）"_s);
            QVERIFY(grid->model()->index(0, 2).data().toString() != u"砂纸"_s);
            QTest::keyClick(encoding, Qt::Key_Down);
            QCOMPARE(encoding->currentText(), u"GB18030"_s);
            QCOMPARE(w->findChild<QLabel *>(u"lblEncoding"_s)->text(), u"文字编码（按 GB18030 读取）"_s);
            QCOMPARE(grid->model()->index(1, 2).data().toString(), u"铜"_s);
            QCOMPARE(goodsCount(f.set.db()), 0);
            QVERIFY(f.sink.boxes.isEmpty());
            // What is stored is what the grid showed.
            choose(box(w, u"cbbSpClass"_s), u"%1)五金"_s.arg(f.cls));
            choose(box(w, u"cbbSpCode"_s), u"code"_s);
            choose(box(w, u"cbbSpName"_s), u"name"_s);
            w->findChild<QPushButton *>(u"btnYes"_s)->click();
            QCOMPARE(f.sink.lastText(), u"导入商品资料成功。共导入2条商品资料。"_s);
        });
        list->button(u"btnPrint"_s)->click();
        QCOMPARE(f.set.db().scalar(u"SELECT SpName FROM ZlSpInfo WHERE SpCode = 'A1'"_s).toString(), u"砂纸"_s);
        QCOMPARE(f.set.db().scalar(u"SELECT SpName FROM ZlSpInfo WHERE SpCode = 'A2'"_s).toString(), u"铜"_s);
    }

    // A file that is no UTF-8 read as UTF-8 says so, and the user can still pick another
    // encoding that reads it.
    void csvWrongEncodingCanBeChangedBack()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        QFile csv(f.dir.filePath(u"gb.csv"_s));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(QStringEncoder("GB18030").encode(u"商品编码,商品条码,商品名称\nA1,,砂纸\n"_s));
        csv.close();
        auto list = f.goodsList();
        mx::ModalRunnerScope scope([&](QDialog *d) {
            if (auto *fd = qobject_cast<QFileDialog *>(d)) {
                fd->setDirectory(f.dir.path());
                fd->selectFile(u"gb.csv"_s);
                QMetaObject::invokeMethod(fd, "accept");
                return;
            }
            auto *w = qobject_cast<TfrmExcelToSp *>(d);
            QVERIFY(w);
            w->findChild<QPushButton *>(u"btnExcel"_s)->click();
            auto *encoding = w->findChild<QComboBox *>(u"cbbEncoding"_s);
            auto *grid = w->findChild<QTableView *>(u"DBGrid"_s);
            QCOMPARE(grid->model()->index(0, 2).data().toString(), u"砂纸"_s);
            encoding->setFocus();
            QTest::keyClick(encoding, Qt::Key_Down);
            QCOMPARE(f.sink.lastText(), u"错误，是否安装excel2003:文件不是有效的 UTF-8 文字。"_s);
            QCOMPARE(grid->model()->rowCount(), 0);
            QVERIFY(encoding->isEnabled());
            QTest::keyClick(encoding, Qt::Key_Down);
            QCOMPARE(w->findChild<QLabel *>(u"lblEncoding"_s)->text(), u"文字编码（按 GB18030 读取）"_s);
            QCOMPARE(grid->model()->index(0, 2).data().toString(), u"砂纸"_s);
            w->reject();
        });
        list->button(u"btnPrint"_s)->click();
    }

    // Refusals without a workbook, the help note, and "退出" still refreshes the list.
    void refusalsHelpAndClose()
    {
        Fixture f;
        MX_REQUIRE_ACCOUNT_SET(f.set);
        auto list = f.goodsList();
        mx::ModalRunnerScope scope([&](QDialog *d) {
            auto *w = qobject_cast<TfrmExcelToSp *>(d);
            QVERIFY(w);
            w->findChild<QPushButton *>(u"btnYes"_s)->click();
            QCOMPARE(f.sink.lastText(), u"请选择商品编码对应的EXCEL列。"_s);
            QCOMPARE(f.sink.boxes.last().caption, u"系统警告"_s);
            box(w, u"cbbSpCode"_s)->hidePopup();
            // no sheet open: a column box keeps its list
            box(w, u"cbbSpCode"_s)->refill();
            QCOMPARE(box(w, u"cbbSpCode"_s)->count(), 0);

            QVERIFY(!w->OpenWorkbook(f.dir.filePath(u"none.xls"_s)));
            QCOMPARE(f.sink.boxes.last().kind, mx::MessageKind::Error);
            QCOMPARE(f.sink.boxes.last().caption, u"错误提示"_s);
            QVERIFY(f.sink.lastText().startsWith(u"错误，是否安装excel2003:"_s));

            w->findChild<QPushButton *>(u"btnHelp"_s)->click();
            QCOMPARE(f.sink.boxes.last().kind, mx::MessageKind::Notice);
            QCOMPARE(f.sink.boxes.last().caption, u"友情提示"_s);
            QCOMPARE(f.sink.lastText().split(u'\n').size(), 4);
            QVERIFY(f.sink.lastText().startsWith(u"点打开要导入的EXCEL文件按钮选择要导入的商品文件，\n"_s));

            // another client adds goods meanwhile; leaving shows them
            f.set.db().exec(
                u"INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpState) VALUES ('X1', '别人的', 1, '启用')"_s);
            w->findChild<QPushButton *>(u"btnClose"_s)->click();
        });
        list->button(u"btnPrint"_s)->click();
        QCOMPARE(codes(list->grid()), QStringList{u"X1"_s});
    }
};

QTEST_MAIN(TestImportWindow)
#include "test_importwindow.moc"
