// The search bar of registers, pickers and bill lists: what the user types becomes a filter.
// The statement must carry the typed key only as a bound value, so it is the statement of
// some harmless key, and it must run on an account set whatever was typed.
#include "core/bills/billquery.h"
#include "core/bills/billtype.h"
#include "core/data/database.h"
#include "core/data/helpers.h"
#include "core/data/schema.h"
#include "core/masterdata/listquery.h"
#include "core/masterdata/pickers.h"
#include "core/masterdata/registers.h"
#include "fuzzing/fuzzsupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <functional>

using namespace Qt::StringLiterals;
using namespace mx;
using namespace mx::masterdata;

namespace {

const QString Connection = u"mxfuzz-search"_s;

// An empty account set in memory, opened through Database as the program opens one.
Database &accountSet()
{
    static Database *db = [] {
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, Connection);
        raw.setDatabaseName(u":memory:"_s);
        if (!raw.open())
            fuzz::broken("no in-memory database", raw.lastError().text());
        auto *d = new Database(Connection);
        for (const QString &sql : schema::accountSetStatements(Edition::Access))
            d->exec(sql);
        return d;
    }();
    return *db;
}

// The statement and values a key gives, or empty when the search is refused.
struct Built {
    bool ok = false;
    QString sql;
    QVariantMap params;
    bool operator==(const Built &o) const { return ok == o.ok && sql == o.sql; }
};
using Build = std::function<Built(const QString &key)>;

// Keys whose statements the typed key's statement must equal: the key never shapes the
// SQL, except a valid date, which becomes the day's bounds.
void checkShape(const Build &build, const QString &key)
{
    const Built got = build(key);
    QStringList harmless{u""_s, u"fuzzkey"_s, u"1"_s};
    if (IsValidDate(key))
        harmless << QDate::fromString(key.trimmed(), u"yyyy-M-d"_s).toString(u"yyyy-MM-dd"_s);
    bool same = false;
    for (const QString &h : harmless)
        same = same || build(h) == got;
    MX_FUZZ_CHECK(same, got.sql);
    if (!got.ok)
        return;
    try {
        QSqlQuery q = accountSet().exec(got.sql, got.params);
        while (Database::next(q)) {
        }
    } catch (const DbError &e) {
        fuzz::broken("the search statement failed", got.sql + u" | "_s + e.message());
    }
}

Edition editionOf(std::uint8_t flags)
{
    return (flags & 1) ? Edition::Server : Edition::Access;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApp();
    if (size < 3)
        return 0;
    const std::uint8_t which = data[0], fieldPick = data[1], flags = data[2];
    QString key = QString::fromUtf8(fuzz::bytes(data + 3, size - 3));
    // The field is usually one of the list's own; sometimes whatever came before a tab.
    QString typedField;
    const bool freeField = fieldPick & 0x80;
    if (freeField) {
        const int tab = int(key.indexOf(u'\t'));
        typedField = tab < 0 ? QString() : key.left(tab);
        key = tab < 0 ? key : key.mid(tab + 1);
    }
    const Edition edition = editionOf(flags);
    // Only SQLite statements are run here; the server's differ in ILIKE alone.
    Database &db = accountSet();
    const Dialect dialect(edition);
    const auto pick = [&](const auto &fields, auto fieldOf) -> QString {
        if (freeField || fields.empty())
            return typedField;
        return fieldOf(fields[(fieldPick & 0x7f) % fields.size()]);
    };

    switch (which % 3) {
    case 0: {
        const auto &regs = registers();
        const RegisterDef &reg = regs[(which / 3) % regs.size()];
        const QString field = pick(reg.searchFields, [](const SearchField &s) { return s.field; });
        const bool exact = flags & 2;
        checkShape(
            [&](const QString &k) {
                Built b;
                Filter f;
                b.ok = bool(searchFilter(dialect, reg, field, k, exact, &f));
                b.sql = listStatement(reg.table, reg.columns, f, reg.keyField);
                b.params = f.params;
                if (edition == Edition::Server)
                    b.ok = false; // built and compared, not run
                return b;
            },
            key);
        if (edition == Edition::Access) {
            Filter f;
            try {
                if (searchFilter(dialect, reg, field, key, exact, &f))
                    loadRows(db, reg.table, reg.columns, f, reg.keyField);
            } catch (const DbError &e) {
                fuzz::broken("the register list failed", e.message());
            }
        }
        break;
    }
    case 1: {
        const PickerKind kind = PickerKind((which / 3) % 4);
        PickerService svc(db, kind);
        const QString field = pick(svc.def().searchFields, [](const SearchField &s) { return s.field; });
        checkShape(
            [&](const QString &k) {
                Built b;
                Filter f;
                b.ok = bool(svc.searchFilter(field, k, &f));
                b.sql = svc.statement(f);
                b.params = f.params;
                return b;
            },
            key);
        RowSet rows;
        svc.search(field, key, &rows);
        break;
    }
    default: {
        const auto types = bills::allBillTypes();
        const bills::BillType &type = types[(which / 3) % types.size()];
        const bool byCaption = fieldPick & 0x40;
        const QString field =
            pick(type.searchFields, [&](const bills::SearchField &s) { return byCaption ? s.caption : s.field; });
        bills::BillSearch search;
        search.begin = QDate(2024, 1, 1);
        search.end = QDate(2024, 12, 31);
        search.field = field;
        search.like = !(flags & 2);
        search.state = bills::AuditFilter((flags >> 2) % 3);
        checkShape(
            [&](const QString &k) {
                Built b;
                bills::BillSearch s = search;
                s.value = k;
                b.ok = bool(bills::billListSql(db, type, s, &b.sql, &b.params));
                return b;
            },
            key);
        bills::BillList list;
        search.value = key;
        const Outcome o = bills::searchBills(db, type, search, &list);
        MX_FUZZ_CHECK(o || !o.text.isEmpty(), key);
        break;
    }
    }
    return 0;
}
