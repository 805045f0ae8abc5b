/*
 * Maps report column definitions to grid columns, display formats and sum footers, one entry per
 * definition in the given order. The same file also fills the pack-unit choice from the database.
 */
#include "client/reports/reportcolumns.h"

#include "client/shell/messages.h"
#include "core/reports/stockview.h"

#include <QComboBox>

namespace mx {

GridFormat gridFormat(const reports::ReportColumn &c)
{
    // An explicit format wins: a Money column shows as Money whatever its type. Only None falls
    // through to the value type, so a Flag column without a format shows as Bool.
    switch (c.format) {
    case reports::ColumnFormat::Count:
        return GridFormat::Count;
    case reports::ColumnFormat::Money:
        return GridFormat::Money;
    case reports::ColumnFormat::Price:
        return GridFormat::Price;
    case reports::ColumnFormat::None:
        break;
    }
    switch (c.type) {
    case reports::ValueType::Date:
        return GridFormat::Date;
    case reports::ValueType::Flag:
        return GridFormat::Bool;
    case reports::ValueType::Integer:
        return GridFormat::Integer;
    default:
        return GridFormat::Auto;
    }
}

QList<GridColumn> gridColumns(const std::vector<reports::ReportColumn> &columns)
{
    QList<GridColumn> out;
    for (const auto &c : columns)
        out.append({c.field, c.title, gridFormat(c), !c.hidden});
    return out;
}

void setSumFooters(DataGrid *grid, const std::vector<reports::ReportColumn> &columns)
{
    for (const auto &c : columns)
        if (c.footerSum)
            grid->setFooter(grid->columnOfField(c.field), FooterKind::Sum);
}

} // namespace mx

namespace mx {

void fillPackChoice(QComboBox *combo, Database &db, QWidget *parent)
{
    const QString chosen = combo->currentText();
    combo->clear();
    combo->addItem(QString());
    try {
        combo->addItems(reports::packUnitNames(db));
    } catch (const DbError &e) {
        ShowError(e.message(), parent);
    }
    // The earlier text is looked for after the refill. If it is gone, findText gives -1 and the
    // blank entry at 0 is chosen.
    combo->setCurrentIndex(std::max(0, combo->findText(chosen)));
}

} // namespace mx
