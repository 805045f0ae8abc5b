#pragma once

#include "client/widgets/gridstore.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <optional>
#include <vector>

namespace mx {

class Database;
class RowReader;
struct SysParams;
class DataGridModel;
class GridFooter;
class GridFindDialog;

// One column of a grid: the result field it shows, its title, how its values look.
struct GridColumn {
    QString field;
    QString title; // empty: the field name
    GridFormat format = GridFormat::Auto;
    bool visible = true;
};

enum class FooterKind { None, Sum, Count };

// The program's list grid: a read-only view over a result set loaded in one pass, with
// whole-row selection, sorting by a click on a column title (ascending first, then
// alternating) done in memory, a footer row ("合计" and sums), alternate row colours,
// a find dialog (Ctrl+F) and a column layout that the list windows save and restore.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    struct ColumnState {
        QString field;
        int width = 0;
        bool visible = true;
    };

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // The columns to show, in order; empty shows every field of the result with its
    // name as title. Takes effect at the next load.
    void setColumns(const QList<GridColumn> &columns);
    void setNumberFormats(const GridNumberFormats &formats);
    void setNumberFormats(const SysParams &params);
    const GridNumberFormats &numberFormats() const { return m_formats; }
    void setAlternateRowColor(const QColor &color);
    // The text colour of a record's row (an invalid colour: the default); the view asks
    // for it while painting, so a change shows at the next repaint.
    void setRowColor(std::function<QColor(int record)> color) { m_rowColor = std::move(color); }
    QColor rowColor(int row) const;

    // Runs a statement and loads its rows (throws DbError); progress keeps the window painting.
    void open(Database &db, const QString &sql, const QVariantMap &params = {},
              const GridLoadProgress &progress = {});
    // Loads the rows of an executed query. The sort of the grid, if any, is applied again
    // and the column layout kept when the columns are the same.
    void load(QSqlQuery &query, const GridLoadProgress &progress = {});
    void load(RowReader &reader, const GridLoadProgress &progress = {});
    // Loads rows computed in memory, as load() does with a query's rows.
    void loadRows(const QStringList &fields, const QList<QVariantList> &rows);
    // The data set closed: no rows, no columns.
    void closeData();
    bool isOpen() const { return m_open; }
    bool isEmpty() const { return rowCount() == 0; }
    int rowCount() const { return int(m_perm.size()); }
    const GridStore &store() const { return m_store; }

    // Grid columns (logical numbers, as given to setColumns).
    int columnCount() const { return int(m_columns.size()); }
    QString columnTitle(int column) const;
    QString columnField(int column) const;
    GridFormat columnFormat(int column) const;
    int columnOfField(const QString &field) const; // case-insensitive, -1 when absent
    int columnOfTitle(const QString &title) const; // trimmed, case-insensitive
    // Logical columns in the order shown; only the visible ones when asked.
    QList<int> shownColumns(bool visibleOnly = true) const;
    bool isColumnVisible(int column) const;
    void setColumnVisible(int column, bool visible);

    // Rows in the order shown.
    int recordAt(int row) const { return m_perm[size_t(row)]; }
    QVariant value(int row, const QString &field) const;
    QVariant cellValue(int row, int column) const;
    QString text(int row, int column) const;
    int currentRow() const;
    void setCurrentRow(int row);
    // The selected rows in the order shown (a grid that allows several), else the current row.
    QList<int> selectedRows() const;
    QVariant currentValue(const QString &field) const;

    // Record navigation; each does nothing on an empty grid.
    void First();
    void Prior();
    void Next();
    void Last();
    bool Bof() const; // at the first row (or empty)
    bool Eof() const; // at the last row (or empty)

    // Rows changed in memory after a save, so a list shows them without a reload.
    int appendRow(const QVariantMap &values);
    void updateRow(int row, const QVariantMap &values);
    void removeRow(int row);

    // Sorting as a click on a column title does it.
    void titleClick(int column);
    void sortGrid(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Footer row: "合计" under the first shown column, the kind's value under the others.
    void setFooterVisible(bool visible);
    bool footerVisible() const { return m_footerVisible; }
    void setFooter(int column, FooterKind kind);
    FooterKind footer(int column) const;
    QString footerText(int column) const;

    // Next row after `fromRow` (wrapping once) whose text in `column` (-1: any shown column)
    // contains `text`, without regard to case; -1 when none.
    int findNext(const QString &text, int column, int fromRow) const;
    // The find dialog (Ctrl+F).
    GridFindDialog *findDialog();
    void showFind();

    // Column order, widths and visibility, in the order shown.
    QList<ColumnState> columnLayout() const;
    void applyColumnLayout(const QList<ColumnState> &layout);
    void setAllColumnWidths(int width);
    // Sets the shown columns as wide as their title and content: codes, dates and amounts
    // whole; text columns at most a few names wide and narrowed, never below their title,
    // when the grid would not fit its width. A grid not yet shown fits again once it is,
    // unless a saved layout was applied meanwhile.
    void fitColumns();

signals:
    void dataLoaded();
    void sortChanged(int column, Qt::SortOrder order);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void updateGeometries() override;

private:
    friend class DataGridModel;
    friend class GridFooter;
    struct Col {
        int field = -1;
        QString title;
        FooterKind footer = FooterKind::None;
    };
    QHash<QString, GridFormat> columnFormats() const;
    void adopt(GridStore &&fresh);
    void rebuildColumns();
    void invalidateFooter();
    void refreshFooter();

    GridStore m_store;
    std::vector<int> m_perm;
    std::vector<Col> m_columns;
    QList<GridColumn> m_defs;
    QHash<int, int> m_lastWidths; // logical column -> last width it was shown with
    QHash<QString, FooterKind> m_footerByField; // lower-case field -> kind, kept across loads
    GridNumberFormats m_formats;
    DataGridModel *m_model = nullptr;
    GridFooter *m_footer = nullptr;
    QPointer<GridFindDialog> m_find;
    std::function<QColor(int record)> m_rowColor;
    bool m_open = false;
    bool m_footerVisible = false;
    bool m_fitPending = false; // fitted before the grid had its width
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    mutable std::vector<std::optional<Money>> m_sums;
};

} // namespace mx
