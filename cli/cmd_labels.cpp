// Goods labels with their bar codes, through a label template into a PDF, as the goods
// list's and the purchase receipt's "打印标签" print them.
#include "cli/command.h"
#include "cli/session.h"
#include "core/reports/labels.h"
#include "report/renderer.h"

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// Runs in one of two modes chosen by --receipt: the goods codes given as arguments, each with
// --copies labels, or the goods of one purchase receipt. The right is checked first, then the
// template path is resolved, the label rows are loaded, and only then is the template itself
// loaded and rendered.
int labels(Context &ctx, const QStringList &args)
{
    const Options o = Options::parse(args, {u"template"_s, u"out"_s, u"copies"_s, u"receipt"_s}, {u"per-line"_s});
    const QString usage = u"usage: mxstock-cli labels GOODS... --template NAME --out FILE.pdf [--copies N]\n"
                          u"       mxstock-cli labels --receipt BILLCODE [--per-line] --template NAME --out FILE.pdf"_s;
    const bool receipt = o.has(u"receipt"_s);
    // Each mode refuses the other's options. With --receipt, goods codes and --copies are refused.
    // Without it, at least one goods code is needed and --per-line is refused. Both modes need a
    // non-empty --template and --out.
    if (!o.error.isEmpty() || o.value(u"template"_s).isEmpty() || o.value(u"out"_s).isEmpty()
        || (receipt ? !o.positional.isEmpty() || o.has(u"copies"_s) : o.positional.isEmpty() || o.has(u"per-line"_s)))
        return usageError(ctx, o.error.isEmpty() ? usage : o.error + u'\n' + usage);
    bool okCopies = true;
    // Without --copies the text "1" is parsed, so one label per goods item. A value that is not a
    // whole number, such as "3x", fails the parse and gives the usage text.
    const int copies = o.value(u"copies"_s, u"1"_s).toInt(&okCopies);
    if (!okCopies)
        return usageError(ctx, u"--copies must be a whole number\n"_s + usage);

    Session &s = *ctx.session;
    // Receipt labels are governed by the purchase receipt's menu item, goods labels by the goods
    // list's. Neither check names a button.
    if (const Outcome right = s.mayUse(receipt ? u"mmCKJH"_s : u"mmSpInfo"_s); !right)
        return report(ctx, right);
    QString error;
    const QString path = labelTemplatePath(s.params().AppPath, o.value(u"template"_s), &error);
    if (path.isEmpty())
        return report(ctx, Outcome::warning(error));
    RowSet rows;
    Outcome loaded;
    if (receipt) {
        // The default is one label per piece. --per-line asks for one label per receipt line
        // instead.
        loaded = loadReceiptLabels(s.db(), o.value(u"receipt"_s),
                                   o.has(u"per-line"_s) ? ReceiptLabels::PerLine : ReceiptLabels::PerPiece, &rows);
    } else {
        QList<LabelRequest> asked;
        // Every code asks for the same number of copies. For example, "labels A B --copies 2"
        // requests {A, 2} and {B, 2}.
        for (const QString &code : o.positional)
            asked.push_back({code, copies});
        loaded = loadGoodsLabels(s.db(), asked, &rows);
    }
    if (!loaded)
        return report(ctx, loaded);

    const auto tpl = report::ReportTemplate::load(path, &error);
    // A template that loads but whose page setup has no label sheet is refused. Its text is put in
    // error so that the print failure message below says why.
    if (tpl && !tpl->page.isLabelSheet())
        error = tpl->name + u"：不是标签模板（页面设置中没有 labels=列x行）"_s;
    // Rendering is tried only for a loaded label template. Otherwise rendered stays null, and the
    // error from the load or from the check above is reported.
    const auto rendered =
        tpl && tpl->page.isLabelSheet()
            ? report::RenderedReport::render(*tpl, report::Bindings::standard(s.params(), report::makeSource(rows), 0, {}),
                                             &error)
            : nullptr;
    if (!rendered || !rendered->writePdf(o.value(u"out"_s), &error))
        return report(ctx, Outcome::error(u"打印失败，调用打印进程出错，错误信息："_s + error));
    // Writes the output file, the number of label rows loaded and the page count of the PDF,
    // separated by tabs.
    ctx.out << o.value(u"out"_s) << '\t' << rows.rowCount() << '\t' << rendered->pageCount() << '\n';
    return ExitOk;
}

} // namespace

std::vector<Command> labelCommands()
{
    return {{{u"labels"_s},
             u"GOODS... --template NAME --out FILE.pdf [--copies N] | --receipt CODE [--per-line] ..."_s,
             u"prints goods labels with their bar codes into a PDF (the goods given, or a purchase receipt's goods: "
             u"one label per piece, or per line); prints the file, the labels and the pages"_s,
             true,
             labels}};
}

} // namespace mx::cli
