/*
 * Carries out the phone's four requests on floor documents (create, apply a batch of scans, read
 * state, audit) and turns every database outcome into a FloorStatus and text. create stores a
 * FloorDoc row with an empty bill code. The first batch that carries scans makes the bill through
 * BillService and writes its code back onto the row, and later batches load, extend and resave
 * that bill. readDoc resolves a row to its floor kind and bill type, right checks that kind's
 * right for the current operator, addScans merges scans into a draft, and fill builds the reply. A
 * DbError thrown anywhere inside a public method ends as Unavailable through failed.
 */
#include "core/bills/floordocs.h"

#include "core/bills/billservice.h"
#include "core/bills/stockguard.h"
#include "core/bills/stockposting.h"
#include "core/data/helpers.h"
#include "core/data/rights.h"
#include "core/data/schema.h"
#include "core/data/settings.h"
#include "core/masterdata/classtree.h"
#include "core/masterdata/packs.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace mx::bills {

namespace {

// Texts returned to the phone. %1 and %2 receive the trimmed code or name the phone sent.
const QString DocMissing = u"没有找到这张单据。"_s;
const QString KindUnknown = u"单据类型“%1”无效。"_s;
const QString WarehouseUnknown = u"仓库“%1”不存在。"_s;
const QString ClassUnknown = u"商品类别“%1”不存在。"_s;
const QString DocIdTaken = u"单据编号已被另一张单据使用。"_s;
const QString BatchIdTaken = u"批次编号已用于另一张单据。"_s;
const QString GoodsOutsideClass = u"商品“%1 %2”不属于本次盘点的商品类别。"_s;
// A scan counts something: the line's number, the column title and the text as sent.
const QString NotPositive = u"第%1行的“%2”必须大于 0：%3"_s;

FloorResult refused(FloorStatus status, const QString &text)
{
    return {status, text};
}

// A lock wait gets the shared busy text the desktop shows. Any other database error passes its own
// message, and both come back as Unavailable (503).
FloorResult failed(Database &db, const DbError &e)
{
    if (db.dialect().isLockWait(e.sqlError()))
        return refused(FloorStatus::Unavailable, OtherUserBusyText);
    return refused(FloorStatus::Unavailable, e.message());
}

// More than the four decimals every quantity is kept in.
bool tooManyDecimals(const QString &text)
{
    // Counts the digits after the first dot. For example, "12.34567" has its dot at 2 and size 8,
    // so 8 - 2 - 1 = 5 > 4 and it is refused. "1.2500" gives 4 and "3" has no dot, so both pass.
    const qsizetype dot = text.indexOf(u'.');
    return dot >= 0 && text.size() - dot - 1 > 4;
}

// Returns the first line whose trimmed code matches. The pointer points into draft.lines and stays
// valid only until that vector grows.
BillLine *lineOf(BillDraft &draft, const QString &spCode)
{
    for (BillLine &l : draft.lines)
        if (l.SpCode.trimmed() == spCode)
            return &l;
    return nullptr;
}

// For an existing line this is its SH, or its 1-based position when SH is not positive. For a line
// not yet added, it is one past both the highest SH and the line count. For example, SH values 3
// and 0 in two lines give max(4, 3) = 4, and an empty draft gives 1.
int lineNumber(const BillDraft &draft, const BillLine *line)
{
    if (line)
        return line->SH > 0 ? line->SH : int(line - draft.lines.data()) + 1;
    int next = 1;
    for (const BillLine &l : draft.lines)
        next = std::max(next, l.SH + 1);
    return std::max(next, int(draft.lines.size()) + 1);
}

// The parse result is ignored, so text that Money::parse rejects yields a default-constructed
// Money.
Money moneyOf(const QString &text)
{
    Money m;
    Money::parse(text.trimmed(), &m);
    return m;
}

} // namespace

// One FloorDoc row, trimmed, plus the floor kind and bill type it resolves to. Whenever readDoc
// succeeds, both k and type are set.
struct FloorDocs::Doc {
    QString docId, kind, billCode, note;
    int warehouse = 0;
    QString partner;
    int classId = 0;
    const FloorKind *k = nullptr;
    const BillType *type = nullptr;
};

// Keeps references only, so db and params must outlive this object.
FloorDocs::FloorDocs(Database &db, SysParams &params) : m_db(db), m_params(params) {}

// A right name the floor table does not know is refused as NoRight, the same as a right the user
// lacks.
FloorResult FloorDocs::right(const QString &name)
{
    const FloorRight *r = findFloorRight(name);
    if (!r || !holdsFloorRight(m_db, m_params.CurUserCode, *r))
        return refused(FloorStatus::NoRight, rights::NoRightText);
    return {};
}

FloorResult FloorDocs::readDoc(const QString &docId, Doc *doc)
{
    QSqlQuery q = m_db.exec(u"SELECT DocID, Kind, BillCode, CKid, UnitCode, ClassID, DocNote FROM "_s
                                + schema::FloorDocTable + u" WHERE DocID = :d"_s,
                            {{u":d"_s, docId}});
    // A missing row, an unknown kind and a kind whose bill type is not found all give the same
    // NotFound text.
    if (!Database::next(q))
        return refused(FloorStatus::NotFound, DocMissing);
    Doc d;
    d.docId = q.value(0).toString().trimmed();
    d.kind = q.value(1).toString().trimmed();
    d.billCode = q.value(2).toString().trimmed();
    d.warehouse = q.value(3).toInt();
    d.partner = q.value(4).toString().trimmed();
    d.classId = q.value(5).toInt();
    d.note = q.value(6).toString().trimmed();
    d.k = findFloorKind(d.kind);
    d.type = d.k ? findBillType(d.k->billType) : nullptr;
    if (!d.type)
        return refused(FloorStatus::NotFound, DocMissing);
    *doc = d;
    return {};
}

// The checks run in order (kind, right, warehouse, partner, class) and stop at the first refusal,
// before anything is written.
FloorResult FloorDocs::create(const FloorDocInput &in, FloorDocState *state)
{
    const FloorKind *k = findFloorKind(in.kind);
    if (!k)
        return refused(FloorStatus::BadInput, KindUnknown.arg(in.kind));
    try {
        if (FloorResult r = right(k->right); !r.ok())
            return r;
        const BillType &type = *findBillType(k->billType);
        if (in.warehouse.trimmed().isEmpty())
            return refused(FloorStatus::BadInput, type.msg.warehouseMissing);
        const std::optional<CodeName> wh = floorWarehouse(m_db, in.warehouse);
        if (!wh)
            return refused(FloorStatus::BadInput, WarehouseUnknown.arg(in.warehouse.trimmed()));
        QString partner;
        // A partner is required and looked up only for bill types that have one; otherwise the row
        // stores an empty UnitCode.
        if (type.partner != PartnerKind::None) {
            if (in.partner.trimmed().isEmpty())
                return refused(FloorStatus::BadInput, type.msg.partnerMissing);
            const std::optional<CodeName> p = floorPartner(m_db, in.partner);
            if (!p)
                return refused(FloorStatus::BadInput,
                               masterdata::pickerDef(masterdata::PickerKind::Partners).noMatchText.arg(in.partner.trimmed()));
            partner = p->code;
        }
        int classId = 0;
        // The class filter applies only to stock-takes, and only when one is given. It must be one
        // of the known classes, and its code is stored as the integer ClassID, so 0 means no
        // filter.
        if (type.isStockTake() && !in.goodsClass.trimmed().isEmpty()) {
            const auto classes = floorGoodsClasses(m_db);
            const bool known = std::any_of(classes.begin(), classes.end(),
                                           [&](const CodeName &c) { return c.code == in.goodsClass.trimmed(); });
            if (!known)
                return refused(FloorStatus::BadInput, ClassUnknown.arg(in.goodsClass.trimmed()));
            classId = in.goodsClass.trimmed().toInt();
        }
        Transaction tx(m_db);
        const QDateTime now = QDateTime::currentDateTime();
        // ON CONFLICT DO NOTHING makes a repeated create insert nothing. BillCode starts empty
        // until the first batch with scans saves a bill.
        QSqlQuery q = m_db.exec(u"INSERT INTO "_s + schema::FloorDocTable
                                    + u" (DocID, Kind, BillCode, CKid, UnitCode, ClassID, DocNote, UserCode, InputDate, "
                                      u"LastDate) VALUES (:d, :k, '', :w, :p, :c, :n, :u, :t, :t2) "
                                      u"ON CONFLICT (DocID) DO NOTHING"_s,
                                {{u":d"_s, in.docId},
                                 {u":k"_s, k->kind},
                                 {u":w"_s, wh->code.toInt()},
                                 {u":p"_s, partner},
                                 {u":c"_s, classId},
                                 {u":n"_s, in.note.trimmed()},
                                 {u":u"_s, m_params.CurUserCode},
                                 {u":t"_s, now},
                                 {u":t2"_s, now}});
        // applied is true only when this call inserted the row.
        const bool applied = Database::affected(q) == 1;
        Doc doc;
        if (FloorResult r = readDoc(in.docId, &doc); !r.ok())
            return r;
        // A repeated request finds its own document; another document's id is refused.
        if (!applied && (doc.kind != k->kind || doc.warehouse != wh->code.toInt() || doc.partner != partner))
            return refused(FloorStatus::Conflict, DocIdTaken);
        // Commits only after the stored row has been re-read and matched, so a refused conflict
        // never commits.
        tx.commit();
        // applied false tells the phone its create was a repeat that changed nothing.
        FloorResult r = fill(doc, state);
        state->applied = applied;
        return r;
    } catch (const DbError &e) {
        return failed(m_db, e);
    }
}

// Merges the scans into the draft in order. The first bad scan refuses the whole batch, and
// because applyBatch then returns without saving or committing, the scans already merged into the
// draft are dropped along with it.
FloorResult FloorDocs::addScans(const Doc &doc, const std::vector<FloorScanInput> &scans, BillDraft *draft)
{
    const BillType &type = *doc.type;
    const bool take = type.isStockTake();
    // The quantity column's title, used in every error text about a scan's quantity.
    const QString qtyTitle = type.grid[take ? 5 : 5].title;
    QList<int> classIds;
    // The filter covers the document's class and the classes below it in the ZlSpClass tree,
    // loaded once per batch.
    if (take && doc.classId) {
        masterdata::ClassTreeService tree(m_db, u"ZlSpClass"_s);
        classIds = masterdata::collectClassIds(tree.load(), doc.classId);
    }
    for (const FloorScanInput &scan : scans) {
        GoodsForLine g;
        // A lookup error of kind Error is thrown, so applyBatch's catch reports it as Unavailable.
        // Any other failure is the phone's bad input.
        if (const Outcome o = goodsForScan(m_db, scan.goods, &g); !o) {
            if (o.kind == MessageKind::Error)
                throw DbError(o.text);
            return refused(FloorStatus::BadInput, o.text);
        }
        if (take && doc.classId) {
            const int cls = m_db.scalar(u"SELECT ClassID FROM ZlSpInfo WHERE SpCode = :c"_s, {{u":c"_s, g.SpCode}}).toInt();
            if (!classIds.contains(cls))
                return refused(FloorStatus::BadInput, GoodsOutsideClass.arg(g.SpCode, g.SpName));
        }
        BillLine *line = lineOf(*draft, g.SpCode);
        // The number is taken before a new line is added, so a new line gets the next free number.
        const int sh = lineNumber(*draft, line);
        // text is a template taking the line number, then the column title and the quantity as
        // sent, the way NotPositive does.
        auto bad = [&](const QString &text) {
            return refused(FloorStatus::BadInput, texts::SaveErrorPrefix + text.arg(sh).arg(qtyTitle, scan.qty.trimmed()));
        };
        // The unit scanned in: a pack's name (or the pack whose own bar code was scanned).
        QString unit = scan.unit.trimmed().isEmpty() ? g.PackDw : scan.unit.trimmed();
        // Naming the base unit counts as no pack, so the scan is counted in base units.
        if (unit == g.SpDw.trimmed())
            unit.clear();
        masterdata::Pack pack;
        if (!unit.isEmpty()) {
            // Only the goods' own packs are accepted; any other name is refused with the line
            // number and code.
            const QList<masterdata::Pack> own = masterdata::packsOf(m_db, g.SpCode);
            const auto it = std::find_if(own.begin(), own.end(), [&](const auto &p) { return p.PackDw == unit; });
            if (it == own.end())
                return refused(FloorStatus::BadInput, masterdata::texts::LinePackUnknown.arg(sh).arg(g.SpCode, unit));
            pack = *it;
        }
        Money count;
        bool tooLarge = false;
        // A quantity that will not parse, or that has more than four decimals, is not a number.
        // tooLarge marks one that parsed but is too big and picks OutOfRange instead.
        if (!Money::parse(scan.qty.trimmed(), &count, &tooLarge) || tooManyDecimals(scan.qty.trimmed()))
            return bad(tooLarge ? texts::OutOfRange : texts::NotANumber);
        if (!count.withinInputLimit())
            return bad(texts::OutOfRange);
        // Zero and negative counts are refused, so a scan can only add.
        if (count <= Money())
            return bad(NotPositive);
        try {
            // The scan in base units. For example, 3 of a pack with rate 12 gives 36.
            const Money base = unit.isEmpty() ? count : count * pack.PackRate;
            // A stock-take line holds the counted quantity and the book quantity. Its first scan
            // fetches the warehouse's book quantity once, when the line is made.
            if (take) {
                if (!line) {
                    Money book;
                    if (const Outcome o = BillService(m_db, m_params).bookQuantity(doc.warehouse, g.SpCode, &book); !o)
                        return refused(o.kind == MessageKind::Error ? FloorStatus::Unavailable : FloorStatus::BadInput,
                                       o.text);
                    draft->lines.push_back({0, g.SpCode, g.SpName, g.SpKg, g.SpDw, {}, {}, {}, {}, u"0"_s,
                                            book.toPlainString(), {}, {}, {}});
                    line = &draft->lines.back();
                }
                // Counted quantities add up and SpQty is the difference from book. For example,
                // with book 10, scans of 4 then 3 give counted 4 and -6, then 7 and -3.
                const Money counted = moneyOf(line->SpPDQty) + base;
                if (!counted.withinInputLimit())
                    return bad(texts::OutOfRange);
                line->SpPDQty = counted.toPlainString();
                line->SpQty = (counted - moneyOf(line->SpSysQty)).toPlainString();
                // Stock-take lines carry no price or amount, so pricing is skipped.
                continue;
            }
            // A new line is priced as the desktop would price it for this unit, with the scanned
            // pack's rate and prices in place of the goods' default pack.
            if (!line) {
                GoodsForLine priced = g;
                priced.PackDw = unit;
                priced.PackRate = pack.PackRate;
                priced.PackPrice = pack.PackPrice;
                priced.PackOutPrice = pack.PackOutPrice;
                Money price;
                defaultLinePrice(priced, type.lineFamily, &price);
                Money qty = count, basePrice = price;
                // packToBase turns the default price into the base-unit price stored in SpPrice. A
                // false return is refused as out of range.
                if (!unit.isEmpty() && !masterdata::packToBase(Money::fromInt(1), price, pack.PackRate, &qty, &basePrice))
                    return bad(texts::OutOfRange);
                // The new line starts with a zero quantity, so the shared step below adds this
                // first scan like any later one.
                draft->lines.push_back({0, g.SpCode, g.SpName, g.SpKg, g.SpDw, u"0"_s, basePrice.toPlainString(),
                                        u"0"_s, {}, {}, {}, {}, unit, unit.isEmpty() ? QString() : u"0"_s});
                line = &draft->lines.back();
            }
            // One line per goods: scans in the line's own unit add to its count; a scan in
            // another unit turns the line into the base unit.
            const QString lineUnit = line->PackDw.trimmed();
            Money qty = moneyOf(line->SpQty) + base;
            // Example: a line of 2 packs at rate 12 holds 24. A third pack makes it 3 packs and
            // 36, while 5 base units instead make 29 and drop the pack.
            if (!lineUnit.isEmpty() && lineUnit == unit) {
                const Money packs = moneyOf(line->PackQty) + count;
                if (!packs.withinInputLimit())
                    return bad(texts::OutOfRange);
                line->PackQty = packs.toPlainString();
            } else if (!lineUnit.isEmpty()) {
                line->PackDw.clear();
                line->PackQty.clear();
            }
            if (!qty.withinInputLimit())
                return bad(texts::OutOfRange);
            line->SpQty = qty.toPlainString();
            // The amount is recomputed from the whole quantity and the base price each time. For
            // example, 29 at 1.50 gives 43.50.
            const Money amount = qty * moneyOf(line->SpPrice);
            if (!amount.withinInputLimit())
                return bad(texts::OutOfRange);
            line->SpMoney = amount.toPlainString();
        } catch (const DbError &) {
            return bad(texts::OutOfRange); // a product beyond what a Money holds
        }
    }
    return {};
}

// A batch id already stored for this document returns the current state with applied false and
// changes nothing. A batch id stored for another document is a Conflict.
FloorResult FloorDocs::applyBatch(const QString &docId, const QString &batchId,
                                  const std::vector<FloorScanInput> &scans, FloorDocState *state)
{
    try {
        Doc doc;
        if (FloorResult r = readDoc(docId, &doc); !r.ok())
            return r;
        // Filling a document needs the same right as creating one.
        if (FloorResult r = right(doc.k->right); !r.ok())
            return r;
        const BillType &type = *doc.type;
        bool applied = false;
        {
            Transaction tx(m_db);
            // Batches of one document go one after the other (two phones counting into one
            // stock-take): the first to touch its row holds it until it commits.
            m_db.exec(u"UPDATE "_s + schema::FloorDocTable + u" SET LastDate = :t WHERE DocID = :d"_s,
                      {{u":t"_s, QDateTime::currentDateTime()}, {u":d"_s, docId}});
            // Looked up only after the row lock above, so two sends of one batch cannot both miss
            // it.
            const QVariant owner = m_db.scalar(u"SELECT DocID FROM "_s + schema::FloorBatchTable + u" WHERE BatchID = :b"_s,
                                               {{u":b"_s, batchId}});
            if (owner.isValid() && owner.toString().trimmed() != docId)
                return refused(FloorStatus::Conflict, BatchIdTaken);
            if (!owner.isValid()) {
                // Re-read under the lock, because a batch committed while this one waited may have
                // set the bill code.
                if (FloorResult r = readDoc(docId, &doc); !r.ok())
                    return r;
                BillService bills(m_db, m_params);
                BillDraft draft;
                // No bill yet: take a new code and fill the header from the document row, with the
                // partner shown as code, ')' and name.
                if (doc.billCode.isEmpty()) {
                    QString err;
                    draft.BillCode = bills.newCode(type, &err);
                    // An empty code means the numbering failed, and err says why.
                    if (draft.BillCode.isEmpty())
                        return refused(FloorStatus::Unavailable, err);
                    const std::optional<CodeName> wh = floorWarehouse(m_db, QString::number(doc.warehouse));
                    draft.warehouse = DisplayText(doc.warehouse, wh ? wh->name : QString());
                    if (type.partner != PartnerKind::None) {
                        const std::optional<CodeName> p = floorPartner(m_db, doc.partner);
                        draft.partner = doc.partner + u')' + (p ? p->name : QString());
                        PartnerDetails details;
                        if (partnerDetails(m_db, doc.partner, &details)) {
                            draft.partnerAddr = details.addr;
                            draft.partnerPhone = details.phone;
                            draft.partnerMan = details.man;
                        }
                    }
                    draft.note = doc.note;
                } else {
                    // The bill the document points to must still exist and be unaudited before
                    // scans are added to it.
                    const BillState st = bills.state(type, doc.billCode);
                    if (!st.exists)
                        return refused(FloorStatus::Gone, texts::DeletedByOther);
                    if (st.IsSH)
                        return refused(FloorStatus::Conflict, type.msg.editAudited);
                    if (const Outcome o = bills.load(type, doc.billCode, &draft); !o)
                        return refused(FloorStatus::Unavailable, o.text);
                }
                // The person in charge of a bill made on the phone is the operator holding it.
                draft.person = m_params.CurUserName;
                if (FloorResult r = addScans(doc, scans, &draft); !r.ok())
                    return r;
                // An empty batch saves no bill but still records its batch id, so an empty first
                // batch leaves the bill code empty.
                if (!scans.empty()) {
                    const bool isNew = doc.billCode.isEmpty();
                    const Outcome saved = isNew ? bills.saveNew(type, draft) : bills.saveEdit(type, draft);
                    // Save failures are sorted by their text: deleted is Gone, changed or audited
                    // is Conflict, busy is Unavailable, and anything else is bad input.
                    if (!saved) {
                        if (saved.text == texts::DeletedByOther)
                            return refused(FloorStatus::Gone, saved.text);
                        if (saved.text == texts::ChangedByOther || saved.text == type.msg.editAudited)
                            return refused(FloorStatus::Conflict, saved.text);
                        if (saved.text == OtherUserBusyText)
                            return refused(FloorStatus::Unavailable, saved.text);
                        return refused(FloorStatus::BadInput, saved.text);
                    }
                    // The new bill code reaches the document in the same transaction as the bill.
                    if (isNew)
                        m_db.exec(u"UPDATE "_s + schema::FloorDocTable + u" SET BillCode = :c WHERE DocID = :d"_s,
                                  {{u":c"_s, draft.BillCode}, {u":d"_s, docId}});
                }
                // Recording the batch id in the same transaction as the save is what makes a
                // resend find its own batch.
                m_db.exec(u"INSERT INTO "_s + schema::FloorBatchTable
                              + u" (BatchID, DocID, UserCode, InputDate) VALUES (:b, :d, :u, :t)"_s,
                          {{u":b"_s, batchId},
                           {u":d"_s, docId},
                           {u":u"_s, m_params.CurUserCode},
                           {u":t"_s, QDateTime::currentDateTime()}});
                applied = true;
                tx.commit();
            }
        }
        // Re-read so the reply carries a bill code the first batch has just stored.
        if (FloorResult r = readDoc(docId, &doc); !r.ok())
            return r;
        FloorResult r = fill(doc, state);
        state->applied = applied;
        return r;
    } catch (const DbError &e) {
        return failed(m_db, e);
    }
}

// Read-only apart from what fill queries, with the kind's right checked as for filling.
FloorResult FloorDocs::state(const QString &docId, FloorDocState *state)
{
    try {
        Doc doc;
        if (FloorResult r = readDoc(docId, &doc); !r.ok())
            return r;
        if (FloorResult r = right(doc.k->right); !r.ok())
            return r;
        return fill(doc, state);
    } catch (const DbError &e) {
        return failed(m_db, e);
    }
}

// Auditing needs the kind's audit right, not its fill right.
FloorResult FloorDocs::audit(const QString &docId, FloorDocState *state)
{
    try {
        Doc doc;
        if (FloorResult r = readDoc(docId, &doc); !r.ok())
            return r;
        if (FloorResult r = right(doc.k->auditRight); !r.ok())
            return r;
        const BillType &type = *doc.type;
        // A document whose batches so far were all empty has no bill to audit.
        if (doc.billCode.isEmpty())
            return refused(FloorStatus::BadInput, type.msg.notSavedAudit);
        BillService bills(m_db, m_params);
        const BillState st = bills.state(type, doc.billCode);
        if (!st.exists)
            return refused(FloorStatus::Gone, texts::DeletedByOther);
        if (st.IsSH)
            return refused(FloorStatus::Conflict, type.msg.alreadyAudited);
        // The stock blocks as the settings hold them now, as the windows read them.
        sysset::readStockBlocks(m_params.AppPath, m_params);
        const Outcome o = bills.audit(type, doc.billCode, AuditOrigin::ListWindow);
        if (!o) {
            // The audit's own no-bill text means the bill vanished in between, so it is reported
            // as Gone.
            if (o.text == type.msg.noBillAudit)
                return refused(FloorStatus::Gone, texts::DeletedByOther);
            if (o.text == OtherUserBusyText)
                return refused(FloorStatus::Unavailable, o.text);
            // Every other refusal, including a stock block, is a Conflict.
            return refused(FloorStatus::Conflict, o.text);
        }
        FloorResult r = fill(doc, state);
        // On success the audit's own text is passed to the phone.
        state->message = o.text;
        return r;
    } catch (const DbError &e) {
        return failed(m_db, e);
    }
}

// out is written only on success. Without a bill the reply has no lines, and a warehouse or
// partner no longer found keeps its code with empty names.
FloorResult FloorDocs::fill(const Doc &doc, FloorDocState *out)
{
    const BillType &type = *doc.type;
    FloorDocState s;
    s.docId = doc.docId;
    s.kind = doc.kind;
    s.billCode = doc.billCode;
    const std::optional<CodeName> wh = floorWarehouse(m_db, QString::number(doc.warehouse));
    s.warehouse = wh ? *wh : CodeName{QString::number(doc.warehouse), {}, {}};
    if (type.partner != PartnerKind::None) {
        const std::optional<CodeName> p = floorPartner(m_db, doc.partner);
        s.partner = p ? *p : CodeName{doc.partner, {}, {}};
    }
    if (!doc.billCode.isEmpty()) {
        BillService bills(m_db, m_params);
        BillDraft draft;
        BillState st;
        // Checked before loading, so a deleted bill is Gone rather than a load failure.
        if (!bills.state(type, doc.billCode).exists)
            return refused(FloorStatus::Gone, texts::DeletedByOther);
        if (const Outcome o = bills.load(type, doc.billCode, &draft, &st); !o)
            return refused(FloorStatus::Unavailable, o.text);
        s.audited = st.IsSH;
        const bool take = type.isStockTake();
        for (const BillLine &l : draft.lines) {
            // For a stock-take the line quantity is the counted quantity; for other kinds it is
            // SpQty.
            FloorDocLine line{l.SpCode, l.SpName, l.SpKg, l.SpDw, moneyOf(take ? l.SpPDQty : l.SpQty),
                              l.PackDw, moneyOf(l.PackQty), std::nullopt, std::nullopt};
            if (take) {
                line.book = moneyOf(l.SpSysQty);
            } else {
                Money now;
                // Stock now is the last row returned, or a default Money when there are none.
                for (const StockRow &r : stockRows(m_db, doc.warehouse, l.SpCode))
                    now = r.SpCount;
                line.stock = now;
            }
            s.lines.push_back(line);
        }
        // The desktop's warning ahead of an issue that takes stock below zero.
        if (!st.IsSH && type.stockSign < 0)
            for (const StockShortfall &r : stockShortfalls(m_db, draftDeltas(type, draft)))
                s.warnings << shortfallLines({r});
    }
    *out = s;
    return {};
}

} // namespace mx::bills
