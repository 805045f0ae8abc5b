// Stock bills: audit and un-audit a stored bill, look at the stock.
#include "cli/command.h"
#include "cli/session.h"
#include "core/bills/billservice.h"
#include "core/bills/stockposting.h"

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// The stock bill type named on the command line by its code ("CKJH").
const bills::BillType *billType(const QString &code)
{
    // The found type is accepted only when its code equals the trimmed argument, ignoring case.
    // For example, "ckjh " gives CKJH, and any other match gives null.
    const bills::BillType *t = bills::findBillType(code);
    return t && t->code.compare(code.trimmed(), Qt::CaseInsensitive) == 0 ? t : nullptr;
}

// Lists the codes of every bill type, comma-separated, for the unknown-type message.
QString knownTypes()
{
    QStringList codes;
    for (const auto &t : bills::allBillTypes())
        codes << t.code;
    return codes.join(u", "_s);
}

// audit / unaudit TABLE CODE: the list window's audit, with its rights and texts.
int auditCommand(Context &ctx, const QStringList &args, bool reverse)
{
    const QString name = reverse ? u"unaudit"_s : u"audit"_s;
    // Exactly two arguments are needed: the bill type code and the bill's code.
    if (args.size() != 2)
        return usageError(ctx, u"usage: mxstock-cli "_s + name + u" TABLE CODE"_s);
    const bills::BillType *type = billType(args[0]);
    if (!type)
        return usageError(ctx, u"unknown bill type "_s + args[0] + u" (one of "_s + knownTypes() + u')');
    Session &s = *ctx.session;
    // The right is checked under the type's own rights key, with btnNoSh for un-auditing and btnSh
    // for auditing. A refusal is reported before any database work.
    if (const Outcome right = s.mayUse(type->rightsKey, reverse ? u"btnNoSh"_s : u"btnSh"_s); !right)
        return report(ctx, right);
    // A fresh service is built for each call on the session's database and parameters.
    bills::BillService service(s.db(), s.params());
    return report(ctx, reverse ? service.unaudit(*type, args[1]) : service.audit(*type, args[1]));
}

int audit(Context &ctx, const QStringList &args)
{
    return auditCommand(ctx, args, false);
}

int unaudit(Context &ctx, const QStringList &args)
{
    return auditCommand(ctx, args, true);
}

// Every quantity, amount and cost in the listing is printed with four decimals.
QString number(Money m)
{
    return m.toString(4);
}

// stock [--warehouse ID] [--goods CODE] [--pack UNIT]: the stock rows with their average
// cost, and with a packing unit each row's count in it (a last column PackText, "2箱4瓶").
int stock(Context &ctx, const QStringList &args)
{
    const QString usage = u"usage: mxstock-cli stock [--warehouse ID] [--goods CODE] [--pack UNIT]"_s;
    const Options o = Options::parse(args, {u"warehouse"_s, u"goods"_s, u"pack"_s}, {});
    if (!o.error.isEmpty() || !o.positional.isEmpty())
        return usageError(ctx, o.error.isEmpty() ? usage : o.error + u'\n' + usage);
    // With no --warehouse there is no warehouse filter. A value that is not a number, such as
    // "abc", is a usage error.
    std::optional<int> warehouse;
    if (o.has(u"warehouse"_s)) {
        bool ok = false;
        warehouse = o.value(u"warehouse"_s).trimmed().toInt(&ok);
        if (!ok)
            return usageError(ctx, u"--warehouse needs a warehouse ID (a number)"_s);
    }
    const QString pack = o.value(u"pack"_s).trimmed();
    // --pack given with a blank value is rejected. With no --pack the PackText column is left out.
    if (o.has(u"pack"_s) && pack.isEmpty())
        return usageError(ctx, u"--pack needs a packing unit"_s);
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmViewStock"_s); !right)
        return report(ctx, right);
    std::vector<bills::StockRow> rows;
    try {
        // Kept inside the try, so a database error during the unit check is reported like the
        // listing's own errors.
        if (const QString unknown = unknownPackUnit(s.db(), pack); !unknown.isEmpty())
            return usageError(ctx, unknown);
        rows = bills::stockRows(s.db(), warehouse, o.value(u"goods"_s), pack);
    } catch (const DbError &e) {
        return report(ctx, Outcome::error(e.message()));
    }
    ctx.out << "StockID\tCKName\tSpCode\tSpName\tSpKg\tSpDw\tSpCount\tSpCosQty\tSpMoney\tCosPrice"
            << (pack.isEmpty() ? "" : "\tPackText") << '\n';
    // Tabs and line breaks in names become spaces, so one value cannot split a tab-separated row.
    auto clean = [](QString t) { return t.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' '); };
    for (const auto &r : rows) {
        // The average cost is the amount divided by the costed quantity with banker's rounding;
        // for example, 10 over 4 gives 2.5. A zero quantity gives a default Money instead of
        // dividing.
        const Money cost = r.SpCosQty.isZero() ? Money() : r.SpMoney.divideBankers(r.SpCosQty);
        ctx.out << r.stockId << '\t' << clean(r.CKName) << '\t' << clean(r.SpCode) << '\t' << clean(r.SpName) << '\t'
                << clean(r.SpKg) << '\t' << clean(r.SpDw) << '\t' << number(r.SpCount) << '\t' << number(r.SpCosQty)
                << '\t' << number(r.SpMoney) << '\t' << number(cost);
        if (!pack.isEmpty())
            ctx.out << '\t' << clean(r.packText);
        ctx.out << '\n';
    }
    return ExitOk;
}

} // namespace

// audit and unaudit share one handler that differs only in its reverse flag.
std::vector<Command> billCommands()
{
    return {{{u"audit"_s},
             u"TABLE CODE"_s,
             u"audits a stored bill (TABLE is the bill type code, e.g. CKJH)"_s,
             true,
             audit},
            {{u"unaudit"_s}, u"TABLE CODE"_s, u"takes the audit of a stored bill back"_s, true, unaudit},
            {{u"stock"_s},
             u"[--warehouse ID] [--goods CODE] [--pack UNIT]"_s,
             u"lists the stock per warehouse and goods"_s,
             true,
             stock}};
}

} // namespace mx::cli
