/*
 * Builds a throwaway account set for the bill-window tests and drives the windows the way a user
 * would. The constructor seeds two warehouses, three goods (G01 with barcode and note, G02
 * stopped, G03 without barcode), an employee and a customer. It then swaps the global bill pickers
 * for lambdas that answer from the fixture's public fields and record what they were asked. The
 * destructor restores the saved pickers. Helper methods store bills through the bill service and
 * read stock rows back, and free functions operate combo boxes, grid cell editors and the scan
 * box.
 */
#include "billguifixture.h"

#include "client/bills/billgrid.h"
#include "client/bills/tfrmbasebillinput.h"
#include "core/bills/billservice.h"
#include "client/masterdata/pickerwindows.h"
#include "client/widgets/datagrid.h"
#include "core/data/helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace billgui {

Fixture::Fixture()
{
    // With no account set nothing is seeded and the pickers stay as they were; the destructor
    // tests the same flag, so it restores only a copy that was actually saved.
    if (!set.ok())
        return;
    set.params().CurUserCode = u"admin"_s;
    set.params().CurUserName = u"超级管理员"_s;
    mx::Database &db = set.db();
    // Each warehouse's generated ID is read back by its name and combined with the name into the
    // display text the warehouse combos list.
    for (const auto &[name, id, text] : {std::tuple{u"成品仓"_s, &whA, &whAText}, std::tuple{u"原料仓"_s, &whB, &whBText}}) {
        db.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES (:n)"_s, {{u":n"_s, name}});
        *id = db.scalar(u"SELECT ID FROM ZlCKInfo WHERE CKName = :n"_s, {{u":n"_s, name}}).toInt();
        *text = mx::DisplayText(*id, name);
    }
    const QString goodsSql = u"INSERT INTO ZlSpInfo (SpCode, SpSN, SpName, SpKg, SpDw, SpPrice, SpOutPrice, SpNote, SpState) "
                             u"VALUES (:c, :sn, :n, 'A4', '包', :p, :o, :note, :s)"_s;
    db.exec(goodsSql, {{u":c"_s, u"G01"_s}, {u":sn"_s, u"6901234567890"_s}, {u":n"_s, u"复印纸"_s},
                       {u":p"_s, 2.5}, {u":o"_s, 4.0}, {u":note"_s, u"整箱"_s}, {u":s"_s, u"启用"_s}});
    db.exec(goodsSql, {{u":c"_s, u"G02"_s}, {u":sn"_s, u"6900000000002"_s}, {u":n"_s, u"旧墨盒"_s},
                       {u":p"_s, 10.0}, {u":o"_s, 15.0}, {u":note"_s, QString()}, {u":s"_s, u"停用"_s}});
    db.exec(goodsSql, {{u":c"_s, u"G03"_s}, {u":sn"_s, QString()}, {u":n"_s, u"订书机"_s},
                       {u":p"_s, 12.0}, {u":o"_s, 20.0}, {u":note"_s, QString()}, {u":s"_s, u"启用"_s}});
    db.exec(u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES ('E01', '张三', '在职')"_s);
    db.exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusAddr, CusPhone, CusMan, CusState) "
            u"VALUES ('S01', '东方公司', '东大街1号', '010-1234', '王经理', '启用')"_s);

    // The real pickers are kept so the destructor and useRealPickers can put them back.
    m_previous = mx::billPickers();
    mx::billPickers().employee = [this](mx::ClientContext &, QWidget *) { return employee; };
    mx::billPickers().partner = [this](mx::ClientContext &, QWidget *, mx::masterdata::PartnerSide side) {
        partnerSides << side;
        return partner;
    };
    mx::billPickers().goods = [this](mx::ClientContext &, QWidget *, const QString &family, int warehouse) {
        goodsFamilies << family;
        goodsWarehouses << warehouse;
        // Codes queued in goods are handed out first to last; once the queue is empty the picker
        // returns an empty string.
        return goods.isEmpty() ? QString() : goods.takeFirst();
    };
}

Fixture::~Fixture()
{
    if (set.ok())
        mx::billPickers() = m_previous;
}

QString Fixture::storeBill(const QString &typeCode, const QDate &date, bool audited, const QString &qty)
{
    const mx::bills::BillType *type = mx::bills::findBillType(typeCode);
    mx::bills::BillService svc(set.db(), set.params());
    mx::bills::BillDraft d;
    d.BillCode = u"new"_s;
    d.dDate = date;
    d.person = u"李四"_s;
    // Department bills get a fixed department text, other partner kinds the fixture's partner
    // text, and types without a partner leave it empty.
    if (type->partner == mx::bills::PartnerKind::Department)
        d.partner = u"1)生产部"_s;
    else if (type->partner != mx::bills::PartnerKind::None)
        d.partner = partner;
    d.warehouse = whAText;
    if (type->isTransfer())
        d.outWarehouse = whBText;
    mx::bills::BillLine l;
    l.SH = 1;
    l.SpCode = u"G01"_s;
    l.SpName = u"复印纸"_s;
    // A stock-take line counts qty against a book quantity of 0. Other lines cost 2 each, so qty
    // "3" gives money 6, written with 4 decimals.
    if (type->isStockTake()) {
        l.SpPDQty = qty;
        l.SpSysQty = u"0"_s;
        l.SpQty = qty;
    } else {
        l.SpQty = qty;
        l.SpPrice = u"2"_s;
        mx::Money q;
        mx::Money::parse(qty, &q);
        l.SpMoney = (q * mx::Money::fromInt(2)).toString(4);
    }
    d.lines.push_back(l);
    const mx::Outcome o = svc.saveNew(*type, d);
    // A failed save is only logged, and the audit is still attempted when requested.
    if (!o)
        qWarning("%s", qPrintable(o.text));
    if (audited)
        svc.audit(*type, d.BillCode);
    // The code left in the draft after saving is what callers use to open the bill.
    return d.BillCode;
}

void Fixture::addGoods(const QString &spCode, const QString &barcode)
{
    set.db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpSN, SpName, SpKg, SpDw, SpPrice, SpOutPrice, SpState) "
                  u"VALUES (:c, :sn, :n, '', '个', 1, 2, '启用')"_s,
                  {{u":c"_s, spCode}, {u":sn"_s, barcode}, {u":n"_s, QString(u"商品"_s + spCode)}});
}

mx::Money Fixture::stockCount(int warehouse, const QString &spCode)
{
    return mx::Money::fromVariant(set.db().scalar(u"SELECT SpCount FROM StockInfo WHERE StockID = :i AND SpCode = :c"_s,
                                                  {{u":i"_s, warehouse}, {u":c"_s, spCode}}));
}

bool Fixture::stockRowExists(int warehouse, const QString &spCode)
{
    // Tells a missing stock row apart from one whose count is zero.
    return set.db()
        .scalar(u"SELECT 1 FROM StockInfo WHERE StockID = :i AND SpCode = :c"_s, {{u":i"_s, warehouse}, {u":c"_s, spCode}})
        .isValid();
}

int Fixture::count(const QString &sql)
{
    // Takes the first column of the first row as an int, which suits COUNT queries.
    return set.db().scalar(sql).toInt();
}

QLineEdit *cellEditor(mx::BillGrid *grid)
{
    // Closed editors are deleted later; the open one is the one left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto editors = grid->viewport()->findChildren<QLineEdit *>();
    // The last line-edit child is taken as the open editor.
    return editors.isEmpty() ? nullptr : editors.last();
}

void choose(QComboBox *combo, const QString &text)
{
    // Opening the popup lets a list that loads on showing fill itself before findText runs.
    combo->showPopup();
    const int i = combo->findText(text);
    combo->hidePopup();
    QVERIFY2(i >= 0, qPrintable(text));
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, so it is emitted here to run the handlers a real
    // user choice would trigger.
    emit combo->activated(i);
}

void scan(mx::TfrmBaseBillInput *w, const QString &text)
{
    // Setting the text and pressing Return is the same input a barcode scanner produces.
    w->edtScan->setText(text);
    QTest::keyClick(w->edtScan, Qt::Key_Return);
}

} // namespace billgui
