/*
 * Imports goods records from a spreadsheet or CSV file. Opening a file goes btnExcelClick →
 * OpenWorkbook → OpenSheet → showSheet, which shows the sheet in DBGrid and presets a grid of
 * mapping boxes that tie goods fields to sheet columns. Two extra boxes set one class and one use
 * state for every row. btnYesClick checks the mapping, then, on a separate connection, reads the
 * file again, dry-runs every row and imports only when no row is faulty; otherwise it lists the
 * faults. m_book, m_sheet with m_sheetOpen, m_path and m_encoding are shared by these steps, and
 * each reopen clears the sheet first so a failed read leaves nothing stale.
 */
#include "client/masterdata/tfrmexceltosp.h"

#include "client/bills/refillcombobox.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/texttablemodel.h"
#include "client/shell/launcher.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/workprogress.h"
#include "core/data/helpers.h"
#include "spreadsheet/workbook.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;

namespace mx {

namespace {

// Buttons are not auto-default, so Enter in a box presses none of them.
QPushButton *pushButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Read-only tables select whole rows, 20 pixels high.
QTableView *readOnlyView(QWidget *parent, const QString &name, QAbstractItemModel *model)
{
    auto *v = new QTableView(parent);
    v->setObjectName(name);
    v->setModel(model);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->verticalHeader()->setDefaultSectionSize(20);
    return v;
}

} // namespace

TfrmExcelToSp::TfrmExcelToSp(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx), m_import(ctx.db())
{
    setObjectName(u"frmExcelToSp"_s);
    setWindowTitle(u"商品资料导入"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    auto *label1 = new QLabel(u"EXCEL数据表格"_s, this);
    label1->setObjectName(u"Label1"_s);
    cbbSheet = new QComboBox(this);
    cbbSheet->setObjectName(u"cbbSheet"_s);
    cbbSheet->setMinimumWidth(220);
    btnExcel = pushButton(this, u"btnExcel"_s, u"打开要导入的EXCEL文件"_s);
    // A CSV's encoding: decided from its bytes unless the user names one.
    lblEncoding = new QLabel(u"文字编码"_s, this);
    lblEncoding->setObjectName(u"lblEncoding"_s);
    cbbEncoding = new QComboBox(this);
    cbbEncoding->setObjectName(u"cbbEncoding"_s);
    // The first entry carries no encoding, which leaves detection to the reader. The box stays
    // disabled until OpenWorkbook enables it.
    cbbEncoding->addItem(u"自动识别"_s, QString());
    cbbEncoding->addItem(u"UTF-8"_s, u"UTF-8"_s);
    cbbEncoding->addItem(u"GB18030"_s, u"GB18030"_s);
    cbbEncoding->setEnabled(false);
    auto *top = new QHBoxLayout;
    top->addWidget(label1);
    top->addWidget(cbbSheet);
    top->addWidget(btnExcel);
    top->addStretch(1);
    top->addWidget(lblEncoding);
    top->addWidget(cbbEncoding);

    m_gridModel = new TextTableModel(this);
    DBGrid = readOnlyView(this, u"DBGrid"_s, m_gridModel);
    m_faultModel = new TextTableModel(this);
    auto *faultBox = new QWidget(this);
    lblFaults = new QLabel(faultBox);
    lblFaults->setObjectName(u"lblFaults"_s);
    lvFaults = readOnlyView(faultBox, u"lvFaults"_s, m_faultModel);
    lvFaults->horizontalHeader()->setStretchLastSection(true);
    lvFaults->verticalHeader()->setVisible(false);
    auto *faultLayout = new QVBoxLayout(faultBox);
    faultLayout->setContentsMargins(0, 0, 0, 0);
    faultLayout->addWidget(lblFaults);
    faultLayout->addWidget(lvFaults);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DBGrid);
    split->addWidget(faultBox);
    split->setChildrenCollapsible(false);
    faultBox->setVisible(false);

    auto *group = new QGroupBox(u"请选择与系统商品表对应的字段"_s, this);
    group->setObjectName(u"GroupBox1"_s);
    auto *grid = new QGridLayout(group);
    grid->setVerticalSpacing(4);
    // The boxes four to a row; the class and the state stand among the columns.
    int pos = 0;
    // Boxes fill four to a row: row pos/4, slot pos%4. For example, the sixth box (pos 5) lands in
    // row 1, slot 1, which is grid columns 2 and 3.
    auto place = [&](const QString &name, const QString &label, bool required) {
        RefillComboBox *b = mappingBox(name, label, required, pos / 4, pos % 4);
        ++pos;
        return b;
    };
    for (const ImportField &f : goodsImportFields()) {
        place(f.control, f.label, f.required);
        // The class box takes the slot right after the SpKg box, and the state box the slot after
        // the SpColor box.
        if (f.field == u"SpKg"_s)
            place(QString::fromUtf16(ClassControl), u"所属类别"_s, true);
        else if (f.field == u"SpColor"_s)
            place(QString::fromUtf16(StateControl), u"使用状态"_s, true);
    }

    btnMoudle = pushButton(this, u"btnMoudle"_s, u"打开导入模板"_s);
    btnYes = pushButton(this, u"btnYes"_s, u"开始导入"_s);
    btnClose = pushButton(this, u"btnClose"_s, u"退出"_s);
    btnHelp = pushButton(this, u"btnHelp"_s, u"导入帮助"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnMoudle);
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(btnExcel, &QPushButton::clicked, this, &TfrmExcelToSp::btnExcelClick);
    connect(cbbSheet, &QComboBox::activated, this, [this] { OpenSheet(cbbSheet->currentText()); });
    connect(cbbEncoding, &QComboBox::activated, this, &TfrmExcelToSp::cbbEncodingChange);
    connect(btnYes, &QPushButton::clicked, this, &TfrmExcelToSp::btnYesClick);
    connect(btnMoudle, &QPushButton::clicked, this, &TfrmExcelToSp::btnMoudleClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmExcelToSp::btnHelpClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmExcelToSp::reject);
    cbbSheet->installEventFilter(this);
    setFixedSize(849, 504);
}

TfrmExcelToSp::~TfrmExcelToSp() = default;

RefillComboBox *TfrmExcelToSp::mappingBox(const QString &name, const QString &label, bool required, int row, int col)
{
    // Needs GroupBox1 and its grid layout to exist already, as the constructor creates them before
    // placing boxes.
    auto *group = findChild<QGroupBox *>(u"GroupBox1"_s);
    auto *grid = static_cast<QGridLayout *>(group->layout());
    // RefillComboBox calls this list function when refilled. It gives the import service's classes
    // for the class box, two fixed states for the state box, or the sheet's columns for every
    // other box.
    std::function<QStringList()> items;
    if (name == QString::fromUtf16(ClassControl))
        items = [this] { return m_import.classEntries(); };
    else if (name == QString::fromUtf16(StateControl))
        items = [] { return QStringList{u"启用"_s, u"停用"_s}; };
    else
        items = [this, name] { return columnChoices(name); };
    auto *box = new RefillComboBox(std::move(items), group);
    box->setObjectName(name);
    box->setMinimumWidth(110);
    auto *text = new QLabel(label, group);
    text->setBuddy(box);
    if (required) {
        QFont f = text->font();
        f.setBold(true);
        text->setFont(f);
    }
    grid->addWidget(text, row, col * 2, Qt::AlignRight);
    grid->addWidget(box, row, col * 2 + 1);
    box->installEventFilter(this);
    // The state box is filled at once and preset to "启用", so it starts with a choice.
    if (name == QString::fromUtf16(StateControl)) {
        box->refill();
        box->setChoice(u"启用"_s);
    }
    // m_boxes lets eventFilter recognise the mapping boxes.
    m_boxes << box;
    return box;
}

QStringList TfrmExcelToSp::columnChoices(const QString &boxName) const
{
    if (m_sheetOpen)
        return m_sheet.header;
    // No sheet open: the list stays as it was.
    QStringList kept;
    if (const auto *box = findChild<QComboBox *>(boxName)) {
        for (int i = 0; i < box->count(); ++i)
            kept << box->itemText(i);
    }
    return kept;
}

bool TfrmExcelToSp::eventFilter(QObject *watched, QEvent *event)
{
    // The sheet and mapping boxes take no typing: values are picked from their lists.
    if (event->type() == QEvent::KeyPress
        && (watched == cbbSheet || m_boxes.contains(qobject_cast<RefillComboBox *>(watched)))) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

QFileDialog *TfrmExcelToSp::fileDialog()
{
    // Created on first use and kept for later opens.
    if (!m_fileDialog) {
        m_fileDialog = new QFileDialog(this);
        m_fileDialog->setObjectName(u"OpenDialog1"_s);
        m_fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_fileDialog->setFileMode(QFileDialog::ExistingFile);
        m_fileDialog->setNameFilters({u"EXCEL文件 (*.xls *.xlsx *.csv)"_s});
        m_fileDialog->setDefaultSuffix(u"xls"_s);
        m_fileDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    }
    return m_fileDialog;
}

void TfrmExcelToSp::btnExcelClick()
{
    QFileDialog *dlg = fileDialog();
    // A cancelled dialog or empty selection keeps the current file.
    if (runModal(dlg) != QDialog::Accepted || dlg->selectedFiles().isEmpty())
        return;
    m_path = dlg->selectedFiles().constFirst();
    if (m_path.trimmed().isEmpty())
        return;
    // A newly chosen file's encoding is decided from its bytes again.
    m_encoding.clear();
    cbbEncoding->setCurrentIndex(0);
    if (OpenWorkbook(m_path.trimmed()))
        OpenSheet(cbbSheet->currentText());
}

bool TfrmExcelToSp::OpenWorkbook(const QString &path)
{
    // Everything from the previous file is cleared first, so a failed open leaves no book, sheet
    // or grid.
    m_book.reset();
    m_sheetOpen = false;
    m_sheet = {};
    m_gridModel->clear();
    cbbSheet->clear();
    QString error;
    // An empty m_encoding lets the reader decide the encoding.
    m_book = sheet::openWorkbook(path, &error, m_encoding);
    // A text file the user asked to read in one encoding keeps the choice open even when
    // it cannot be read so: another choice may read it.
    cbbEncoding->setEnabled((m_book && !m_book->encoding().isEmpty()) || !m_encoding.isEmpty());
    lblEncoding->setText(m_book && !m_book->encoding().isEmpty() ? u"文字编码（按 %1 读取）"_s.arg(m_book->encoding())
                                                                 : u"文字编码"_s);
    if (!m_book) {
        ShowError(u"错误，是否安装excel2003:"_s + error, this);
        return false;
    }
    m_path = path;
    cbbSheet->addItems(m_book->sheetNames());
    // The sheet the workbook opens on, never a hidden one.
    if (cbbSheet->count() > 0)
        cbbSheet->setCurrentIndex(std::max(m_book->activeSheet(), 0));
    return true;
}

void TfrmExcelToSp::cbbEncodingChange()
{
    const QString chosen = cbbEncoding->currentData().toString();
    // Nothing happens without a file, or when the same encoding is chosen again.
    if (m_path.isEmpty() || chosen == m_encoding)
        return;
    m_encoding = chosen;
    const QString sheetName = cbbSheet->currentText();
    if (OpenWorkbook(m_path))
        OpenSheet(sheetName.isEmpty() ? cbbSheet->currentText() : sheetName);
}

void TfrmExcelToSp::OpenSheet(const QString &sheetName)
{
    if (!m_book)
        return;
    // Cleared first, so an unknown name or failed read leaves no sheet open.
    m_sheetOpen = false;
    m_sheet = {};
    m_gridModel->clear();
    const int index = m_book->sheetNames().indexOf(sheetName);
    if (index < 0)
        return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TextTable table;
    const bool ok = m_book->readSheet(index, &table, &error);
    // The cursor is restored before any error message.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowError(u"打开工作表失败："_s + error, this);
        return;
    }
    showSheet(std::move(table));
}

void TfrmExcelToSp::showSheet(TextTable table)
{
    m_sheet = std::move(table);
    m_sheetOpen = true;
    QList<QStringList> rows;
    QList<int> numbers;
    rows.reserve(m_sheet.rows.size());
    numbers.reserve(m_sheet.rows.size());
    // Each cell as the spreadsheet program shows it.
    for (const TextRow &r : m_sheet.rows) {
        QStringList cells = r.cells;
        // shown maps a column index to the displayed text; indexes past the row's cells are
        // ignored.
        for (auto it = r.shown.cbegin(); it != r.shown.cend(); ++it) {
            if (it.key() < cells.size())
                cells[it.key()] = it.value();
        }
        rows << cells;
        numbers << r.number;
    }
    // Each row goes with its number from the sheet.
    m_gridModel->setTable(m_sheet.header, std::move(rows), std::move(numbers));
    DBGrid->resizeColumnsToContents();
    presetMapping();
}

void TfrmExcelToSp::presetMapping()
{
    // A sheet made from the template maps itself; a box already chosen keeps its column.
    const QHash<QString, QString> defaults = defaultColumns(m_sheet.header);
    for (const ImportField &f : goodsImportFields()) {
        auto *box = findChild<RefillComboBox *>(f.control);
        if (box && box->choice().isEmpty() && defaults.contains(f.field)) {
            box->refill();
            box->setChoice(defaults.value(f.field));
        }
    }
}

GoodsImportMapping TfrmExcelToSp::mapping() const
{
    GoodsImportMapping m;
    for (const ImportField &f : goodsImportFields()) {
        if (const auto *box = findChild<RefillComboBox *>(f.control))
            m.columns.insert(f.field, box->choice());
    }
    bool ok = false;
    // The class choice is parsed by KeyOfText; a non-number, 0 or a negative value becomes -1.
    const int classId = KeyOfText(findChild<RefillComboBox *>(QString::fromUtf16(ClassControl))->choice(), &ok);
    m.classId = ok && classId > 0 ? classId : -1;
    m.state = findChild<RefillComboBox *>(QString::fromUtf16(StateControl))->choice();
    return m;
}

void TfrmExcelToSp::showFaults()
{
    QList<QStringList> rows;
    rows.reserve(m_faults.size());
    // Distinct rows are counted, so faults at rows 3, 3 and 5 give 2 in the label.
    QSet<int> faultyRows;
    for (const ImportFault &f : m_faults) {
        rows << QStringList{QString::number(f.row), f.column, f.reason};
        faultyRows.insert(f.row);
    }
    m_faultModel->setTable({u"行号"_s, u"列"_s, u"原因"_s}, std::move(rows));
    lblFaults->setText(u"以下%1行数据不能导入，请修改EXCEL文件后重新导入："_s.arg(faultyRows.size()));
    // The fault list is visible only when there are faults.
    lvFaults->parentWidget()->setVisible(!m_faults.isEmpty());
    if (!m_faults.isEmpty())
        lvFaults->resizeColumnToContents(1);
}

void TfrmExcelToSp::btnYesClick()
{
    const GoodsImportMapping map = mapping();
    const Outcome checked = m_import.checkMapping(m_sheet, map);
    if (!checked) {
        showOutcome(checked, this);
        // A warning that names a mapping box opens that box's popup.
        if (auto *box = findChild<QComboBox *>(checked.field); box && checked.kind == MessageKind::Warning)
            box->showPopup();
        return;
    }
    // Reading the file again (fixes saved since it was opened count), checking every row
    // and storing them run beside the window on a connection of their own; "取消" before
    // the commit stores nothing.
    const bool reread = m_book && m_sheetOpen;
    const QString path = m_path, encoding = m_encoding, sheetName = m_sheet.name;
    const QString operName = m_ctx.params.CurUserName;
    // The lambda captures by reference, so book, table, faults and the flags carry its results
    // back here.
    std::unique_ptr<sheet::WorkbookReader> book; // the file read again, when it still has the sheet
    TextTable table = m_sheet;
    QList<ImportFault> faults;
    bool checkedRows = false, readFailed = false;
    const Outcome done = runOnOwnConnection(
        this, u"商品资料导入"_s, m_ctx.db(), u"导入商品资料失败："_s, [&](Database &db, const WorkProgress &progress) {
            const Outcome cancelled = Outcome::warning(u"已取消导入，未导入任何商品。"_s);
            // Whether the user asked to stop; asked again after a failure, which may be the
            // stopped statement.
            const auto stopAsked = [&](const QString &step) { return !progress({step}); };
            if (reread) {
                if (!progress({u"正在读取EXCEL文件……"_s}))
                    return cancelled;
                QString error;
                auto again = sheet::openWorkbook(path, &error, encoding);
                // When the reopened file lacks the sheet, the old table is kept and book stays
                // empty.
                const int index = again ? again->sheetNames().indexOf(sheetName) : -1;
                if (index >= 0) {
                    TextTable t;
                    if (!again->readSheet(index, &t, &error)) {
                        // readFailed makes the window clear its sheet afterwards.
                        readFailed = true;
                        return Outcome::error(u"打开工作表失败："_s + error);
                    }
                    table = std::move(t);
                    book = std::move(again);
                }
            }
            if (!progress({u"正在检查商品资料……"_s}))
                return cancelled;
            GoodsImport import(db);
            // The dry run fills faults; checkedRows makes the window show them even after a
            // failure.
            const Outcome dry = import.dryRun(table, map, &faults);
            checkedRows = true;
            if (!dry)
                return stopAsked(u"正在检查商品资料……"_s) ? cancelled : dry;
            // Any faulty row stops before storing. The successful dry outcome comes back and the
            // fault warning below is shown.
            if (!faults.isEmpty())
                return dry;
            // Called for row n of total; returning false stops the import.
            const Outcome stored = import.import(table, map, operName, [&](int n, int total) {
                if (!progress({u"正在导入商品资料……"_s, n, total}))
                    return false;
                // The commit follows: it can't be stopped any more.
                if (n == total)
                    progress({u"正在保存商品资料……"_s, n, total, false});
                return true;
            });
            // A failed import counts as cancelled when the user asked to stop.
            return !stored && stopAsked(u"正在导入商品资料……"_s) ? cancelled : stored;
        });
    // A successful reread replaces the book and redisplays the sheet.
    if (book) {
        m_book = std::move(book);
        showSheet(std::move(table));
    } else if (readFailed) {
        m_sheetOpen = false;
        m_sheet = {};
        m_gridModel->clear();
    }
    if (checkedRows) {
        m_faults = faults;
        showFaults();
        // Faults with a successful run give a warning, and the dialog stays open for another try.
        if (done && !m_faults.isEmpty()) {
            ShowWarning(u"EXCEL文件中有数据不能导入，请按列表中的提示修改EXCEL文件后重新导入。"_s, this);
            return;
        }
    }
    // Otherwise the outcome is shown, and the dialog closes on success.
    showOutcome(done, this);
    if (done)
        accept();
}

void TfrmExcelToSp::btnMoudleClick()
{
    // Opened with the desktop's spreadsheet program; a missing template says nothing.
    openAddress(QUrl::fromLocalFile(m_ctx.params.AppPath + u"Excel/商品资料模板.xls"_s));
}

void TfrmExcelToSp::btnHelpClick()
{
    ShowNotice(QStringList{u"点打开要导入的EXCEL文件按钮选择要导入的商品文件，"_s,
                           u"格式必须按照模版中的格式设置，请选择“打开导入模板”按钮"_s,
                           u"查看模版，其中商品编码，商品名称，所属类别，使用状态为必填项。"_s,
                           u"请检查待导入的商品资料文件是否规范，商品编码具有唯一性，不能重复。"_s}
                   .join(u'\n'),
               this);
}

namespace {
// Registers the dialog under its window class; the int argument is not used.
const DialogRegistrar registerExcelToSp(u"TfrmExcelToSp"_s, [](ClientContext &ctx, QWidget *parent, int) {
    TfrmExcelToSp dlg(ctx, parent);
    runModal(&dlg);
});
} // namespace

} // namespace mx
