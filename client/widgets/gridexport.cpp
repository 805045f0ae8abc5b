/*
 * Exports a grid's shown columns and rows to a spreadsheet file in the .xls or .xlsx format. The
 * interactive path asks for a name with the save dialog and derives the final file name. It
 * refuses an existing file, and a row count the .xls format cannot hold, before handing over to
 * ExportGridToXls. That function builds the sheet columns from the grid's formats and header
 * widths and copies every row into CopiedRows on the calling thread. It then runs the sheet writer
 * under runWithProgress, whose callback both reports rows written and carries a cancel back to the
 * writer.
 */
#include "client/widgets/gridexport.h"

#include "client/shell/launcher.h"
#include "client/shell/messages.h"
#include "client/shell/workprogress.h"
#include "client/widgets/datagrid.h"
#include "core/data/sysparams.h"
#include "spreadsheet/sheetwriter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QUrl>
#include <memory>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// exportGridInteractive compares the chosen filter with XlsxFilter to pick the extension, so the
// two filter texts must stay distinct.
const QString XlsFilter = u"Excel文件类型 (*.xls)"_s;
const QString XlsxFilter = u"Excel 2007文件类型 (*.xlsx)"_s;

// The grid's rows in the order shown, copied on the window's thread so that the writers can
// run beside it while the grid goes on changing.
class CopiedRows : public sheet::RowSource {
public:
    // Reads through the grid's row accessors, so rows come in the order shown, including any sort.
    // A Bool column is stored as its shown text rather than as true/false, and a null stays an
    // invalid QVariant, giving an empty cell.
    CopiedRows(const DataGrid *grid, const QList<int> &columns)
    {
        const int count = grid->rowCount();
        m_rows.reserve(count);
        for (int r = 0; r < count; ++r) {
            QVariantList row;
            row.reserve(columns.size());
            for (int c : columns) {
                if (grid->columnFormat(c) == GridFormat::Bool)
                    row << (grid->cellValue(r, c).isValid() ? QVariant(grid->text(r, c)) : QVariant());
                else
                    row << grid->cellValue(r, c);
            }
            m_rows << std::move(row);
        }
    }
    int rowCount() const override { return int(m_rows.size()); }
    // No bounds check: row must be below rowCount() and column below the size of the list given to
    // the constructor.
    QVariant cell(int row, int column) const override { return m_rows.at(row).at(column); }

private:
    QList<QVariantList> m_rows;
};

sheet::Column sheetColumn(const DataGrid *grid, int c)
{
    sheet::Column col;
    col.title = grid->columnTitle(c);
    const GridFormat f = grid->columnFormat(c);
    // Only the five numeric formats become number cells with decimals; Bool, Text, Auto and any
    // other format are written as text.
    switch (f) {
    case GridFormat::Integer:
    case GridFormat::Float:
    case GridFormat::Money:
    case GridFormat::Price:
    case GridFormat::Count:
        col.kind = sheet::CellKind::Number;
        // gridDecimals gives -1 for formats without decimals; the clamp keeps the count from going
        // negative.
        col.decimals = qMax(0, gridDecimals(f, grid->numberFormats()));
        break;
    case GridFormat::Date:
        col.kind = sheet::CellKind::Date;
        break;
    case GridFormat::DateTime:
        col.kind = sheet::CellKind::DateTime;
        break;
    default:
        col.kind = sheet::CellKind::Text;
        break;
    }
    // Width in characters is the header section's pixel width over the width of a digit, clamped
    // to 4..60. For example, a 150-pixel column with 7-pixel digits gives 21 characters. The qMax
    // guards against a zero digit width.
    const int charWidth = qMax(1, grid->fontMetrics().horizontalAdvance(u'0'));
    col.widthChars = qBound(4, grid->horizontalHeader()->sectionSize(c) / charWidth, 60);
    return col;
}

// A worksheet name Excel accepts: at most 31 characters, none of []:*?/\.
QString safeSheetName(const QString &name)
{
    QString s = name.trimmed();
    for (QChar &ch : s)
        if (QStringView(u"[]:*?/\\").contains(ch))
            ch = u'_';
    s = s.left(31);
    // A name that is blank after trimming falls back to Sheet1.
    return s.isEmpty() ? u"Sheet1"_s : s;
}

QString tooManyRowsText(int rows)
{
    return u"当前列表共有%1行数据，超过了Excel 97-2003文件（.xls）最多%2行的限制，请选择“Excel 2007文件类型 (*.xlsx)”导出。"_s
        .arg(rows)
        .arg(sheet::XlsMaxRows - 1);
}

} // namespace

QString exportFileName(const QString &chosen, bool xlsxChosen)
{
    // Case-sensitive and matched anywhere. With the .xlsx filter, "report" becomes "report.xlsx"
    // and "report.xlsx" stays as it is, but "report.XLS" becomes "report.XLS.xls".
    if (chosen.contains(u".xls"_s))
        return chosen;
    return chosen + (xlsxChosen ? u".xlsx"_s : u".xls"_s);
}

bool isXlsxName(const QString &fileName)
{
    return fileName.endsWith(u".xlsx"_s, Qt::CaseInsensitive);
}

bool ExportGridToXls(DataGrid *grid, const QString &sheetName, const QString &fileName, QString *error, QWidget *parent)
{
    if (error)
        error->clear();
    if (!grid)
        return false;
    // Only visible columns, in display order; the same list drives the sheet's column definitions
    // and the copied cells, so the two stay aligned.
    const QList<int> shown = grid->shownColumns();
    QList<sheet::Column> columns;
    for (int c : shown)
        columns << sheetColumn(grid, c);
    // The copy is made before runWithProgress starts, so the writer reads only this snapshot and
    // never the grid.
    const CopiedRows rows(grid, shown);
    const int total = rows.rowCount();
    const QString name = safeSheetName(sheetName);
    const QString text = u"正在导出数据，请稍候..."_s;
    // The file is written beside the windows, which keep answering; "取消" leaves no file.
    const Outcome o = runWithProgress(parent, u"导出"_s, [&](const WorkProgress &progress) {
        // A cancel before any row is written returns a warning with empty text, which callers read
        // as a cancel, not a failure.
        if (!progress({text, 0, total}))
            return Outcome::warning({});
        bool cancelled = false;
        const sheet::Progress report = [&](int done) {
            // The writer stops when this returns false. cancelled is kept so that the result below
            // carries an empty reason instead of the writer's message.
            cancelled = !progress({text, done, total});
            // After the last row the writer completes the file, which can't be stopped.
            if (!cancelled && done >= total)
                progress({text, done, total, false});
            return !cancelled;
        };
        QString why;
        const bool ok = isXlsxName(fileName) ? sheet::writeXlsx(fileName, name, columns, rows, &why, report)
                                             : sheet::writeXls(fileName, name, columns, rows, &why, report);
        if (ok)
            return Outcome::success();
        // Empty text on cancel; otherwise the writer's reason, or a generic message when the
        // writer gave none.
        return Outcome::warning(cancelled ? QString() : (why.isEmpty() ? u"导出失败。"_s : why));
    });
    if (o)
        return true;
    if (error)
        *error = o.text;
    return false;
}

QFileDialog *createExportDialog(QWidget *parent)
{
    auto *dlg = new QFileDialog(parent);
    dlg->setObjectName(u"SaveDlg"_s);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    // Overwrite confirmation is off because the existence check runs on the name after its
    // extension is added, a name the dialog never sees.
    dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg->setNameFilters({XlsFilter, XlsxFilter});
    return dlg;
}

void exportGridInteractive(QWidget *parent, QFileDialog *dialog, DataGrid *grid, const QString &sheetName,
                           const QString &suggested)
{
    // An unopened grid counts as empty here: nothing is written and a warning is shown.
    if (!grid || !grid->isOpen() || grid->isEmpty()) {
        ShowWarning(u"没有数据可导出。"_s, parent);
        return;
    }
    // A dialog created here is deleted on return through own; a dialog passed in stays with its
    // caller and is reused as it is.
    std::unique_ptr<QFileDialog> own;
    if (!dialog) {
        own.reset(createExportDialog(parent));
        dialog = own.get();
    }
    dialog->setWindowTitle(u"Morvix软件数据导出程序 "_s + vendor::WebSite);
    dialog->selectFile(suggested);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const QString chosen = dialog->selectedFiles().constFirst();
    // A selection whose last path part is blank ends the export without a message.
    if (QFileInfo(chosen).fileName().trimmed().isEmpty())
        return;
    // The name the file is written under is the one checked: typing "report" must not
    // overwrite an existing report.xls.
    const QString file = exportFileName(chosen, dialog->selectedNameFilter() == XlsxFilter);
    if (QFile::exists(file)) {
        ShowWarning(u"文件已经存在，请输入其它的文件名。"_s, parent);
        return;
    }
    // An .xlsx file skips the row check; for .xls the title row is counted with the data rows.
    if (!isXlsxName(file) && grid->rowCount() + 1 > sheet::XlsMaxRows) {
        ShowWarning(tooManyRowsText(grid->rowCount()), parent);
        return;
    }
    QString error;
    const bool ok = ExportGridToXls(grid, sheetName, file, &error, parent);
    if (!ok) {
        if (!error.isEmpty()) // empty when the user cancelled
            ShowError(u"导出文件失败，请您重新试一下次。"_s, parent);
        return;
    }
    // The offer to open the file comes only after a successful write; when no parent was given,
    // the active window is passed to openAddress instead.
    if (AskYesNo(u"文件已经成功导出，是否现在打开该文件？"_s, parent))
        openAddress(QUrl::fromLocalFile(file), parent ? parent : QApplication::activeWindow());
}

} // namespace mx
