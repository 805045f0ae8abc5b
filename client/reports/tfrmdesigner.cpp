/*
 * A dialog for editing a report template. It has a row of page settings, three rich-text editors
 * for body, header and footer, a palette of placeholders, and a live preview rendered with the
 * current printout's bindings. Each edit calls changed, which marks the template modified and
 * restarts a single-shot 600 ms timer; when the timer fires, the preview widget asks paintPreview
 * to repaint, so a burst of edits triggers one render. paintPreview and save both compose the
 * template with currentTemplate, turn it into text, parse it back and render it, and save writes
 * only when every step succeeds. reject offers to save unsaved changes before closing.
 */
#include "client/reports/tfrmdesigner.h"

#include "client/reports/reportpreview.h"
#include "client/shell/messages.h"
#include "report/renderer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// The inside of <body> of the HTML an editor writes.
QString bodyOf(const QString &html)
{
    // Matches the opening body tag with any attributes; without one, the whole text is returned
    // unchanged. The content runs to the last closing tag, or to the end when there is none:
    // "<html><body style=x> A </body></html>" gives "A".
    static const QRegularExpression open(u"<body\\b[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
    const auto m = open.match(html);
    if (!m.hasMatch())
        return html;
    const int end = int(html.lastIndexOf(u"</body>"_s, -1, Qt::CaseInsensitive));
    return html.mid(m.capturedEnd(), (end < 0 ? html.size() : end) - m.capturedEnd()).trimmed();
}

QTextEdit *makeEditor(const QString &name, const QString &html, const QFont &font, QWidget *parent)
{
    auto *e = new QTextEdit(parent);
    e->setObjectName(name);
    // The template's font becomes the document default, so text without its own font uses it.
    e->document()->setDefaultFont(font);
    e->setAcceptRichText(true);
    e->setHtml(html);
    // setHtml marks the document modified, so the flag is reset to treat the loaded text as
    // unedited.
    e->document()->setModified(false);
    return e;
}

QDoubleSpinBox *marginBox(qreal value, QWidget *parent)
{
    auto *s = new QDoubleSpinBox(parent);
    // Margins range from 0 to 100 mm in steps of 0.1.
    s->setRange(0, 100);
    s->setDecimals(1);
    s->setSuffix(u" mm"_s);
    s->setValue(value);
    return s;
}

// Text placed at the start of a table row to mark it as the detail row. actRepeatRow checks the
// row's first seven characters for "[repeat" so a row is not marked twice.
const QString RepeatMarker = u"[repeat 从表 pad=SumRow-1]"_s;

} // namespace

TfrmDesigner::TfrmDesigner(const report::ReportTemplate &tpl, const report::Bindings &bindings,
                           const QString &path, QWidget *parent)
    : TfrmBase(parent), m_original(tpl), m_bindings(bindings), m_path(path)
{
    setObjectName(u"frmDesigner"_s);
    setWindowTitle(u"设计单据 - "_s + tpl.name);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1200, 800);

    QFont font(tpl.page.fontFamily);
    font.setPointSizeF(tpl.page.fontSize);

    // Page settings.
    edtTitle = new QLineEdit(tpl.title, this);
    edtTitle->setObjectName(u"edtTitle"_s);
    cbbPaper = new QComboBox(this);
    cbbPaper->setObjectName(u"cbbPaper"_s);
    cbbPaper->setEditable(true);
    cbbPaper->addItems({u"A4"_s, u"A5"_s, u"B5"_s, u"Letter"_s, u"241x140mm"_s});
    // The size is the part before the first ';' of the page's text form, after its '='. For
    // "size=A4;…" this gives "A4", the same "size=" form that pageSetup parses back.
    const QString size = tpl.page.toText().section(u';', 0, 0).section(u'=', 1);
    // A size missing from the list is added, so the combo always shows the template's own paper.
    if (cbbPaper->findText(size) < 0)
        cbbPaper->addItem(size);
    cbbPaper->setCurrentText(size);
    cbbOrientation = new QComboBox(this);
    cbbOrientation->setObjectName(u"cbbOrientation"_s);
    cbbOrientation->addItems({u"纵向"_s, u"横向"_s});
    // Index 1 means landscape, the same mapping pageSetup uses.
    cbbOrientation->setCurrentIndex(tpl.page.orientation == QPageLayout::Landscape ? 1 : 0);
    spnTop = marginBox(tpl.page.marginsMm.top(), this);
    spnRight = marginBox(tpl.page.marginsMm.right(), this);
    spnBottom = marginBox(tpl.page.marginsMm.bottom(), this);
    spnLeft = marginBox(tpl.page.marginsMm.left(), this);
    spnFontSize = new QDoubleSpinBox(this);
    spnFontSize->setRange(4, 72);
    spnFontSize->setDecimals(1);
    spnFontSize->setSuffix(u" pt"_s);
    spnFontSize->setValue(tpl.page.fontSize);

    auto *page = new QHBoxLayout;
    auto addPair = [&](const QString &label, QWidget *w) {
        page->addWidget(new QLabel(label, this));
        page->addWidget(w);
    };
    addPair(u"标题"_s, edtTitle);
    addPair(u"纸张"_s, cbbPaper);
    addPair(u"方向"_s, cbbOrientation);
    addPair(u"上"_s, spnTop);
    addPair(u"右"_s, spnRight);
    addPair(u"下"_s, spnBottom);
    addPair(u"左"_s, spnLeft);
    addPair(u"字号"_s, spnFontSize);
    page->addStretch();

    // The three parts of the template.
    tabs = new QTabWidget(this);
    edtBody = makeEditor(u"edtBody"_s, tpl.body.html, font, this);
    edtHeader = makeEditor(u"edtHeader"_s, tpl.header.html, font, this);
    edtFooter = makeEditor(u"edtFooter"_s, tpl.footer.html, font, this);
    tabs->addTab(edtBody, u"报表内容"_s);
    tabs->addTab(edtHeader, u"页眉"_s);
    tabs->addTab(edtFooter, u"页脚"_s);

    tvFields = new QTreeWidget(this);
    tvFields->setObjectName(u"tvFields"_s);
    tvFields->setHeaderLabels({u"字段与变量（双击插入）"_s});
    fillPalette();
    connect(tvFields, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { insertPlaceholder(item); });

    lblError = new QLabel(this);
    lblError->setObjectName(u"lblError"_s);
    lblError->setWordWrap(true);
    lblError->setStyleSheet(u"color: #c00000;"_s);
    // The preview draws on the dialog's own m_printer and gets its content from paintRequested.
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(u"pvwLive"_s);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &TfrmDesigner::paintPreview);
    auto *previewBox = new QWidget(this);
    auto *pv = new QVBoxLayout(previewBox);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(new QLabel(u"预览（使用本次打印的数据）"_s, previewBox));
    pv->addWidget(lblError);
    pv->addWidget(m_preview, 1);

    auto *split = new QSplitter(this);
    split->addWidget(tvFields);
    split->addWidget(tabs);
    split->addWidget(previewBox);
    // The palette, the editors and the preview take 0, 3 and 2 shares of extra width.
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 2);

    auto *bar = new QToolBar(this);
    buildToolBar(bar);

    auto *btnSave = new QPushButton(u"保存(&S)"_s, this);
    btnSave->setObjectName(u"btnSave"_s);
    btnSave->setAutoDefault(false);
    auto *btnClose = new QPushButton(u"关闭(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    btnClose->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, [this] { save(); });
    connect(btnClose, &QPushButton::clicked, this, &TfrmDesigner::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addLayout(page);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(600);
    // The timer drives updatePreview, which emits paintRequested and so calls paintPreview.
    connect(m_refresh, &QTimer::timeout, m_preview, &QPrintPreviewWidget::updatePreview);
    for (QTextEdit *e : {edtBody, edtHeader, edtFooter})
        connect(e, &QTextEdit::textChanged, this, &TfrmDesigner::changed);
    connect(edtTitle, &QLineEdit::textChanged, this, &TfrmDesigner::changed);
    connect(cbbPaper, &QComboBox::currentTextChanged, this, &TfrmDesigner::changed);
    connect(cbbOrientation, &QComboBox::currentIndexChanged, this, &TfrmDesigner::changed);
    for (QDoubleSpinBox *s : {spnTop, spnRight, spnBottom, spnLeft, spnFontSize})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TfrmDesigner::changed);
    // Cleared once every control is filled and connected, so the dialog opens unmodified.
    m_modified = false;
}

TfrmDesigner::~TfrmDesigner() = default;

void TfrmDesigner::buildToolBar(QToolBar *bar)
{
    // Adds a named toolbar action whose trigger runs fn with this as the context.
    auto action = [&](const QString &text, const QString &name, auto fn) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    // mergeCurrentCharFormat changes only the properties set in f on the selection or typing
    // format and keeps all others.
    auto charFormat = [this](auto apply) {
        QTextCharFormat f;
        apply(f);
        currentEditor()->mergeCurrentCharFormat(f);
    };
    action(u"粗体"_s, u"actBold"_s, [=, this] {
        // Bold toggles by weight: anything lighter than Bold becomes Bold, otherwise it returns to
        // Normal.
        const bool bold = currentEditor()->fontWeight() < QFont::Bold;
        charFormat([bold](QTextCharFormat &f) { f.setFontWeight(bold ? QFont::Bold : QFont::Normal); });
    });
    action(u"斜体"_s, u"actItalic"_s, [=, this] {
        const bool on = !currentEditor()->fontItalic();
        charFormat([on](QTextCharFormat &f) { f.setFontItalic(on); });
    });
    action(u"下划线"_s, u"actUnderline"_s, [=, this] {
        const bool on = !currentEditor()->fontUnderline();
        charFormat([on](QTextCharFormat &f) { f.setFontUnderline(on); });
    });
    auto *sizes = new QComboBox(bar);
    sizes->setObjectName(u"cbbFontSize"_s);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 22, 26})
        sizes->addItem(QString::number(s));
    sizes->setCurrentText(u"10"_s);
    connect(sizes, &QComboBox::textActivated, this, [=](const QString &t) {
        const qreal pt = t.toDouble();
        if (pt > 0)
            charFormat([pt](QTextCharFormat &f) { f.setFontPointSize(pt); });
    });
    bar->addWidget(sizes);
    bar->addSeparator();
    action(u"左对齐"_s, u"actLeft"_s, [this] { currentEditor()->setAlignment(Qt::AlignLeft); });
    action(u"居中"_s, u"actCenter"_s, [this] { currentEditor()->setAlignment(Qt::AlignHCenter); });
    action(u"右对齐"_s, u"actRight"_s, [this] { currentEditor()->setAlignment(Qt::AlignRight); });
    bar->addSeparator();
    // A new table has 2 rows and 4 columns at full width, with border width 1 in black, collapsed
    // borders, padding 3 and no spacing, and the first row marked as a header.
    action(u"插入表格"_s, u"actInsertTable"_s, [this] {
        QTextTableFormat f;
        f.setBorder(1);
        f.setBorderBrush(Qt::black);
        f.setBorderCollapse(true);
        f.setCellPadding(3);
        f.setCellSpacing(0);
        f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        f.setHeaderRowCount(1);
        currentEditor()->textCursor().insertTable(2, 4, f);
    });
    // Runs fn only when the cursor is inside a table, passing the table and the cell at the
    // cursor. Outside a table the row and column actions do nothing.
    auto withTable = [this](auto fn) {
        QTextCursor c = currentEditor()->textCursor();
        if (QTextTable *t = c.currentTable())
            fn(t, t->cellAt(c));
    };
    action(u"插入行"_s, u"actInsertRow"_s,
           [=] { withTable([](QTextTable *t, QTextTableCell cell) { t->insertRows(cell.row() + 1, 1); }); });
    action(u"删除行"_s, u"actRemoveRow"_s,
           [=] { withTable([](QTextTable *t, QTextTableCell cell) { t->removeRows(cell.row(), 1); }); });
    action(u"插入列"_s, u"actInsertColumn"_s,
           [=] { withTable([](QTextTable *t, QTextTableCell cell) { t->insertColumns(cell.column() + 1, 1); }); });
    action(u"删除列"_s, u"actRemoveColumn"_s,
           [=] { withTable([](QTextTable *t, QTextTableCell cell) { t->removeColumns(cell.column(), 1); }); });
    action(u"合并单元格"_s, u"actMerge"_s, [this] {
        QTextCursor c = currentEditor()->textCursor();
        // Merges the cells covered by the cursor's selection.
        if (QTextTable *t = c.currentTable())
            t->mergeCells(c);
    });
    action(u"设为明细行"_s, u"actRepeatRow"_s, [=] {
        withTable([](QTextTable *t, QTextTableCell cell) {
            // The marker goes into the row's first cell, wherever in the row the cursor is. probe
            // selects up to seven characters from that cell's start, and a row already starting
            // with "[repeat" is left alone.
            QTextCursor first = t->cellAt(cell.row(), 0).firstCursorPosition();
            QTextCursor probe = first;
            probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 7);
            if (probe.selectedText() != u"[repeat"_s)
                first.insertText(RepeatMarker);
        });
    });
}

void TfrmDesigner::fillPalette()
{
    auto group = [this](const QString &title) {
        auto *g = new QTreeWidgetItem(tvFields, {title});
        g->setExpanded(true);
        return g;
    };
    auto add = [](QTreeWidgetItem *g, const QString &label, const QString &insert) {
        auto *i = new QTreeWidgetItem(g, {label});
        i->setData(0, Qt::UserRole, insert);
    };
    // One group per data source, listing each column as "[source.column]". A missing source leaves
    // its group empty.
    for (const auto &[name, source] : {std::pair{report::MasterName, m_bindings.master},
                                       std::pair{report::DetailName, m_bindings.detail}}) {
        QTreeWidgetItem *g = group(name);
        if (source)
            for (const QString &c : source->columns())
                add(g, c, u"["_s + name + u"."_s + c + u"]"_s);
    }
    QHash<QString, QTreeWidgetItem *> categories;
    // Variables are grouped by category, with groups created in the order their categories first
    // appear.
    for (const auto &v : report::standardVariables()) {
        if (!categories.contains(v.category))
            categories.insert(v.category, group(v.category));
        add(categories[v.category], v.name, u"["_s + v.name + u"]"_s);
    }
    // The function items use the first detail column, or "金额" when there is no detail or it has no
    // columns. With detail columns {Qty, Amount}, the SUM item inserts "[SUM(从表.Qty)]".
    const QString first = m_bindings.detail && !m_bindings.detail->columns().isEmpty()
        ? m_bindings.detail->columns().first()
        : u"金额"_s;
    QTreeWidgetItem *fn = group(u"函数"_s);
    add(fn, u"SUM 合计"_s, u"[SUM(从表."_s + first + u")]"_s);
    add(fn, u"SmallToBig 金额大写"_s, u"[SmallToBig(SUM(从表."_s + first + u"))]"_s);
    add(fn, u"明细行标记"_s, RepeatMarker);
    QTreeWidgetItem *fmt = group(u"格式（加在字段名后）"_s);
    // Format and bar code items insert only a suffix, to be typed after a field name inside its
    // brackets.
    for (const auto &[label, text] : {std::pair{u"金额 |money"_s, u"|money"_s}, {u"数量 |count"_s, u"|count"_s},
                                      {u"单价 |price"_s, u"|price"_s}, {u"日期 |date"_s, u"|date"_s},
                                      {u"审核 |bool:已审核/未审核"_s, u"|bool:已审核/未审核"_s}})
        add(fmt, label, text);
    // The bar code field: the value drawn as a bar code in a box of width x height mm.
    QTreeWidgetItem *codes = group(u"条码（加在字段名后，宽x高毫米）"_s);
    for (const auto &[label, text] :
         {std::pair{u"自动 EAN-13/EAN-8/Code 128"_s, u"|barcode AUTO 36x14"_s},
          {u"EAN-13"_s, u"|barcode EAN13 36x14"_s}, {u"EAN-8"_s, u"|barcode EAN8 26x14"_s},
          {u"Code 128"_s, u"|barcode CODE128 40x12"_s}, {u"二维码 QR"_s, u"|barcode QR 20x20"_s}})
        add(codes, label, text);
}

QTextEdit *TfrmDesigner::currentEditor() const
{
    // qobject_cast gives null for a tab that is not a QTextEdit; all three tabs here are editors.
    return qobject_cast<QTextEdit *>(tabs->currentWidget());
}

void TfrmDesigner::insertPlaceholder(QTreeWidgetItem *item)
{
    // Group headers carry no UserRole data, so double-clicking one inserts nothing.
    const QString text = item->data(0, Qt::UserRole).toString();
    if (text.isEmpty())
        return;
    QTextEdit *e = currentEditor();
    // The text is inserted at the cursor, replacing any selection, and focus returns to the editor
    // so typing can continue.
    e->textCursor().insertText(text);
    e->setFocus();
}

void TfrmDesigner::changed()
{
    m_modified = true;
    // start() restarts a running timer, so the preview updates 600 ms after the last change.
    m_refresh->start();
}

std::optional<report::PageSetup> TfrmDesigner::pageSetup(QString *error) const
{
    // Only the paper text goes through fromText. Orientation, margins and font are then taken from
    // the controls, and font family and label grid from the original template. A paper that does
    // not parse gives nullopt with the reason in error.
    auto p = report::PageSetup::fromText(u"size="_s + cbbPaper->currentText().trimmed(), error);
    if (!p)
        return std::nullopt;
    p->orientation = cbbOrientation->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    p->marginsMm = QMarginsF(spnLeft->value(), spnTop->value(), spnRight->value(), spnBottom->value());
    p->fontFamily = m_original.page.fontFamily;
    p->fontSize = spnFontSize->value();
    // A label sheet stays one: its grid is no setting of this page.
    p->labelColumns = m_original.page.labelColumns;
    p->labelRows = m_original.page.labelRows;
    return p;
}

report::ReportTemplate TfrmDesigner::currentTemplate() const
{
    QString ignored;
    // A paper that does not parse falls back to the original page setup, so a template is always
    // produced. The error is dropped here, and paintPreview and save report it themselves.
    const report::PageSetup page = pageSetup(&ignored).value_or(m_original.page);
    // Each editor's HTML is cut down to the inside of its body before composing.
    return report::ReportTemplate::compose(m_original.name, edtTitle->text().trimmed(), page,
                                           bodyOf(edtHeader->toHtml()), bodyOf(edtBody->toHtml()),
                                           bodyOf(edtFooter->toHtml()));
}

QString TfrmDesigner::previewError() const
{
    return lblError->text();
}

void TfrmDesigner::paintPreview(QPrinter *printer)
{
    QString error;
    const auto page = pageSetup(&error);
    std::unique_ptr<report::RenderedReport> rendered;
    if (page) {
        // Going through the text form and parsing it back makes the preview show what saving would
        // write and loading would read. Any step's reason ends up in error.
        const auto tpl = report::ReportTemplate::parse(currentTemplate().toText(), m_original.name, &error);
        if (tpl) {
            rendered = report::RenderedReport::render(*tpl, m_bindings, &error);
            if (rendered)
                printer->setPageLayout(rendered->pageLayout());
        }
    }
    // On failure the label shows the reason and nothing is painted; on success the label is
    // cleared. previewError reads this label.
    lblError->setText(rendered ? QString() : u"不能预览："_s + error);
    if (rendered)
        paintOnPrinter(*rendered, printer, &error);
}

bool TfrmDesigner::save()
{
    QString error;
    const auto page = pageSetup(&error);
    if (!page) {
        ShowWarning(u"报表模板有错误，不能保存："_s + error, this);
        return false;
    }
    // Only what loads back and renders with this printout's data is written.
    const QString text = currentTemplate().toText();
    const auto back = report::ReportTemplate::parse(text, m_original.name, &error);
    // Rendering serves only as a check: the rendered report is discarded, and a failure in parsing
    // or rendering blocks the save.
    if (!back || !report::RenderedReport::render(*back, m_bindings, &error)) {
        ShowWarning(u"报表模板有错误，不能保存："_s + error, this);
        return false;
    }
    if (!back->save(m_path, &error)) {
        ShowError(u"保存报表模板失败："_s + error, this);
        return false;
    }
    // Only a successful write clears the modified flag.
    m_modified = false;
    ShowInfo(u"报表模板已保存。"_s, this);
    return true;
}

void TfrmDesigner::reject()
{
    // Asks only when something changed. Answering yes with a failed save keeps the dialog open;
    // answering no closes it without saving.
    if (m_modified && AskYesNo(u"报表模板已修改，是否保存？"_s, this) && !save())
        return;
    TfrmBase::reject();
}

} // namespace mx
