/*
 * Shows rows read from a query in a table view. The rows go into a GridStore, and the view reaches
 * them through a model whose rows are a permutation of record numbers, so sorting reorders only
 * that vector. A load fills a fresh store aside, and adopt swaps it in. It rebuilds the columns
 * from the set definitions, then either restores the user's column layout when the same fields
 * return or fits the widths anew. A footer widget under the viewport draws counts and sums, cached
 * per column until rows or formats change. Dataset-style methods (First, Next, Bof…) move the
 * current row.
 */
#include "client/widgets/datagrid.h"

#include "core/data/rowreader.h"

#include "client/widgets/gridfind.h"
#include "core/data/database.h"
#include "core/data/sysparams.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <numeric>

using namespace Qt::StringLiterals;

namespace mx {

// The grid's rows are the permutation, its columns the grid columns; every value is
// formatted when the view asks for it, so only the rows on screen cost anything.
class DataGridModel : public QAbstractTableModel {
public:
    // Holds no data itself; it reads the grid's members directly.
    explicit DataGridModel(DataGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_grid->m_perm.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_grid->m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const auto &col = m_grid->m_columns[size_t(index.column())];
        // The view row goes through m_perm to a store record; e.g. after a descending sort row 0
        // may be record 41.
        const int record = m_grid->m_perm[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return m_grid->m_store.displayText(col.field, record, m_grid->m_formats);
        case Qt::EditRole:
            return m_grid->m_store.value(col.field, record);
        case Qt::ForegroundRole:
            // The colour callback gets the record, not the row, so a row's colour follows its
            // record through sorts.
            if (m_grid->m_rowColor) {
                const QColor c = m_grid->m_rowColor(record);
                if (c.isValid())
                    return c;
            }
            return {};
        case Qt::TextAlignmentRole:
            return GridStore::isNumeric(m_grid->m_store.field(col.field).format)
                       ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columnCount())
            return m_grid->m_columns[size_t(section)].title;
        if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
            return int(Qt::AscendingOrder);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    // These wrappers let DataGrid bracket each change to m_perm and m_store with the protected
    // begin/end calls.
    void beginAppend(int row) { beginInsertRows({}, row, row); }
    void endAppend() { endInsertRows(); }
    void beginRemove(int row) { beginRemoveRows({}, row, row); }
    void endRemove() { endRemoveRows(); }
    void rowChanged(int row)
    {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    // Reorders the rows; selections and the current row follow their records.
    template <typename F> void permute(F reorder)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Persistent indexes (selection, current cell) are noted by record before the reorder and
        // mapped back after it.
        const QModelIndexList before = persistentIndexList();
        std::vector<int> records;
        records.reserve(size_t(before.size()));
        for (const QModelIndex &i : before)
            records.push_back(m_grid->m_perm[size_t(i.row())]);
        reorder();
        if (!before.isEmpty()) {
            // rowOf maps each record to its new row: perm [2,0,1] gives rowOf[2]=0, rowOf[0]=1,
            // rowOf[1]=2, so an index on record 0 moves to row 1.
            std::vector<int> rowOf(size_t(m_grid->m_store.recordCount()), -1);
            for (size_t r = 0; r < m_grid->m_perm.size(); ++r)
                rowOf[size_t(m_grid->m_perm[r])] = int(r);
            QModelIndexList after;
            after.reserve(before.size());
            for (qsizetype k = 0; k < before.size(); ++k)
                after.append(index(rowOf[size_t(records[size_t(k)])], before[k].column()));
            changePersistentIndexList(before, after);
        }
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    DataGrid *m_grid;
};

// The footer row, drawn under the rows in the columns' current positions and widths.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid) { setObjectName(u"gridFooter"_s); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        QHeaderView *h = m_grid->horizontalHeader();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        // Walks columns in visual order, so moved columns draw where the header shows them.
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical))
                continue;
            const int x = h->sectionViewportPosition(logical);
            const int w = h->sectionSize(logical);
            // Columns scrolled wholly out of sight are skipped.
            if (x + w < 0 || x > width())
                continue;
            const QRect cell(x, 1, w, height() - 1);
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            const QString text = m_grid->footerText(logical);
            if (text.isEmpty())
                continue;
            // The "合计" label stays left-aligned even in a numeric column.
            const bool numeric = GridStore::isNumeric(m_grid->columnFormat(logical))
                                 && text != u"合计"_s;
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(cell.adjusted(4, 0, -4, 0),
                       (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    m_model = new DataGridModel(this);
    setModel(m_model);
    m_footer = new GridFooter(this);
    m_footer->hide();

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setAlternateRowColor(QColor(0xF6, 0xF6, 0xF6)); // 16185078, the lists' light grey
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows get a fixed height of font height plus 8, the same height updateGeometries gives the
    // footer.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    QHeaderView *h = horizontalHeader();
    h->setDefaultSectionSize(100);
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setSortIndicatorShown(true);
    // -1 shows no sort mark until the first sort.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setDefaultAlignment(Qt::AlignCenter);
    h->setStretchLastSection(false);
    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::titleClick);
    // The footer mirrors the header's geometry, so it repaints on each resize, move or horizontal
    // scroll.
    connect(h, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(h, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // Keeps each column's last non-zero width; hiding reports size 0, which is skipped, so
    // columnLayout can save the width a hidden column had.
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0)
            m_lastWidths.insert(logical, size);
    });
}

DataGrid::~DataGrid()
{
    delete m_find;
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // Definitions take effect at the next load, when adopt calls rebuildColumns.
    m_defs = columns;
}

void DataGrid::setNumberFormats(const GridNumberFormats &formats)
{
    m_formats = formats;
    invalidateFooter();
    viewport()->update();
}

void DataGrid::setNumberFormats(const SysParams &params)
{
    setNumberFormats(GridNumberFormats{params.PriceSet, params.CountSet, params.MoneySet});
}

void DataGrid::setAlternateRowColor(const QColor &color)
{
    QPalette pal = palette();
    // Base is set to white so that only alternate rows take the colour.
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, color);
    setPalette(pal);
}

void DataGrid::open(Database &db, const QString &sql, const QVariantMap &params,
                    const GridLoadProgress &progress)
{
    RowReader reader(db, sql, params);
    load(reader, progress);
}

void DataGrid::load(QSqlQuery &query, const GridLoadProgress &progress)
{
    RowReader reader(query);
    load(reader, progress);
}

void DataGrid::load(RowReader &reader, const GridLoadProgress &progress)
{
    // Formats forced by the column definitions, keyed by lowercased field; Auto definitions leave
    // the choice to the store.
    const QHash<QString, GridFormat> formats = columnFormats();
    // Loaded aside first: the view may paint while the rows come in.
    GridStore fresh;
    fresh.load(reader, formats, progress);
    adopt(std::move(fresh));
}

void DataGrid::loadRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    const QHash<QString, GridFormat> formats = columnFormats();
    GridStore fresh;
    fresh.loadRows(fields, rows, formats);
    adopt(std::move(fresh));
}

QHash<QString, GridFormat> DataGrid::columnFormats() const
{
    QHash<QString, GridFormat> formats;
    for (const GridColumn &d : std::as_const(m_defs))
        if (d.format != GridFormat::Auto)
            formats.insert(d.field.toLower(), d.format);
    return formats;
}

QColor DataGrid::rowColor(int row) const
{
    if (!m_rowColor || row < 0 || row >= rowCount())
        return {};
    return m_rowColor(recordAt(row));
}

void DataGrid::adopt(GridStore &&fresh)
{

    // The old fields are captured before the reset, so the layout comes back only when the same
    // fields return in the same order, as on a refresh of the same query.
    QStringList oldFields;
    for (int c = 0; c < columnCount(); ++c)
        oldFields << columnField(c).toLower();
    const QList<ColumnState> keep = m_open ? columnLayout() : QList<ColumnState>();

    m_model->beginReset();
    // Remembered widths belonged to the old columns.
    m_lastWidths.clear();
    m_store = std::move(fresh);
    rebuildColumns();
    m_perm.resize(size_t(m_store.recordCount()));
    std::iota(m_perm.begin(), m_perm.end(), 0);
    // A sort column past the new column count is dropped; otherwise the new rows are sorted by the
    // same column and order.
    if (m_sortColumn >= columnCount())
        m_sortColumn = -1;
    if (m_sortColumn >= 0)
        m_store.sort(m_perm, m_columns[size_t(m_sortColumn)].field, m_sortOrder == Qt::AscendingOrder);
    m_open = true;
    m_model->endReset();

    QStringList newFields;
    for (int c = 0; c < columnCount(); ++c)
        newFields << columnField(c).toLower();
    if (!keep.isEmpty() && newFields == oldFields) {
        applyColumnLayout(keep);
    } else {
        for (int c = 0; c < columnCount(); ++c) {
            // d equals m_defs.size() when no definition matches, which leaves the column shown.
            const int d = int(std::find_if(m_defs.cbegin(), m_defs.cend(), [&](const GridColumn &g) {
                              return g.field.compare(columnField(c), Qt::CaseInsensitive) == 0;
                          }) - m_defs.cbegin());
            setColumnHidden(c, d < m_defs.size() && !m_defs[d].visible);
        }
        fitColumns();
    }
    horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
    invalidateFooter();
    if (!isEmpty())
        setCurrentRow(0);
    emit dataLoaded();
}

void DataGrid::closeData()
{
    m_model->beginReset();
    m_store.clear();
    m_perm.clear();
    m_columns.clear();
    m_open = false;
    m_model->endReset();
    invalidateFooter();
}

void DataGrid::rebuildColumns()
{
    m_columns.clear();
    // Without definitions, every store field becomes a column titled with its name. With them,
    // only defined fields present in the store appear, in definition order.
    if (m_defs.isEmpty()) {
        for (int f = 0; f < m_store.fieldCount(); ++f)
            m_columns.push_back({f, m_store.field(f).name, FooterKind::None});
    } else {
        for (const GridColumn &d : std::as_const(m_defs)) {
            const int f = m_store.fieldIndex(d.field);
            if (f >= 0)
                m_columns.push_back({f, d.title.isEmpty() ? m_store.field(f).name : d.title, FooterKind::None});
        }
    }
    // Footer kinds are looked up by lowercased field name, so they survive reloads and column
    // reordering.
    for (Col &c : m_columns)
        c.footer = m_footerByField.value(m_store.field(c.field).name.toLower(), FooterKind::None);
}

QString DataGrid::columnTitle(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[size_t(column)].title : QString();
}

QString DataGrid::columnField(int column) const
{
    return column >= 0 && column < columnCount() ? m_store.field(m_columns[size_t(column)].field).name
                                                 : QString();
}

GridFormat DataGrid::columnFormat(int column) const
{
    return column >= 0 && column < columnCount() ? m_store.field(m_columns[size_t(column)].field).format
                                                 : GridFormat::Text;
}

int DataGrid::columnOfField(const QString &field) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (columnField(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int DataGrid::columnOfTitle(const QString &title) const
{
    // Titles match ignoring surrounding spaces and case.
    for (int c = 0; c < columnCount(); ++c)
        if (columnTitle(c).trimmed().compare(title.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QList<int> DataGrid::shownColumns(bool visibleOnly) const
{
    QList<int> out;
    const QHeaderView *h = horizontalHeader();
    // Visual order, returning logical indexes.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!visibleOnly || !h->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

bool DataGrid::isColumnVisible(int column) const
{
    return !isColumnHidden(column);
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount() || visible == isColumnVisible(column))
        return;
    setColumnHidden(column, !visible);
    m_footer->update();
}

QVariant DataGrid::value(int row, const QString &field) const
{
    const int f = m_store.fieldIndex(field);
    if (f < 0 || row < 0 || row >= rowCount())
        return {};
    return m_store.value(f, recordAt(row));
}

QVariant DataGrid::cellValue(int row, int column) const
{
    if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount())
        return {};
    return m_store.value(m_columns[size_t(column)].field, recordAt(row));
}

QString DataGrid::text(int row, int column) const
{
    if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount())
        return {};
    return m_store.displayText(m_columns[size_t(column)].field, recordAt(row), m_formats);
}

int DataGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    // Sorted row numbers. With no selection, the current row stands in, so a grid with a current
    // row always yields at least one row.
    if (selectionModel())
        for (const QModelIndex &i : selectionModel()->selectedRows())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    return rows;
}

void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Keeps the current column; if there is none or it is hidden, the first shown column is used,
    // or 0 when none is shown.
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column)) {
        const QList<int> shown = shownColumns();
        column = shown.isEmpty() ? 0 : shown.first();
    }
    const QModelIndex i = m_model->index(row, column);
    // Rows with ClearAndSelect replaces the selection with the whole new row.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

QVariant DataGrid::currentValue(const QString &field) const
{
    return value(currentRow(), field);
}

void DataGrid::First()
{
    if (!isEmpty())
        setCurrentRow(0);
}

void DataGrid::Prior()
{
    if (!isEmpty() && !Bof())
        setCurrentRow(qMax(0, currentRow() - 1));
}

void DataGrid::Next()
{
    if (!isEmpty() && !Eof())
        setCurrentRow(currentRow() + 1);
}

void DataGrid::Last()
{
    if (!isEmpty())
        setCurrentRow(rowCount() - 1);
}

bool DataGrid::Bof() const
{
    // True on an empty grid and when there is no current row (-1), so Prior then does nothing.
    return isEmpty() || currentRow() <= 0;
}

bool DataGrid::Eof() const
{
    // With rows but no current row this is false, so Next moves to row 0.
    return isEmpty() || currentRow() >= rowCount() - 1;
}

int DataGrid::appendRow(const QVariantMap &values)
{
    const int row = rowCount();
    m_model->beginAppend(row);
    // The new record goes to the end of the permutation and shows last, even in a sorted grid; it
    // is not re-sorted.
    m_perm.push_back(m_store.appendRecord(values));
    m_model->endAppend();
    invalidateFooter();
    setCurrentRow(row);
    return row;
}

void DataGrid::updateRow(int row, const QVariantMap &values)
{
    if (row < 0 || row >= rowCount())
        return;
    // The row keeps its place even when the sort column's value changes.
    m_store.updateRecord(recordAt(row), values);
    m_model->rowChanged(row);
    invalidateFooter();
}

void DataGrid::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const int record = recordAt(row);
    m_model->beginRemove(row);
    m_store.removeRecord(record);
    // Record numbers above the removed one drop by one: removing record 3 from [5,3,0] leaves
    // [4,0].
    m_perm.erase(m_perm.begin() + row);
    for (int &r : m_perm)
        if (r > record)
            --r;
    m_model->endRemove();
    invalidateFooter();
}

void DataGrid::titleClick(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    // The first click sorts ascending; each further click on the same title reverses.
    const Qt::SortOrder order = (column == m_sortColumn && m_sortOrder == Qt::AscendingOrder)
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    sortGrid(column, order);
}

void DataGrid::sortGrid(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    const int field = m_columns[size_t(column)].field;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // permute keeps the selection on the same records while the rows reorder.
    m_model->permute([&] { m_store.sort(m_perm, field, order == Qt::AscendingOrder); });
    QApplication::restoreOverrideCursor();
    horizontalHeader()->setSortIndicator(column, order);
    // Scrolls to the current record wherever the sort moved it.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
    emit sortChanged(column, order);
}

void DataGrid::setFooterVisible(bool visible)
{
    if (m_footerVisible == visible)
        return;
    m_footerVisible = visible;
    // updateGeometries adds or removes the footer's margin.
    updateGeometries();
}

void DataGrid::setFooter(int column, FooterKind kind)
{
    if (column < 0 || column >= columnCount())
        return;
    m_columns[size_t(column)].footer = kind;
    // Also stored by field, so the kind is applied again after a reload.
    m_footerByField.insert(columnField(column).toLower(), kind);
    invalidateFooter();
}

FooterKind DataGrid::footer(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[size_t(column)].footer : FooterKind::None;
}

QString DataGrid::footerText(int column) const
{
    if (!m_footerVisible || column < 0 || column >= columnCount())
        return {};
    const QList<int> shown = shownColumns();
    // The first shown column always carries the "合计" label, whatever its own kind.
    if (!shown.isEmpty() && shown.first() == column)
        return u"合计"_s;
    switch (m_columns[size_t(column)].footer) {
    case FooterKind::None:
        return {};
    case FooterKind::Count:
        return QString::number(rowCount());
    case FooterKind::Sum:
        // A sum on a non-numeric column shows nothing.
        if (!GridStore::isNumeric(columnFormat(column)))
            return {};
        break;
    }
    // The cache is sized lazily to the columns; invalidateFooter empties it.
    if (m_sums.size() != m_columns.size())
        m_sums.assign(m_columns.size(), std::nullopt);
    auto &cached = m_sums[size_t(column)];
    if (!cached) {
        try {
            cached = m_store.sum(m_columns[size_t(column)].field);
        } catch (const DbError &) {
            return u"溢出"_s; // a sum beyond what Money holds is said so, never shown wrapped
        }
    }
    const GridFormat f = columnFormat(column);
    if (f == GridFormat::Float) {
        // Float sums use four decimals with trailing zeros and point cut: 12.5000 shows as 12.5,
        // and 7.0000 as 7.
        QString s = cached->toString(4);
        while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
            s.chop(1);
        return s;
    }
    // Other formats use the configured decimals, with a negative count treated as 0.
    return cached->toString(qMax(0, gridDecimals(f, m_formats)));
}

void DataGrid::invalidateFooter()
{
    m_sums.assign(m_columns.size(), std::nullopt);
    m_footer->update();
}

int DataGrid::findNext(const QString &needle, int column, int fromRow) const
{
    const int n = rowCount();
    if (n == 0 || needle.isEmpty())
        return -1;
    // A negative column searches every shown column.
    const QList<int> columns = column >= 0 ? QList<int>{column} : shownColumns();
    for (int k = 1; k <= n; ++k) {
        // Starts at the row after fromRow and wraps, so fromRow is checked last: with n=5 and
        // fromRow=3 the order is 4,0,1,2,3; fromRow -1 starts at 0.
        const int row = (fromRow + k) % n;
        for (int c : columns)
            if (text(row, c).contains(needle, Qt::CaseInsensitive))
                return row;
    }
    return -1;
}

GridFindDialog *DataGrid::findDialog()
{
    // Created on first use and reused afterwards.
    if (!m_find)
        m_find = new GridFindDialog(this);
    return m_find;
}

void DataGrid::showFind()
{
    GridFindDialog *dlg = findDialog();
    // Columns may have changed since the dialog was last shown.
    dlg->refreshColumns();
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
}

QList<DataGrid::ColumnState> DataGrid::columnLayout() const
{
    QList<ColumnState> out;
    const QHeaderView *h = horizontalHeader();
    for (int logical : shownColumns(false)) {
        const bool hidden = h->isSectionHidden(logical);
        // A hidden section reports no width; the one it had is kept for when it shows again.
        int width = hidden ? m_lastWidths.value(logical, 100) : h->sectionSize(logical);
        out.append({columnField(logical), width, !hidden});
    }
    return out;
}

void DataGrid::applyColumnLayout(const QList<ColumnState> &layout)
{
    m_fitPending = false; // a layout the user saved wins over fitting
    QHeaderView *h = horizontalHeader();
    int position = 0;
    for (const ColumnState &s : layout) {
        const int logical = columnOfField(s.field);
        if (logical < 0)
            continue;
        // Each saved field found moves to the next visual position; fields no longer present are
        // skipped, and columns missing from the layout end up after those placed.
        h->moveSection(h->visualIndex(logical), position++);
        if (s.width > 0) {
            h->resizeSection(logical, s.width);
            m_lastWidths.insert(logical, s.width);
        }
        setColumnHidden(logical, !s.visible);
    }
    m_footer->update();
}

void DataGrid::setAllColumnWidths(int width)
{
    for (int c = 0; c < columnCount(); ++c)
        horizontalHeader()->resizeSection(c, width);
}

namespace {

// Codes, numbers, amounts and dates are read whole or not at all.
bool keepsWhole(const QString &field, const QString &title, GridFormat format)
{
    // Any format other than Text or Auto is kept whole.
    if (format != GridFormat::Text && format != GridFormat::Auto)
        return true;
    if (field.endsWith(u"Code"_s, Qt::CaseInsensitive) || field.endsWith(u"ID"_s, Qt::CaseInsensitive))
        return true;
    for (const QString &word : {u"编号"_s, u"编码"_s, u"简码"_s, u"单号"_s, u"日期"_s, u"金额"_s})
        if (title.contains(word))
            return true;
    return false;
}

} // namespace

void DataGrid::fitColumns()
{
    if (!m_open)
        return;
    // While hidden, the viewport's width is unknown, so no narrowing happens; the pending flag
    // makes showEvent or resizeEvent fit again once there is a width.
    m_fitPending = !isVisible();
    const QFontMetrics cells(font());
    const QFontMetrics titles(horizontalHeader()->font());
    constexpr int SampledRows = 200; // the first rows tell the widths; a long list stays quick
    constexpr int TextCap = 360;     // a text column's most, before any narrowing
    const int rows = std::min(rowCount(), SampledRows);
    struct Width {
        int logical;
        int wanted;
        int least;
        bool whole;
    };
    std::vector<Width> widths;
    int total = 0;
    for (int c : shownColumns(true)) {
        // 28 extra pixels leave room for the sort mark.
        const int title = titles.horizontalAdvance(columnTitle(c)) + 28; // room for the sort mark
        int content = 0;
        for (int r = 0; r < rows; ++r)
            content = std::max(content, cells.horizontalAdvance(text(r, c)));
        if (m_footerVisible)
            content = std::max(content, cells.horizontalAdvance(footerText(c)));
        // 16 pixels of padding around the widest content.
        content += 16;
        const bool whole = keepsWhole(columnField(c), columnTitle(c), columnFormat(c));
        int wanted = std::max({title, content, 40});
        // Text columns are capped at 360, or at their title's width when that is wider.
        if (!whole)
            wanted = std::min(wanted, std::max(title, TextCap));
        // least is the floor a column can be narrowed to: its title width but at least 48, and
        // never more than wanted.
        widths.push_back({c, wanted, std::min(wanted, std::max(title, 48)), whole});
        total += wanted;
    }
    const int available = isVisible() ? viewport()->width() : 0;
    if (available > 0 && total > available) {
        // Only text columns give way, each in proportion to what it can give.
        int room = 0;
        for (const Width &w : widths)
            if (!w.whole)
                room += w.wanted - w.least;
        // The excess is capped at what text columns can give, so whole columns may still overflow
        // the viewport.
        const int excess = std::min(room, total - available);
        for (Width &w : widths)
            if (!w.whole && room > 0)
                w.wanted -= int((qint64(excess) * (w.wanted - w.least) + room - 1) / room);
    }
    for (const Width &w : widths)
        horizontalHeader()->resizeSection(w.logical, w.wanted);
    m_footer->update();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Fits again only when a fit was deferred while hidden.
    if (m_fitPending && isVisible() && viewport()->width() > 0)
        fitColumns();
}

void DataGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (m_fitPending && viewport()->width() > 0)
        fitColumns();
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // The find shortcut opens the grid's find dialog instead of reaching the table.
    if (event->matches(QKeySequence::Find)) {
        showFind();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Guards calls that come before the constructor creates the footer, such as those setModel can
    // trigger.
    if (!m_footer)
        return;
    const int footerHeight = m_footerVisible ? fontMetrics().height() + 8 : 0;
    const QMargins m = viewportMargins();
    // Set only when it differs, so a repeated pass leaves the margins alone.
    if (m.bottom() != footerHeight)
        setViewportMargins(m.left(), m.top(), m.right(), footerHeight);
    if (!m_footerVisible) {
        m_footer->hide();
        return;
    }
    const QRect vg = viewport()->geometry();
    // Placed in the bottom margin just under the viewport, with the same width.
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), footerHeight);
    m_footer->show();
    m_footer->update();
}

} // namespace mx
