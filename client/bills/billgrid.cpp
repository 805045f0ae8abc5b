/*
 * An editable table of bill lines built on QTableWidget, addressed by 1-based line numbers while
 * Qt rows are 0-based. setup builds the columns from a BillType and records which columns are
 * editable and which are numeric. BillCellDelegate opens a line editor, or a combo box for the
 * single choice column, and commits on every keystroke or choice. m_writing is raised around every
 * programmatic write so that itemChanged reports cellsEdited only for user edits. When a combo
 * choice is stored, the delegate raises m_writing itself and then emits choiceMade and
 * cellsEdited. Enter pressed in the grid or in an editor becomes enterPressed.
 */
#include "client/bills/billgrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace mx {

namespace {
// Odd line rows are light grey (249, 249, 249), even ones white.
const QColor OddRowColor(249, 249, 249);

bool isEnter(const QKeyEvent *e)
{
    // Enter with Ctrl or Alt held is not counted and goes to the default handling; Shift+Enter
    // still counts.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
           && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}
} // namespace

BillGrid::BillGrid(QWidget *parent) : QTableWidget(parent)
{
    setObjectName(u"strGrid"_s);
    setItemDelegate(new BillCellDelegate(this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any trigger may open an editor, but only items carrying ItemIsEditable do, and itemAt and
    // setLinesEditable set that flag from the mode and the column.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setMinimumHeight(30);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *) {
        // itemChanged also fires for programmatic text and flag changes; m_writing filters those
        // out.
        if (!m_writing)
            emit cellsEdited();
    });
}

void BillGrid::setup(const bills::BillType &type)
{
    const int columns = int(type.grid.size());
    setColumnCount(columns);
    m_editable.assign(size_t(columns), false);
    m_numeric.assign(size_t(columns), false);
    QStringList titles;
    for (int c = 0; c < columns; ++c) {
        const auto &g = type.grid[size_t(c)];
        titles << g.title;
        m_editable[size_t(c)] = g.editable;
        // Quantities and prices take numbers only; remarks take any text.
        m_numeric[size_t(c)] = g.editable && (g.numeric || c == 5 || c == 6);
    }
    setHorizontalHeaderLabels(titles);
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, type.grid[size_t(c)].width);
    // Rebuilding the lines here gives every row items whose flags match the new column table.
    clearLines();
}

QTableWidgetItem *BillGrid::itemAt(int row, int column)
{
    // Cells are created on demand. A new item gets its edit flag from the current mode and column,
    // and setItem is wrapped in m_writing so creating it does not count as an edit. Restoring the
    // previous value instead of false keeps writes that are already inside an m_writing section
    // marked.
    QTableWidgetItem *it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_linesEditable && isEditableColumn(column))
            f |= Qt::ItemIsEditable;
        it->setFlags(f);
        const bool was = m_writing;
        m_writing = true;
        setItem(row, column, it);
        m_writing = was;
    }
    return it;
}

void BillGrid::prepareRow(int row)
{
    for (int c = 0; c < columnCount(); ++c)
        itemAt(row, c);
}

QString BillGrid::cell(int line, int column) const
{
    // A line outside the table, including 0, has no item and reads as an empty string.
    const QTableWidgetItem *it = item(line - 1, column);
    return it ? it->text() : QString();
}

void BillGrid::setCell(int line, int column, const QString &text)
{
    // Lines and columns out of range are ignored, and writing the text a cell already holds is
    // skipped, so no itemChanged fires for it.
    if (line < 1 || line > rowCount() || column < 0 || column >= columnCount())
        return;
    QTableWidgetItem *it = itemAt(line - 1, column);
    if (it->text() == text)
        return;
    const bool was = m_writing;
    m_writing = true;
    it->setText(text);
    m_writing = was;
}

void BillGrid::setCurrentLine(int line, int column)
{
    setCurrentCell(line - 1, column);
}

void BillGrid::goTo(int line, int column)
{
    if (line < 1 || line > rowCount())
        return;
    setFocus();
    setCurrentCell(line - 1, column);
    const QModelIndex index = model()->index(line - 1, column);
    // An editor opens only on an editable column in edit mode, and only when none is open, so goTo
    // during typing does not replace the current editor.
    if (isEditableColumn(column) && m_linesEditable && state() != QAbstractItemView::EditingState)
        edit(index);
}

bool BillGrid::isEditableColumn(int column) const
{
    return column >= 0 && size_t(column) < m_editable.size() && m_editable[size_t(column)];
}

bool BillGrid::isNumericColumn(int column) const
{
    return column >= 0 && size_t(column) < m_numeric.size() && m_numeric[size_t(column)];
}

void BillGrid::setLinesEditable(bool editable)
{
    m_linesEditable = editable;
    // An editor left open would still write into its cell.
    if (!editable && state() == QAbstractItemView::EditingState)
        for (QLineEdit *editor : viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
            if (editor->isVisible())
                closeEditor(editor, QAbstractItemDelegate::NoHint);
    // A change of mode is no edit of the lines.
    const bool was = m_writing;
    m_writing = true;
    // Only existing items are updated; items created later take the mode from itemAt.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem *it = item(r, c)) {
                Qt::ItemFlags f = it->flags() & ~Qt::ItemIsEditable;
                if (editable && isEditableColumn(c))
                    f |= Qt::ItemIsEditable;
                it->setFlags(f);
            }
    m_writing = was;
}

void BillGrid::setChoiceColumn(int column, std::function<QStringList(int line)> choices)
{
    if (column < 0 || size_t(column) >= m_editable.size())
        return;
    m_choiceColumn = column;
    m_choices = std::move(choices);
    // The choice column is forced editable and non-numeric, and reapplying the current mode
    // updates the flags of its existing items. Only one choice column is kept, so a later call
    // replaces the earlier one.
    m_editable[size_t(column)] = true;
    m_numeric[size_t(column)] = false;
    setLinesEditable(m_linesEditable);
}

void BillGrid::clearLines(int count)
{
    const bool was = m_writing;
    m_writing = true;
    // Setting the count to zero first drops every old item, so the new rows hold only their line
    // number in column 0.
    setRowCount(0);
    setRowCount(count);
    for (int r = 0; r < count; ++r) {
        prepareRow(r);
        // For example, a count of 3 gives lines numbered "1", "2" and "3" in column 0.
        item(r, 0)->setText(QString::number(r + 1));
    }
    m_writing = was;
}

int BillGrid::appendLine()
{
    // The new line's number is one more than what lineNumber reports for the last row, or 1 when
    // the grid is empty.
    const int last = rowCount() > 0 ? lineNumber(rowCount()) : 0;
    const bool was = m_writing;
    m_writing = true;
    insertRow(rowCount());
    prepareRow(rowCount() - 1);
    item(rowCount() - 1, 0)->setText(QString::number(last + 1));
    m_writing = was;
    // The returned value is the new line's 1-based position, which equals the new row count.
    return rowCount();
}

void BillGrid::removeLine(int line)
{
    if (line < 1 || line > rowCount())
        return;
    const bool was = m_writing;
    m_writing = true;
    // Later lines keep the numbers already written in their column 0; only their row positions
    // shift up by one.
    removeRow(line - 1);
    m_writing = was;
}

int BillGrid::nextEmptyLine()
{
    // The first line isLineEmpty accepts is reused; only when there is none is a new line
    // appended.
    for (int line = 1; line <= rowCount(); ++line)
        if (isLineEmpty(line))
            return line;
    return appendLine();
}

int BillGrid::lineOfGoods(const QString &spCode) const
{
    // Codes are compared in column 1 after trimming both sides, and the first match wins; 0 means
    // an empty code or no match.
    const QString code = spCode.trimmed();
    if (code.isEmpty())
        return 0;
    for (int line = 1; line <= rowCount(); ++line)
        if (cell(line, 1).trimmed() == code)
            return line;
    return 0;
}

QString BillGrid::copyText() const
{
    QString out;
    auto addLine = [&](const std::function<QString(int)> &text) {
        // A row whose column 1 is blank is skipped, and that includes the header row when its
        // title is blank. Column 0, the line number, is never copied. Each kept row becomes its
        // trimmed cells, each followed by a tab, and then a newline.
        if (text(1).trimmed().isEmpty())
            return;
        for (int c = 1; c < columnCount(); ++c)
            out += text(c).trimmed() + u'\t';
        out += u'\n';
    };
    addLine([this](int c) {
        const QTableWidgetItem *h = horizontalHeaderItem(c);
        return h ? h->text() : QString();
    });
    for (int line = 1; line <= rowCount(); ++line)
        addLine([this, line](int c) { return cell(line, c); });
    return out;
}

Money BillGrid::number(const QString &text)
{
    Money m;
    // The result of parse is ignored, so text that does not parse gives whatever m holds
    // afterwards.
    Money::parse(text.trimmed(), &m);
    return m;
}

void BillGrid::keyPressEvent(QKeyEvent *event)
{
    // Enter is consumed here, so QTableWidget does not act on it; the bill window reacts to
    // enterPressed instead.
    if (isEnter(event)) {
        event->accept();
        emit enterPressed();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

BillCellDelegate::BillCellDelegate(BillGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget *BillCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (index.column() == m_grid->choiceColumn()) {
        const QStringList items = m_grid->choicesOf(index.row() + 1);
        // With fewer than two choices no editor is created, so that cell cannot be edited at all.
        if (items.size() < 2)
            return nullptr; // one unit only: nothing to choose
        auto *box = new QComboBox(parent);
        box->setObjectName(u"cbbUnit"_s);
        box->addItems(items);
        // createEditor is const, but connecting to the delegate and emitting its signals need a
        // non-const pointer.
        auto *self = const_cast<BillCellDelegate *>(this);
        // A choice goes into the cell at once, as typing does.
        connect(box, &QComboBox::activated, self, [self, box] { emit self->commitData(box); });
        return box;
    }
    Q_UNUSED(option);
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (m_grid->isNumericColumn(index.column()))
        editor->setValidator(
            new QRegularExpressionValidator(QRegularExpression(u"[0-9.\\-]*"_s), editor));
    // Every keystroke goes into the cell, so the amounts follow the typing.
    auto *self = const_cast<BillCellDelegate *>(this);
    connect(editor, &QLineEdit::textEdited, self, [self, editor] { emit self->commitData(editor); });
    return editor;
}

void BillCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Keep the cursor where it is while our own commits write the same text back.
    auto *line = qobject_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (line && line->text() != text)
        line->setText(text);
    // Text that is not among the items makes findText return -1, so the box falls back to its
    // first item.
    if (auto *box = qobject_cast<QComboBox *>(editor); box && box->currentText() != text)
        box->setCurrentIndex(std::max(0, box->findText(text)));
}

void BillCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Committing the text a cell already holds is no change (Enter in an empty cell must not
    // mark a saved bill unsaved).
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (line && line->text() == index.data(Qt::EditRole).toString())
        return;
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // Picking the value the cell already holds stores nothing and emits no signals.
        if (box->currentText() == index.data(Qt::EditRole).toString())
            return;
        const bool was = m_grid->m_writing;
        m_grid->m_writing = true; // the choice is reported as such, then as an edit
        model->setData(index, box->currentText(), Qt::EditRole);
        m_grid->m_writing = was;
        // choiceMade carries the 1-based line of the edited row.
        emit m_grid->choiceMade(index.row() + 1);
        emit m_grid->cellsEdited();
        return;
    }
    // A line editor with changed text goes through the default path; the resulting itemChanged
    // arrives while m_writing is down, so it is reported as cellsEdited.
    QStyledItemDelegate::setModelData(editor, model, index);
}

void BillCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->backgroundBrush = (index.row() % 2 == 0) ? QBrush(OddRowColor) : QBrush(Qt::white);
    option->palette.setColor(QPalette::Text, Qt::black);
}

bool BillCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Enter inside an editor commits its text, closes it without moving to another cell, then
    // reports enterPressed. Returning true keeps the key from reaching the editor or the grid.
    if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) {
        if (auto *editor = qobject_cast<QWidget *>(object)) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        emit m_grid->enterPressed();
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace mx
