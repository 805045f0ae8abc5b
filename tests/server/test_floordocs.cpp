// Documents made on the phone through the built mxstock-server: look-ups, receipts,
// deliveries and stock-takes by batches of scans, each batch applied once; the drafts are
// the desktop's own (its services list, load, audit and delete them), numbers go by its
// rules and texts, and a bill the desktop changed meanwhile is answered 409 or 410.
#include "core/bills/billservice.h"
#include "core/bills/billtype.h"
#include "core/data/helpers.h"
#include "tests/bills/billfixture.h"
#include "tests/server/floorclient.h"
#include "tests/server/floorfixture.h"
#include "tests/support/testaccountset.h"

#include <QUuid>
#include <QtTest>

#include <thread>

using namespace Qt::StringLiterals;
using billtest::m;
using mx::test::FloorClient;
using mx::test::FloorReply;
using mx::test::FloorServerProcess;

namespace {

// Each call gives a fresh random id without braces, so every document and batch is new to the
// server; a case that needs the same id twice keeps it in a variable.
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// One scanned entry as the batch body carries it, every value a string. An empty unit leaves the
// unit to the server: in receiptByScans the case's own bar code with no unit counts as one case of
// 24, just as "G1" with the unit 箱 does.
QJsonObject scan(const QString &goods, const QString &qty, const QString &unit = {})
{
    return {{u"goods"_s, goods}, {u"qty"_s, qty}, {u"unit"_s, unit}};
}

// The body of POST /api/docs/<id>/batches; the batchId is what the server goes by to apply a batch
// only once, whatever the number of times it is sent.
QJsonObject batch(const QString &id, const QJsonArray &scans)
{
    return {{u"batchId"_s, id}, {u"scans"_s, scans}};
}

// Picks the line of one goods code from the "lines" array of a reply. When no line matches, the
// empty object is returned, so a value() on it yields an empty string and the caller's comparison
// fails instead of crashing.
QJsonObject lineOf(const FloorReply &r, const QString &goods)
{
    for (const QJsonValue &v : r.object().value(u"lines"_s).toArray())
        if (v.toObject().value(u"goods"_s).toString() == goods)
            return v.toObject();
    return {};
}

// The refusal text the server sends with 403 when the operator lacks the desktop right for the
// request.
const QString NoRight = u"没有分配此权限。"_s;

} // namespace

// One account set and one server are shared by every case of the class, so a case that audits a
// bill puts the stock back (G1 at 10, G2 at 5 in the main warehouse) for the cases after it.
class TestFloorDocs : public QObject {
    Q_OBJECT

    std::unique_ptr<mx::test::TestAccountSet> m_set;
    // Started once in initTestCase, after all the data is in place, and destroyed before the
    // account set in cleanupTestCase.
    std::unique_ptr<FloorServerProcess> m_server;
    // Row ids the database assigned in initTestCase: the two warehouses and the drinks class.
    int m_main = 0, m_branch = 0, m_drinks = 0;

    mx::Database &db() { return m_set->db(); }

    // A phone logged in as the administrator (every right).
    std::unique_ptr<FloorClient> admin()
    {
        // Every call makes a new client with its own cookie jar, so two admin() phones are two
        // separate sessions of the same operator.
        auto phone = std::make_unique<FloorClient>(*m_server);
        // The administrator logs in with an empty password. A failed login only warns; the checks
        // that follow then fail on their own statuses.
        const FloorReply r = phone->login(u"admin"_s, QString());
        if (r.status != 200)
            qWarning() << "login failed" << r.status << r.error();
        return phone;
    }

    // Creates a document through POST /api/docs. A warehouse of 0 means the main warehouse;
    // partner and class are sent only when given, so their absence can be tested.
    FloorReply newDoc(FloorClient &phone, const QString &id, const QString &kind, const QString &partner = {},
                      const QString &cls = {}, int warehouse = 0)
    {
        QJsonObject body{{u"docId"_s, id}, {u"kind"_s, kind}, {u"warehouse"_s, QString::number(warehouse ? warehouse : m_main)},
                         {u"note"_s, u"手机"_s}};
        if (!partner.isEmpty())
            body.insert(u"partner"_s, partner);
        if (!cls.isEmpty())
            body.insert(u"class"_s, cls);
        return phone.post(u"/api/docs"_s, body);
    }

    QString billCodeOf(const QString &docId)
    {
        // The bill code the server recorded for a document, lowered so an id sent in upper case
        // finds the same row, and trimmed before comparing. It is empty when the document has no
        // bill yet or no row at all.
        return db().scalar(u"SELECT BillCode FROM FloorDoc WHERE DocID = :d"_s, {{u":d"_s, docId.toLower()}}).toString().trimmed();
    }

    // Reads a bill back through the desktop's own BillService. A failed load only warns and
    // returns an empty draft, so the caller's line checks fail. `st`, when given, receives the
    // bill's state.
    mx::bills::BillDraft loadBill(const QString &type, const QString &code, mx::bills::BillState *st = nullptr)
    {
        mx::bills::BillService service(db(), m_set->params());
        mx::bills::BillDraft d;
        const mx::Outcome o = service.load(billtest::billType(type), code, &d, st);
        if (!o)
            qWarning() << o.text;
        return d;
    }

private slots:
    // All data goes in before the server starts: two warehouses, one class, goods G1 (in the
    // class) and G2 (no class) with purchase price 2 and sale price 3, a stopped G9, a case of 24
    // for G1, a supplier and a customer, the starting stock, and two operators.
    void initTestCase()
    {
        m_set = std::make_unique<mx::test::TestAccountSet>();
        MX_REQUIRE_ACCOUNT_SET(*m_set);
        m_main = billtest::addWarehouse(db(), u"主仓库"_s);
        m_branch = billtest::addWarehouse(db(), u"分仓"_s);
        // RETURNING MainID hands back the new class id, which the stock-take cases send as the
        // document's class.
        m_drinks = db().scalar(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '饮料') RETURNING MainID"_s).toInt();
        for (const auto &[code, name, barcode, cls] :
             {std::tuple{u"G1"_s, u"矿泉水"_s, u"6901234567892"_s, m_drinks}, std::tuple{u"G2"_s, u"纸巾"_s, u"6901234567908"_s, 0}}) {
            db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState, SpSN, SpPrice, SpOutPrice, ClassID) "
                      u"VALUES (:c, :n, '500ml', '瓶', '启用', :b, 2, 3, :k)"_s,
                      {{u":c"_s, code}, {u":n"_s, name}, {u":b"_s, barcode}, {u":k"_s, cls}});
        }
        // G9 is stopped and has no bar code. hostileCodes expects it to be refused, and it expects
        // the table to keep exactly these three goods.
        db().exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpState) VALUES ('G9', '旧货', '个', '停用')"_s);
        // A case of 24 without prices of its own (priced as its content).
        db().exec(u"INSERT INTO SpPack (SpCode, PackDw, PackRate, PackSN, PackPrice, PackOutPrice) "
                  u"VALUES ('G1', '箱', 24, '16901234567899', NULL, NULL)"_s);
        // The supplier S001 and the customer C001 both live in ZlCustom; the receipt cases use
        // S001 and the delivery cases use C001.
        for (const auto &[code, name] : {std::pair{u"S001"_s, u"东方供应"_s}, std::pair{u"C001"_s, u"西城超市"_s}})
            db().exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusState) VALUES (:c, :n, '启用')"_s,
                      {{u":c"_s, code}, {u":n"_s, name}});
        // The book stock the cases expect: 10 of G1 and 5 of G2 in the main warehouse, and none at
        // all in the branch warehouse.
        billtest::setStock(db(), m_main, u"G1"_s, m("10"), m("10"), m("20"));
        billtest::setStock(db(), m_main, u"G2"_s, m("5"), m("5"), m("10"));
        // 003 gets no open right. 004 gets the receipt menu and only its btnAdd, so it can enter
        // receipts but not audit them, count stock or enter deliveries.
        mx::test::addOperator(db(), u"003"_s, u"王五"_s, u"pw3"_s);
        mx::test::addOperator(db(), u"004"_s, u"赵六"_s, u"pw4"_s);
        mx::test::setRight(db(), u"004"_s, u"mmCKJH"_s, {}, true);
        mx::test::setRight(db(), u"004"_s, u"mmCKJH"_s, {u"btnAdd"_s}, true);
        // The server runs on the account set named by CurDBName. If it fails to start, every case
        // is left without a server, so the whole class stops here.
        m_server = std::make_unique<FloorServerProcess>(m_set->appPath(), m_set->params().CurDBName);
        QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
    }
    void cleanupTestCase()
    {
        m_server.reset();
        m_set.reset();
    }

    // The read-only look-ups: warehouses, partners by part of the name, classes, goods by bar
    // code, and a scan with its pack and stock.
    void lookups()
    {
        auto phone = admin();
        FloorReply r = phone->get(u"/api/warehouses"_s);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.array().size(), 2);
        QCOMPARE(r.array()[0].toObject(), QJsonObject({{u"code"_s, QString::number(m_main)}, {u"name"_s, u"主仓库"_s}}));
        // The Chinese search text has to be percent-encoded into the URL; only the supplier whose
        // name contains it comes back.
        r = phone->get(u"/api/partners?kind=supplier&q="_s + QString::fromUtf8(QUrl::toPercentEncoding(u"东方"_s)));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.array(), QJsonArray({QJsonObject{{u"code"_s, u"S001"_s}, {u"name"_s, u"东方供应"_s}}}));
        r = phone->get(u"/api/classes"_s);
        // A top-level class (ParentID 0) is given an empty parent.
        QCOMPARE(r.array(), QJsonArray({QJsonObject{{u"code"_s, QString::number(m_drinks)}, {u"name"_s, u"饮料"_s}, {u"parent"_s, u""_s}}}));
        r = phone->get(u"/api/goods?q=6901234567908"_s);
        QCOMPARE(r.array().size(), 1);
        QCOMPARE(r.array()[0].toObject().value(u"code"_s).toString(), u"G2"_s);
        // A case's own bar code: the goods, the pack and the stock of the warehouse asked for.
        r = phone->get(u"/api/goods/scan?code=16901234567899&warehouse="_s + QString::number(m_main));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(u"goods"_s).toObject().value(u"code"_s).toString(), u"G1"_s);
        // The case has NULL prices of its own, so the goods' own sale price of 3 is reported.
        QCOMPARE(r.object().value(u"goods"_s).toObject().value(u"salePrice"_s).toString(), u"3"_s);
        QCOMPARE(r.object().value(u"pack"_s).toObject(), QJsonObject({{u"unit"_s, u"箱"_s}, {u"factor"_s, u"24"_s}}));
        QCOMPARE(r.object().value(u"stock"_s).toArray(),
                 QJsonArray({QJsonObject{{u"warehouse"_s, QString::number(m_main)}, {u"name"_s, u"主仓库"_s}, {u"qty"_s, u"10"_s}}}));
        // Scanning the goods code rather than the case's bar code carries no pack.
        r = phone->get(u"/api/goods/scan?code=G1"_s);
        QVERIFY(r.object().value(u"pack"_s).isNull());
    }

    // Codes from the phone are bound, never part of a statement: a hostile one is only an
    // unknown code, and the tables stay.
    void hostileCodes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        const QString drop = u"'; DROP TABLE ZlSpInfo; --"_s;
        const QString enc = QString::fromUtf8(QUrl::toPercentEncoding(drop));
        // The unknown code comes back in the 404 text exactly as sent, quotes and all.
        QTest::newRow("scan") << u"/api/goods/scan?code="_s + enc << 404
                              << u"没有找到条码或编码为“%1”的商品，请检查后重新扫描。"_s.arg(drop);
        QTest::newRow("search") << u"/api/goods?q="_s + enc << 200 << QString();
        QTest::newRow("partners") << u"/api/partners?q="_s + enc << 200 << QString();
        // A warehouse parameter that is not a number is a 400, not a query that could match every
        // warehouse.
        QTest::newRow("warehouse not a number") << u"/api/goods/scan?code=G1&warehouse=1%20OR%201%3D1"_s << 400 << u"查询条件无效。"_s;
        QTest::newRow("stopped goods") << u"/api/goods/scan?code=G9"_s << 400 << u"商品“G9 旧货”已停用，不能录入单据。"_s;
    }
    void hostileCodes()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, text);
        auto phone = admin();
        const FloorReply r = phone->get(path);
        QCOMPARE(r.status, status);
        if (!text.isEmpty())
            QCOMPARE(r.error(), text);
        if (status == 200)
            QCOMPARE(r.array().size(), 0);
        // The goods table still holds the three rows of initTestCase, whatever the path sent.
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM ZlSpInfo"_s).toInt(), 3);
    }

    // Scans of a receipt add up per goods; the draft is the desktop's: it loads it with the
    // unit and count of each line, audits it, and the stock follows.
    void receiptByScans()
    {
        auto phone = admin();
        const QString id = uuid();
        FloorReply r = newDoc(*phone, id, u"receive"_s, u"S001"_s);
        QCOMPARE(r.status, 200);
        // The desktop bill is made only once a batch is applied, so a new document has no bill
        // code yet.
        QCOMPARE(r.object().value(u"billCode"_s).toString(), QString()); // nothing scanned yet
        QCOMPARE(r.object().value(u"partner"_s).toObject().value(u"name"_s).toString(), u"东方供应"_s);
        // Trace of the sums: the case's bar code ×1 gives 24 and G1 in 箱 ×1 gives 24, so G1 ends
        // at 48 with 2 cases. G2 ×2 plus G2's bar code ×1.5 gives 3.5.
        r = phone->post(u"/api/docs/%1/batches"_s.arg(id),
                        batch(uuid(), {scan(u"16901234567899"_s, u"1"_s), scan(u"G1"_s, u"1"_s, u"箱"_s),
                                       scan(u"G2"_s, u"2"_s), scan(u"6901234567908"_s, u"1.5"_s)}));
        QCOMPARE(r.status, 200);
        QVERIFY(r.object().value(u"applied"_s).toBool());
        const QString code = r.object().value(u"billCode"_s).toString();
        // Receipt bill codes begin with "JH.".
        QVERIFY(code.startsWith(u"JH."_s));
        QCOMPARE(lineOf(r, u"G1"_s).value(u"qty"_s).toString(), u"48"_s);
        QCOMPARE(lineOf(r, u"G1"_s).value(u"packUnit"_s).toString(), u"箱"_s);
        QCOMPARE(lineOf(r, u"G1"_s).value(u"packQty"_s).toString(), u"2"_s);
        // The line shows the warehouse stock as it was before any audit.
        QCOMPARE(lineOf(r, u"G1"_s).value(u"stock"_s).toString(), u"10"_s);
        QCOMPARE(lineOf(r, u"G2"_s).value(u"qty"_s).toString(), u"3.5"_s);
        // A second batch raises the line.
        r = phone->post(u"/api/docs/%1/batches"_s.arg(id), batch(uuid(), {scan(u"G2"_s, u"0.5"_s)}));
        QCOMPARE(r.status, 200);
        // 3.5 + 0.5 = 4 on the existing G2 line; no third line is added.
        QCOMPARE(lineOf(r, u"G2"_s).value(u"qty"_s).toString(), u"4"_s);
        QCOMPARE(r.object().value(u"lines"_s).toArray().size(), 2);

        mx::bills::BillState st;
        const mx::bills::BillDraft d = loadBill(u"CKJH"_s, code, &st);
        QVERIFY(st.exists && !st.IsSH);
        QCOMPARE(int(d.lines.size()), 2);
        // The desktop's partner text joins code and name with ")".
        QCOMPARE(d.partner, u"S001)东方供应"_s);
        QCOMPARE(d.warehouse, mx::DisplayText(m_main, u"主仓库"_s));
        // The bill's person is the administrator's display name.
        QCOMPARE(d.person, u"超级管理员"_s);
        for (const auto &l : d.lines) {
            if (l.SpCode == u"G1"_s) {
                QCOMPARE(l.PackDw, u"箱"_s);
                QCOMPARE(m(qPrintable(l.PackQty)), m("2"));
                QCOMPARE(m(qPrintable(l.SpQty)), m("48"));
                QCOMPARE(m(qPrintable(l.SpMoney)), m("96")); // 48 at the purchase price 2
            } else {
                QCOMPARE(m(qPrintable(l.SpQty)), m("4"));
                QCOMPARE(m(qPrintable(l.SpMoney)), m("8"));
            }
        }
        mx::bills::BillService service(db(), m_set->params());
        QVERIFY(service.audit(billtest::billType(u"CKJH"_s), code).ok);
        // The audit books the 48 received: 10 + 48 = 58.
        QCOMPARE(billtest::stock(db(), m_main, u"G1"_s).count, m("58"));
        // Puts the stock back for the later cases; the audited bill stays in the account set.
        billtest::setStock(db(), m_main, u"G1"_s, m("10"), m("10"), m("20"));
        billtest::setStock(db(), m_main, u"G2"_s, m("5"), m("5"), m("10"));
    }

    // The phone never heard the answer and sends again: nothing changes a second time.
    void replayChangesNothing()
    {
        auto phone = admin();
        const QString id = uuid(), b1 = uuid();
        // Creating a document is itself idempotent. The same body sent again answers 200 with
        // applied false.
        QVERIFY(newDoc(*phone, id, u"receive"_s, u"S001"_s).object().value(u"applied"_s).toBool());
        FloorReply again = newDoc(*phone, id, u"receive"_s, u"S001"_s);
        QCOMPARE(again.status, 200);
        QVERIFY(!again.object().value(u"applied"_s).toBool());
        // The same id for a different document is refused.
        QCOMPARE(newDoc(*phone, id, u"issue"_s, u"C001"_s).status, 409);
        const QJsonObject body = batch(b1, {scan(u"G1"_s, u"3"_s)});
        QCOMPARE(phone->post(u"/api/docs/%1/batches"_s.arg(id), body).status, 200);
        const FloorReply replay = phone->post(u"/api/docs/%1/batches"_s.arg(id), body);
        QCOMPARE(replay.status, 200);
        QVERIFY(!replay.object().value(u"applied"_s).toBool());
        // The replay answers with the current lines: 3, not 6.
        QCOMPARE(lineOf(replay, u"G1"_s).value(u"qty"_s).toString(), u"3"_s);
        // Also from another phone of the same operator, and in upper case.
        auto other = admin();
        // Ids are compared without regard to case, and a replay is recognised across sessions of
        // the same operator.
        QCOMPARE(other->post(u"/api/docs/%1/batches"_s.arg(id.toUpper()), batch(b1.toUpper(), {scan(u"G1"_s, u"3"_s)}))
                     .object().value(u"applied"_s).toBool(), false);
        const mx::bills::BillDraft d = loadBill(u"CKJH"_s, billCodeOf(id));
        QCOMPARE(int(d.lines.size()), 1);
        QCOMPARE(m(qPrintable(d.lines[0].SpQty)), m("3"));
        // Only one batch row is recorded for the document.
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM FloorBatch WHERE DocID = :d"_s, {{u":d"_s, id}}).toInt(), 1);
        // A batch id already applied to another document is not applied here.
        const QString id2 = uuid();
        QCOMPARE(newDoc(*phone, id2, u"receive"_s, u"S001"_s).status, 200);
        // b1 already belongs to the first document, so applying it here is refused with 409, and
        // id2 is left without a bill.
        const FloorReply crossed = phone->post(u"/api/docs/%1/batches"_s.arg(id2), body);
        QCOMPARE(crossed.status, 409);
        QCOMPARE(billCodeOf(id2), QString());
    }

    // Two phones count into one stock-take at the same time: every scan counts once.
    void twoPhonesOneStockTake()
    {
        auto first = admin();
        const QString id = uuid();
        QCOMPARE(newDoc(*first, id, u"count"_s).status, 200);
        std::atomic<int> failures{0};
        // Each thread has its own client and session. Failures are counted in an atomic shared by
        // both threads and checked only after the joins.
        auto count = [&](const QString &goods) {
            FloorClient phone(*m_server);
            if (phone.login(u"admin"_s, QString()).status != 200)
                ++failures;
            // Each phone sends 8 batches and resends those at i = 0, 3 and 6 without checking the
            // answer. Thread a adds 2 of G1 per batch (16); thread b adds 1 of G2 and 1 of G1 per
            // batch (8 each). So G1 = 24 and G2 = 8 only if no resend is applied twice.
            for (int i = 0; i < 8; ++i) {
                const QJsonObject body = batch(uuid(), {scan(goods, u"1"_s), scan(u"G1"_s, u"1"_s)});
                if (phone.post(u"/api/docs/%1/batches"_s.arg(id), body).status != 200)
                    ++failures;
                if (i % 3 == 0) // an answer lost now and then: sent again
                    phone.post(u"/api/docs/%1/batches"_s.arg(id), body);
            }
        };
        std::thread a(count, u"G1"_s), b(count, u"G2"_s);
        a.join();
        b.join();
        QCOMPARE(failures.load(), 0);
        const FloorReply r = first->get(u"/api/docs/"_s + id);
        QCOMPARE(r.status, 200);
        QCOMPARE(lineOf(r, u"G1"_s).value(u"qty"_s).toString(), u"24"_s);
        // "book" is the stock at the time of the count: G1's 10.
        QCOMPARE(lineOf(r, u"G1"_s).value(u"book"_s).toString(), u"10"_s);
        QCOMPARE(lineOf(r, u"G2"_s).value(u"qty"_s).toString(), u"8"_s);
        const mx::bills::BillDraft d = loadBill(u"KCPD"_s, billCodeOf(id));
        QCOMPARE(int(d.lines.size()), 2);
        for (const auto &l : d.lines) {
            const bool g1 = l.SpCode == u"G1"_s;
            QCOMPARE(m(qPrintable(l.SpPDQty)), g1 ? m("24") : m("8"));
            QCOMPARE(m(qPrintable(l.SpSysQty)), g1 ? m("10") : m("5"));
            // SpQty is the counted quantity less the book stock: 24 − 10 = 14 and 8 − 5 = 3.
            QCOMPARE(m(qPrintable(l.SpQty)), g1 ? m("14") : m("3"));
        }
    }

    // A stock-take of one class takes only its goods.
    void countOneClass()
    {
        auto phone = admin();
        const QString id = uuid();
        // The stock-take is limited to the drinks class, which holds G1 but not G2.
        QCOMPARE(newDoc(*phone, id, u"count"_s, {}, QString::number(m_drinks)).status, 200);
        FloorReply r = phone->post(u"/api/docs/%1/batches"_s.arg(id), batch(uuid(), {scan(u"G2"_s, u"1"_s)}));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.error(), u"商品“G2 纸巾”不属于本次盘点的商品类别。"_s);
        // The refused first batch leaves the document without a bill.
        QCOMPARE(billCodeOf(id), QString());
        r = phone->post(u"/api/docs/%1/batches"_s.arg(id), batch(uuid(), {scan(u"G1"_s, u"2"_s)}));
        QCOMPARE(r.status, 200);
        // A class id that does not exist is refused when the document is created.
        QCOMPARE(newDoc(*phone, uuid(), u"count"_s, {}, u"9999"_s).error(), u"商品类别“9999”不存在。"_s);
        // Goods never stocked in the warehouse: the desktop's refusal.
        const QString elsewhere = uuid();
        // The branch warehouse has no stock row for G1, so the desktop's own refusal comes back
        // for the scan.
        QCOMPARE(newDoc(*phone, elsewhere, u"count"_s, {}, {}, m_branch).status, 200);
        r = phone->post(u"/api/docs/%1/batches"_s.arg(elsewhere), batch(uuid(), {scan(u"G1"_s, u"1"_s)}));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.error(), u"该仓库下没有此商品存在。"_s);
    }

    // A delivery beyond the stock carries the desktop's warning for the line.
    void issueWarnsOfOversell()
    {
        auto phone = admin();
        const QString id = uuid();
        QCOMPARE(newDoc(*phone, id, u"issue"_s, u"C001"_s).status, 200);
        // 15 of G1 against a stock of 10 is still applied (200), with a warning for that line; 1
        // of G2 is within its stock of 5, so it has no warning.
        const FloorReply r = phone->post(u"/api/docs/%1/batches"_s.arg(id),
                                         batch(uuid(), {scan(u"G1"_s, u"15"_s), scan(u"G2"_s, u"1"_s)}));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.object().value(u"warnings"_s).toArray(),
                 QJsonArray({u"商品【G1 矿泉水】在仓库【主仓库】：库存 10 → -5"_s}));
        // The stock shown is the warehouse's stock before the delivery, not after it.
        QCOMPARE(lineOf(r, u"G1"_s).value(u"stock"_s).toString(), u"10"_s);
        const mx::bills::BillDraft d = loadBill(u"SXCH"_s, billCodeOf(id));
        // The first line is G1, the first goods scanned: 15 × 3 = 45.
        QCOMPARE(m(qPrintable(d.lines[0].SpMoney)), m("45")); // at the sale price 3
    }

    // Numbers by the desktop's rules and texts; a refused batch stores nothing.
    void numbers_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("text");
        // The title of column 5 of the receipt grid, which the desktop's messages name.
        const QString title = billtest::billType(u"CKJH"_s).grid[5].title;
        QTest::newRow("not a number") << u"abc"_s << u"提示：第1行的“%1”不是有效的数字：abc"_s.arg(title);
        QTest::newRow("five decimals") << u"1.23456"_s << u"提示：第1行的“%1”不是有效的数字：1.23456"_s.arg(title);
        QTest::newRow("negative") << u"-1"_s << u"提示：第1行的“%1”必须大于 0：-1"_s.arg(title);
        QTest::newRow("zero") << u"0"_s << u"提示：第1行的“%1”必须大于 0：0"_s.arg(title);
        QTest::newRow("huge") << u"100000000001"_s
                              << u"提示：第1行的“%1”超出允许的范围（绝对值不能超过100,000,000,000）：100000000001"_s.arg(title);
        // Even a value past any usable number gets the range text, not the text for something that
        // is not a number.
        QTest::newRow("beyond any number") << u"99999999999999999999999"_s
                                           << u"提示：第1行的“%1”超出允许的范围（绝对值不能超过100,000,000,000）：99999999999999999999999"_s.arg(title);
    }
    void numbers()
    {
        QFETCH(QString, qty);
        QFETCH(QString, text);
        auto phone = admin();
        const QString id = uuid(), b = uuid();
        QCOMPARE(newDoc(*phone, id, u"receive"_s, u"S001"_s).status, 200);
        const FloorReply r = phone->post(u"/api/docs/%1/batches"_s.arg(id), batch(b, {scan(u"G1"_s, qty)}));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.error(), text);
        // A refused batch creates no bill and records no batch row under its id.
        QCOMPARE(billCodeOf(id), QString());
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM FloorBatch WHERE BatchID = :b"_s, {{u":b"_s, b}}).toInt(), 0);
    }

    // Lines that add up beyond the limit: refused, the stored draft as it was.
    void sumBeyondTheLimit()
    {
        auto phone = admin();
        const QString id = uuid();
        QCOMPARE(newDoc(*phone, id, u"receive"_s, u"S001"_s).status, 200);
        // 40,000,000,000 alone is within the limit of 100,000,000,000.
        QCOMPARE(phone->post(u"/api/docs/%1/batches"_s.arg(id), batch(uuid(), {scan(u"G2"_s, u"40000000000"_s)})).status, 200);
        // 40,000,000,000 + 70,000,000,000 = 110,000,000,000 is beyond the limit, so the whole
        // batch is refused.
        const FloorReply r = phone->post(u"/api/docs/%1/batches"_s.arg(id), batch(uuid(), {scan(u"G2"_s, u"70000000000"_s)}));
        QCOMPARE(r.status, 400);
        QVERIFY2(r.error().contains(u"超出允许的范围"_s), qPrintable(r.error()));
        // The stored line keeps the first batch's quantity.
        QCOMPARE(m(qPrintable(loadBill(u"CKJH"_s, billCodeOf(id)).lines[0].SpQty)), m("40000000000"));
    }

    // The desktop deleted or audited the draft meanwhile: the phone is told, nothing is
    // stored in its place.
    void desktopActedMeanwhile()
    {
        auto phone = admin();
        mx::bills::BillService service(db(), m_set->params());
        const auto &type = billtest::billType(u"CKJH"_s);
        const QString gone = uuid(), audited = uuid();
        // Both documents get a bill with 1 of G2 before the desktop acts on them.
        for (const QString &id : {gone, audited}) {
            QCOMPARE(newDoc(*phone, id, u"receive"_s, u"S001"_s).status, 200);
            QCOMPARE(phone->post(u"/api/docs/%1/batches"_s.arg(id), batch(uuid(), {scan(u"G2"_s, u"1"_s)})).status, 200);
        }
        // The desktop deletes the first bill.
        QVERIFY(service.remove(type, billCodeOf(gone)).ok);
        FloorReply r = phone->post(u"/api/docs/%1/batches"_s.arg(gone), batch(uuid(), {scan(u"G2"_s, u"1"_s)}));
        // A deleted bill answers 410 to batches, reads and audits alike.
        QCOMPARE(r.status, 410);
        QCOMPARE(r.error(), u"单据已被其他用户删除。"_s);
        QCOMPARE(phone->get(u"/api/docs/"_s + gone).status, 410);
        QCOMPARE(phone->post(u"/api/docs/%1/audit"_s.arg(gone), QJsonObject{}).status, 410);
        // No bill was recreated in place of the deleted one.
        QVERIFY(!service.state(type, billCodeOf(gone)).exists);

        // The desktop audits the second bill.
        QVERIFY(service.audit(type, billCodeOf(audited)).ok);
        r = phone->post(u"/api/docs/%1/batches"_s.arg(audited), batch(uuid(), {scan(u"G2"_s, u"1"_s)}));
        // An audited bill takes no more scans (409), and the refusal uses the desktop's own text.
        QCOMPARE(r.status, 409);
        QCOMPARE(r.error(), type.msg.editAudited);
        r = phone->post(u"/api/docs/%1/audit"_s.arg(audited), QJsonObject{});
        QCOMPARE(r.status, 409);
        QCOMPARE(r.error(), type.msg.alreadyAudited);
        // It can still be read, and it shows as audited.
        r = phone->get(u"/api/docs/"_s + audited);
        QCOMPARE(r.status, 200);
        QVERIFY(r.object().value(u"audited"_s).toBool());
        QCOMPARE(m(qPrintable(loadBill(u"CKJH"_s, billCodeOf(audited)).lines[0].SpQty)), m("1"));
        // The desktop audit booked the 1 of G2, so the stock is put back.
        billtest::setStock(db(), m_main, u"G2"_s, m("5"), m("5"), m("10"));
    }

    // Audit from the phone with the desktop's texts; without the right, the desktop's refusal.
    void auditAndRights()
    {
        auto phone = admin();
        const QString id = uuid();
        QCOMPARE(newDoc(*phone, id, u"receive"_s, u"S001"_s).status, 200);
        QCOMPARE(phone->post(u"/api/docs/%1/batches"_s.arg(id), batch(uuid(), {scan(u"G2"_s, u"2"_s)})).status, 200);

        // 003 holds no right; 004 may only enter receipts.
        FloorClient none(*m_server), enterOnly(*m_server);
        QCOMPARE(none.login(u"003"_s, u"pw3"_s).status, 200);
        QCOMPARE(enterOnly.login(u"004"_s, u"pw4"_s).status, 200);
        // Without any right, creating a document, adding to one and reading one are all 403.
        FloorReply r = newDoc(none, uuid(), u"receive"_s, u"S001"_s);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.error(), NoRight);
        r = none.post(u"/api/docs/%1/batches"_s.arg(id), batch(uuid(), {scan(u"G2"_s, u"1"_s)}));
        QCOMPARE(r.status, 403);
        QCOMPARE(none.get(u"/api/docs/"_s + id).status, 403);
        // The receipt right does not open stock-takes or deliveries.
        QCOMPARE(newDoc(enterOnly, uuid(), u"count"_s).status, 403);
        QCOMPARE(newDoc(enterOnly, uuid(), u"issue"_s, u"C001"_s).status, 403);
        // Entering scans on a receipt another operator created is allowed with the receipt-entry
        // right alone.
        QCOMPARE(enterOnly.post(u"/api/docs/%1/batches"_s.arg(id), batch(uuid(), {scan(u"G2"_s, u"1"_s)})).status, 200);
        r = enterOnly.post(u"/api/docs/%1/audit"_s.arg(id), QJsonObject{});
        QCOMPARE(r.status, 403);
        QCOMPARE(r.error(), NoRight);
        // The refused audit left the bill unaudited.
        QVERIFY(!mx::bills::BillService(db(), m_set->params()).state(billtest::billType(u"CKJH"_s), billCodeOf(id)).IsSH);

        r = phone->post(u"/api/docs/%1/audit"_s.arg(id), QJsonObject{});
        QCOMPARE(r.status, 200);
        QVERIFY(r.object().value(u"audited"_s).toBool());
        QCOMPARE(r.object().value(u"message"_s).toString(), u"单据审核成功。"_s);
        // 5 + 1 (004's batch) + 2 = 8 of G2 after the audit.
        QCOMPARE(billtest::stock(db(), m_main, u"G2"_s).count, m("8"));
        billtest::setStock(db(), m_main, u"G2"_s, m("5"), m("5"), m("10"));
    }

    void badDocuments_data()
    {
        // Each row's body is posted as it is, and no FloorDoc row may be left behind for its
        // docId.
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // Every body gets a fresh docId; warehouse "1" stands for the main warehouse and is
        // replaced in the test function.
        const auto doc = [](const QString &kind, const QString &warehouse, const QString &partner) {
            return QJsonObject{{u"docId"_s, uuid()}, {u"kind"_s, kind}, {u"warehouse"_s, warehouse}, {u"partner"_s, partner}};
        };
        QTest::newRow("unknown kind") << doc(u"transfer"_s, u"1"_s, u"S001"_s) << 400 << u"单据类型“transfer”无效。"_s;
        QTest::newRow("unknown warehouse") << doc(u"receive"_s, u"1 OR 1=1"_s, u"S001"_s) << 400
                                           << u"仓库“1 OR 1=1”不存在。"_s;
        QTest::newRow("hostile partner") << doc(u"receive"_s, u"1"_s, u"' OR ''='"_s) << 400
                                         << u"没有简码或名称含有“' OR ''='”的往来单位，请重新输入或按回车从列表中选择。"_s;
        // A delivery with an empty partner gets the desktop's text for a missing partner.
        QTest::newRow("no partner") << doc(u"issue"_s, u"1"_s, u""_s) << 400
                                    << billtest::billType(u"SXCH"_s).msg.partnerMissing;
        QTest::newRow("doc id not a UUID") << QJsonObject{{u"docId"_s, u"../x"_s}, {u"kind"_s, u"receive"_s}, {u"warehouse"_s, u"1"_s}}
                                           << 400 << u"“docId”不是有效的编号。"_s;
    }
    void badDocuments()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, text);
        auto phone = admin();
        // Warehouse ids come from the database, so "1" is swapped for the real main id; other
        // warehouse values are kept as they are.
        if (body.value(u"warehouse"_s).toString() == u"1"_s)
            body.insert(u"warehouse"_s, QString::number(m_main));
        const FloorReply r = phone->post(u"/api/docs"_s, body);
        QCOMPARE(r.status, status);
        QCOMPARE(r.error(), text);
        QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM FloorDoc WHERE DocID = :d"_s, {{u":d"_s, body.value(u"docId"_s).toString()}})
                     .toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFloorDocs)
#include "test_floordocs.moc"
