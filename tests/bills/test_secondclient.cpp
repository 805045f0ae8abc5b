// Another client acting between a look at a bill and the write that depends on
// it, on both editions: the second client is a second connection to the same
// account set, and it acts exactly at the service's race moments.
#include "billfixture.h"
#include "financefixture.h"
#include "core/bills/billservice.h"
#include "core/data/numbering.h"
#include "core/masterdata/registerservice.h"
#include "tests/support/testaccountset.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;
using mx::bills::RaceMoment;

namespace {

// Our client and another one on the same account set, each with its bill
// service.
struct Clients {
    mx::test::TestAccountSet set;
    std::unique_ptr<mx::Database> otherDb;
    mx::SysParams otherParams;
    std::unique_ptr<BillService> ours, other;
    int w = 0;

    bool ready()
    {
        if (!set.ok())
            return false;
        set.params().CurUserName = u"本机"_s;
        otherParams.CurUserName = u"他人"_s;
        w = addWarehouse(set.db(), u"总仓"_s);
        otherDb = set.openAnother(u"other"_s);
        if (!otherDb)
            return false;
        ours = std::make_unique<BillService>(set.db(), set.params());
        other = std::make_unique<BillService>(*otherDb, otherParams);
        return true;
    }
    mx::Database &db() { return set.db(); }

    mx::bills::BillDraft bill(const mx::bills::BillType &t, const QString &note = u"本机的行"_s)
    {
        if (t.isFinance()) { // an income bill: one fee line
            mx::bills::BillDraft d;
            d.BillCode = u"x"_s;
            d.person = u"张三"_s;
            d.bank = bankText(bank ? bank : (bank = addBank(db(), u"工商银行"_s)));
            d.feeLines = {{0, u"房租"_s, u"100"_s, note}};
            return d;
        }
        mx::bills::BillDraft d = draft(t, w);
        if (t.isTransfer())
            d.outWarehouse = mx::DisplayText(source ? source : (source = addWarehouse(db(), u"源仓"_s)), u"源仓"_s);
        d.lines = {t.isStockTake() ? takeLine(u"G1"_s, u"8"_s, u"10"_s) : goodsLine(u"G1"_s, u"2"_s, u"3"_s)};
        d.lines[0].SpNote = note;
        return d;
    }
    QString save(const mx::bills::BillType &t, BillService &by)
    {
        mx::bills::BillDraft d = bill(t, &by == ours.get() ? u"本机的行"_s : u"他人的行"_s);
        return by.saveNew(t, d).ok ? d.BillCode : QString();
    }
    int count(const QString &sql) { return db().scalar(sql).toInt(); }
    // The note of the bill's first line as stored.
    QString storedNote(const mx::bills::BillType &t, const QString &code)
    {
        return db()
            .scalar(u"SELECT "_s + (t.isFinance() ? u"FeeNote"_s : u"SpNote"_s) + u" FROM "_s + t.linesTable()
                        + u" WHERE BillCode = :c"_s,
                    {{u":c"_s, code}})
            .toString();
    }
    int bank = 0, source = 0;
};

void setNote(mx::bills::BillDraft &d, const QString &note)
{
    if (!d.feeLines.empty())
        d.feeLines[0].FeeNote = note;
    else
        d.lines[0].SpNote = note;
}

#define CLIENTS(c)                                                                                                     \
    Clients c;                                                                                                         \
    c.ready();                                                                                                         \
    MX_REQUIRE_ACCOUNT_SET(c.set);                                                                                     \
    QVERIFY(c.otherDb)

} // namespace

class TestSecondClient : public QObject {
    Q_OBJECT
private slots:
    // The other client audits, un-audits or deletes the bill after our checks
    // passed and before our transaction: ours reports what it finds then, and
    // stock moves once.
    void auditAfterAnotherClientActed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("ourStep");   // audit, entry audit, unaudit
        QTest::addColumn<QString>("theirStep"); // what the other client does meanwhile
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("count"); // the stock afterwards
        const QString deletedCKJH = billType(u"CKJH"_s).msg.noBillAudit;
        QTest::newRow("audit, deleted") << u"CKJH"_s << u"audit"_s << u"delete"_s << deletedCKJH << u""_s;
        QTest::newRow("entry audit, deleted") << u"CKJH"_s << u"entry audit"_s << u"delete"_s << deletedCKJH << u""_s;
        QTest::newRow("stock-take audit, deleted")
            << u"KCPD"_s << u"audit"_s << u"delete"_s << billType(u"KCPD"_s).msg.noBillAudit << u""_s;
        QTest::newRow("audit, audited") << u"CKJH"_s << u"audit"_s << u"audit"_s
                                        << billType(u"CKJH"_s).msg.alreadyAudited << u"2"_s;
        QTest::newRow("unaudit, unaudited and deleted")
            << u"SXCH"_s << u"unaudit"_s << u"unaudit+delete"_s << billType(u"SXCH"_s).msg.noBillUnaudit << u"0"_s;
        QTest::newRow("unaudit, unaudited")
            << u"SXCH"_s << u"unaudit"_s << u"unaudit"_s << billType(u"SXCH"_s).msg.alreadyUnaudited << u"0"_s;
    }
    void auditAfterAnotherClientActed()
    {
        QFETCH(QString, code);
        QFETCH(QString, ourStep);
        QFETCH(QString, theirStep);
        QFETCH(QString, text);
        QFETCH(QString, count);
        CLIENTS(c);
        const auto &t = billType(code);
        const QString bill = c.save(t, *c.ours);
        QVERIFY(!bill.isEmpty());
        const bool unaudit = ourStep == u"unaudit"_s;
        if (unaudit)
            QVERIFY(c.ours->audit(t, bill).ok);
        int calls = 0;
        c.ours->setRaceHook([&](RaceMoment moment, const QString &at) {
            if (moment == RaceMoment::FlagFlipped)
                return;
            ++calls;
            QCOMPARE(moment, unaudit ? RaceMoment::BeforeUnaudit : RaceMoment::BeforeAudit);
            QCOMPARE(at, bill);
            if (theirStep.startsWith(u"unaudit"_s))
                QVERIFY(c.other->unaudit(t, bill).ok);
            if (theirStep == u"audit"_s)
                QVERIFY(c.other->audit(t, bill).ok);
            if (theirStep.endsWith(u"delete"_s))
                QVERIFY(c.other->remove(t, bill).ok);
        });
        const mx::Outcome o = unaudit ? c.ours->unaudit(t, bill)
                                      : c.ours->audit(t, bill,
                                                      ourStep == u"entry audit"_s ? mx::bills::AuditOrigin::EntryWindow
                                                                                  : mx::bills::AuditOrigin::ListWindow);
        QCOMPARE(calls, 1);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, text);
        QVERIFY(!c.db().inTransaction());
        const Stock s = stock(c.db(), c.w, u"G1"_s);
        if (count.isEmpty()) {
            QVERIFY(!s.exists);
        } else {
            QCOMPARE(s.count, m(qPrintable(count)));
            const mx::bills::BillState st = c.ours->state(t, bill);
            if (st.exists)
                QCOMPARE(st.SHMan, u"他人"_s);
        }
    }

    // A payment stored after un-audit's first look: the look inside the
    // transaction finds it, and the bill stays audited with its stock.
    void settlementBetweenUnauditChecks()
    {
        CLIENTS(c);
        const auto &t = billType(u"CKJH"_s);
        const QString bill = c.save(t, *c.ours);
        QVERIFY(c.ours->audit(t, bill).ok);
        c.ours->setRaceHook([&](RaceMoment moment, const QString &) {
            if (moment == RaceMoment::FlagFlipped)
                return;
            QCOMPARE(moment, RaceMoment::BeforeUnaudit);
            c.otherDb->exec(u"INSERT INTO JHFK_2 (BillCode, SH, BusBillCode, ThisGet) VALUES ('FK.1', 1, :c, 6)"_s,
                            {{u":c"_s, bill}});
        });
        const mx::Outcome o = c.ours->unaudit(t, bill);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, u"单据去审失败，已发生付款记录，此单据不能去审。"_s);
        const mx::bills::BillState st = c.ours->state(t, bill);
        QVERIFY(st.IsSH);
        QCOMPARE(st.SHMan, u"本机"_s);
        QCOMPARE(stock(c.db(), c.w, u"G1"_s), (Stock{true, m("2"), m("2"), m("6")}));
        QVERIFY(!c.db().inTransaction());
    }

    // Saving an edit of a bill the other client deleted meanwhile stores nothing:
    // no header comes back and no lines are left without one.
    void editOfABillAnotherClientDeleted_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("receipt") << u"CKJH"_s;
        QTest::newRow("stock-take") << u"KCPD"_s;
        QTest::newRow("transfer") << u"CKDB"_s;
    }
    void editOfABillAnotherClientDeleted()
    {
        QFETCH(QString, code);
        CLIENTS(c);
        const auto &t = billType(code);
        mx::bills::BillDraft d = c.bill(t);
        if (t.isTransfer())
            d.outWarehouse = mx::DisplayText(addWarehouse(c.db(), u"源仓"_s), u"源仓"_s);
        QVERIFY(c.ours->saveNew(t, d).ok);
        QVERIFY(c.other->remove(t, d.BillCode).ok);
        d.lines[0].SpNote = u"改过"_s;
        const mx::Outcome o = c.ours->saveEdit(t, d);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, mx::bills::texts::DeletedByOther);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM "_s + t.code), 0);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM "_s + t.linesTable()), 0);
        // The window's audit and print of that bill say the same.
        QCOMPARE(c.ours->audit(t, d.BillCode, mx::bills::AuditOrigin::EntryWindow, d.version).text,
                 mx::bills::texts::DeletedByOther);
        QCOMPARE(c.ours->checkUnchanged(t, d.BillCode, d.version).text, mx::bills::texts::DeletedByOther);
    }

    // Two clients edit one draft. The other saves first; our save of the copy we read
    // before is refused and stores nothing, and neither our audit nor our print of that
    // copy goes through: the stored bill is the other's, unposted. Read again, ours saves.
    void editOfABillAnotherClientSaved_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("purchase receipt") << u"CKJH"_s;
        QTest::newRow("stock-take") << u"KCPD"_s;
        QTest::newRow("transfer") << u"CKDB"_s;
        QTest::newRow("income bill") << u"SRDJ"_s;
    }
    void editOfABillAnotherClientSaved()
    {
        QFETCH(QString, code);
        CLIENTS(c);
        const auto &t = billType(code);
        mx::bills::BillDraft ours = c.bill(t);
        QVERIFY(c.ours->saveNew(t, ours).ok);
        QCOMPARE(ours.version, qint64(0));
        mx::bills::BillDraft theirs;
        QVERIFY(c.other->load(t, ours.BillCode, &theirs).ok);
        setNote(theirs, u"他人改过"_s);
        QVERIFY(c.other->saveEdit(t, theirs).ok);
        QCOMPARE(theirs.version, qint64(1));

        setNote(ours, u"本机改过"_s);
        const mx::Outcome saved = c.ours->saveEdit(t, ours);
        QVERIFY(!saved.ok);
        QCOMPARE(saved.kind, mx::MessageKind::Warning);
        QCOMPARE(saved.text, u"单据已被其他用户修改，请重新打开后再修改。"_s);
        QCOMPARE(ours.version, qint64(0));
        QCOMPARE(c.storedNote(t, ours.BillCode), u"他人改过"_s);
        QVERIFY(!c.db().inTransaction());

        const mx::Outcome audited = c.ours->audit(t, ours.BillCode, mx::bills::AuditOrigin::EntryWindow, ours.version);
        QVERIFY(!audited.ok);
        QCOMPARE(audited.text, mx::bills::texts::ChangedByOther);
        QCOMPARE(c.ours->checkUnchanged(t, ours.BillCode, ours.version).text, mx::bills::texts::ChangedByOther);
        QVERIFY(!c.ours->state(t, ours.BillCode).IsSH);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM StockInfo"_s), 0);

        // Read again, the bill is ours to change, save and audit.
        mx::bills::BillDraft again;
        QVERIFY(c.ours->load(t, ours.BillCode, &again).ok);
        QCOMPARE(again.version, qint64(1));
        QVERIFY(c.ours->checkUnchanged(t, ours.BillCode, again.version).ok);
        setNote(again, u"本机改过"_s);
        const mx::Outcome resaved = c.ours->saveEdit(t, again);
        QVERIFY2(resaved.ok, qPrintable(resaved.text));
        QCOMPARE(again.version, qint64(2));
        QCOMPARE(c.storedNote(t, ours.BillCode), u"本机改过"_s);
        // The other's copy is now the old one.
        QCOMPARE(c.other->saveEdit(t, theirs).text, mx::bills::texts::ChangedByOther);
        const mx::Outcome o = c.ours->audit(t, ours.BillCode, mx::bills::AuditOrigin::EntryWindow, again.version);
        QVERIFY2(o.ok, qPrintable(o.text));
    }

    // An audit guarded by the window's version that races another client's save (between
    // its first look and its transaction) posts nothing of either copy.
    void auditRacingAnotherClientsSave()
    {
        CLIENTS(c);
        const auto &t = billType(u"CKJH"_s);
        mx::bills::BillDraft ours = c.bill(t);
        QVERIFY(c.ours->saveNew(t, ours).ok);
        c.ours->setRaceHook([&](RaceMoment moment, const QString &code) {
            if (moment == RaceMoment::FlagFlipped)
                return;
            QCOMPARE(moment, RaceMoment::BeforeAudit);
            mx::bills::BillDraft theirs;
            QVERIFY(c.other->load(t, code, &theirs).ok);
            theirs.lines[0].SpQty = u"5"_s;
            theirs.lines[0].SpMoney = u"15"_s;
            QVERIFY(c.other->saveEdit(t, theirs).ok);
        });
        const mx::Outcome o = c.ours->audit(t, ours.BillCode, mx::bills::AuditOrigin::EntryWindow, ours.version);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, mx::bills::texts::ChangedByOther);
        QVERIFY(!c.ours->state(t, ours.BillCode).IsSH);
        QVERIFY(!stock(c.db(), c.w, u"G1"_s).exists);
        QVERIFY(!c.db().inTransaction());
    }

    // A register record edited in two dialogs: the later save of the older copy is refused
    // and the first one's change stays.
    void registerRecordEditedInTwoPlaces()
    {
        CLIENTS(c);
        const auto &def = mx::masterdata::registerDef(mx::masterdata::RegisterId::Warehouses);
        mx::masterdata::RegisterService ours(c.db(), def), other(*c.otherDb, def);
        c.db().exec(u"UPDATE ZlCKInfo SET CKMan = '王五', CKLinkMan = '赵六' WHERE ID = :i"_s, {{u":i"_s, c.w}});
        mx::masterdata::Record mine = ours.load(c.w);
        QCOMPARE(mine.value(u"CKName"_s).toString(), u"总仓"_s);
        mx::masterdata::Record theirs = other.load(c.w);
        theirs.insert(u"CKName"_s, u"他人改的仓"_s);
        const mx::Outcome first = other.update(c.w, theirs, u"他人"_s);
        QVERIFY2(first.ok, qPrintable(first.text));
        mine.insert(u"CKName"_s, u"本机改的仓"_s);
        const mx::Outcome o = ours.update(c.w, mine, u"本机"_s);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, u"提示：该记录已被其他用户修改，请重新打开后再修改。"_s);
        QCOMPARE(c.db().scalar(u"SELECT CKName FROM ZlCKInfo WHERE ID = :i"_s, {{u":i"_s, c.w}}).toString(),
                 u"他人改的仓"_s);
        mine = ours.load(c.w);
        mine.insert(u"CKName"_s, u"本机改的仓"_s);
        QVERIFY(ours.update(c.w, mine, u"本机"_s).ok);
        QCOMPARE(c.db().scalar(u"SELECT CKName FROM ZlCKInfo WHERE ID = :i"_s, {{u":i"_s, c.w}}).toString(),
                 u"本机改的仓"_s);
        // Deleted meanwhile: said so.
        QVERIFY(other.remove(c.w).ok);
        QCOMPARE(ours.update(c.w, mine, u"本机"_s).text, u"提示：该记录已不存在，可能已被其他用户删除。"_s);
    }

    // The other client holds a lock in an open transaction (its workstation went silent in
    // the middle of an audit): ours waits a few seconds, then says so and does nothing;
    // once the other's transaction ends ours goes through.
    void lockWaitEndsWithBusyMessage_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("audit of a bill sharing the goods") << u"audit"_s;
        QTest::newRow("save of the bill being audited") << u"save"_s;
    }
    void lockWaitEndsWithBusyMessage()
    {
        QFETCH(QString, step);
        CLIENTS(c);
        if (c.set.edition() != mx::Edition::Server)
            QSKIP("the lock wait limit is the server edition's (SQLite waits its busy timeout)");
        QCOMPARE(c.db().scalar(u"SHOW lock_timeout"_s).toString(), u"5s"_s);
        QCOMPARE(c.db().scalar(u"SHOW statement_timeout"_s).toString(), u"1min"_s);
        const auto &t = billType(u"CKJH"_s);
        mx::bills::BillDraft d = c.bill(t);
        QVERIFY(c.ours->saveNew(t, d).ok);
        c.db().exec(u"INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (:w, 'G1', 1, 1, 3)"_s,
                    {{u":w"_s, c.w}});
        c.otherDb->begin();
        if (step == u"audit"_s)
            c.otherDb->exec(u"UPDATE StockInfo SET SpCount = SpCount WHERE SpCode = 'G1'"_s);
        else
            c.otherDb->exec(u"UPDATE CKJH SET IsSH = IsSH WHERE BillCode = :c"_s, {{u":c"_s, d.BillCode}});
        auto act = [&] {
            if (step == u"audit"_s)
                return c.ours->audit(t, d.BillCode, mx::bills::AuditOrigin::EntryWindow, d.version);
            setNote(d, u"本机改过"_s);
            return c.ours->saveEdit(t, d);
        };
        QElapsedTimer timer;
        timer.start();
        const mx::Outcome o = act();
        const qint64 waited = timer.elapsed();
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Warning);
        QCOMPARE(o.text, u"其他用户正在处理相关单据，请稍后再试。"_s);
        QVERIFY2(waited >= 4000 && waited < 9000, qPrintable(QString::number(waited)));
        QVERIFY(!c.db().inTransaction());
        const mx::bills::BillState st = c.ours->state(t, d.BillCode);
        QVERIFY(!st.IsSH);
        QCOMPARE(st.version, qint64(0));
        QCOMPARE(c.storedNote(t, d.BillCode), u"本机的行"_s);
        QCOMPARE(stock(c.db(), c.w, u"G1"_s).count, m("1"));

        c.otherDb->rollback();
        const mx::Outcome after = act();
        QVERIFY2(after.ok, qPrintable(after.text));
        if (step == u"audit"_s)
            QCOMPARE(stock(c.db(), c.w, u"G1"_s).count, m("3"));
        else
            QCOMPARE(c.storedNote(t, d.BillCode), u"本机改过"_s);
    }

    // A warehouse another client deleted while ours was entering the bill: neither a new
    // bill nor an edit is stored naming it, so no audit can post stock to it.
    void warehouseDeletedByAnotherClient_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("source");
        QTest::newRow("new receipt") << u"CKJH"_s << false << false;
        QTest::newRow("edited receipt") << u"CKJH"_s << true << false;
        QTest::newRow("new stock-take") << u"KCPD"_s << false << false;
        QTest::newRow("transfer destination") << u"CKDB"_s << false << false;
        QTest::newRow("transfer source") << u"CKDB"_s << true << true;
    }
    void warehouseDeletedByAnotherClient()
    {
        QFETCH(QString, code);
        QFETCH(bool, edit);
        QFETCH(bool, source);
        CLIENTS(c);
        const auto &t = billType(code);
        const int kept = addWarehouse(c.db(), u"东区仓"_s);
        const int gone = addWarehouse(c.db(), u"西区仓"_s);
        mx::bills::BillDraft d = c.bill(t);
        d.warehouse = mx::DisplayText(kept, u"东区仓"_s);
        if (t.isTransfer())
            d.outWarehouse = mx::DisplayText(c.w, u"总仓"_s);
        if (edit)
            QVERIFY(c.ours->saveNew(t, d).ok);
        (source ? d.outWarehouse : d.warehouse) = mx::DisplayText(gone, u"西区仓"_s);
        mx::masterdata::RegisterService warehouses(*c.otherDb,
                                                   mx::masterdata::registerDef(mx::masterdata::RegisterId::Warehouses));
        QVERIFY(warehouses.remove(gone).ok);
        const mx::Outcome o = edit ? c.ours->saveEdit(t, d) : c.ours->saveNew(t, d);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, mx::bills::texts::SaveErrorPrefix + u"仓库【%1)西区仓】已不存在（可能已被其他用户删除），请重新选择仓库。"_s.arg(gone));
        const QString names = t.isTransfer() ? u"InCK = :w OR OutCK = :w"_s : u"CKid = :w"_s;
        QCOMPARE(c.db().scalar(u"SELECT COUNT(*) FROM "_s + t.code + u" WHERE "_s + names, {{u":w"_s, gone}}).toInt(), 0);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM "_s + t.code), edit ? 1 : 0);
    }

    // The other client saves a bill under the very code ours has just drawn: ours
    // draws the next and stores everything under it.
    void numberTakenByAnotherClient()
    {
        CLIENTS(c);
        const auto &t = billType(u"CKJH"_s);
        QStringList drawn, theirs;
        c.ours->setRaceHook([&](RaceMoment moment, const QString &code) {
            QCOMPARE(moment, RaceMoment::CodeDrawn);
            drawn << code;
            if (drawn.size() == 1)
                theirs << c.save(t, *c.other);
        });
        mx::bills::BillDraft d = c.bill(t);
        const mx::Outcome o = c.ours->saveNew(t, d);
        QVERIFY2(o.ok, qPrintable(o.text));
        // The number is drawn again inside the save's transaction: the next one at once.
        QCOMPARE(drawn.size(), 1);
        QCOMPARE(theirs, QStringList{drawn[0]});
        const QString day = u"JH."_s + QDate::currentDate().toString(u"yyyyMMdd"_s);
        QCOMPARE(drawn[0], day + u"-00001"_s);
        QCOMPARE(d.BillCode, day + u"-00002"_s);
        auto note = [&](const QString &bill) {
            return c.db().scalar(u"SELECT SpNote FROM CKJH_2 WHERE BillCode = :c"_s, {{u":c"_s, bill}}).toString();
        };
        QCOMPARE(note(drawn[0]), u"他人的行"_s);
        QCOMPARE(note(d.BillCode), u"本机的行"_s);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM CKJH_2"_s), 2);
        QCOMPARE(c.ours->state(t, drawn[0]).OperMan, u"他人"_s);
    }

    // Other clients save the number ours has drawn before every save of ours, as
    // many clients saving one bill type at once do: each save of ours still stores
    // its bill at the first attempt, under the next free number, never refusing
    // with "codes taken".
    void numberTakenBeforeEverySave()
    {
        CLIENTS(c);
        const auto &t = billType(u"SXCH"_s);
        int draws = 0;
        c.ours->setRaceHook([&](RaceMoment, const QString &code) {
            ++draws;
            QCOMPARE(c.save(t, *c.other), code);
        });
        const QString day = u"SX."_s + QDate::currentDate().toString(u"yyyyMMdd"_s);
        for (int i = 1; i <= 3; ++i) {
            mx::bills::BillDraft d = c.bill(t);
            const mx::Outcome o = c.ours->saveNew(t, d);
            QVERIFY2(o.ok, qPrintable(o.text));
            QCOMPARE(draws, i);
            QCOMPARE(d.BillCode, day + u'-' + QString::number(2 * i).rightJustified(5, u'0'));
            QCOMPARE(c.ours->state(t, d.BillCode).OperMan, u"本机"_s);
        }
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM SXCH"_s), 6);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM SXCH WHERE OperMan = '本机'"_s), 3);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM SXCH_2 WHERE SpNote = '本机的行'"_s), 3);
        QVERIFY(!c.db().inTransaction());
    }

    // The day's numbers are used up (the highest code is the 99999th and the one
    // after it is stored too): the save tries each attempt, then says so and stores
    // nothing of its own.
    void numbersRunOut()
    {
        CLIENTS(c);
        const auto &t = billType(u"SXCH"_s);
        const QString day = u"SX."_s + QDate::currentDate().toString(u"yyyyMMdd"_s);
        for (const QString &code : QStringList{day + u"-99999"_s, day + u"-100000"_s})
            c.db().exec(u"INSERT INTO SXCH (BillCode, dDate, IsSH, OperMan) VALUES (:c, :d, FALSE, '他人')"_s,
                        {{u":c"_s, code}, {u":d"_s, QDate::currentDate()}});
        int attempts = 0;
        c.ours->setRaceHook([&](RaceMoment, const QString &) { ++attempts; });
        mx::bills::BillDraft d = c.bill(t);
        const mx::Outcome o = c.ours->saveNew(t, d);
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Warning);
        QCOMPARE(o.text, u"提示：单据编号多次被其他用户同时占用，本单据未保存，请重新保存。"_s);
        QCOMPARE(attempts, mx::CodeAttempts);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM SXCH"_s), 2);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM SXCH WHERE OperMan = '本机'"_s), 0);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM SXCH_2"_s), 0);
        QVERIFY(!c.db().inTransaction());
    }

    // An edit whose line insert fails (a goods code too long for its column)
    // rolls back: the old header and lines are all still there.
    void failedEditKeepsTheBill()
    {
        CLIENTS(c);
        const auto &t = billType(u"CKJH"_s);
        mx::bills::BillDraft d = draft(t, c.w);
        d.lines = {goodsLine(u"G1"_s, u"2"_s, u"3"_s), goodsLine(u"G2"_s, u"1.5"_s, u"4"_s)};
        QVERIFY(c.ours->saveNew(t, d).ok);

        mx::bills::BillDraft edit = d;
        edit.person = u"李四"_s;
        edit.lines = {goodsLine(u"G1"_s, u"9"_s, u"9"_s), goodsLine(QString(300, u'X'), u"1"_s, u"1"_s)};
        edit.lines[0].SH = 1;
        edit.lines[1].SH = 2;
        const mx::Outcome o = c.ours->saveEdit(t, edit);
        QVERIFY(!o.ok);
        QVERIFY2(o.text.startsWith(u"提示："_s) && o.text.size() > 3, qPrintable(o.text));
        QVERIFY(!c.db().inTransaction());

        const mx::bills::BillState st = c.ours->state(t, d.BillCode);
        QCOMPARE(st.BillMoney, m("12"));
        QCOMPARE(st.NotGetMoney, m("12"));
        QCOMPARE(c.db().scalar(u"SELECT JhMan FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, d.BillCode}}).toString(),
                 u"张三"_s);
        mx::bills::BillDraft back;
        QVERIFY(c.ours->load(t, d.BillCode, &back).ok);
        QCOMPARE(int(back.lines.size()), 2);
        QCOMPARE(back.lines[0].SpCode, u"G1"_s);
        QCOMPARE(back.lines[0].SpQty, u"2"_s);
        QCOMPARE(back.lines[0].SpMoney, u"6"_s);
        QCOMPARE(back.lines[1].SpCode, u"G2"_s);
        QCOMPARE(back.lines[1].SpQty, u"1.5"_s);
        QCOMPARE(back.lines[1].SpPrice, u"4"_s);
    }

    // Goods whose code another client stored between the uniqueness check and the
    // insert (a trigger stands in for that client: it stores the same code
    // first): the unique index refuses, and the user reads the register's
    // uniqueness message.
    void uniqueIndexHitGivesTheUniquenessMessage()
    {
        CLIENTS(c);
        const bool server = c.set.edition() == mx::Edition::Server;
        QSqlQuery q(c.db().handle());
        const QString copy =
            u"INSERT INTO ZlSpInfo (SpCode, SpName, SpState) VALUES (NEW.SpCode, '另一客户端', '启用')"_s;
        if (server) {
            QVERIFY2(q.exec(u"CREATE FUNCTION other_client() RETURNS trigger "
                            u"LANGUAGE plpgsql AS $$ BEGIN "
                            "IF pg_trigger_depth() = 1 THEN "_s
                            + copy + u"; END IF; RETURN NEW; END $$"_s),
                     qPrintable(q.lastError().text()));
            QVERIFY2(q.exec(u"CREATE TRIGGER other_client BEFORE INSERT ON ZlSpInfo "
                            u"FOR EACH ROW "
                            "EXECUTE FUNCTION other_client()"_s),
                     qPrintable(q.lastError().text()));
        } else {
            QVERIFY2(q.exec(u"CREATE TEMP TRIGGER other_client BEFORE INSERT ON ZlSpInfo "
                            "WHEN NEW.SpName <> '另一客户端' BEGIN "_s
                            + copy + u"; END"_s),
                     qPrintable(q.lastError().text()));
        }
        const int classId =
            c.db().scalar(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '五金') RETURNING MainID"_s).toInt();
        const QString cls = mx::DisplayText(classId, u"五金"_s);
        const auto &def = mx::masterdata::registerDef(mx::masterdata::RegisterId::Goods);
        mx::masterdata::RegisterService svc(c.db(), def);
        const mx::masterdata::Record r{{u"SpCode"_s, u"G9"_s},
                                       {u"SpName"_s, u"螺丝"_s},
                                       {u"ClassID"_s, cls},
                                       {u"SpState"_s, u"启用"_s},
                                       {u"SpDw"_s, u"个"_s}};
        const mx::Outcome o = svc.insert(r, u"op"_s);
        QVERIFY(!o.ok);
        QCOMPARE(o.text, def.uniqueMessage);
        QCOMPARE(o.field, def.codeField);
        QCOMPARE(c.count(u"SELECT COUNT(*) FROM ZlSpInfo"_s), 0);
        QVERIFY(!c.db().inTransaction());
    }
};

QTEST_GUILESS_MAIN(TestSecondClient)
#include "test_secondclient.moc"
