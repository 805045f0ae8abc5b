#pragma once

#include "core/bills/billtype.h"
#include "core/data/money.h"

#include <QStyledItemDelegate>
#include <QTableWidget>
#include <functional>

namespace mx {

// The lines grid of the bill entry windows ("strGrid"). Line rows are numbered from 1 as
// the bill's lines are (the column titles stand in the header, the "row 0" of the lines);
// column 0 holds the line number, which stays with its line for the line's whole life.
// Every cell is text; numbers are parsed where they are used.
class BillGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int InitialLines = 49;

    explicit BillGrid(QWidget *parent = nullptr);

    // Column titles, widths and editable columns of the bill type; 49 empty numbered lines.
    void setup(const bills::BillType &type);

    int lines() const { return rowCount(); }
    QString cell(int line, int column) const;
    void setCell(int line, int column, const QString &text);
    int lineNumber(int line) const { return cell(line, 0).toInt(); }
    bool isLineEmpty(int line) const { return cell(line, 1).trimmed().isEmpty(); }
    // The current line (1-based), 0 when none.
    int currentLine() const { return currentRow() + 1; }
    void setCurrentLine(int line, int column);
    // Moves to a cell, gives the grid the focus and opens the editor of an editable cell.
    void goTo(int line, int column);

    bool isEditableColumn(int column) const;
    bool isNumericColumn(int column) const;
    // Whether cells may be edited at all (view mode: no).
    void setLinesEditable(bool editable);
    // Makes `column` a drop-down whose items for a line `choices` gives (the goods lines' unit:
    // the base unit and the packing units); a line without items keeps its text unedited.
    void setChoiceColumn(int column, std::function<QStringList(int line)> choices);
    int choiceColumn() const { return m_choiceColumn; }
    QStringList choicesOf(int line) const { return m_choices ? m_choices(line) : QStringList(); }

    // Empties every line and numbers the lines 1 ... n again (n = `count`, default 49).
    void clearLines(int count = InitialLines);
    // Appends one line numbered after the last; returns it.
    int appendLine();
    // Removes a line; the lines below move up with their numbers.
    void removeLine(int line);
    // The first line without goods, appending one when all are used.
    int nextEmptyLine();
    // The line holding the goods code (trimmed comparison), 0 when none.
    int lineOfGoods(const QString &spCode) const;

    // The titles, then one line per row with goods: columns 1 ... last, each followed by a tab.
    QString copyText() const;

    // A cell's number (an unreadable text counts as 0).
    static Money number(const QString &text);

    // True while the grid itself writes cells (amounts), so edits are not reported.
    bool isWriting() const { return m_writing; }

signals:
    // Enter in the grid or in an open cell editor (the key is consumed).
    void enterPressed();
    // A cell changed by the user, also while typing.
    void cellsEdited();
    // Another item chosen in the drop-down column of a line (before cellsEdited).
    void choiceMade(int line);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class BillCellDelegate;
    QTableWidgetItem *itemAt(int row, int column);
    void prepareRow(int row);

    std::vector<bool> m_editable;
    std::vector<bool> m_numeric;
    bool m_linesEditable = true;
    bool m_writing = false;
    int m_choiceColumn = -1;
    std::function<QStringList(int line)> m_choices;
};

// Cell editors of the lines grid: digits, ".", "-" only in number columns; each keystroke
// reaches the grid at once so the amounts follow the typing; Enter is the grid's.
class BillCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BillCellDelegate(BillGrid *grid);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    BillGrid *m_grid;
};

} // namespace mx
