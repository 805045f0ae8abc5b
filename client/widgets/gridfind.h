#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace mx {

class DataGrid;

// The grid's find dialog (Ctrl+F): a text, the column to look in (or all shown columns),
// and "find next", which moves the grid to the next row holding the text.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid *grid);

    // Fills the column list with the grid's shown columns (after a reload or a change).
    void refreshColumns();
    // Looks from the row after the current one, wrapping once; true when found.
    bool findNext();

private:
    DataGrid *m_grid;
    QLineEdit *m_text;
    QComboBox *m_column;
    QPushButton *m_next;
};

} // namespace mx
