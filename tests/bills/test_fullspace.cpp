// Saving, auditing, un-auditing and settling while the engine runs out of space at every
// point in turn: each failure is told as a full disk in the user's words, leaves the
// account set whole and as it was, and the same work succeeds once there is room.
#include "financefixture.h"
#include "core/data/schema.h"
#include "core/masterdata/goodsimport.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/testaccountset.h"
#include "tests/support/wholeness.h"

#include <QtTest>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace billtest;
using mx::bills::BillService;
using mx::bills::findBillType;

namespace {

// Makes the engine report a full disk once `units` more units of room are used up.
// SQLite: pages written to its log (the log emptied first, then a file-size limit on the
// process: the write fails as on a full disk, with SQLITE_FULL or an I/O error carrying
// EFBIG). PostgreSQL: rows written (a trigger on every table raising disk_full, SQLSTATE
// 53100, with the server's own words).
class EngineSpace {
public:
    explicit EngineSpace(mx::Database &db) : m_db(db)
    {
        if (db.edition() == mx::Edition::Access)
            return;
        db.exec(u"CREATE OR REPLACE FUNCTION mx_space_used() RETURNS trigger LANGUAGE plpgsql AS $$ "
                u"DECLARE remaining int := COALESCE(NULLIF(current_setting('mx.space_left', true), ''), '-1')::int; "
                u"BEGIN "
                u"  IF remaining < 0 THEN RETURN NULL; END IF; "
                u"  IF remaining = 0 THEN "
                u"    RAISE EXCEPTION 'could not extend file \"base/1/2\": No space left on device' "
                u"      USING ERRCODE = 'disk_full'; "
                u"  END IF; "
                u"  PERFORM set_config('mx.space_left', (remaining - 1)::text, false); "
                u"  RETURN NULL; "
                u"END $$"_s);
        for (const auto &t : mx::schema::accountSetTables())
            db.exec(u"CREATE TRIGGER mx_space AFTER INSERT OR UPDATE OR DELETE ON "_s + t.name
                    + u" FOR EACH ROW EXECUTE FUNCTION mx_space_used()"_s);
    }
    ~EngineSpace() { unlimited(); }

    void allow(int units)
    {
        if (m_db.edition() == mx::Edition::Access) {
            m_db.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
            const int page = m_db.scalar(u"PRAGMA page_size"_s).toInt();
            m_limit.emplace(rlim_t(WalHeader + units * (page + FrameHeader)));
        } else {
            m_db.exec(u"SELECT set_config('mx.space_left', :n, false)"_s, {{u":n"_s, QString::number(units)}});
        }
    }
    void unlimited()
    {
        if (m_db.edition() == mx::Edition::Access)
            m_limit.reset();
        else
            m_db.exec(u"SELECT set_config('mx.space_left', '-1', false)"_s);
    }

private:
    static constexpr int WalHeader = 32, FrameHeader = 24;
    mx::Database &m_db;
    std::optional<mx::test::FileSizeLimit> m_limit;
};

struct Fixture {
    mx::test::TestAccountSet set;
    int w = 0, bank = 0;
    std::unique_ptr<BillService> service;

    bool ready()
    {
        if (!set.ok())
            return false;
        set.params().CurUserName = u"审核员"_s;
        w = addWarehouse(set.db(), u"总仓"_s);
        for (int i = 1; i <= Lines; ++i)
            addGoods(set.db(), u"G%1"_s.arg(i), u"货品%1"_s.arg(i));
        addPartner(set.db(), u"S01"_s, u"东方公司"_s);
        bank = addBank(set.db(), u"工商银行"_s);
        service = std::make_unique<BillService>(set.db(), set.params());
        return true;
    }
    mx::Database &db() { return set.db(); }

    // A purchase of many goods, so its save and audit need room for many rows.
    mx::bills::BillDraft purchase()
    {
        const auto &t = *findBillType(u"CKJH"_s);
        mx::bills::BillDraft d = draft(t, w);
        for (int i = 1; i <= Lines; ++i)
            d.lines.push_back(goodsLine(u"G%1"_s.arg(i), u"3"_s, u"2.5"_s));
        return d;
    }

    static constexpr int Lines = 60;
};

#define FIXTURE(f)                                                                                                     \
    Fixture f;                                                                                                         \
    f.ready();                                                                                                         \
    MX_REQUIRE_ACCOUNT_SET(f.set)

// Runs `op` with room for 0, 1, 2, … more units until it succeeds. Every failure must say
// that the room ran out (what failed in front, no engine English), keep the account set
// whole and leave `unchanged` true. Returns the number of failures seen.
int untilItFits(mx::Database &db, EngineSpace &space, const QString &prefix, const std::function<mx::Outcome()> &op,
                const std::function<bool()> &unchanged)
{
    int failures = 0;
    for (int units = 0; units < 2000; ++units) {
        space.allow(units);
        const mx::Outcome o = op();
        space.unlimited();
        if (o.ok)
            return failures;
        ++failures;
        if (!o.text.startsWith(prefix + u"磁盘空间不足："_s)
            && !o.text.startsWith(prefix + u"文件超过了系统允许的大小："_s)) {
            qWarning().noquote() << "after" << units << "units:" << o.text;
            return -1;
        }
        if (o.text.contains(u"disk is full"_s) || o.text.contains(u"Unable"_s)) {
            qWarning().noquote() << "engine text shown:" << o.text;
            return -1;
        }
        if (const QStringList p = mx::test::wholenessProblems(db); !p.isEmpty()) {
            qWarning().noquote() << "after" << units << "units:" << p.join(u"; "_s);
            return -1;
        }
        if (!unchanged()) {
            qWarning().noquote() << "after" << units << "units: the failed work left changes";
            return -1;
        }
    }
    return -1;
}

qint64 count(mx::Database &db, const QString &sql)
{
    return db.scalar(sql).toLongLong();
}

} // namespace

class TestFullSpace : public QObject {
    Q_OBJECT
private slots:
    void saveAuditUnauditUntilTheyFit()
    {
        FIXTURE(f);
        // Quiet: each failure logs the engine's own words, as it should.
        QLoggingCategory::setFilterRules(u"mxstock.failure.warning=false"_s);
        EngineSpace space(f.db());
        const auto &t = *findBillType(u"CKJH"_s);

        mx::bills::BillDraft d = f.purchase();
        const int saves = untilItFits(
            f.db(), space, mx::bills::texts::SaveErrorPrefix,
            [&] {
                d.BillCode = t.prefix + u"new"_s;
                return f.service->saveNew(t, d);
            },
            [&] { return count(f.db(), u"SELECT COUNT(*) FROM CKJH"_s) == 0
                         && count(f.db(), u"SELECT COUNT(*) FROM CKJH_2"_s) == 0; });
        QVERIFY2(saves > 0, "the save never ran out of room");
        QCOMPARE(count(f.db(), u"SELECT COUNT(*) FROM CKJH_2"_s), qint64(Fixture::Lines));

        const QString code = d.BillCode;
        const auto audited = [&] {
            return f.db().scalar(u"SELECT IsSH FROM CKJH WHERE BillCode = :c"_s, {{u":c"_s, code}}).toBool();
        };
        const int audits = untilItFits(
            f.db(), space, mx::bills::texts::ListAuditFailed, [&] { return f.service->audit(t, code); },
            [&] { return !audited() && count(f.db(), u"SELECT COUNT(*) FROM StockInfo WHERE SpCount <> 0"_s) == 0; });
        QVERIFY2(audits > 0, "the audit never ran out of room");
        QVERIFY(audited());
        QCOMPARE(stock(f.db(), f.w, u"G7"_s).count, m("3"));

        const int unaudits = untilItFits(
            f.db(), space, t.msg.unauditFailedPrefix, [&] { return f.service->unaudit(t, code); },
            [&] { return audited() && stock(f.db(), f.w, u"G7"_s).count == m("3"); });
        QVERIFY2(unaudits > 0, "the un-audit never ran out of room");
        QVERIFY(!audited());
        QVERIFY(mx::test::wholenessProblems(f.db()).isEmpty());

        // Another client opens the account set afterwards and finds it whole.
        auto other = f.set.openAnother(u"after"_s);
        QVERIFY(other);
        QCOMPARE(mx::test::wholenessProblems(*other), QStringList());
    }

    // A receipt's audit moves the settled amount, the partner's and the bank's balances in
    // one transaction: out of room, none of them moves.
    void settlementUntilItFits()
    {
        FIXTURE(f);
        QLoggingCategory::setFilterRules(u"mxstock.failure.warning=false"_s);
        const QString delivery = auditedBill(*f.service, f.db(), u"SXCH"_s, f.w, u"1000"_s);
        QVERIFY(!delivery.isEmpty());
        const auto &t = *findBillType(u"SXSK"_s);
        mx::bills::BillDraft d = settleDraft(t, f.bank, {settleLine(delivery, u"销售出货单"_s, u"600"_s)});
        QVERIFY2(f.service->saveNew(t, d).ok, "receipt not saved");
        const auto figures = [&] {
            return QStringList{settledOf(f.db(), u"SXCH"_s, delivery).toPlainString(),
                               moneyOf(f.db(), u"SELECT YsMoney FROM ZlCustom WHERE CusCode = 'S01'"_s).toPlainString(),
                               moneyOf(f.db(), u"SELECT BankMoney FROM ZlBank WHERE iID = :i"_s, {{u":i"_s, f.bank}})
                                   .toPlainString()};
        };
        const QStringList before = figures();
        EngineSpace space(f.db());
        const int audits = untilItFits(
            f.db(), space, mx::bills::texts::ListAuditFailed, [&] { return f.service->audit(t, d.BillCode); },
            [&] { return figures() == before; });
        QVERIFY2(audits > 0, "the settlement never ran out of room");
        QCOMPARE(settledOf(f.db(), u"SXCH"_s, delivery), m("600"));
        QVERIFY(figures() != before);
    }

    // An import stores all its rows or none, whenever the room runs out.
    void importUntilItFits()
    {
        FIXTURE(f);
        QLoggingCategory::setFilterRules(u"mxstock.failure.warning=false"_s);
        const QStringList header{u"商品编码"_s, u"商品名称"_s, u"计量单位"_s};
        mx::TextTable sheet;
        sheet.name = u"商品"_s;
        sheet.header = header;
        for (int i = 1; i <= 300; ++i)
            sheet.rows << mx::TextRow{i + 1, {u"N%1"_s.arg(i), u"导入商品%1"_s.arg(i), u"个"_s}};
        mx::masterdata::GoodsImportMapping mapping;
        mapping.columns = mx::masterdata::defaultColumns(header);
        mapping.classId = f.db()
                              .scalar(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '五金') RETURNING MainID"_s)
                              .toInt();
        mapping.state = u"启用"_s;
        const qint64 goods = count(f.db(), u"SELECT COUNT(*) FROM ZlSpInfo"_s);
        EngineSpace space(f.db());
        const int imports = untilItFits(
            f.db(), space, u"导入商品资料失败："_s,
            [&] { return mx::masterdata::GoodsImport(f.db()).import(sheet, mapping, u"管理员"_s); },
            [&] { return count(f.db(), u"SELECT COUNT(*) FROM ZlSpInfo"_s) == goods; });
        QVERIFY2(imports > 0, "the import never ran out of room");
        QCOMPARE(count(f.db(), u"SELECT COUNT(*) FROM ZlSpInfo"_s), goods + 300);
    }
};

QTEST_GUILESS_MAIN(TestFullSpace)
#include "test_fullspace.moc"
