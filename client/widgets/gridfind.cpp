/*
 * Provides a find dialog for a DataGrid: a text box, a combo of the grid's shown columns plus an
 * all-columns entry, and a find-next button. The button asks the grid's findNext for a matching
 * row and makes that row current. The combo's item data carries the logical column number, or -1
 * for all columns, which is what DataGrid::findNext takes.
 */
#include "client/widgets/gridfind.h"

#include "client/shell/messages.h"
#include "client/widgets/datagrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

// Parented to the grid's top-level window, so Qt deletes it with that window.
GridFindDialog::GridFindDialog(DataGrid *grid) : QDialog(grid->window()), m_grid(grid)
{
    setObjectName(u"frmGridFind"_s);
    setWindowTitle(u"查找"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_text = new QLineEdit(this);
    m_text->setObjectName(u"edtFind"_s);
    m_column = new QComboBox(this);
    m_column->setObjectName(u"cbbColumn"_s);
    m_next = new QPushButton(u"查找下一个(&N)"_s, this);
    m_next->setObjectName(u"btnFindNext"_s);
    m_next->setDefault(true);
    auto *close = new QPushButton(u"关闭(&C)"_s, this);
    close->setObjectName(u"btnClose"_s);

    auto *form = new QFormLayout;
    form->addRow(u"查找内容"_s, m_text);
    form->addRow(u"查找范围"_s, m_column);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_next);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(m_next, &QPushButton::clicked, this, &GridFindDialog::findNext);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    refreshColumns();
}

void GridFindDialog::refreshColumns()
{
    // The selection is remembered by column number, not by position, so it survives a change in
    // column order. A column no longer shown falls back to the all-columns entry.
    const int previous = m_column->currentData().isValid() ? m_column->currentData().toInt() : -1;
    m_column->clear();
    m_column->addItem(u"所有列"_s, -1);
    for (int c : m_grid->shownColumns())
        m_column->addItem(m_grid->columnTitle(c), c);
    const int at = m_column->findData(previous);
    m_column->setCurrentIndex(at < 0 ? 0 : at);
}

bool GridFindDialog::findNext()
{
    const QString needle = m_text->text().trimmed();
    // A needle that is blank after trimming runs no search and puts the focus back in the text
    // box.
    if (needle.isEmpty()) {
        m_text->setFocus();
        return false;
    }
    const int column = m_column->currentData().toInt();
    // The search starts from the grid's current row, which the previous hit made current, so
    // repeated clicks step through the matches.
    const int row = m_grid->findNext(needle, column, m_grid->currentRow());
    if (row < 0) {
        ShowInfo(u"没有找到“%1”。"_s.arg(needle), this);
        return false;
    }
    m_grid->setCurrentRow(row);
    return true;
}

} // namespace mx
