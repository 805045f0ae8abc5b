/*
 * Saves and restores a grid's column layout in a per-window ini file, turns on footer totals by
 * column title, and sizes columns from their content. The layout is stored as one key per field in
 * the DBGridParams section, holding width and visibility, and read back into DataGrid::ColumnState
 * entries for applyColumnLayout. Save and restore do nothing while the grid is closed. A window
 * name that fails isSafeFileName is never put into a path.
 */
#include "client/widgets/gridservices.h"

#include "core/data/helpers.h"
#include "core/data/inifile.h"
#include "core/data/sysparams.h"

#include <QFile>
#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

const QString Section = u"DBGridParams"_s;

// Length of a text in the Chinese ANSI code page (GBK): two bytes for every character
// outside ASCII.
int ansiLength(const QString &text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() < 0x80 ? 1 : (c.isLowSurrogate() ? 0 : 2);
    return n;
}

} // namespace

QString gridLayoutFile(const QString &appPath, const QString &windowName)
{
    // appPath is joined as it is, so it must already end with a separator.
    return appPath + u"GridDB/"_s + windowName + u".db"_s;
}

bool SaveDBGridCol(const QString &appPath, const QString &windowName, DataGrid *grid)
{
    if (!grid || !grid->isOpen() || !isSafeFileName(windowName))
        return false;
    IniFile ini(gridLayoutFile(appPath, windowName));
    // Loading first keeps the file's other sections; clearing this section's keys drops columns
    // the grid no longer has.
    ini.load();
    for (const QString &key : ini.keys(Section))
        ini.removeKey(Section, key);
    // One key per column in the order shown: field=width,visible.
    for (const DataGrid::ColumnState &s : grid->columnLayout()) {
        // Fields that are empty, hold '=' or start with '[' are skipped, since they could not be
        // read back as keys of this section. A kept field is written as, for example, Price=120,1.
        if (s.field.isEmpty() || s.field.contains(u'=') || s.field.startsWith(u'['))
            continue;
        ini.writeString(Section, s.field, u"%1,%2"_s.arg(s.width).arg(s.visible ? 1 : 0));
    }
    return ini.save();
}

bool SaveDBGridCol(const SysParams &params, const QString &windowName, DataGrid *grid)
{
    return SaveDBGridCol(params.AppPath, windowName, grid);
}

void GetDBGridCol(const QString &appPath, const QString &windowName, DataGrid *grid)
{
    if (!grid || !grid->isOpen())
        return;
    const QString path = gridLayoutFile(appPath, windowName);
    // A missing file and an unusable window name both lead to fitColumns instead of a saved
    // layout.
    if (!isSafeFileName(windowName) || !QFile::exists(path)) {
        // Nothing saved: the columns as wide as their content, within the window.
        grid->fitColumns();
        return;
    }
    IniFile ini(path);
    ini.load();
    QList<DataGrid::ColumnState> layout;
    for (const QString &field : ini.keys(Section)) {
        const QStringList parts = ini.readString(Section, field).split(u',');
        DataGrid::ColumnState s;
        s.field = field;
        // A missing or non-numeric width reads as 0. A missing visibility part reads as visible,
        // and only "0" hides a column.
        s.width = parts.value(0).trimmed().toInt();
        s.visible = parts.value(1, u"1"_s).trimmed() != u"0"_s;
        layout.append(s);
    }
    grid->applyColumnLayout(layout);
}

void GetDBGridCol(const SysParams &params, const QString &windowName, DataGrid *grid)
{
    GetDBGridCol(params.AppPath, windowName, grid);
}

void DBGridEhSum(DataGrid *grid, const QString &captions, FooterKind kind)
{
    if (!grid)
        return;
    QStringList wanted;
    // Titles are matched trimmed and lower-cased on both sides; the footer is switched on even
    // when no title matches.
    for (const QString &piece : captions.split(u','))
        wanted << piece.trimmed().toLower();
    grid->setFooterVisible(true);
    for (int c = 0; c < grid->columnCount(); ++c)
        if (wanted.contains(grid->columnTitle(c).trimmed().toLower()))
            grid->setFooter(c, kind);
}

QList<int> FitGridColumnWidths(DataGrid *grid)
{
    if (!grid || !grid->isOpen())
        return {};
    const int n = grid->columnCount();
    const int current = qMax(0, grid->currentRow());
    std::vector<int> widths(size_t(n), 0);
    for (int c = 0; c < n; ++c) {
        // The start value is 10 characters when the grid is empty or the current row's cell is
        // null, else the title's length. Each non-null cell can only widen it.
        const bool null = grid->isEmpty() || !grid->cellValue(current, c).isValid();
        widths[size_t(c)] = null ? 10 : ansiLength(grid->columnTitle(c));
    }
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int c = 0; c < n; ++c)
            if (grid->cellValue(row, c).isValid())
                widths[size_t(c)] = qMax(widths[size_t(c)], ansiLength(grid->text(row, c).trimmed()));
    const int charWidth = grid->fontMetrics().horizontalAdvance(u'0');
    QList<int> out;
    for (int c = 0; c < n; ++c) {
        // For example, when the longest text is "金额合计", it counts 8, so the column gets 10
        // characters: 10 × digit width + 8 pixels.
        out << widths[size_t(c)] + 2;
        grid->horizontalHeader()->resizeSection(c, out.last() * charWidth + 8);
    }
    return out;
}

} // namespace mx
