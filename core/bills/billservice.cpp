/*
 * Carries a bill through its life: drawing a code, checking input, the grid's live arithmetic,
 * saving a new or edited draft, deleting, auditing with stock posting, un-auditing and loading
 * back into a draft. A save parses every goods line into ParsedLine, then store writes the header
 * and the lines. Edits, deletes and audits use conditional statements on IsSH and the version
 * column, so a concurrent client's change wins instead of being overwritten. Conflicts are retried
 * through retryConflicts and lock waits become a busy warning. A lost connection is settled by
 * reconnecting and reading the bill's stored state, never by repeating the write.
 */
#include "core/bills/billservice.h"

#include "core/bills/financebills.h"
#include "core/bills/stockguard.h"
#include "core/bills/stockposting.h"
#include "core/data/helpers.h"
#include "core/data/numbering.h"
#include "core/data/reconnect.h"
#include "core/data/rowreader.h"
#include "core/data/rowsparam.h"
#include "core/data/schema.h"
#include "core/masterdata/packs.h"

#include <QSqlRecord>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

const QString BillCodeField = u"BillCode"_s;

// A grid cell's number for the live arithmetic: an unreadable text counts as 0, a number
// too large to hold gives nothing to compute with.
std::optional<Money> cellValue(const QString &text)
{
    // Money::parse tells overflow apart from other failures: only a number too large to hold
    // yields nothing, while text such as "abc" counts as 0.
    Money m;
    bool tooLarge = false;
    if (Money::parse(text.trimmed(), &m, &tooLarge))
        return m;
    return tooLarge ? std::nullopt : std::optional<Money>(Money());
}

// Used for the total, where an amount too large to hold adds zero instead of stopping the sum.
Money cellOrZero(const QString &text)
{
    return cellValue(text).value_or(Money());
}

// Throughout this file, a cell holding only whitespace counts as empty.
bool filled(const QString &s)
{
    return !s.trimmed().isEmpty();
}

// The cells a goods line needs before the bill can be stored.
bool lineComplete(const BillType &type, const BillLine &l)
{
    if (!filled(l.SpName))
        return false;
    // A stock-take needs the counted, book and difference cells. Other bills need quantity and
    // amount, plus the price only when the type requires it.
    if (type.isStockTake())
        return filled(l.SpPDQty) && filled(l.SpSysQty) && filled(l.SpQty);
    if (!filled(l.SpQty) || !filled(l.SpMoney))
        return false;
    return !type.requirePrice || filled(l.SpPrice);
}

// A line whose amount counts into the total (columns 1, 5, 6 and 7 filled).
bool countsIntoTotal(const BillLine &l)
{
    return filled(l.SpCode) && filled(l.SpQty) && filled(l.SpPrice) && filled(l.SpMoney);
}

// One goods line as it will be stored. SH is its stored line number. Ordinary bills fill qty,
// price and amount; a stock-take fills pdQty, sysQty and qty with the counted quantity, the book
// quantity and their difference. packQty is the count in PackDw and is read only when PackDw is
// set.
struct ParsedLine {
    int SH = 0;
    QString SpCode, SpName, SpKg, SpDw, SpNote;
    Money qty, price, amount, pdQty, sysQty;
    QString PackDw; // empty: entered in the base unit
    Money packQty;
};

// The numbers the goods lines are stored under: their own, or numbered on after the
// highest for lines that have none yet (0 for lines without goods).
std::vector<int> lineNumbers(const BillDraft &draft)
{
    // next starts one above the highest existing SH, lines without goods included. Example: goods
    // lines with SH 3, 0 and 1 get 3, 4 and 1; a line without goods gets 0 and uses up no number.
    int next = 1;
    for (const auto &l : draft.lines)
        next = std::max(next, l.SH + 1);
    std::vector<int> out;
    for (const auto &l : draft.lines)
        out.push_back(!filled(l.SpCode) ? 0 : l.SH > 0 ? l.SH : next++);
    return out;
}

// Reads the numbers of one goods line: every filled cell must be a number within the
// input limit, and so must what the line computes from them (quantity x price; the
// stock-take's difference counted - book, which is stored exactly as computed and never
// through its display text).
Outcome readNumbers(const BillType &type, const BillLine &l, int sh, ParsedLine *p)
{
    // A refusal names the line number, the grid column title and the offending text, and points at
    // the grid control "strGrid".
    auto refuse = [&](const QString &text, int column, const QString &value) {
        return Outcome::warning(texts::SaveErrorPrefix + text.arg(sh).arg(type.grid[size_t(column)].title, value),
                                u"strGrid"_s);
    };
    struct Cell {
        const QString &text;
        Money *to;
        int column;
    };
    // The cells map to grid columns 5, 6 and 7. In a stock-take, column 7 (the difference) is
    // never read from its text but computed below.
    const std::vector<Cell> cells =
        type.isStockTake()
            ? std::vector<Cell>{{l.SpPDQty, &p->pdQty, 5}, {l.SpSysQty, &p->sysQty, 6}}
            : std::vector<Cell>{{l.SpQty, &p->qty, 5}, {l.SpPrice, &p->price, 6}, {l.SpMoney, &p->amount, 7}};
    for (const Cell &c : cells) {
        // An empty cell is skipped and its target stays zero; lineComplete decides separately
        // whether it may be empty.
        if (!filled(c.text))
            continue;
        bool tooLarge = false;
        if (!Money::parse(c.text.trimmed(), c.to, &tooLarge))
            return refuse(tooLarge ? texts::OutOfRange : texts::NotANumber, c.column, c.text.trimmed());
        if (!c.to->withinInputLimit())
            return refuse(texts::OutOfRange, c.column, c.text.trimmed());
    }
    if (type.isStockTake()) {
        if (filled(l.SpPDQty) && filled(l.SpSysQty)) {
            p->qty = p->pdQty - p->sysQty; // both within the limit: cannot overflow
            if (!p->qty.withinInputLimit())
                return refuse(texts::OutOfRange, 7, p->qty.toPlainString());
        }
    } else if (filled(l.SpQty) && filled(l.SpPrice)) {
        // With no product value to show, the refusal quotes it as typed, e.g. "3 × 2.5".
        const QString product = l.SpQty.trimmed() + u" × "_s + l.SpPrice.trimmed();
        // Multiplication throws DbError when the product cannot be held; that is refused as out of
        // range, just like a product beyond the input limit.
        try {
            if (!(p->qty * p->price).withinInputLimit())
                return refuse(texts::OutOfRange, 7, product);
        } catch (const DbError &) {
            return refuse(texts::OutOfRange, 7, product);
        }
    }
    return Outcome::success();
}

// Goods lines of the draft with their numbers read; the first bad number refuses.
Outcome parseLines(const BillType &type, const BillDraft &draft, std::vector<ParsedLine> *out)
{
    // The numbers come from the same lineNumbers that checkInput uses, so a refusal there and the
    // SH stored here name the same line.
    const std::vector<int> numbers = lineNumbers(draft);
    for (size_t i = 0; i < draft.lines.size(); ++i) {
        const BillLine &l = draft.lines[i];
        // Lines without a goods code are neither checked nor stored.
        if (!filled(l.SpCode))
            continue;
        ParsedLine p{numbers[i],
                     l.SpCode.trimmed(),
                     l.SpName.trimmed(),
                     l.SpKg.trimmed(),
                     l.SpDw.trimmed(),
                     l.SpNote.trimmed(),
                     {},
                     {},
                     {},
                     {},
                     {},
                     {},
                     {}};
        if (Outcome o = readNumbers(type, l, p.SH, &p); !o)
            return o;
        // A pack count is read only when a pack unit is set; its refusal names quantity column 5,
        // the column the count stands in for.
        if (filled(l.PackDw)) {
            p.PackDw = l.PackDw.trimmed();
            if (!Money::parse(l.PackQty.trimmed(), &p.packQty) || !p.packQty.withinInputLimit())
                return Outcome::warning(texts::SaveErrorPrefix
                                            + texts::NotANumber.arg(p.SH).arg(type.grid[5].title, l.PackQty.trimmed()),
                                        u"strGrid"_s);
        }
        out->push_back(p);
    }
    return Outcome::success();
}

// A header choice text split into its key before ')' and its name after it; ok marks a usable key.
struct Keyed {
    int key = -1;
    QString name;
    bool ok = false;
};

Keyed keyed(const QString &text)
{
    Keyed k;
    const QString t = text.trimmed();
    // ok needs KeyOfText to succeed and the key to be zero or more; otherwise key keeps whatever
    // KeyOfText returned.
    k.key = KeyOfText(t, &k.ok);
    k.ok = k.ok && k.key >= 0;
    k.name = TextAfter(t, u")"_s).trimmed();
    return k;
}

// Each HeaderValue holds a column, a bound value, a literal SQL text used instead of the value
// when it is set, and insertOnly. store leaves insertOnly columns out of an edit's UPDATE, so
// BillCode, InputDate, IsSH, NotGetMoney, IsOver and GetedMoney keep their stored values, while
// LastDate moves to the current time on every save.
std::vector<HeaderValue> headerValues(const BillType &type, const BillDraft &d, const Dialect &dialect,
                                      const QString &code, const QString &oper, Money total)
{
    const QString f = dialect.boolLiteral(false);
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<HeaderValue> v{{u"BillCode"_s, code, {}, true},
                               {u"dDate"_s, d.dDate, {}, false},
                               {type.personColumn, d.person.trimmed(), {}, false},
                               {u"OperMan"_s, oper, {}, false},
                               {u"InputDate"_s, now, {}, true},
                               {u"LastDate"_s, now, {}, false},
                               {u"IsSH"_s, {}, f, true}};
    if (!type.noteColumn.isEmpty())
        v.push_back({type.noteColumn, d.note.trimmed(), {}, false});
    if (!type.remarkColumn.isEmpty())
        v.push_back({type.remarkColumn, d.remark.trimmed(), {}, false});
    if (!type.originalColumn.isEmpty())
        v.push_back({type.originalColumn, d.originalCode.trimmed(), {}, false});
    // A transfer stores both warehouse keys and names, then returns: it gets no CKid, partner or
    // money columns.
    if (type.isTransfer()) {
        const Keyed in = keyed(d.warehouse), out = keyed(d.outWarehouse);
        v.push_back({u"InCK"_s, in.key, {}, false});
        v.push_back({u"InCKName"_s, in.name, {}, false});
        v.push_back({u"OutCK"_s, out.key, {}, false});
        v.push_back({u"OutCKName"_s, out.name, {}, false});
        return v;
    }
    v.push_back({u"CKid"_s, keyed(d.warehouse).key, {}, false});
    const QString partner = d.partner.trimmed();
    switch (type.group) {
    case BillGroup::Trading:
        // The partner text is split at ')': "C01)North" gives UnitCode "C01" and TheUnit "North".
        // With no ')', the split follows TextBefore and TextAfter.
        v.push_back({u"UnitCode"_s, TextBefore(partner, u")"_s).trimmed(), {}, false});
        v.push_back({u"TheUnit"_s, TextAfter(partner, u")"_s).trimmed(), {}, false});
        v.push_back({u"UnitAddr"_s, d.partnerAddr.trimmed(), {}, false});
        v.push_back({u"UnitPhone"_s, d.partnerPhone.trimmed(), {}, false});
        v.push_back({u"UnitMan"_s, d.partnerMan.trimmed(), {}, false});
        v.push_back({u"IsFp"_s, {}, f, false});
        v.push_back({u"FpCode"_s, d.fpCode.trimmed(), {}, false});
        // NotGetMoney starts at the bill total and, being insert-only, is not rewritten when an
        // edit changes the total.
        v.push_back({u"NotGetMoney"_s, total.toVariant(), {}, true});
        v.push_back({u"IsOver"_s, {}, f, true});
        break;
    case BillGroup::Department: {
        const Keyed dept = keyed(partner);
        v.push_back({u"DeptID"_s, dept.key, {}, false});
        v.push_back({u"DeptName"_s, dept.name, {}, false});
        break;
    }
    case BillGroup::Counterpart:
        v.push_back({u"CusCode"_s, TextBefore(partner, u")"_s).trimmed(), {}, false});
        v.push_back({u"CusName"_s, TextAfter(partner, u")"_s).trimmed(), {}, false});
        break;
    default:
        break;
    }
    // BillMoney follows the total on every save; GetedMoney is set to zero only when the bill is
    // created.
    if (type.hasMoney) {
        v.push_back({u"BillMoney"_s, total.toVariant(), {}, false});
        v.push_back({u"GetedMoney"_s, Money().toVariant(), {}, true});
    }
    return v;
}

// The warehouse chosen was deleted by another client while the bill was being entered.
const QString WarehouseGone = QStringLiteral("仓库【%1】已不存在（可能已被其他用户删除），请重新选择仓库。");

// A warehouse list is filled when it opens: another client may have deleted the chosen
// one since. Checked after the header is written, so a delete still to come sees the bill
// and refuses, and one that came first is seen here; the audit would otherwise post stock
// rows to a warehouse that no longer exists.
// Lines entered in a packing unit: the unit must be one of the goods' and the base-unit
// quantity is the count times its factor as stored now (one statement for all goods). A
// stock-take counts in the unit: its counted quantity is settled so, and the difference to
// the book quantity follows.
Outcome settlePacks(Database &db, const BillType &type, std::vector<ParsedLine> &lines)
{
    // Title of grid column 5, the quantity column, which the refusals name.
    const QString &qtyTitle = type.grid[5].title;
    const bool take = type.isStockTake();
    // Each goods code is collected once, so masterdata::packsOfGoods reads all their pack units in
    // one statement; with no pack lines nothing is queried at all.
    QStringList codes;
    for (const ParsedLine &l : lines)
        if (!l.PackDw.isEmpty() && !codes.contains(l.SpCode))
            codes << l.SpCode;
    if (codes.isEmpty())
        return Outcome::success();
    const QHash<QString, QList<masterdata::Pack>> packs = masterdata::packsOfGoods(db, codes);
    for (ParsedLine &l : lines) {
        if (l.PackDw.isEmpty())
            continue;
        const QList<masterdata::Pack> own = packs.value(l.SpCode);
        // The unit must still be one of this goods' packs as stored now; a unit removed since the
        // line was entered refuses the line.
        const auto it = std::find_if(own.begin(), own.end(), [&](const auto &p) { return p.PackDw == l.PackDw; });
        if (it == own.end())
            return Outcome::warning(masterdata::texts::LinePackUnknown.arg(l.SH).arg(l.SpCode, l.PackDw), u"strGrid"_s);
        // Example: 4 packs of rate 12 give a base quantity of 48. In a stock-take this replaces
        // the counted quantity and the difference is worked out again; otherwise only qty is
        // replaced, while price and amount stay as entered.
        Money &base = take ? l.pdQty : l.qty;
        try {
            base = l.packQty * it->PackRate;
        } catch (const DbError &) {
            return Outcome::warning(texts::SaveErrorPrefix + texts::OutOfRange.arg(l.SH).arg(qtyTitle, l.packQty.toPlainString()),
                                    u"strGrid"_s);
        }
        if (!base.withinInputLimit())
            return Outcome::warning(
                texts::SaveErrorPrefix + texts::OutOfRange.arg(l.SH).arg(qtyTitle, base.toPlainString()), u"strGrid"_s);
        if (take) {
            l.qty = l.pdQty - l.sysQty; // both within the limit: cannot overflow
            if (!l.qty.withinInputLimit())
                return Outcome::warning(
                    texts::SaveErrorPrefix + texts::OutOfRange.arg(l.SH).arg(type.grid[7].title, l.qty.toPlainString()),
                    u"strGrid"_s);
        }
    }
    return Outcome::success();
}

Outcome warehousesExist(Database &db, const BillType &type, const BillDraft &draft)
{
    // The chosen warehouse is checked, and for a transfer the source as well, each by its key; a
    // missing row refuses with the text the user chose and the field to focus.
    std::vector<std::pair<QString, QString>> chosen{{draft.warehouse, type.warehouseField}};
    if (type.isTransfer())
        chosen.push_back({draft.outWarehouse, type.outWarehouseField});
    for (const auto &[text, field] : chosen) {
        const QVariant found = db.scalar(u"SELECT 1 FROM ZlCKInfo WHERE ID = :i"_s, {{u":i"_s, keyed(text).key}});
        if (!found.isValid())
            return Outcome::warning(texts::SaveErrorPrefix + WarehouseGone.arg(text.trimmed()), field);
    }
    return Outcome::success();
}

QString trimmedCode(const QString &code)
{
    return code.trimmed();
}

// The connection went while a save, audit or un-audit was on its way; once connected again
// the bill's stored state tells whether it was done.
const QString SaveDoneAfterLoss = QStringLiteral("保存已完成");
const QString SaveLost = QStringLiteral("未保存，请重试");
const QString AuditLost = QStringLiteral("未审核，请重试");
const QString UnauditLost = QStringLiteral("未完成去审，请重试");
// ... and the server could not be reached again to tell.
const QString OutcomeUnknown = QStringLiteral(
    "与服务器的连接已断开，无法重新连接，不能确定本次操作是否已完成：请检查网络和服务器，恢复后重新打开单据查看。");

// The entry window always gets the common text; a list audit uses the type's own text when it has
// one.
Outcome auditDone(const BillType &type, AuditOrigin origin)
{
    if (origin == AuditOrigin::EntryWindow)
        return Outcome::info(texts::EntryAuditDone);
    return Outcome::info(type.msg.listAuditDone.isEmpty() ? texts::ListAuditDone : type.msg.listAuditDone);
}

// A write whose connection went before its answer came: the server rolled back whatever had
// not committed, so the bill's stored state, read on a new connection, tells whether it was
// done. Never done again here: the user is told which and decides.
template <typename Verdict>
Outcome afterLostConnection(Database &db, BillService &service, const BillType &type, const QString &code,
                            Verdict verdict)
{
    // If the connection cannot be made again, the outcome cannot be known and is reported that
    // way. An empty code means no code was drawn, so the verdict judges an empty state.
    if (!reconnect(db))
        return Outcome::error(OutcomeUnknown);
    try {
        // Reading the state on the new connection can itself fail, and that too leaves the outcome
        // unknown.
        return verdict(code.isEmpty() ? BillState() : service.state(type, code));
    } catch (const DbError &) {
        return Outcome::error(OutcomeUnknown);
    }
}

} // namespace

BillService::BillService(Database &db, const SysParams &params) : m_db(db), m_params(params) {}

// Calls the m_race callback, when one is set, at the named moments: a code drawn, before an audit
// or un-audit, and after the flag flips. With none set it does nothing.
void BillService::race(RaceMoment moment, const QString &code)
{
    if (m_race)
        m_race(moment, code);
}

// An empty string means failure, with the database message written to *error when a pointer is
// given.
QString BillService::newCode(const BillType &type, QString *error)
{
    try {
        return GetBillCode(m_db, type.code, BillCodeField, type.prefix);
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return {};
    }
}

// The draft is reset whole, keeping only the new code; a failed draw leaves it untouched.
Outcome BillService::newBill(const BillType &type, BillDraft *draft)
{
    QString err;
    const QString code = newCode(type, &err);
    if (code.isEmpty())
        return Outcome::error(err);
    *draft = BillDraft();
    draft->BillCode = code;
    return Outcome::success();
}

// Returns the first problem with the name of the control to focus. The checks run on code and
// person, then either checkFinanceInput for finance bills or partner, warehouses, lines and total
// for the rest.
Outcome BillService::checkInput(const BillType &type, const BillDraft &d) const
{
    if (!filled(d.BillCode))
        return Outcome::warning(texts::CodeMissing, u"edtCode"_s);
    if (!filled(d.person))
        return Outcome::warning(texts::PersonMissing, u"edtEmp"_s);
    if (type.isFinance())
        return checkFinanceInput(type, d);
    if (type.partner != PartnerKind::None) {
        // A department must be a keyed choice; any other partner kind needs only some text.
        const bool missing = type.partner == PartnerKind::Department ? !keyed(d.partner).ok : !filled(d.partner);
        if (missing)
            return Outcome::warning(type.msg.partnerMissing, type.partnerField);
    }
    // A warehouse is its key before ")"; a text without one is no choice.
    if (!keyed(d.warehouse).ok)
        return Outcome::warning(type.msg.warehouseMissing, type.warehouseField);
    if (type.isTransfer()) {
        if (!keyed(d.outWarehouse).ok)
            return Outcome::warning(type.msg.outWarehouseMissing, type.outWarehouseField);
        // Source and destination are compared by key alone, so two texts with the same key count
        // as one warehouse.
        if (keyed(d.outWarehouse).key == keyed(d.warehouse).key)
            return Outcome::warning(texts::TransferSameWarehouse, type.outWarehouseField);
    }
    // Numbers are read before completeness, so a line with an unreadable or too-large number is
    // refused naming its cell rather than as incomplete. A bill with no goods line at all is
    // incomplete.
    bool any = false;
    const std::vector<int> numbers = lineNumbers(d);
    for (size_t i = 0; i < d.lines.size(); ++i) {
        const BillLine &l = d.lines[i];
        if (!filled(l.SpCode))
            continue;
        // A number beyond the limit leaves its amount empty in the grid: name the cell
        // rather than call the line incomplete.
        ParsedLine p;
        if (Outcome o = readNumbers(type, l, numbers[i], &p); !o)
            return o;
        if (!lineComplete(type, l))
            return Outcome::warning(type.msg.linesIncomplete, u"strGrid"_s);
        any = true;
    }
    if (!any)
        return Outcome::warning(type.msg.linesIncomplete, u"strGrid"_s);
    // Each line can be within the limit while their sum is not. A sum that cannot be held throws
    // DbError, and that refuses the same way.
    if (type.hasMoney) {
        try {
            if (!total(type, d).withinInputLimit())
                return Outcome::warning(texts::SaveErrorPrefix + texts::TotalOutOfRange, u"edtMoney"_s);
        } catch (const DbError &) {
            return Outcome::warning(texts::SaveErrorPrefix + texts::TotalOutOfRange, u"edtMoney"_s);
        }
    }
    return Outcome::success();
}

// Fills the derived cell of each line that has a goods code, a name and both operands. Ordinary
// bills get amount = quantity × price in moneyFormat; a stock-take gets difference = counted −
// book in countFormat. Example: 3 and 2.5 give 7.5 in moneyFormat. Returns the new total, or
// nothing when the total cannot be held.
std::optional<Money> BillService::computeAmounts(const BillType &type, BillDraft &draft, const QString &moneyFormat,
                                                 const QString &countFormat)
{
    const bool take = type.isStockTake();
    for (auto &l : draft.lines) {
        if (!filled(l.SpCode) || !filled(l.SpName))
            continue;
        const QString &a = take ? l.SpPDQty : l.SpQty;
        const QString &b = take ? l.SpSysQty : l.SpPrice;
        // With an operand missing, the previous result stays in the cell.
        if (!filled(a) || !filled(b))
            continue;
        QString &result = take ? l.SpQty : l.SpMoney;
        // Numbers too large to compute with show no result rather than a wrong one; the
        // save then names the cell.
        const std::optional<Money> x = cellValue(a), y = cellValue(b);
        try {
            // An operand too large to hold clears the result. Unreadable text counts as 0, so "x"
            // × 5 shows 0.
            result = !x || !y ? QString() : take ? (*x - *y).format(countFormat) : (*x * *y).format(moneyFormat);
        } catch (const DbError &) {
            result.clear();
        }
    }
    try {
        return total(type, draft);
    } catch (const DbError &) {
        return std::nullopt;
    }
}

// A stock-take has no money and its total is zero. Otherwise only lines with code, quantity, price
// and amount filled add their amount, and an unreadable amount adds zero. Callers catch the
// DbError that a sum too large to hold throws.
Money BillService::total(const BillType &type, const BillDraft &draft)
{
    Money sum;
    if (type.isStockTake())
        return sum;
    for (const auto &l : draft.lines)
        if (countsIntoTotal(l))
            sum += cellOrZero(l.SpMoney);
    return sum;
}

// Input is checked and parsed before any code is drawn, so a bad number uses up no code.
// saveWithFreshCode draws codes and passes each to store, up to CodeAttempts. tried keeps the last
// code passed, and that code is what a lost connection is judged on.
Outcome BillService::saveNew(const BillType &type, BillDraft &draft)
{
    if (Outcome o = checkInput(type, draft); !o)
        return o;
    // Refuse unreadable numbers before a code is drawn.
    std::vector<ParsedLine> parsed;
    if (Outcome o = parseLines(type, draft, &parsed); !o)
        return o;
    QString stored, tried;
    // Taken before the first attempt: a stored InputDate no more than one second before this, or
    // any time after it, passes the time test below.
    const QDateTime started = QDateTime::currentDateTime();
    try {
        // Two clients crossing (a deadlock) go again, one after the other.
        stored = retryConflicts(m_db, [&] {
            return saveWithFreshCode(
                m_db, type.code, BillCodeField, type.prefix,
                [&](const QString &code) {
                    tried = code;
                    const Outcome o = store(type, draft, code, true);
                    // A refusal from store becomes a DbError carrying its text. The catch below
                    // passes that text on, adding the save prefix only when it is not there
                    // already.
                    if (!o)
                        throw DbError(o.text);
                },
                QDate::currentDate(), CodeAttempts, [&](const QString &code) { race(RaceMoment::CodeDrawn, code); });
        });
    } catch (const DbError &e) {
        // The connection went mid-save: whether the bill was stored is judged only from what the
        // database now holds under the last code tried.
        if (connectionLost(e))
            return afterLostConnection(m_db, *this, type, tried,
                                       [&](const BillState &st) {
                // Ours: under the code last tried, by this operator, since the save began and
                // unchanged since. Had ours not committed, another client may have stored that
                // code meanwhile: its bill shows another operator or another time.
                const bool ours = st.exists && st.OperMan == m_params.CurUserName && st.version == 0
                                  && st.InputDate.isValid() && st.InputDate.secsTo(started) <= 1;
                if (!ours)
                    return Outcome::warning(SaveLost);
                draft.BillCode = tried;
                draft.version = 0;
                return Outcome::info(SaveDoneAfterLoss);
            });
        if (m_db.dialect().isLockWait(e.sqlError()))
            return Outcome::warning(OtherUserBusyText);
        // Every number drawn was taken by another client before it could be stored.
        if (m_db.dialect().isUniqueViolation(e.sqlError()))
            return Outcome::warning(texts::SaveErrorPrefix + texts::CodesTaken);
        // A refusal of the line parser comes back with its prefix already.
        const QString t = e.message();
        return Outcome::warning(t.startsWith(texts::SaveErrorPrefix) ? t : texts::SaveErrorPrefix + t);
    }
    // The draft takes the code actually stored, which may differ from the one the window showed,
    // and version 0, the value a new bill is checked against above.
    draft.BillCode = stored;
    draft.version = 0;
    return Outcome::info(texts::SavedAsDraft);
}

// The header and lines are written in one transaction, retried on conflicts. A refusal from store
// returns before commit and the Transaction guard rolls it back. On success the draft's version
// moves on by one to match the stored row.
Outcome BillService::saveEdit(const BillType &type, BillDraft &draft)
{
    if (Outcome o = checkInput(type, draft); !o)
        return o;
    const QString code = trimmedCode(draft.BillCode);
    try {
        const Outcome o = retryConflicts(m_db, [&] {
            Transaction tx(m_db);
            const Outcome stored = store(type, draft, code, false);
            if (stored)
                tx.commit();
            return stored; // a refusal is rolled back by the guard
        });
        if (!o)
            return o;
    } catch (const DbError &e) {
        if (connectionLost(e))
            return afterLostConnection(m_db, *this, type, code,
                                       [&](const BillState &st) {
                // The save moves the version on by one; still at the draft's, it did not happen.
                if (st.exists && !st.IsSH && st.version == draft.version)
                    return Outcome::warning(SaveLost);
                // The save is counted as ours only when the version moved on by exactly one and
                // the operator is this user; the draft's version then follows.
                if (st.exists && st.version == draft.version + 1 && st.OperMan == m_params.CurUserName) {
                    ++draft.version;
                    return Outcome::info(SaveDoneAfterLoss);
                }
                return !st.exists ? Outcome::warning(texts::DeletedByOther)
                       : st.IsSH  ? Outcome::warning(type.msg.editAudited)
                                  : Outcome::warning(texts::ChangedByOther);
            });
        if (m_db.dialect().isLockWait(e.sqlError()))
            return Outcome::warning(OtherUserBusyText);
        // Any other database error is shown as a save warning that carries the database message.
        return Outcome::warning(texts::SaveErrorPrefix + e.message());
    }
    ++draft.version;
    return Outcome::info(texts::SavedAsDraft);
}

// Tells why a guarded statement matched no row by reading the state again: deleted, audited (with
// the caller's text) or changed since.
Outcome BillService::lostRace(const BillType &type, const QString &code, const QString &auditedText)
{
    const BillState st = state(type, code);
    if (!st.exists)
        return Outcome::warning(texts::DeletedByOther);
    if (st.IsSH)
        return Outcome::warning(auditedText);
    return Outcome::warning(texts::ChangedByOther);
}

// A window compares the version it holds with the stored one before acting; a database error
// becomes an error outcome.
Outcome BillService::checkUnchanged(const BillType &type, const QString &code, qint64 version)
{
    try {
        const BillState st = state(type, code);
        if (!st.exists)
            return Outcome::warning(texts::DeletedByOther);
        if (st.version != version)
            return Outcome::warning(texts::ChangedByOther);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

// Writes header and lines inside the caller's transaction. An edit only changes a
// provisional bill still at the version the draft was read at: the conditions on IsSH and
// RowVersion make a concurrent audit or save win cleanly instead of being overwritten.
Outcome BillService::store(const BillType &type, const BillDraft &draft, const QString &code, bool isNew)
{
    // The lines are parsed again because store runs once per attempt and serves both save paths.
    std::vector<ParsedLine> lines;
    if (Outcome o = parseLines(type, draft, &lines); !o)
        return o;
    // Finance bills: the total is the sum of the lines stored with it.
    FinanceLines finance;
    if (type.isFinance())
        if (Outcome o = parseFinanceLines(m_db, type, draft, &finance); !o)
            return o;
    // Finance bills total their parsed lines; the others use total() over the grid's amount cells.
    const auto values =
        type.isFinance() ? financeHeaderValues(type, draft, m_db.dialect(), code, m_params.CurUserName, finance.total)
                         : headerValues(type, draft, m_db.dialect(), code, m_params.CurUserName, total(type, draft));
    QVariantMap params;
    int n = 0;
    // A literal goes into the SQL as written; each other value gets the next placeholder, :v0, :v1
    // and so on, in the order the values are bound.
    auto bind = [&](const HeaderValue &h) {
        if (!h.literal.isEmpty())
            return h.literal;
        const QString name = u":v"_s + QString::number(n++);
        params.insert(name, h.value);
        return name;
    };
    // A new bill inserts every header value, insert-only ones included.
    if (isNew) {
        QStringList cols, vals;
        for (const auto &h : values) {
            cols << h.column;
            vals << bind(h);
        }
        m_db.exec(u"INSERT INTO "_s + type.code + u" ("_s + cols.join(u", "_s) + u") VALUES ("_s
                      + vals.join(u", "_s) + u')',
                  params);
    } else {
        QStringList sets;
        for (const auto &h : values)
            if (!h.insertOnly)
                sets << h.column + u" = "_s + bind(h);
        const QString ver = schema::VersionColumn;
        // The version rises inside the same UPDATE, so a window still holding the old version sees
        // the change through checkUnchanged or its own guarded save.
        sets << ver + u" = "_s + ver + u" + 1"_s;
        params.insert(u":code"_s, code);
        params.insert(u":version"_s, draft.version);
        // Matches only a provisional bill still at the draft's version. Zero rows means another
        // client deleted, audited or saved it first, and lostRace tells which.
        QSqlQuery q = m_db.exec(u"UPDATE "_s + type.code + u" SET "_s + sets.join(u", "_s)
                                    + u" WHERE BillCode = :code AND IsSH = "_s + m_db.dialect().boolLiteral(false)
                                    + u" AND "_s + ver + u" = :version"_s,
                                params);
        if (Database::affected(q) != 1)
            return lostRace(type, code, type.msg.editAudited);
        // The lines are replaced whole: deleted here and written again below under the same code.
        m_db.exec(u"DELETE FROM "_s + type.linesTable() + u" WHERE BillCode = :c"_s, {{u":c"_s, code}});
    }
    if (type.isFinance()) {
        storeFinanceLines(m_db, type, code, finance);
        return Outcome::success();
    }
    // A refusal here or from settlePacks returns before any line is written.
    if (Outcome o = warehousesExist(m_db, type, draft); !o)
        return o;
    if (Outcome o = settlePacks(m_db, type, lines); !o)
        return o;
    if (lines.empty())
        return Outcome::success();
    // All lines in one statement, whatever their number: on the server edition each
    // statement is a round trip. Goods lines keep the packing unit a line was entered (or
    // counted) in (NULL: the base unit) and the count in it.
    const bool take = type.isStockTake();
    // Each row lists eleven fields in the order the SELECT below reads them by index: SH, SpCode,
    // SpName, SpKg, SpDw, three numbers, SpNote, PackDw and the pack count. A stock-take's three
    // numbers are counted, book and difference; for other bills they are quantity, price and
    // amount.
    RowsParam rows;
    for (const ParsedLine &l : lines)
        rows.add({QString::number(l.SH), l.SpCode, l.SpName, l.SpKg, l.SpDw, (take ? l.pdQty : l.qty).toSqlText(),
                  (take ? l.sysQty : l.price).toSqlText(), (take ? l.qty : l.amount).toSqlText(), l.SpNote, l.PackDw,
                  l.packQty.toSqlText()});
    const Dialect &dialect = m_db.dialect();
    const QString packCols = u", PackDw, PackQty"_s;
    // An empty pack unit is stored as NULL, which marks a line entered in the base unit.
    const QString packValues = u", NULLIF("_s + RowsParam::field(9) + u", ''), "_s + RowsParam::money(dialect, 10);
    m_db.exec(u"INSERT INTO "_s + type.linesTable() + u" (BillCode, SH, SpCode, SpName, SpKg, SpDw, "_s
                  + (take ? u"SpPDQty, SpSysQty, SpQty"_s : u"SpQty, SpPrice, SpMoney"_s) + u", SpNote"_s + packCols
                  + u") SELECT :c, "_s + RowsParam::integer(0) + u", "_s + RowsParam::field(1) + u", "_s
                  + RowsParam::field(2) + u", "_s + RowsParam::field(3) + u", "_s + RowsParam::field(4) + u", "_s
                  + RowsParam::money(dialect, 5) + u", "_s + RowsParam::money(dialect, 6) + u", "_s
                  + RowsParam::money(dialect, 7) + u", "_s + RowsParam::field(8) + packValues + u" FROM "_s
                  + dialect.rowsFrom(u":rows"_s),
              {{u":c"_s, code}, {u":rows"_s, rows.text()}});
    return Outcome::success();
}

// A missing bill gives exists false with every other field at its default. Money columns are
// selected only for types that have them, so indexes 6 to 8 exist only then. A finance bill reads
// its total column into BillMoney and a constant 0 into GetedMoney, and only trading bills read
// NotGetMoney.
BillState BillService::state(const BillType &type, const QString &code)
{
    BillState s;
    const QString money = type.hasMoney      ? u", BillMoney, GetedMoney"_s
                          : type.isFinance() ? u", "_s + type.totalColumn + u", 0"_s
                                             : QString();
    const QString notGet = type.group == BillGroup::Trading ? u", NotGetMoney"_s : QString();
    QSqlQuery q = m_db.exec(u"SELECT IsSH, SHMan, OperMan, InputDate, LastDate, "_s + schema::VersionColumn + money
                                + notGet + u" FROM "_s
                                + type.code + u" WHERE BillCode = :c"_s,
                            {{u":c"_s, trimmedCode(code)}});
    if (!Database::next(q))
        return s;
    s.exists = true;
    s.IsSH = q.value(0).toBool();
    s.SHMan = q.value(1).toString();
    s.OperMan = q.value(2).toString();
    s.InputDate = dateTimeFromSql(q.value(3));
    s.LastDate = dateTimeFromSql(q.value(4));
    s.version = q.value(5).toLongLong();
    if (type.hasMoney || type.isFinance()) {
        s.BillMoney = Money::fromVariant(q.value(6));
        s.GetedMoney = Money::fromVariant(q.value(7));
        if (type.group == BillGroup::Trading)
            s.NotGetMoney = Money::fromVariant(q.value(8));
    }
    return s;
}

Outcome BillService::canEdit(const BillType &type, const QString &code)
{
    try {
        const BillState st = state(type, code);
        // With skipEmptyCodeOnEdit, an empty code passes every check. Otherwise a missing bill or
        // an empty code is refused, and an audited bill is refused in either case.
        if (!st.exists && !(type.msg.skipEmptyCodeOnEdit && code.trimmed().isEmpty()))
            return Outcome::warning(type.msg.noRecordEdit);
        if (st.IsSH)
            return Outcome::warning(type.msg.editAudited);
        if (code.trimmed().isEmpty() && !type.msg.skipEmptyCodeOnEdit)
            return Outcome::warning(texts::CodeMissing);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

Outcome BillService::canDelete(const BillType &type, const QString &code)
{
    try {
        const BillState st = state(type, code);
        if (!st.exists)
            return Outcome::warning(type.msg.noRecordDelete);
        if (st.IsSH)
            return Outcome::warning(type.msg.deleteAudited);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

// Deletes only a provisional header. Zero rows means the bill is audited or gone, and reading its
// state again tells which.
Outcome BillService::remove(const BillType &type, const QString &code)
{
    const QString c = trimmedCode(code);
    try {
        Transaction tx(m_db);
        QSqlQuery q = m_db.exec(u"DELETE FROM "_s + type.code + u" WHERE BillCode = :c AND IsSH = "_s
                                    + m_db.dialect().boolLiteral(false),
                                {{u":c"_s, c}});
        if (Database::affected(q) != 1) {
            const BillState st = state(type, c);
            return Outcome::warning(st.exists ? type.msg.deleteAudited : type.msg.noRecordDelete);
        }
        // The lines go with the header: a later bill that draws the same code starts empty.
        m_db.exec(u"DELETE FROM "_s + type.linesTable() + u" WHERE BillCode = :c"_s, {{u":c"_s, c}});
        tx.commit();
    } catch (const DbError &e) {
        if (m_db.dialect().isLockWait(e.sqlError()))
            return Outcome::warning(OtherUserBusyText);
        return Outcome::error(type.msg.deleteFailedPrefix + e.message());
    }
    return Outcome::info(texts::Deleted);
}

// True when any line of JHFK_2 names this bill code as its BusBillCode.
bool BillService::CheckJHFKBill(const QString &billCode)
{
    return m_db.scalar(u"SELECT 1 FROM JHFK_2 WHERE BusBillCode = :c LIMIT 1"_s, {{u":c"_s, billCode.trimmed()}})
        .isValid();
}

// True when any line of SXSK_2 names this bill code as its BusBillCode.
bool BillService::CheckSXSKBill(const QString &billCode)
{
    return m_db.scalar(u"SELECT 1 FROM SXSK_2 WHERE BusBillCode = :c LIMIT 1"_s, {{u":c"_s, billCode.trimmed()}})
        .isValid();
}

// A type whose settle check is None is never counted as settled.
bool BillService::settled(const BillType &type, const QString &code)
{
    switch (type.settle) {
    case SettleCheck::Payment:
        return CheckJHFKBill(code);
    case SettleCheck::Receipt:
        return CheckSXSKBill(code);
    case SettleCheck::None:
        break;
    }
    return false;
}

// Posts (or takes back) every stored line of the bill, inside the caller's transaction,
// then holds the result to the stock blocks; a refusal is returned for the caller to roll
// back.
Outcome BillService::postBill(const BillType &type, const QString &code, bool reverse)
{
    // Finance bills post through postFinance and return a default-constructed Outcome.
    if (type.isFinance()) {
        postFinance(m_db, type, code, reverse);
        return {};
    }
    // The header's warehouses and the lines in one read.
    StoredWarehouses wh;
    std::vector<StoredLine> lines;
    {
        // Stock-takes post quantities only, so their amount is read as the constant 0.
        const QString amount = type.isStockTake() ? u"0"_s : u"l.SpMoney"_s;
        // The LEFT JOIN keeps the header row when there are no lines, so a bill without lines
        // still yields its warehouses. A bill that is not a transfer reads CKid into both slots.
        RowReader q(m_db,
                    u"SELECT "_s + (type.isTransfer() ? u"h.InCK, h.OutCK"_s : u"h.CKid, h.CKid"_s)
                        + u", l.BillCode, l.SH, l.SpCode, l.SpName, l.SpKg, l.SpDw, l.SpColor, l.SpQty, "_s + amount
                        + u" FROM "_s + type.code + u" h LEFT JOIN "_s + type.linesTable()
                        + u" l ON l.BillCode = h.BillCode WHERE h.BillCode = :c ORDER BY l.SH"_s,
                    {{u":c"_s, code}});
        bool header = false;
        while (q.next()) {
            header = true;
            wh.warehouse = q.value(0).toInt();
            wh.outWarehouse = q.value(1).toInt();
            if (q.isNull(2))
                continue; // a bill without lines
            StoredLine l;
            l.SH = q.value(3).toInt();
            l.SpCode = q.value(4).toString();
            l.SpName = q.value(5).toString();
            l.SpKg = q.value(6).toString();
            l.SpDw = q.value(7).toString();
            l.SpColor = q.value(8).toString();
            l.qty = Money::fromVariant(q.value(9));
            l.amount = Money::fromVariant(q.value(10));
            lines.push_back(l);
        }
        // No row at all means the header is gone; this is thrown so the caller's transaction
        // unwinds.
        if (!header)
            throw DbError(type.msg.noBillAudit);
    }
    // lineDeltas turns each line into stock changes, reversed for an un-audit. StockPosting
    // applies them all, and checkStockBlocks compares the resulting stock with the configured
    // blocks, returning a refusal instead of throwing.
    std::vector<StockDelta> deltas;
    for (const auto &l : lines)
        for (auto &d : lineDeltas(type, wh, l, reverse))
            deltas.push_back(std::move(d));
    const auto after = StockPosting(m_db).post(deltas);
    return checkStockBlocks(m_db, stockBlocks(m_params), deltas, after);
}

Outcome BillService::audit(const BillType &type, const QString &code, AuditOrigin origin,
                           std::optional<qint64> version)
{
    // An audit is checked first outside any transaction, against the version only when a window
    // passes one. A retried transaction then flips IsSH with a conditional UPDATE and posts stock.
    // A refusal before commit is rolled back by the Transaction guard, so the flag and the posting
    // are kept or undone together.
    const bool entry = origin == AuditOrigin::EntryWindow;
    const QString c = trimmedCode(code);
    auto failed = [&](const QString &err) {
        if (entry)
            return Outcome{false, type.msg.auditErrorKind, type.msg.auditErrorPrefix + err, {}};
        return Outcome::error(texts::ListAuditFailed + err);
    };
    const Outcome noBill{false, MessageKind::Info, type.msg.noBillAudit, {}};
    try {
        // An empty code skips the query and counts as no bill.
        const BillState st = c.isEmpty() ? BillState() : state(type, c);
        // A window passing a version has shown the bill, so its absence now means another client
        // deleted it.
        if (!st.exists && version && !c.isEmpty())
            return Outcome::warning(texts::DeletedByOther);
        if (!st.exists)
            return entry ? Outcome::warning(type.msg.notSavedAudit) : noBill;
        if (st.IsSH)
            return Outcome::warning(type.msg.alreadyAudited);
        if (version && st.version != *version)
            return Outcome::warning(texts::ChangedByOther);
        // Refuses while a transaction is already open on this connection, because the audit opens
        // its own.
        if (m_db.inTransaction())
            return entry ? Outcome::warning(texts::EntryBusy) : Outcome{false, MessageKind::Info, texts::ListBusy, {}};
        race(RaceMoment::BeforeAudit, c);
        // Two clients crossing (a deadlock) go again, one after the other.
        const Outcome o = retryConflicts(m_db, [&]() -> Outcome {
            // Commit is reached only after both the flag flip and the posting succeed; every
            // earlier return leaves the guard to roll back.
            Transaction tx(m_db);
            // Only the client whose update flips the flag posts; a second one finds it set.
            // From a window, only the version it shows is posted.
            QVariantMap params{{u":m"_s, m_params.CurUserName}, {u":c"_s, c}};
            // Without a version, a list audit flips whatever provisional state is stored; with
            // one, only that exact version.
            QString guard;
            if (version) {
                guard = u" AND "_s + schema::VersionColumn + u" = :version"_s;
                params.insert(u":version"_s, *version);
            }
            QSqlQuery q = m_db.exec(u"UPDATE "_s + type.code + u" SET IsSH = "_s + m_db.dialect().boolLiteral(true)
                                        + u", SHMan = :m WHERE BillCode = :c AND IsSH = "_s
                                        + m_db.dialect().boolLiteral(false) + guard,
                                    params);
            // Another client audited, saved or deleted the bill since the first look.
            if (Database::affected(q) != 1) {
                if (version)
                    return lostRace(type, c, type.msg.alreadyAudited);
                return state(type, c).exists ? Outcome::warning(type.msg.alreadyAudited) : noBill;
            }
            race(RaceMoment::FlagFlipped, c);
            if (const Outcome blocked = postBill(type, c, false); !blocked)
                return blocked;
            tx.commit();
            return Outcome::success();
        });
        if (!o)
            return o;
    } catch (const DbError &e) {
        if (connectionLost(e))
            return afterLostConnection(m_db, *this, type, c,
                                       [&](const BillState &st) {
                // The audit is counted as done only when the flag is set and SHMan names this
                // user; a flag set by another auditor counts as lost.
                if (st.exists && st.IsSH && st.SHMan == m_params.CurUserName)
                    return auditDone(type, origin);
                return st.exists ? Outcome::warning(AuditLost) : Outcome::warning(texts::DeletedByOther);
            });
        if (m_db.dialect().isLockWait(e.sqlError()))
            return Outcome::warning(OtherUserBusyText);
        return failed(e.message());
    }
    return auditDone(type, origin);
}

// Mirrors audit, with the flag turned back and stock posted in reverse. A bill settled by a
// payment or receipt bill is refused, before the transaction and again inside it. SHMan is
// overwritten with the un-auditing user, which the lost-connection check below relies on.
Outcome BillService::unaudit(const BillType &type, const QString &code)
{
    const QString c = trimmedCode(code);
    try {
        const BillState st = c.isEmpty() ? BillState() : state(type, c);
        if (!st.exists)
            return Outcome{false, MessageKind::Info, type.msg.noBillUnaudit, {}};
        if (!st.IsSH)
            return Outcome::warning(type.msg.alreadyUnaudited);
        if (settled(type, c))
            return Outcome::warning(type.msg.settled);
        // Refuses while a transaction is already open on this connection, because the un-audit
        // opens its own.
        if (m_db.inTransaction())
            return Outcome{false, MessageKind::Info, texts::ListBusy, {}};
        race(RaceMoment::BeforeUnaudit, c);
        // Two clients crossing (a deadlock) go again, one after the other.
        const Outcome o = retryConflicts(m_db, [&]() -> Outcome {
            Transaction tx(m_db);
            QSqlQuery q = m_db.exec(u"UPDATE "_s + type.code + u" SET IsSH = "_s + m_db.dialect().boolLiteral(false)
                                        + u", SHMan = :m WHERE BillCode = :c AND IsSH = "_s
                                        + m_db.dialect().boolLiteral(true),
                                    {{u":m"_s, m_params.CurUserName}, {u":c"_s, c}});
            // Another client un-audited the bill or deleted it since the first look.
            if (Database::affected(q) != 1)
                return state(type, c).exists ? Outcome::warning(type.msg.alreadyUnaudited)
                                             : Outcome{false, MessageKind::Info, type.msg.noBillUnaudit, {}};
            // A settlement saved since the first look keeps the bill audited: the flip above
            // holds the bill's row, so this second look and the posting are one guarded step.
            if (settled(type, c))
                return Outcome::warning(type.msg.settled);
            race(RaceMoment::FlagFlipped, c);
            if (const Outcome blocked = postBill(type, c, true); !blocked)
                return blocked;
            tx.commit();
            return Outcome::success();
        });
        if (!o)
            return o;
    } catch (const DbError &e) {
        if (connectionLost(e))
            return afterLostConnection(m_db, *this, type, c,
                                       [&](const BillState &st) {
                // Done when the flag is clear and SHMan names this user, as the UPDATE above
                // writes it.
                if (st.exists && !st.IsSH && st.SHMan == m_params.CurUserName)
                    return Outcome::info(type.msg.unauditDone);
                return st.exists ? Outcome::warning(UnauditLost) : Outcome::warning(texts::DeletedByOther);
            });
        if (m_db.dialect().isLockWait(e.sqlError()))
            return Outcome::warning(OtherUserBusyText);
        return Outcome::error(type.msg.unauditFailedPrefix + e.message());
    }
    return Outcome::info(type.msg.unauditDone);
}

// Reads the header with SELECT * by column name and the lines by position. h.finish() tells the
// driver no more header rows will be fetched before the next statement runs. stateOut, when given,
// is filled by a separate read after the draft is built.
Outcome BillService::load(const BillType &type, const QString &code, BillDraft *draft, BillState *stateOut)
{
    const QString c = trimmedCode(code);
    try {
        QSqlQuery h = m_db.exec(u"SELECT * FROM "_s + type.code + u" WHERE BillCode = :c"_s, {{u":c"_s, c}});
        if (!Database::next(h))
            return Outcome::warning(type.msg.noRecordView);
        const QSqlRecord r = h.record();
        auto text = [&](const QString &col) { return col.isEmpty() ? QString() : r.value(col).toString().trimmed(); };
        BillDraft d;
        d.BillCode = text(u"BillCode"_s);
        d.dDate = dateTimeFromSql(r.value(u"dDate"_s)).date();
        d.person = text(type.personColumn);
        d.note = text(type.noteColumn);
        d.remark = text(type.remarkColumn);
        d.originalCode = text(type.originalColumn);
        d.version = r.value(schema::VersionColumn).toLongLong();
        if (type.isFinance()) {
            h.finish();
            loadFinance(m_db, type, r, &d);
            *draft = d;
            if (stateOut)
                *stateOut = state(type, c);
            return Outcome::success();
        }
        // The warehouse name comes from the register as it is now. When the warehouse is gone, the
        // bill's stored name is used instead, which is empty for CKid bills.
        auto warehouseText = [&](int id, const QString &storedName) {
            const QVariant name = m_db.scalar(u"SELECT CKName FROM ZlCKInfo WHERE ID = :i"_s, {{u":i"_s, id}});
            return DisplayText(id, name.isValid() ? name.toString().trimmed() : storedName);
        };
        if (type.isTransfer()) {
            d.warehouse = warehouseText(r.value(u"InCK"_s).toInt(), text(u"InCKName"_s));
            d.outWarehouse = warehouseText(r.value(u"OutCK"_s).toInt(), text(u"OutCKName"_s));
        } else {
            d.warehouse = warehouseText(r.value(u"CKid"_s).toInt(), {});
        }
        switch (type.group) {
        case BillGroup::Trading:
            // Rebuilt as code)name, the form headerValues splits again on the next save.
            d.partner = text(u"UnitCode"_s) + u')' + text(u"TheUnit"_s);
            d.partnerAddr = text(u"UnitAddr"_s);
            d.partnerPhone = text(u"UnitPhone"_s);
            d.partnerMan = text(u"UnitMan"_s);
            d.fpCode = text(u"FpCode"_s);
            break;
        case BillGroup::Department:
            d.partner = DisplayText(r.value(u"DeptID"_s).toInt(), text(u"DeptName"_s));
            break;
        case BillGroup::Counterpart:
            d.partner = text(u"CusCode"_s) + u')' + text(u"CusName"_s);
            break;
        default:
            break;
        }
        h.finish();
        const QString nums = type.isStockTake() ? u"SpPDQty, SpSysQty, SpQty, PackDw, PackQty"_s
                                                : u"SpQty, SpPrice, SpMoney, PackDw, PackQty"_s;
        QSqlQuery q = m_db.exec(u"SELECT SH, SpCode, SpName, SpKg, SpDw, SpNote, SpColor, "_s + nums + u" FROM "_s
                                    + type.linesTable() + u" WHERE BillCode = :c ORDER BY SH"_s,
                                {{u":c"_s, c}});
        while (Database::next(q)) {
            BillLine l;
            l.SH = q.value(0).toInt();
            l.SpCode = q.value(1).toString().trimmed();
            l.SpName = q.value(2).toString().trimmed();
            l.SpKg = q.value(3).toString().trimmed();
            l.SpDw = q.value(4).toString().trimmed();
            l.SpNote = q.value(5).toString().trimmed();
            l.SpColor = q.value(6).toString().trimmed();
            if (type.isStockTake()) {
                // Numbers are loaded as plain text, so a save without changes parses them back to
                // the same values.
                l.SpPDQty = Money::fromVariant(q.value(7)).toPlainString();
                l.SpSysQty = Money::fromVariant(q.value(8)).toPlainString();
                l.SpQty = Money::fromVariant(q.value(9)).toPlainString();
            } else {
                l.SpQty = Money::fromVariant(q.value(7)).toPlainString();
                l.SpPrice = Money::fromVariant(q.value(8)).toPlainString();
                l.SpMoney = Money::fromVariant(q.value(9)).toPlainString();
            }
            // Indexes 10 and 11 hold PackDw and PackQty in both layouts; the pack count is shown
            // only when a pack unit is set.
            l.PackDw = q.value(10).toString().trimmed();
            if (!l.PackDw.isEmpty())
                l.PackQty = Money::fromVariant(q.value(11)).toPlainString();
            d.lines.push_back(l);
        }
        *draft = d;
        if (stateOut)
            *stateOut = state(type, c);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

// Reads the book quantity of one goods item in one warehouse from StockInfo, joined to the goods
// register. A code missing from either table gives the no-stock warning rather than zero.
Outcome BillService::bookQuantity(int warehouseId, const QString &spCode, Money *quantity)
{
    try {
        QSqlQuery q = m_db.exec(u"SELECT b.SpCount FROM ZlSpInfo a, StockInfo b WHERE a.SpCode = b.SpCode "
                                "AND a.SpCode = :c AND b.StockID = :i"_s,
                                {{u":c"_s, spCode.trimmed()}, {u":i"_s, warehouseId}});
        if (!Database::next(q))
            return Outcome::warning(texts::NoStockRowForTake);
        *quantity = Money::fromVariant(q.value(0));
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return Outcome::success();
}

} // namespace mx::bills
