// Goods import from a spreadsheet: the same checks and faulty-row list as the import
// window, then the import in one transaction.
#include "cli/command.h"
#include "cli/session.h"
#include "core/masterdata/goodsimport.h"
#include "spreadsheet/workbook.h"

using namespace Qt::StringLiterals;
using namespace mx::masterdata;

namespace mx::cli {

namespace {

const QString Usage = u"usage: mxstock-cli import-goods FILE --class ID [--state 启用|停用] [--sheet NAME] "
                      u"[--encoding UTF-8|GB18030] [--map FIELD=COLUMN ...] [--dry-run]"_s;

// Rows the dry run shows as they will be stored, before anything is.
constexpr int PreviewRows = 5;

// The first rows of the mapped columns as the import reads them, so that a wrong
// encoding or column shows before anything is stored.
void printPreview(Context &ctx, const TextTable &sheet, const GoodsImportMapping &m, const QString &encoding)
{
    if (!encoding.isEmpty())
        ctx.out << u"文字编码\t"_s << encoding << '\n';
    QStringList titles{u"行号"_s};
    QList<int> columns;
    QList<bool> texts;
    for (const ImportField &f : goodsImportFields()) {
        const int c = sheet.column(m.columns.value(f.field).trimmed());
        if (m.columns.value(f.field).trimmed().isEmpty() || c < 0)
            continue;
        titles << f.label;
        columns << c;
        texts << (f.kind == ImportKind::Text);
    }
    for (QString &t : titles)
        t = tsvCell(t);
    ctx.out << titles.join(u'\t') << '\n';
    for (qsizetype r = 0; r < sheet.rows.size() && r < PreviewRows; ++r) {
        const TextRow &row = sheet.rows.at(r);
        QStringList cells{QString::number(row.number)};
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const int c = columns.at(i);
            cells << tsvCell((texts.at(i) ? row.text(c) : row.cells.value(c)).trimmed());
        }
        ctx.out << cells.join(u'\t') << '\n';
    }
    ctx.out << '\n';
}

// The mapping of the sheet: each field to the column titled with its label, then the
// --map options (FIELD is the goods column or its label; an empty COLUMN unmaps it).
bool readMapping(Context &ctx, const Options &opt, const TextTable &sheet, GoodsImportMapping *m)
{
    m->columns = defaultColumns(sheet.header);
    for (const QString &entry : opt.lists.value(u"map"_s)) {
        const int eq = entry.indexOf(u'=');
        const ImportField *f = eq > 0 ? findImportField(entry.left(eq)) : nullptr;
        if (!f) {
            QStringList names;
            for (const ImportField &x : goodsImportFields())
                names << x.field;
            ctx.err << u"--map FIELD=COLUMN: FIELD is one of "_s << names.join(u", "_s) << '\n';
            return false;
        }
        m->columns.insert(f->field, entry.mid(eq + 1).trimmed());
    }
    bool ok = false;
    m->classId = opt.value(u"class"_s).trimmed().toInt(&ok);
    if (!ok || m->classId <= 0) {
        ctx.err << u"--class needs the number of a goods class"_s << '\n';
        return false;
    }
    m->state = opt.value(u"state"_s, u"启用"_s).trimmed();
    return true;
}

int importGoods(Context &ctx, const QStringList &args)
{
    const Options opt =
        Options::parse(args, {u"class"_s, u"state"_s, u"sheet"_s, u"map"_s, u"encoding"_s}, {u"dry-run"_s});
    if (!opt.error.isEmpty() || opt.positional.size() != 1 || !opt.has(u"class"_s))
        return usageError(ctx, opt.error.isEmpty() ? Usage : opt.error + u'\n' + Usage);
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmSpInfo"_s, u"btnPrint"_s); !right)
        return report(ctx, right);

    QString error;
    const auto book = sheet::openWorkbook(opt.positional.first(), &error, opt.value(u"encoding"_s));
    if (!book)
        return report(ctx, Outcome::error(error));
    const QStringList names = book->sheetNames();
    // Without --sheet the sheet the workbook opens on, never a hidden one.
    const int index = opt.has(u"sheet"_s) ? int(names.indexOf(opt.value(u"sheet"_s).trimmed())) : book->activeSheet();
    if (index < 0 || index >= names.size())
        return report(ctx, Outcome::error(opt.has(u"sheet"_s)
                                              ? u"工作簿中没有工作表“%1”。"_s.arg(opt.value(u"sheet"_s).trimmed())
                                              : u"工作簿中没有可见的工作表。"_s));
    TextTable table;
    if (!book->readSheet(index, &table, &error))
        return report(ctx, Outcome::error(error));
    GoodsImportMapping mapping;
    if (!readMapping(ctx, opt, table, &mapping))
        return ExitUsage;

    GoodsImport import(s.db());
    QList<ImportFault> faults;
    if (const Outcome o = import.dryRun(table, mapping, &faults); !o)
        return report(ctx, o);
    if (opt.has(u"dry-run"_s))
        printPreview(ctx, table, mapping, book->encoding());
    if (!faults.isEmpty()) {
        ctx.out << u"行号\t列\t原因\n"_s;
        QSet<int> rows;
        for (const ImportFault &f : faults) {
            ctx.out << f.row << '\t' << tsvCell(f.column) << '\t' << tsvCell(f.reason) << '\n';
            rows.insert(f.row);
        }
        return report(ctx, Outcome::error(u"EXCEL文件中有%1行数据不能导入，未导入任何商品。"_s.arg(rows.size())));
    }
    if (opt.has(u"dry-run"_s))
        return report(ctx, Outcome::info(u"检查完毕，%1行数据都可以导入。"_s.arg(table.rows.size())));
    return report(ctx, import.import(table, mapping, s.params().CurUserName));
}

} // namespace

std::vector<Command> importCommands()
{
    return {{{u"import-goods"_s},
             u"FILE --class ID [--state 启用|停用] [--sheet NAME] [--encoding UTF-8|GB18030] [--map FIELD=COLUMN ...] "
             u"[--dry-run]"_s,
             u"adds goods from an .xls, .xlsx or .csv sheet, all rows or none"_s,
             true,
             importGoods}};
}

} // namespace mx::cli
