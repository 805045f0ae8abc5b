/*
 * Shared helpers for the command families: they turn an Outcome or a usage mistake into output and
 * an exit code, check a --pack unit against the goods' units, write query rows as tab-separated
 * text and parse a command's options.
 */
#include "cli/command.h"

#include "core/data/database.h"
#include "core/reports/stockview.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx::cli {

int report(Context &ctx, const Outcome &o)
{
    if (o.ok) {
        if (!o.text.isEmpty())
            ctx.out << o.text << '\n';
        return ExitOk;
    }
    // Any outcome with ok false exits 1, with a fixed fallback text when it carries none.
    ctx.err << (o.text.isEmpty() ? u"失败。"_s : o.text) << '\n';
    return ExitRefused;
}

int usageError(Context &ctx, const QString &text)
{
    ctx.err << text << '\n';
    return ExitUsage;
}

QString unknownPackUnit(Database &db, const QString &unit)
{
    if (unit.trimmed().isEmpty())
        return {};
    const QStringList units = reports::packUnitNames(db);
    // The argument is trimmed before the lookup, so "box " matches a unit named box.
    if (units.contains(unit.trimmed()))
        return {};
    return u"--pack: no goods has the packing unit "_s + unit.trimmed()
           + (units.isEmpty() ? u" (no goods has packing units)"_s : u" (one of "_s + units.join(u", "_s) + u')');
}

QString tsvCell(const QVariant &v)
{
    QString s = v.toString();
    // Each tab, CR and LF becomes one blank, so a value cannot break the row or column layout:
    // "a\r\nb" becomes "a  b".
    s.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return s;
}

void printTable(Context &ctx, QSqlQuery &query)
{
    // The header comes from the query's record, so every row has its column count.
    const QSqlRecord rec = query.record();
    QStringList head;
    for (int i = 0; i < rec.count(); ++i)
        head << rec.fieldName(i);
    ctx.out << head.join(u'\t') << '\n';
    while (Database::next(query)) {
        QStringList row;
        for (int i = 0; i < rec.count(); ++i)
            row << tsvCell(query.value(i));
        ctx.out << row.join(u'\t') << '\n';
    }
}

Options Options::parse(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // A bare "--" and anything not starting with two dashes are positional.
        if (a.startsWith(u"--"_s) && a.size() > 2) {
            const int eq = a.indexOf(u'=');
            // "--port=8443" gives name port and value 8443. "--port 8443" takes the next argument,
            // even one that starts with dashes.
            const QString name = eq > 0 ? a.mid(2, eq - 2) : a.mid(2);
            if (valueOptions.contains(name)) {
                if (eq > 0) {
                    o.values.insert(name, a.mid(eq + 1));
                } else if (i + 1 < args.size()) {
                    o.values.insert(name, args[++i]);
                } else {
                    o.error = u"option --"_s + name + u" needs a value"_s;
                    return o;
                }
                // values keeps the last value of an option, lists every one in order.
                o.lists[name] << o.values.value(name);
            } else if (flagOptions.contains(name) && eq < 0) {
                o.flags.insert(name);
            } else {
                o.error = u"unknown option "_s + a;
                return o;
            }
        } else {
            o.positional << a;
        }
    }
    return o;
}

} // namespace mx::cli
