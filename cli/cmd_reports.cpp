// Reports, partner statements, bank movements and balances, the stock ledger and the
// stock rebuilds: the same report table, statements and services as the query windows.
#include "cli/command.h"
#include "cli/session.h"
#include "core/admin/systemsettings.h"
#include "core/data/sysparams.h"
#include "core/reports/bankreports.h"
#include "core/reports/ledger.h"
#include "core/reports/partnerstatement.h"
#include "core/reports/rebuild.h"
#include "core/reports/reportquery.h"
#include "report/renderer.h"
#include "spreadsheet/sheetwriter.h"

#include <QFile>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// Replaces tabs, line feeds and carriage returns with spaces, so each value stays one TSV field.
// For example, "a\tb" becomes "a b".
QString clean(QString t)
{
    return t.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
}

// Tab-separated: the titles, the rows, and the footer line ("合计" and the
// sums).
void printResult(Context &ctx, const reports::ReportResult &r)
{
    // The titles are joined as they are and are not cleaned.
    ctx.out << r.titles.join(u'\t') << '\n';
    for (const auto &row : r.rows) {
        QStringList cells;
        for (const auto &v : row)
            cells << clean(reports::plainText(v));
        ctx.out << cells.join(u'\t') << '\n';
    }
    QStringList foot;
    for (int i = 0; i < int(r.footer.size()); ++i)
        foot << (r.footer[i] ? r.footer[i]->toPlainString() : (i == 0 ? u"合计"_s : QString()));
    ctx.out << foot.join(u'\t') << '\n';
}

// Feeds a report result to the sheet writers row by row. It holds a reference, not a copy, so the
// result must outlive it, as it does on writeSheet's stack.
class ResultRows : public sheet::RowSource {
public:
    explicit ResultRows(const reports::ReportResult &r) : m_r(r) {}
    int rowCount() const override { return m_r.rowCount(); }
    // value() returns an empty QVariant when a row is shorter than the column asked for.
    QVariant cell(int row, int column) const override { return m_r.rows[row].value(column); }

private:
    const reports::ReportResult &m_r;
};

// Number and integer values both become number cells, and dates become date-time cells. Every
// other type becomes text.
sheet::CellKind cellKind(reports::ValueType t)
{
    switch (t) {
    case reports::ValueType::Number:
    case reports::ValueType::Integer:
        return sheet::CellKind::Number;
    case reports::ValueType::Date:
        return sheet::CellKind::DateTime;
    default:
        return sheet::CellKind::Text;
    }
}

// The decimals a number column shows with: the account set's setting for quantities,
// prices and money, as the window's grid shows them.
int sheetDecimals(const SysParams &params, const reports::ReportResult &r, int column)
{
    // A column with no type entry counts as text and falls through to the money setting below.
    const reports::ValueType t = r.types.value(column, reports::ValueType::Text);
    if (t == reports::ValueType::Integer)
        return 0;
    // The format is chosen from the field name and the column's declared format. Counts take
    // CountSet, prices take PriceSet, and every other column takes MoneySet.
    switch (reports::numberFormatOf(r.fields.value(column), r.formats.value(column, reports::ColumnFormat::None))) {
    case reports::ColumnFormat::Count:
        return syssettings::decimalsOf(params.CountSet);
    case reports::ColumnFormat::Price:
        return syssettings::decimalsOf(params.PriceSet);
    default:
        return syssettings::decimalsOf(params.MoneySet);
    }
}

Outcome writeSheet(const SysParams &params, const QString &caption, const reports::ReportResult &r,
                   const QString &format, const QString &path)
{
    QList<sheet::Column> cols;
    for (int i = 0; i < r.titles.size(); ++i) {
        const reports::ValueType t = r.types.value(i, reports::ValueType::Text);
        // Each column gets its title, a cell kind from its type and decimals from the settings.
        // The last value is the same for all columns.
        cols << sheet::Column{r.titles[i], cellKind(t), sheetDecimals(params, r, i), 12};
    }
    QString error;
    const ResultRows rows(r);
    // Any format other than "xls" is written by writeXlsx. reportCommand lets only xls or xlsx
    // reach this point.
    const bool ok = format == u"xls"_s ? sheet::writeXls(path, caption, cols, rows, &error)
                                       : sheet::writeXlsx(path, caption, cols, rows, &error);
    return ok ? Outcome::success() : Outcome::error(u"导出失败："_s + error);
}

// Through the report's template, as the window's print: the rows as detail, the
// first row as master, the period as DateFrom and DateTo.
Outcome writePdf(Session &s, TBillType printKind, const reports::ReportDef *def, const QDate &from, const QDate &to,
                 const reports::ReportResult &r, const QString &path)
{
    const QString tplPath = templatePath(s.params().AppPath, printKind);
    // An empty template path and a path to a missing file give the same error.
    if (tplPath.isEmpty() || !QFile::exists(tplPath))
        return Outcome::error(u"报表文件不存在，请联系软件开发商。"_s);
    RowSet rows;
    rows.columns = r.fields;
    for (const auto &row : r.rows) {
        QVariantList out;
        for (const auto &v : row)
            out << (v.userType() == qMetaTypeId<Money>() ? QVariant(v.value<Money>().toDouble()) : v);
        rows.rows << out;
    }
    // Only report-table reports have a definition, so statements pass null and get no packing
    // field.
    if (def)
        reports::addPackFieldForPrint(*def, &rows);
    RowSet master = rows;
    // The master keeps only the first row. An empty result leaves the master empty as well.
    if (master.rows.size() > 1)
        master.rows = {master.rows.first()};
    QString error;
    const auto tpl = report::ReportTemplate::load(tplPath, &error);
    // The period is bound as text under DateFrom and DateTo, which the template can use beside the
    // master and detail fields.
    const QVariantMap period{{u"DateFrom"_s, dateText(from)}, {u"DateTo"_s, dateText(to)}};
    const auto rendered =
        tpl ? report::RenderedReport::render(
            *tpl,
            report::Bindings::standard(s.params(), report::makeSource(master), 0, report::makeSource(rows), period),
            &error)
            : nullptr;
    if (!rendered || !rendered->writePdf(path, &error))
        return Outcome::error(u"打印失败，调用打印进程出错，错误信息："_s + error);
    return Outcome::success();
}

// Trims the text and accepts only the yyyy-MM-dd form. A day that does not exist, or any other
// form, gives false.
bool parseDate(const QString &text, QDate *out)
{
    *out = QDate::fromString(text.trimmed(), u"yyyy-MM-dd"_s);
    return out->isValid();
}

// An absent --state means audited bills. The words are compared with case, so "Audited" is
// refused.
std::optional<reports::BillState> parseState(const QString &text)
{
    if (text.isEmpty() || text == u"audited"_s)
        return reports::BillState::Audited;
    if (text == u"unaudited"_s)
        return reports::BillState::Unaudited;
    if (text == u"all"_s)
        return reports::BillState::All;
    return std::nullopt;
}

// What a report name stands for: a row of the report table, a partner statement, the bank
// movements or the bank balances, each run by its own core service as its window runs it.
struct Resolved {
    // caption names the report in sheets and messages. rightsKey is the menu item checked before
    // the report runs.
    QString caption, rightsKey;
    // With no print kind the report has no PDF, and --format pdf is refused.
    std::optional<TBillType> printKind;
    // Only bank balances set this false. Then --from and --to are not parsed, and the query's
    // dates stay unset.
    bool needsPeriod = true;
    QStringList filterKeys; // accepted --filter keys; the first is the canonical one
    // Fills the result from the database and the query. Each branch of resolveReport captures what
    // it needs in its lambda.
    std::function<Outcome(Database &, const reports::ReportQuery &, reports::ReportResult *)> run;
};

bool namedAs(const QString &name, const QStringList &names)
{
    for (const QString &n : names)
        if (n.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Tries the report table first, then the statement definitions, then the two bank names. The first
// match wins, so a report-table name hides a statement of the same name.
std::optional<Resolved> resolveReport(const QString &name)
{
    if (const reports::ReportDef *def = reports::findReport(name)) {
        // The accepted filter keys are the definition's own, in its order.
        Resolved r{def->caption, def->rightsKey(), def->printKind, true, {}, {}};
        for (const auto &f : def->filters)
            r.filterKeys << f.key;
        r.run = [def](Database &db, const reports::ReportQuery &q, reports::ReportResult *out) {
            return reports::runReport(db, *def, q, out);
        };
        return r;
    }
    if (const reports::StatementDef *st = reports::findStatement(name)) {
        // Accepts the key UnitCode or 往来单位. reportCommand stores either one under UnitCode, the
        // first key, and the lambda reads that key.
        Resolved r{st->caption, st->rightsKey, st->printKind, true, {u"UnitCode"_s, u"往来单位"_s}, {}};
        r.run = [st](Database &db, const reports::ReportQuery &q, reports::ReportResult *out) {
            reports::StatementResult sr;
            // Only the period and the partner code go into the statement query. The state is not
            // passed on, and reportCommand admits only audited bills here.
            const Outcome o = reports::runStatement(db, *st, {q.from, q.to, q.filters.value(u"UnitCode"_s)}, &sr);
            if (o)
                *out = std::move(sr.rows);
            return o;
        };
        return r;
    }
    if (namedAs(name, {u"TfrmBankDetail"_s, u"frmBankDetail"_s, u"银行帐户收支明细"_s, u"mmBankDetail"_s})) {
        Resolved r{u"银行帐户收支明细"_s, u"mmBankDetail"_s, std::nullopt, true, {u"BankID"_s, u"银行帐户"_s}, {}};
        r.run = [](Database &db, const reports::ReportQuery &q, reports::ReportResult *out) {
            // Without a BankID filter the bank stays unset. With one, bankKeyOf turns the stored
            // value into the bank's key.
            reports::BankDetailQuery bq{q.from, q.to, std::nullopt};
            if (q.filters.contains(u"BankID"_s))
                bq.bank = reports::bankKeyOf(q.filters.value(u"BankID"_s));
            return reports::runBankDetail(db, bq, out);
        };
        return r;
    }
    if (namedAs(name, {u"TfrmViewBankMoney"_s, u"frmViewBankMoney"_s, u"银行帐户余额查询"_s, u"mmBankView"_s})) {
        // Takes no period and has no filter keys, so any --filter gives usage.
        Resolved r{u"银行帐户余额查询"_s, u"mmBankView"_s, std::nullopt, false, {}, {}};
        r.run = [](Database &db, const reports::ReportQuery &, reports::ReportResult *out) {
            return reports::runBankBalances(db, out);
        };
        return r;
    }
    return std::nullopt;
}

// Checks every argument first, then the right and the packing unit, then runs the report. The
// result is written as TSV to standard output or a file, as a sheet, or as a PDF.
int reportCommand(Context &ctx, const QStringList &argsIn)
{
    const QString usage = u"usage: mxstock-cli report NAME --from yyyy-MM-dd --to yyyy-MM-dd "
                          u"[--state audited|unaudited|all] [--filter KEY=VALUE ...] [--format "
                          u"tsv|xls|xlsx|pdf] "
                          u"[--out FILE] [--pack UNIT]"_s;
    // --filter may repeat; the option parser keeps one value per name.
    QStringList args;
    QStringList filters;
    // Both "--filter K=V" and "--filter=K=V" are taken out before parsing. mid(9) skips the nine
    // characters of "--filter=". A final "--filter" with nothing after it stays in args for the
    // parser.
    for (int i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] == u"--filter"_s && i + 1 < argsIn.size())
            filters << argsIn[++i];
        else if (argsIn[i].startsWith(u"--filter="_s))
            filters << argsIn[i].mid(9);
        else
            args << argsIn[i];
    }
    const Options o = Options::parse(args, {u"from"_s, u"to"_s, u"state"_s, u"format"_s, u"out"_s, u"pack"_s}, {});
    if (!o.error.isEmpty() || o.positional.size() != 1)
        return usageError(ctx, o.error.isEmpty() ? usage : o.error + u'\n' + usage);
    // An unknown name is answered with the window classes of all report-table reports and
    // statements and the two bank names.
    const std::optional<Resolved> rep = resolveReport(o.positional[0]);
    if (!rep) {
        QStringList names;
        for (const auto &d : reports::reportDefs())
            names << d.windowClass;
        for (const auto &d : reports::statementDefs())
            names << d.windowClass;
        names << u"TfrmBankDetail"_s << u"TfrmViewBankMoney"_s;
        return usageError(ctx, u"unknown report "_s + o.positional[0] + u" (one of "_s + names.join(u", "_s) + u')');
    }
    // Looked up again only to tell report-table reports apart. It is null for statements and bank
    // reports.
    const reports::ReportDef *def = reports::findReport(o.positional[0]);
    reports::ReportQuery q;
    if (rep->needsPeriod && (!parseDate(o.value(u"from"_s), &q.from) || !parseDate(o.value(u"to"_s), &q.to)))
        return usageError(ctx, u"--from and --to need dates as yyyy-MM-dd\n"_s + usage);
    const auto state = parseState(o.value(u"state"_s));
    if (!state)
        return usageError(ctx, u"--state must be audited, unaudited or all"_s);
    // Statements and bank reports accept only the audited state, which is also the default.
    if (!def && *state != reports::BillState::Audited)
        return usageError(ctx, rep->caption + u" lists audited bills only"_s);
    q.state = *state;
    for (const QString &f : filters) {
        const int eq = f.indexOf(u'=');
        // Without '=' the key is empty. Since mid(-1 + 1) is mid(0), the whole entry becomes the
        // value.
        const QString key = eq > 0 ? f.left(eq).trimmed() : QString();
        QString value = f.mid(eq + 1);
        if (def) {
            const reports::ReportFilter *rf = def->filter(key);
            // An unknown key gives usage listing the keys the definition accepts.
            if (!rf)
                return usageError(ctx, u"--filter KEY=VALUE: KEY is one of "_s + rep->filterKeys.join(u", "_s));
            // A blank value adds no condition, as a blank box in the window.
            if (value.trimmed().isEmpty())
                continue;
            // A code typed on the command line stands for the picker's "code)name".
            if (rf->value != reports::FilterValue::Text && !value.contains(u')'))
                value += u')';
            // Stored under the key the filter definition declares, not under the key as typed.
            q.filters.insert(rf->key, value);
            continue;
        }
        // Outside the report table the key must be one of filterKeys, compared without case. Bank
        // balances have none, so they refuse any filter.
        if (key.isEmpty() || !namedAs(key, rep->filterKeys))
            return usageError(ctx, rep->filterKeys.isEmpty()
                                       ? rep->caption + u" takes no --filter"_s
                                       : u"--filter KEY=VALUE: KEY is "_s + rep->filterKeys.first());
        if (value.trimmed().isEmpty())
            continue;
        // A bank key typed alone stands for the list's "iID)name)number".
        if (rep->filterKeys.first() == u"BankID"_s && !value.contains(u')'))
            value += u')';
        // Stored under the first, canonical key, so "往来单位=001" ends up as UnitCode=001.
        q.filters.insert(rep->filterKeys.first(), value);
    }
    const QString format = o.value(u"format"_s, u"tsv"_s);
    if (!QStringList{u"tsv"_s, u"xls"_s, u"xlsx"_s, u"pdf"_s}.contains(format))
        return usageError(ctx, u"--format must be tsv, xls, xlsx or pdf"_s);
    // Only tsv may go to standard output. Every other format needs --out.
    if (format != u"tsv"_s && o.value(u"out"_s).isEmpty())
        return usageError(ctx, u"--format "_s + format + u" needs --out FILE"_s);
    if (format == u"pdf"_s && !rep->printKind)
        return usageError(ctx, rep->caption + u" has no printout"_s);
    q.packUnit = o.value(u"pack"_s).trimmed();
    // --pack needs a non-blank unit and a report-table report that lists goods quantities.
    // Statements and bank reports always refuse it.
    if (o.has(u"pack"_s) && (!def || !reports::listsGoodsQuantities(*def) || q.packUnit.isEmpty()))
        return usageError(ctx, u"--pack needs a packing unit and a report that lists goods quantities"_s);

    Session &s = *ctx.session;
    // The right is checked only after all argument checks have passed.
    if (const Outcome right = s.mayUse(rep->rightsKey); !right)
        return report(ctx, right);
    try {
        // A non-empty return is the message for an unknown unit, reported as a usage error. It is
        // called even when no --pack was given.
        if (const QString unknown = unknownPackUnit(s.db(), q.packUnit); !unknown.isEmpty())
            return usageError(ctx, unknown);
    } catch (const DbError &e) {
        return report(ctx, Outcome::error(e.message()));
    }
    reports::ReportResult r;
    if (const Outcome run = rep->run(s.db(), q, &r); !run)
        return report(ctx, run);
    if (format == u"tsv"_s) {
        if (o.value(u"out"_s).isEmpty()) {
            printResult(ctx, r);
            return ExitOk;
        }
        QFile f(o.value(u"out"_s));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return report(ctx, Outcome::error(f.errorString()));
        QTextStream ts(&f);
        // A second context uses the file stream as its output, so printResult writes to the file
        // while errors still reach ctx.err.
        Context fileCtx{ctx.appPath, ctx.accountSet, ctx.operatorCode, ts, ctx.err, ctx.session};
        printResult(fileCtx, r);
        return ExitOk;
    }
    const Outcome written = format == u"pdf"_s ? writePdf(s, *rep->printKind, def, q.from, q.to, r, o.value(u"out"_s))
                                               : writeSheet(s.params(), rep->caption, r, format, o.value(u"out"_s));
    if (!written)
        return report(ctx, written);
    // Writes the output file and the number of result rows, separated by a tab.
    ctx.out << o.value(u"out"_s) << '\t' << r.rowCount() << '\n';
    return ExitOk;
}

int ledgerCommand(Context &ctx, const QStringList &args)
{
    const QString usage = u"usage: mxstock-cli ledger --goods CODE --from "
                          u"yyyy-MM-dd --to yyyy-MM-dd "
                          u"[--warehouse ID] [--state audited|unaudited|all]"_s;
    const Options o = Options::parse(args, {u"goods"_s, u"from"_s, u"to"_s, u"warehouse"_s, u"state"_s}, {});
    reports::LedgerQuery q;
    // One goods code and both dates are required. An option error or any positional argument gives
    // the usage text.
    if (!o.error.isEmpty() || !o.positional.isEmpty() || o.value(u"goods"_s).trimmed().isEmpty()
        || !parseDate(o.value(u"from"_s), &q.from) || !parseDate(o.value(u"to"_s), &q.to))
        return usageError(ctx, o.error.isEmpty() ? usage : o.error + u'\n' + usage);
    q.SpCode = o.value(u"goods"_s).trimmed();
    const auto state = parseState(o.value(u"state"_s));
    if (!state)
        return usageError(ctx, u"--state must be audited, unaudited or all"_s);
    q.state = *state;
    if (o.has(u"warehouse"_s)) {
        bool ok = false;
        // The warehouse is optional but must be a whole number when given. For example,
        // "--warehouse A1" is refused.
        q.warehouse = o.value(u"warehouse"_s).trimmed().toInt(&ok);
        if (!ok)
            return usageError(ctx, u"--warehouse needs a warehouse ID (a number)"_s);
    }
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmInOutDetail"_s); !right)
        return report(ctx, right);
    reports::ReportResult r;
    if (const Outcome run = reports::runLedger(s.db(), q, &r); !run)
        return report(ctx, run);
    printResult(ctx, r);
    return ExitOk;
}

// cost picks rebuildCost over rebuildStock. Both are guarded by the same stock view right and take
// no arguments.
int rebuildCommand(Context &ctx, const QStringList &args, bool cost)
{
    if (!args.isEmpty())
        return usageError(ctx, cost ? u"usage: mxstock-cli rebuild-cost"_s : u"usage: mxstock-cli rebuild-stock"_s);
    Session &s = *ctx.session;
    // The buttons of the stock view.
    if (const Outcome right = s.mayUse(u"mmViewStock"_s); !right)
        return report(ctx, right);
    return report(ctx, cost ? reports::rebuildCost(s.db()) : reports::rebuildStock(s.db()));
}

} // namespace

// The two rebuild commands share one handler through lambdas that fix the cost flag.
std::vector<Command> reportCommands()
{
    return {{{u"report"_s},
             u"NAME --from yyyy-MM-dd --to yyyy-MM-dd [--state "
             u"audited|unaudited|all] [--filter KEY=VALUE ...] "
             u"[--format tsv|xls|xlsx|pdf] [--out FILE]"_s,
             u"runs a report, a partner statement (TfrmYSCount, TfrmYFCount --filter UnitCode=CODE), the "
             u"bank movements (TfrmBankDetail [--filter BankID=ID]) or balances (TfrmViewBankMoney); NAME: "
             u"window class or caption; tsv ends with the footer sums"_s,
             true,
             reportCommand},
            {{u"ledger"_s},
             u"--goods CODE --from yyyy-MM-dd --to yyyy-MM-dd [--warehouse ID] [--state ...]"_s,
             u"the in/out ledger of one goods item"_s,
             true,
             ledgerCommand},
            {{u"rebuild-stock"_s},
             {},
             u"rebuilds the stock quantities from the audited bills (核算库存)"_s,
             true,
             [](Context &c, const QStringList &a) { return rebuildCommand(c, a, false); }},
            {{u"rebuild-cost"_s},
             {},
             u"rebuilds the cost basis from the audited bills (核算成本)"_s,
             true,
             [](Context &c, const QStringList &a) { return rebuildCommand(c, a, true); }}};
}

} // namespace mx::cli
