/*
 * Maps register list columns to grid columns, choosing each column's display format from its field
 * kind and, for money fields, from its display format.
 */
#include "client/masterdata/gridcolumns.h"

using namespace mx::masterdata;

namespace mx {

GridFormat gridFormat(const ListColumn &c)
{
    switch (c.kind) {
    case FieldKind::Text:
        return GridFormat::Text;
    case FieldKind::Integer:
    case FieldKind::Class:
        return GridFormat::Integer;
    case FieldKind::Money:
        switch (c.format) {
        case DisplayFormat::Price:
            return GridFormat::Price;
        case DisplayFormat::Count:
            return GridFormat::Count;
        case DisplayFormat::Money:
            return GridFormat::Money;
        // A money field with no display format shows as a plain float.
        case DisplayFormat::None:
            return GridFormat::Float;
        }
        // Reached only for a DisplayFormat value outside the four cases above.
        return GridFormat::Money;
    case FieldKind::Float:
        return GridFormat::Float;
    case FieldKind::DateTime:
        return GridFormat::DateTime;
    case FieldKind::Date:
        return GridFormat::Date;
    }
    // Likewise for a FieldKind outside the listed cases.
    return GridFormat::Auto;
}

QList<GridColumn> gridColumns(const std::vector<ListColumn> &columns)
{
    QList<GridColumn> out;
    for (const ListColumn &c : columns)
        out << GridColumn{c.field, c.title, gridFormat(c), c.visible};
    return out;
}

} // namespace mx
