/*
 * Imports goods records from a sheet read as text into ZlSpInfo, and their packing units into the
 * pack table, in steps the caller drives. checkMapping checks which sheet column feeds which
 * field, dryRun lists every row's faults against the stored data, and import checks the rows again
 * and then writes all of them in one transaction. The list from goodsImportFields drives each
 * step: boundFields pairs every mapped field with its sheet column and text width, and cellFor
 * takes either the shown text or the raw value, according to the field's kind. The row checks
 * cover required blanks, widths, numbers, duplicate goods codes and the bar-code rules for packs.
 */
#include "core/masterdata/goodsimport.h"

#include "core/data/entrynumber.h"
#include "core/data/failure.h"
#include "core/data/helpers.h"
#include "core/data/money.h"
#include "core/data/schema.h"
#include "core/masterdata/packs.h"

#include <QDateTime>
#include <algorithm>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace mx::masterdata {

namespace {

const QString Table = u"ZlSpInfo"_s;

QString failedText(const QString &why)
{
    return u"导入商品资料失败："_s + why;
}

QString blankText(const ImportField &f)
{
    return u"EXCEL文件中的"_s + f.label + u"字段为空，不能导入。请填好EXCEL列。"_s;
}

// A price or limit cell that the goods dialog would refuse too, with its reason.
QString numberFaultText(const ImportField &f, const QString &cell, EntryFault e)
{
    const QString head = u"%1“%2”"_s.arg(f.label, cell);
    switch (e) {
    // Each entry-number fault gets its own sentence, headed by the field label and the cell as
    // written.
    case EntryFault::Negative:
        return head + u"不能是负数。"_s;
    case EntryFault::TooManyDecimals:
        return head + u"最多只能有4位小数。"_s;
    case EntryFault::OutOfRange:
        return head + u"超出允许的范围（绝对值不能超过100,000,000,000）。"_s;
    // None and NotNumber both fall through to the generic text; rowFaults asks for a text only
    // when readEntryNumber reported a fault.
    case EntryFault::None:
    case EntryFault::NotNumber:
        break;
    }
    return head + u"不是有效的数字。"_s;
}

// The packing unit columns (PackDw1, PackRate1, PackSN1, ...), which fill SpPack rows.
bool isPackField(const QString &field)
{
    // Every pack column name starts with Pack and no goods column name does, so the prefix alone
    // tells them apart.
    return field.startsWith(u"Pack"_s);
}

// A mapped field with the position of its column in the sheet.
struct Bound {
    const ImportField *field;
    int column;
    int width; // text columns: the schema's width, 0 when unlimited
};

std::vector<Bound> boundFields(const TextTable &sheet, const GoodsImportMapping &m)
{
    std::vector<Bound> out;
    for (const ImportField &f : goodsImportFields()) {
        const QString col = m.columns.value(f.field).trimmed();
        if (col.isEmpty())
            continue;
        // A pack field drops its slot digit to find its column in the pack table: PackDw1 is
        // looked up as PackDw there.
        const int width = isPackField(f.field) ? schema::textWidth(schema::PackTable, f.field.chopped(1))
                                               : schema::textWidth(Table, f.field);
        // A mapped column name the sheet lacks gives column -1; checkMapping refuses that before
        // any row is read. Number fields get width 0, so no length check applies to them.
        out.push_back({&f, sheet.column(col), f.kind == ImportKind::Text ? width : 0});
    }
    return out;
}

const Bound *boundOf(const std::vector<Bound> &b, const QString &field)
{
    for (const Bound &x : b) {
        if (x.field->field == field)
            return &x;
    }
    // nullptr means the field is not mapped; callers test for it, or rely on an earlier check,
    // before they use the result.
    return nullptr;
}

// A cell as its field takes it: a text field the text the cell shows ("000456" for 456
// under the format "000000"), a number field the cell's value.
QString cellFor(const TextRow &row, const Bound &b)
{
    // The cell is trimmed in both cases, so surrounding blanks never count towards a width or a
    // duplicate.
    return (b.field->kind == ImportKind::Text ? row.text(b.column) : row.cells.value(b.column)).trimmed();
}

// The packing unit cells of every row. A pack's bar code has one holder: no other pack and
// no goods, in the sheet or stored (`goodsSns`, `packSns`; unchecked when nullptr); goods
// may share a bar code among themselves as before.
QList<ImportFault> packFaults(const TextTable &sheet, const std::vector<Bound> &bound, const QSet<QString> *goodsSns,
                              const QSet<QString> *packSns)
{
    QList<ImportFault> faults;
    const Bound *goodsSn = boundOf(bound, u"SpSN"_s);
    const Bound *baseDw = boundOf(bound, u"SpDw"_s);
    auto cell = [&](const TextRow &row, const Bound *b) {
        // A cell the reader could not read counts as empty here; rowFaults reports it separately.
        return b && !row.faults.contains(b->column) ? cellFor(row, *b) : QString();
    };
    QHash<QString, int> goodsRow; // a goods bar code of the sheet -> its first row
    // A first pass over all rows collects the goods bar codes, so a pack code can also clash with
    // a goods code on a later row.
    for (const TextRow &row : sheet.rows)
        if (const QString sn = cell(row, goodsSn); !sn.isEmpty() && !goodsRow.contains(sn))
            goodsRow.insert(sn, row.number);
    QHash<QString, int> packRow; // a pack bar code of the sheet -> its first row
    for (const TextRow &row : sheet.rows) {
        auto fault = [&](const Bound *b, const QString &reason) {
            faults.append({row.number, b ? sheet.header.value(b->column) : QString(), reason});
        };
        // Goods may share a bar code with other goods, but a goods code must not match a stored
        // pack code.
        if (const QString sn = cell(row, goodsSn); !sn.isEmpty() && packSns && packSns->contains(sn))
            fault(goodsSn, u"条码“%1”已是包装单位的条码。"_s.arg(sn));
        QStringList units;
        for (const QString &slot : {u"1"_s, u"2"_s}) {
            const Bound *dw = boundOf(bound, u"PackDw"_s + slot);
            const Bound *rate = boundOf(bound, u"PackRate"_s + slot);
            const Bound *sn = boundOf(bound, u"PackSN"_s + slot);
            const QString unit = cell(row, dw), rateText = cell(row, rate), code = cell(row, sn);
            if (unit.isEmpty()) {
                // A rate or a code without a unit is reported at the first mapped column of the
                // three, checked in the order unit, rate, code.
                if (!rateText.isEmpty() || !code.isEmpty())
                    fault(dw ? dw : rate ? rate : sn, u"包装单位%1为空，换算和条码不能单独导入。"_s.arg(slot));
                continue;
            }
            Money m;
            // The rate must be present, parse, and be above zero: 0, -2 or abc each give this
            // fault, and so does a rate column that is not mapped.
            if (rateText.isEmpty() || readEntryNumber(rateText, &m) != EntryFault::None || m <= Money())
                fault(rate ? rate : dw, u"包装单位“%1”的换算必须是大于 0 的数字。"_s.arg(unit));
            // A unit that equals the base unit, or that equals slot 1's unit when it stands in
            // slot 2, is refused.
            if (unit == cell(row, baseDw))
                fault(dw, texts::PackUnitIsBase.arg(unit));
            else if (units.contains(unit))
                fault(dw, texts::PackUnitTaken.arg(unit));
            units << unit;
            if (code.isEmpty())
                continue;
            // Only the first clash is reported: an earlier pack code in the sheet, then a goods
            // code anywhere in the sheet, then a stored goods or pack code.
            if (const auto seen = packRow.constFind(code); seen != packRow.cend())
                fault(sn, u"条码“%1”与第%2行重复。"_s.arg(code).arg(seen.value()));
            else if (const auto g = goodsRow.constFind(code); g != goodsRow.cend())
                fault(sn, u"条码“%1”与第%2行重复。"_s.arg(code).arg(g.value()));
            else if ((goodsSns && goodsSns->contains(code)) || (packSns && packSns->contains(code)))
                fault(sn, u"条码“%1”在商品资料中已存在。"_s.arg(code));
            packRow.insert(code, row.number);
        }
    }
    return faults;
}

QVariant nullText()
{
    // A null QVariant of type QString, so the parameter binds as a text NULL, not as an empty
    // string.
    return QVariant(QMetaType::fromType<QString>());
}

} // namespace

const std::vector<ImportField> &goodsImportFields()
{
    using K = ImportKind;
    // The list is static, so the ImportField pointers kept in Bound and returned by
    // findImportField stay valid for the whole run. Its order is also the order of the bound
    // fields, and so of the faults within a row.
    static const std::vector<ImportField> fields{
        {u"SpCode"_s, u"cbbSpCode"_s, u"商品编码"_s, K::Text, true},
        {u"SpSN"_s, u"cbbSpSn"_s, u"商品条码"_s, K::Text, false},
        {u"SpName"_s, u"cbbSpName"_s, u"商品名称"_s, K::Text, true},
        {u"SpKg"_s, u"cbbSpKg"_s, u"商品规格"_s, K::Text, false},
        {u"SpPinPai"_s, u"cbbSpPinPai"_s, u"商品品牌"_s, K::Text, false},
        {u"SpColor"_s, u"cbbSpColor"_s, u"商品颜色"_s, K::Text, false},
        {u"SpDw"_s, u"cbbSpDw"_s, u"计量单位"_s, K::Text, false},
        {u"SpPrice"_s, u"cbbSpInPrice"_s, u"入库价"_s, K::Money, false},
        {u"SpOutPrice"_s, u"cbbSpOutPrice"_s, u"出库价"_s, K::Money, false},
        {u"SpNote"_s, u"cbbSpNote"_s, u"备注"_s, K::Text, false},
        {u"SpHi"_s, u"cbbHi"_s, u"库存上限"_s, K::Float, false},
        {u"SpLow"_s, u"cbbLow"_s, u"库存下限"_s, K::Float, false},
        // Packing units: name, factor to the base unit and own bar code, per slot.
        {u"PackDw1"_s, u"cbbPackDw1"_s, u"包装单位1"_s, K::Text, false},
        {u"PackRate1"_s, u"cbbPackRate1"_s, u"换算1"_s, K::Money, false},
        {u"PackSN1"_s, u"cbbPackSN1"_s, u"条码1"_s, K::Text, false},
        {u"PackDw2"_s, u"cbbPackDw2"_s, u"包装单位2"_s, K::Text, false},
        {u"PackRate2"_s, u"cbbPackRate2"_s, u"换算2"_s, K::Money, false},
        {u"PackSN2"_s, u"cbbPackSN2"_s, u"条码2"_s, K::Text, false},
    };
    return fields;
}


const ImportField *findImportField(const QString &nameOrLabel)
{
    const QString key = nameOrLabel.trimmed();
    for (const ImportField &f : goodsImportFields()) {
        // The key is trimmed. Field names match in any case, labels only exactly: spcode and 商品编码
        // both find SpCode.
        if (f.field.compare(key, Qt::CaseInsensitive) == 0 || f.label == key)
            return &f;
    }
    return nullptr;
}

QHash<QString, QString> defaultColumns(const QStringList &header)
{
    QHash<QString, QString> out;
    for (const ImportField &f : goodsImportFields()) {
        // Only a header that is exactly a field's label is mapped in advance; every other column
        // is left for the user to map.
        if (header.contains(f.label))
            out.insert(f.field, f.label);
    }
    return out;
}

QStringList GoodsImport::classEntries()
{
    QStringList out;
    // One entry per class, in MainID order, built from the id and the trimmed name.
    QSqlQuery q = m_db.exec(u"SELECT MainID, ClassName FROM ZlSpClass ORDER BY MainID"_s);
    while (Database::next(q))
        out << DisplayText(q.value(0).toInt(), q.value(1).toString().trimmed());
    return out;
}

QString GoodsImport::successText(int stored)
{
    return u"导入商品资料成功。共导入%1条商品资料。"_s.arg(stored);
}

Outcome GoodsImport::checkMapping(const TextTable &sheet, const GoodsImportMapping &mapping)
{
    const auto mapped = [&](const QString &field) { return !mapping.columns.value(field).trimmed().isEmpty(); };
    if (!mapped(u"SpCode"_s))
        return Outcome::warning(u"请选择商品编码对应的EXCEL列。"_s, u"cbbSpCode"_s);
    if (!mapped(u"SpName"_s))
        return Outcome::warning(u"请选择商品名称对应的EXCEL列。"_s, u"cbbSpName"_s);
    const QString noClass = u"请选择商品类别，如果没有商品类别请在商品资料中新增。"_s;
    // A classId below 0 means no class was picked; any other value is looked up in ZlSpClass
    // below.
    if (mapping.classId < 0)
        return Outcome::warning(noClass, QString::fromUtf16(ClassControl));
    const QString state = mapping.state.trimmed();
    if (state != u"启用"_s && state != u"停用"_s)
        return Outcome::warning(u"请选择商品的使用状态。"_s, QString::fromUtf16(StateControl));
    // Refused while the connection is already inside a transaction, because import opens one of
    // its own.
    if (m_db.inTransaction())
        return Outcome::warning(u"系统正在忙。。。请稍后再试。"_s);
    try {
        if (!m_db.scalar(u"SELECT 1 FROM ZlSpClass WHERE MainID = :id"_s, {{u":id"_s, mapping.classId}}).isValid())
            return Outcome::warning(noClass, QString::fromUtf16(ClassControl));
    } catch (const DbError &e) {
        return Outcome::error(failedText(e.message()));
    }
    // A mapped column name that is missing from the sheet header is returned with the field's
    // control, for the dialog to point at.
    for (const ImportField &f : goodsImportFields()) {
        const QString col = mapping.columns.value(f.field).trimmed();
        if (!col.isEmpty() && sheet.column(col) < 0)
            return Outcome::error(failedText(u"EXCEL表格中没有“%1”列。"_s.arg(col)), f.control);
    }
    return Outcome::success();
}

QList<ImportFault> GoodsImport::rowFaults(const TextTable &sheet, const GoodsImportMapping &mapping,
                                          const QSet<QString> *existing, const QSet<QString> *goodsSns,
                                          const QSet<QString> *packSns) const
{
    QList<ImportFault> faults;
    const std::vector<Bound> bound = boundFields(sheet, mapping);
    const Bound *code = boundOf(bound, u"SpCode"_s);
    // Code A on rows 2 and 5 reports, on row 5, “商品编码“A”与第2行重复。”.
    QHash<QString, int> firstRow; // code -> the sheet row that has it first
    firstRow.reserve(sheet.rows.size());
    for (const TextRow &row : sheet.rows) {
        auto fault = [&](const Bound &b, const QString &reason) {
            faults.append({row.number, sheet.header.value(b.column), reason});
        };
        for (const Bound &b : bound) {
            const ImportField &f = *b.field;
            // A cell the reader could not read is never a value, not even an empty one.
            if (const auto why = row.faults.constFind(b.column); why != row.faults.cend()) {
                fault(b, u"%1：%2"_s.arg(f.label, why.value()));
                continue;
            }
            const QString cell = cellFor(row, b);
            // A NUL character inside a cell is refused before any other check on that cell.
            if (cell.contains(QChar(u'\0'))) {
                fault(b, u"%1中含有空字符（NUL），不能导入。"_s.arg(f.label));
                continue;
            }
            // A blank cell is a fault only for a required field; other blank cells skip the
            // remaining checks.
            if (cell.isEmpty()) {
                if (f.required)
                    fault(b, blankText(f));
                continue;
            }
            // Width is counted in QString characters: with width 20, a 25-character name reports
            // 超过20个字符（共25个字符）.
            if (f.kind == ImportKind::Text && b.width > 0 && cell.size() > b.width) {
                fault(b, u"%1超过%2个字符（共%3个字符）。"_s.arg(f.label).arg(b.width).arg(cell.size()));
            } else if (f.kind == ImportKind::Money || f.kind == ImportKind::Float) {
                Money m;
                if (const EntryFault e = readEntryNumber(cell, &m); e != EntryFault::None)
                    fault(b, numberFaultText(f, cell, e));
            }
            // An identity test: b is the same element of bound that code points to.
            if (&b == code) {
                const auto seen = firstRow.constFind(cell);
                if (seen != firstRow.cend())
                    fault(b, u"商品编码“%1”与第%2行重复。"_s.arg(cell).arg(seen.value()));
                else
                    firstRow.insert(cell, row.number);
                // existing is null during import, where the unique index on the code takes over
                // this check.
                if (existing && existing->contains(cell))
                    fault(b, u"商品编码“%1”在商品资料中已存在。"_s.arg(cell));
            }
        }
    }
    faults << packFaults(sheet, bound, goodsSns, packSns);
    // stable_sort keeps each row's faults in the order they were found: field order first, then
    // the pack faults.
    std::stable_sort(faults.begin(), faults.end(), [](const ImportFault &a, const ImportFault &b) { return a.row < b.row; });
    return faults;
}

void GoodsImport::storedBarcodes(QSet<QString> *goodsSns, QSet<QString> *packSns)
{
    // DISTINCT, because goods may share a code; values are trimmed so they compare with the
    // trimmed cells.
    QSqlQuery g = m_db.exec(u"SELECT DISTINCT SpSN FROM ZlSpInfo WHERE SpSN <> ''"_s);
    while (Database::next(g))
        goodsSns->insert(g.value(0).toString().trimmed());
    QSqlQuery k = m_db.exec(u"SELECT PackSN FROM SpPack WHERE PackSN <> ''"_s);
    while (Database::next(k))
        packSns->insert(k.value(0).toString().trimmed());
}

// Reports the faults without writing anything. The result is success even when faults are found,
// so the caller reads *faults.
Outcome GoodsImport::dryRun(const TextTable &sheet, const GoodsImportMapping &mapping, QList<ImportFault> *faults)
{
    faults->clear();
    if (const Outcome o = checkMapping(sheet, mapping); !o)
        return o;
    QSet<QString> existing, goodsSns, packSns;
    try {
        // Stored codes are taken untrimmed, while the sheet's cells are trimmed.
        QSqlQuery q = m_db.exec(u"SELECT SpCode FROM ZlSpInfo"_s);
        while (Database::next(q))
            existing.insert(q.value(0).toString());
        storedBarcodes(&goodsSns, &packSns);
    } catch (const DbError &e) {
        return Outcome::error(failedText(e.message()));
    }
    *faults = rowFaults(sheet, mapping, &existing, &goodsSns, &packSns);
    return Outcome::success();
}

Outcome GoodsImport::import(const TextTable &sheet, const GoodsImportMapping &mapping, const QString &operName,
                            const Progress &progress, int *stored)
{
    if (stored)
        *stored = 0;
    if (const Outcome o = checkMapping(sheet, mapping); !o)
        return o;
    // The rows are checked again; codes in the register are left to the unique index,
    // which also sees what another client stored since the dry run.
    // Bar codes of packs are checked against those stored too (no index spans both tables).
    QSet<QString> goodsSns, packSns;
    try {
        storedBarcodes(&goodsSns, &packSns);
    } catch (const DbError &e) {
        return Outcome::error(failedText(e.message()));
    }
    // Any fault stops the whole import. The message counts distinct rows, so faults on rows 4, 4
    // and 9 report 2 rows.
    const QList<ImportFault> faults = rowFaults(sheet, mapping, nullptr, &goodsSns, &packSns);
    if (!faults.isEmpty()) {
        QSet<int> rows;
        for (const ImportFault &f : faults)
            rows.insert(f.row);
        return Outcome::error(failedText(u"EXCEL文件中有%1行数据不能导入，未导入任何商品。"_s.arg(rows.size())));
    }

    // The rows land in the log beside the account-set file and then in the file itself, with
    // their index entries: a disk without that room refuses now, before any row.
    if (m_db.edition() == Edition::Access) {
        // Each cell is charged 3 bytes per character plus 8, and each row 256 more; the total is
        // doubled. For 1000 rows of 10 five-character cells: 10·23 = 230 per row, 230000 + 256000
        // = 486000, doubled to 972000 bytes.
        qint64 needed = 0;
        for (const TextRow &r : sheet.rows)
            for (const QString &cell : r.cells)
                needed += cell.size() * 3 + 8;
        needed = 2 * (needed + qint64(sheet.rows.size()) * 256);
        if (const QString shortage = failure::spaceShortage(QFileInfo(m_db.filePath()).absolutePath(), needed);
            !shortage.isEmpty())
            return Outcome::error(failedText(shortage));
    }

    const std::vector<Bound> bound = boundFields(sheet, mapping);
    const QStringList textFields{u"SpSN"_s, u"SpKg"_s, u"SpPinPai"_s, u"SpColor"_s, u"SpDw"_s, u"SpNote"_s};
    // columns and marks match one to one; v holds a value under each of these column names for
    // every row.
    const QStringList columns{u"SpCode"_s,    u"SpName"_s,      u"SpSN"_s,    u"SpKg"_s,    u"SpPinPai"_s,
                              u"SpColor"_s,   u"SpDw"_s,        u"SpNote"_s,  u"SpPrice"_s, u"SpOutPrice"_s,
                              u"SpHi"_s,      u"SpLow"_s,       u"ClassID"_s, u"SpState"_s, u"SpCount"_s,
                              u"InputDate"_s, u"LastModDate"_s, u"OperMan"_s};
    QStringList marks;
    for (const QString &c : columns)
        marks << u':' + c;
    const int total = int(sheet.rows.size());
    int row = 0;
    // row and code are declared outside the try, so the handler can name the row and the code that
    // failed.
    QString code;
    try {
        Transaction tx(m_db);
        QSqlQuery insert = m_db.prepare(u"INSERT INTO ZlSpInfo ("_s + columns.join(u", "_s) + u") VALUES ("_s
                                        + marks.join(u", "_s) + u')');
        QSqlQuery insertPack = m_db.prepare(u"INSERT INTO "_s + schema::PackTable
                                            + u" (SpCode, PackDw, PackRate, PackSN) VALUES (:c, :dw, :rate, :sn)"_s);
        // v is reused for every row; all the values that depend on the row are reset or
        // overwritten in each pass, so none carries over from the previous row.
        QVariantMap v;
        // The same for every row.
        v.insert(u"ClassID"_s, mapping.classId);
        v.insert(u"SpState"_s, mapping.state.trimmed());
        v.insert(u"OperMan"_s, operName.trimmed());
        v.insert(u"SpCount"_s, Money().toVariant());
        for (; row < total; ++row) {
            const TextRow &r = sheet.rows.at(row);
            // Unmapped texts are empty, the note is left unset; unmapped numbers are 0.
            for (const QString &f : textFields)
                v.insert(f, f == u"SpNote"_s ? nullText() : QVariant(u""_s));
            v.insert(u"SpPrice"_s, Money().toVariant());
            v.insert(u"SpOutPrice"_s, Money().toVariant());
            v.insert(u"SpHi"_s, 0.0);
            v.insert(u"SpLow"_s, 0.0);
            for (const Bound &b : bound) {
                const QString cell = cellFor(r, b);
                // Pack columns are written to the pack table below, not to ZlSpInfo.
                if (isPackField(b.field->field))
                    continue;
                switch (b.field->kind) {
                case ImportKind::Text:
                    // A mapped blank cell stays unset.
                    v.insert(b.field->field, cell.isEmpty() ? nullText() : QVariant(cell));
                    break;
                case ImportKind::Money:
                case ImportKind::Float: {
                    Money m; // checked by rowFaults
                    // The return value is not needed: rowFaults has already refused any cell that
                    // does not parse.
                    if (!cell.isEmpty())
                        readEntryNumber(cell, &m);
                    v.insert(b.field->field,
                             b.field->kind == ImportKind::Money ? m.toVariant() : QVariant(m.toDouble()));
                    break;
                }
                }
            }
            code = v.value(u"SpCode"_s).toString();
            QDateTime now = QDateTime::currentDateTime();
            // The milliseconds are dropped, so both stored times are whole seconds.
            now = now.addMSecs(-now.time().msec());
            v.insert(u"InputDate"_s, now);
            v.insert(u"LastModDate"_s, now);
            m_db.run(insert, v);
            for (const QString &slot : {u"1"_s, u"2"_s}) {
                const Bound *dw = boundOf(bound, u"PackDw"_s + slot);
                const QString unit = dw ? cellFor(r, *dw) : QString();
                if (unit.isEmpty())
                    continue;
                Money rate; // checked by packFaults
                // A unit that reaches this point has a mapped rate above zero: packFaults reports
                // a unit whose rate is blank or unmapped, and any fault has already stopped the
                // import.
                readEntryNumber(cellFor(r, *boundOf(bound, u"PackRate"_s + slot)), &rate);
                const Bound *sn = boundOf(bound, u"PackSN"_s + slot);
                const QString barcode = sn ? cellFor(r, *sn) : QString();
                // An empty pack bar code is stored as NULL.
                m_db.run(insertPack, {{u":c"_s, code},
                                      {u":dw"_s, unit},
                                      {u":rate"_s, rate.toVariant()},
                                      {u":sn"_s, barcode.isEmpty() ? QVariant() : QVariant(barcode)}});
            }
            // Progress is reported every 200 rows and after the last one, so 450 rows report at
            // 200, 400 and 450. A false answer returns before the commit.
            if (progress && (row % 200 == 199 || row + 1 == total) && !progress(row + 1, total))
                return Outcome::warning(u"已取消导入，未导入任何商品。"_s);
        }
        tx.commit();
    } catch (const DbError &e) {
        // row < total means an insert inside the loop failed, so a unique violation is reported
        // with that row's sheet number and goods code.
        if (row < total && m_db.dialect().isUniqueViolation(e.sqlError()))
            return Outcome::error(
                failedText(u"第%1行的商品编码“%2”在商品资料中已存在（可能刚由其他用户录入），未导入任何商品。"_s
                               .arg(sheet.rows.at(row).number)
                               .arg(code)));
        return Outcome::error(failedText(e.message()));
    }
    if (stored)
        *stored = total;
    return Outcome::notice(successText(total));
}

} // namespace mx::masterdata
