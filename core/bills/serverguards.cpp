#include "core/data/operatorroles.h"

#include "core/bills/billtype.h"

using namespace Qt::StringLiterals;

// The server's guards on what only posting may change, built from the bill type table so
// that a new bill type is guarded with its own rights.
namespace mx::server {

namespace {

QString literalList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &i : items)
        quoted << Dialect::quote(i);
    return quoted.join(u", "_s);
}

// Drops and makes the trigger, so running the setup again leaves one of each.
void trigger(QStringList &out, const QString &name, const QString &table, const QString &when,
             const QString &function)
{
    const QString t = u"public."_s + table.toLower();
    out << u"DROP TRIGGER IF EXISTS "_s + name + u" ON "_s + t;
    out << u"CREATE TRIGGER "_s + name + u' ' + when.arg(t) + u" EXECUTE FUNCTION public."_s + function;
}

} // namespace

QStringList guardStatements()
{
    QStringList keys;
    for (const bills::BillType &b : bills::allBillTypes())
        keys << b.rightsKey;
    const QString posting = u"mx_guard_posting("_s + literalList(keys) + u')';
    QStringList out;
    for (const bills::BillType &b : bills::allBillTypes()) {
        const QString audit = u"mx_guard_audit("_s + Dialect::quote(b.rightsKey) + u')';
        trigger(out, u"mx_guard_audit_i"_s, b.code, u"BEFORE INSERT ON %1 FOR EACH ROW WHEN (NEW.issh IS TRUE)"_s, audit);
        trigger(out, u"mx_guard_audit_u"_s, b.code,
                u"BEFORE UPDATE OF issh ON %1 FOR EACH ROW WHEN (OLD.issh IS DISTINCT FROM NEW.issh)"_s, audit);
        trigger(out, u"mx_guard_audit_d"_s, b.code, u"BEFORE DELETE ON %1 FOR EACH ROW WHEN (OLD.issh IS TRUE)"_s, audit);
        // A receipt settles hundreds of bills in one statement: the guard looks at the
        // statement's rows at once (their old and new settled amounts).
        if (b.hasMoney)
            trigger(out, u"mx_guard_settled"_s, b.code,
                    u"AFTER UPDATE ON %1 REFERENCING OLD TABLE AS mx_old NEW TABLE AS mx_new FOR EACH STATEMENT"_s,
                    posting);
    }
    // An audit posts every stock row of a bill in one statement: the guards look at the
    // statement's rows at once, so the right is checked once, not once per row.
    trigger(out, u"mx_guard_stock_i"_s, u"StockInfo"_s,
            u"AFTER INSERT ON %1 REFERENCING NEW TABLE AS mx_new FOR EACH STATEMENT"_s, posting);
    trigger(out, u"mx_guard_stock_u"_s, u"StockInfo"_s,
            u"AFTER UPDATE ON %1 REFERENCING OLD TABLE AS mx_old NEW TABLE AS mx_new FOR EACH STATEMENT"_s, posting);
    trigger(out, u"mx_guard_stock_d"_s, u"StockInfo"_s,
            u"AFTER DELETE ON %1 REFERENCING OLD TABLE AS mx_old FOR EACH STATEMENT"_s, posting);
    trigger(out, u"mx_guard_stock_t"_s, u"StockInfo"_s, u"BEFORE TRUNCATE ON %1 FOR EACH STATEMENT"_s, posting);
    trigger(out, u"mx_guard_balance"_s, u"ZlCustom"_s,
            u"BEFORE UPDATE ON %1 FOR EACH ROW WHEN (OLD.ysmoney IS DISTINCT FROM NEW.ysmoney "
            u"OR OLD.yfmoney IS DISTINCT FROM NEW.yfmoney)"_s,
            posting);
    trigger(out, u"mx_guard_balance_i"_s, u"ZlCustom"_s,
            u"BEFORE INSERT ON %1 FOR EACH ROW WHEN (COALESCE(NEW.ysmoney, 0) <> 0 OR COALESCE(NEW.yfmoney, 0) <> 0)"_s,
            posting);
    trigger(out, u"mx_guard_balance"_s, u"ZlBank"_s,
            u"BEFORE UPDATE ON %1 FOR EACH ROW WHEN (OLD.bankmoney IS DISTINCT FROM NEW.bankmoney)"_s, posting);
    return out;
}

} // namespace mx::server
