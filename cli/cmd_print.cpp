// Printing a stored bill to PDF through its template, as the print dialog would.
#include "cli/command.h"
#include "cli/session.h"
#include "core/data/menucatalogue.h"
#include "core/reports/printdata.h"
#include "report/renderer.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// The bill list window's menu item, whose right governs the bills of a kind.
QString rightsKey(const BillPrintKind &k)
{
    // Scans the main menu for a page item whose target is "Tfrm" followed by the bill's header
    // table. For header table X the target is TfrmX. The item's name is the key that governs
    // rights.
    for (const auto &item : menu::mainMenu())
        if (item.action == menu::MenuAction::Page && item.target == u"Tfrm"_s + k.headerTable)
            return item.name;
    // Empty when no menu item matches. print then skips the rights check altogether.
    return {};
}

int print(Context &ctx, const QStringList &args)
{
    const Options o = Options::parse(args, {u"out"_s}, {});
    const QString usage = u"usage: mxstock-cli print KIND CODE --out FILE.pdf   (KIND e.g. btCKJH)"_s;
    if (!o.error.isEmpty() || o.positional.size() != 2 || o.value(u"out"_s).isEmpty())
        return usageError(ctx, o.error.isEmpty() ? usage : o.error + u'\n' + usage);
    // KIND must first parse as a print kind name and then have an entry in the print kind table.
    // If either step fails, the usage text lists the names of all bill print kinds.
    const auto kind = printKindFromName(o.positional[0]);
    const BillPrintKind *k = kind ? findBillPrintKind(*kind) : nullptr;
    if (!k)
        return usageError(
            ctx, u"KIND must be a bill print kind: "_s + [] {
                QStringList names;
                for (const auto &b : billPrintKinds())
                    names << printKindName(b.kind);
                return names.join(u", "_s);
            }());
    Session &s = *ctx.session;
    if (const QString key = rightsKey(*k); !key.isEmpty())
        if (const Outcome right = s.mayUse(key); !right)
            return report(ctx, right);

    const QString path = templatePath(s.params().AppPath, *kind);
    // The template's existence is checked before any bill data is read.
    if (!QFile::exists(path))
        return report(ctx, Outcome::error(u"报表文件不存在，请联系软件开发商。"_s));
    RowSet master, detail;
    if (const Outcome loaded = loadBillPrintData(s.db(), *kind, o.positional[1], &master, &detail); !loaded)
        return report(ctx, loaded);
    // The load can succeed and still find no bill with that code. An empty master set is reported
    // as a warning, not an error.
    if (master.isEmpty())
        return report(ctx, Outcome::warning(u"不能执行打印，系统找不到该单据，请保存本单据再执行打印。"_s));

    QString error;
    const auto tpl = report::ReportTemplate::load(path, &error);
    const auto rendered =
        tpl ? report::RenderedReport::render(
                  *tpl,
                  report::Bindings::standard(s.params(), report::makeSource(master), 0, report::makeSource(detail)),
                  &error)
            : nullptr;
    if (!rendered || !rendered->writePdf(o.value(u"out"_s), &error))
        return report(ctx, Outcome::error(u"打印失败，调用打印进程出错，错误信息："_s + error));
    // Writes the PDF path and its page count, separated by a tab.
    ctx.out << o.value(u"out"_s) << '\t' << rendered->pageCount() << '\n';
    return ExitOk;
}

} // namespace

std::vector<Command> printCommands()
{
    return {{{u"print"_s},
             u"KIND CODE --out FILE.pdf"_s,
             u"prints a stored bill through its template into a PDF"_s,
             true,
             print}};
}

} // namespace mx::cli
