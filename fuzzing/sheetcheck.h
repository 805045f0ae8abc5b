/*
 * Checks, for one workbook reader, the promises the import relies on. Opening gives either a
 * reader or an error text, and each sheet either reads or says why. Each table read must have
 * unique, trimmed, non-empty headers and rows numbered upward whose trimmed cells are no wider
 * than the header. Every row must hold some content or a fault.
 */
#pragma once

// What every workbook reader promises the import, checked on whatever it read.

#include "core/data/texttable.h"
#include "fuzzing/fuzzsupport.h"
#include "spreadsheet/workbook.h"

#include <QSet>
#include <memory>

namespace mx::fuzz {

using OpenWorkbook = std::unique_ptr<sheet::WorkbookReader> (*)(const QString &, QString *);

inline void checkTable(const TextTable &t)
{
    MX_FUZZ_CHECK(!t.header.isEmpty() || t.rows.isEmpty(), t.name);
    MX_FUZZ_CHECK(QSet<QString>(t.header.cbegin(), t.header.cend()).size() == t.header.size(), t.name);
    for (const QString &h : t.header)
        MX_FUZZ_CHECK(!h.isEmpty() && h == h.trimmed(), h);
    int last = 0;
    for (const TextRow &r : t.rows) {
        // Row numbers must rise strictly from above 0, so a duplicated or reordered number breaks
        // the check.
        MX_FUZZ_CHECK(r.number > last, t.name);
        last = r.number;
        MX_FUZZ_CHECK(r.cells.size() <= t.header.size(), t.name);
        bool any = false;
        for (const QString &c : r.cells) {
            MX_FUZZ_CHECK(c == c.trimmed(), c);
            any = any || !c.isEmpty();
        }
        for (auto it = r.faults.cbegin(); it != r.faults.cend(); ++it) {
            MX_FUZZ_CHECK(it.key() >= 0 && it.key() < t.header.size(), t.name);
            // A fault counts as content, so a row of empty cells with a fault passes; a row with
            // neither fails.
            any = true;
        }
        MX_FUZZ_CHECK(any, t.name);
    }
}

// Opens the file with the reader of its kind, reads every sheet and checks each; failures
// must say why.
inline void readWorkbook(OpenWorkbook open, const QString &path)
{
    QString error;
    const auto book = open(path, &error);
    if (!book) {
        MX_FUZZ_CHECK(!error.isEmpty(), path);
        return;
    }
    const QStringList names = book->sheetNames();
    for (int i = 0; i < names.size(); ++i) {
        TextTable table;
        error.clear();
        if (book->readSheet(i, &table, &error))
            checkTable(table);
        else
            MX_FUZZ_CHECK(!error.isEmpty(), names.at(i));
    }
    TextTable none;
    // An index one past the last sheet must be refused.
    MX_FUZZ_CHECK(!book->readSheet(int(names.size()), &none, &error), path);
}

} // namespace mx::fuzz
