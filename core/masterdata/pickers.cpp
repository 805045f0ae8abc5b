/*
 * Builds the four picker definitions (goods, partners, employees, fee items) once and serves them
 * by kind. PickerService holds one definition and turns it into filters (state, classes, a chosen
 * search field, or a quick code-or-name search), loads rows with them, and maps rows to the text a
 * field takes. The definition's first search field is the code and its second the name, so
 * quickFilter and the employee completions rely on that order. completions() runs list() and
 * take() row by row, and resolve() matches typed text against those completions. Free helpers
 * choose a bill's price column, a partner side's class and the warehouse and stock label texts.
 */
#include "core/masterdata/pickers.h"

using namespace Qt::StringLiterals;

namespace mx::masterdata {

namespace {

using K = FieldKind;

// c makes a column with the flag true, titled as given; h sets the flag false and uses the field
// name as its title. Neither sets a display format.
ListColumn c(const QString &f, const QString &t, K k = K::Text)
{
    return {f, t, k, DisplayFormat::None, true};
}
ListColumn h(const QString &f, K k = K::Text)
{
    return {f, f, k, DisplayFormat::None, false};
}

// Each entry fills PickerDef in member order: kind, window class, caption, table, key field,
// columns, search fields, state field and value, class table, menu item, register, hint, empty
// text, add and return captions, no-match text.
std::vector<PickerDef> build()
{
    std::vector<PickerDef> v;
    // The goods entry leaves the no-match text out. Its first search field, SpCode, is what take
    // returns as the result.
    v.push_back({PickerKind::Goods, u"TfrmSelectSp"_s, u"商品选择"_s, u"ZlSpInfo"_s, u"SpCode"_s,
                 {c(u"SpCode"_s, u"商品编码"_s), c(u"SpSN"_s, u"条码"_s), c(u"SpName"_s, u"商品名称"_s),
                  c(u"SpKg"_s, u"规格型号"_s), c(u"SpColor"_s, u"颜色"_s), c(u"SpPinPai"_s, u"品牌"_s),
                  c(u"SpDw"_s, u"单位"_s), c(u"SpPrice"_s, u"入库价"_s, K::Money),
                  c(u"SpOutPrice"_s, u"出库价"_s, K::Money), c(u"SpNote"_s, u"备注"_s),
                  c(u"SpState"_s, u"状态"_s), h(u"ClassID"_s, K::Integer), h(u"SpCount"_s, K::Money),
                  h(u"InputDate"_s, K::DateTime), h(u"LastModDate"_s, K::DateTime), h(u"OperMan"_s),
                  h(u"SpCosPrice"_s, K::Money), h(u"SpLow"_s, K::Float), h(u"SpHi"_s, K::Float)},
                 {{u"商品编码"_s, u"SpCode"_s}, {u"商品名称"_s, u"SpName"_s}, {u"规格型号"_s, u"SpKg"_s},
                  {u"单位"_s, u"SpDw"_s}},
                 u"SpState"_s, u"启用"_s, u"ZlSpClass"_s, u"mmSpInfo"_s, RegisterId::Goods,
                 u"双击可选中商品信息"_s, u"没有商品信息。"_s, u"增加(&A)"_s, u"返回(&E)"_s});
    // The first two search fields, CusCode and CusName, are what quickFilter searches. take joins
    // these same two fields with ')'.
    v.push_back({PickerKind::Partners, u"TfrmSelectCustom"_s, u"往来单位选择"_s, u"ZlCustom"_s, u"CusCode"_s,
                 {c(u"CusCode"_s, u"往来单位简码"_s), c(u"CusName"_s, u"往来单位名称"_s),
                  c(u"CusMan"_s, u"联系人"_s), c(u"CusAddr"_s, u"联系地址"_s), c(u"CusPhone"_s, u"联系电话"_s),
                  c(u"CusEmail"_s, u"电子邮箱"_s), c(u"CusUrl"_s, u"企业网址"_s), c(u"CusFax"_s, u"传真号码"_s)},
                 {{u"往来单位简码"_s, u"CusCode"_s}, {u"往来单位名称"_s, u"CusName"_s},
                  {u"联系人"_s, u"CusMan"_s}, {u"联系地址"_s, u"CusAddr"_s}, {u"联系电话"_s, u"CusPhone"_s},
                  {u"电子邮箱"_s, u"CusEmail"_s}, {u"网址"_s, u"CusUrl"_s}, {u"传真"_s, u"CusFax"_s}},
                 u"CusState"_s, u"启用"_s, u"ZlCustomClass"_s, u"mmCustom"_s, RegisterId::Partners,
                 u"双击可选中往来单位信息"_s, u"没有往来单位信息。"_s, u"增加(&A)"_s, u"返回(&C)"_s,
                 u"没有简码或名称含有“%1”的往来单位，请重新输入或按回车从列表中选择。"_s});
    // EmpCode is the first search field, so completions finds its column and writes the number in
    // front of the name.
    v.push_back({PickerKind::Employees, u"TfrmSelectEmp"_s, u"员工选择"_s, u"ZlEmployee"_s, u"EmpCode"_s,
                 {c(u"EmpCode"_s, u"工号"_s), c(u"EmpName"_s, u"姓名"_s), c(u"EmpSex"_s, u"性别"_s),
                  c(u"EmpPhone"_s, u"联系电话"_s), c(u"EmpAddr"_s, u"联系地址"_s),
                  c(u"EmpInDate"_s, u"入职日期"_s, K::Date), c(u"EmpNote"_s, u"描述"_s)},
                 {{u"工号"_s, u"EmpCode"_s}, {u"姓名"_s, u"EmpName"_s}, {u"性别"_s, u"EmpSex"_s},
                  {u"电话"_s, u"EmpPhone"_s}, {u"地址"_s, u"EmpAddr"_s}},
                 u"EmpState"_s, u"在职"_s, u"ZlEmployeeClass"_s, u"mmEmp"_s, RegisterId::Employees,
                 u"双击可选中经手人信息"_s, u"没有经手人信息。"_s, u"增加员工"_s, u"返回(&C)"_s,
                 u"没有工号或姓名含有“%1”的在职员工，请重新输入或按回车从列表中选择。"_s});
    // Fee items have no search fields, state field, class table or register. quickFilter therefore
    // returns an empty filter that offers every row, and searchFilter refuses any field.
    v.push_back({PickerKind::FeeItems, u"TfrmSelectFee"_s, u"费用项目选择"_s, u"ZlFeeClass"_s, u"ID"_s,
                 {c(u"FeeName"_s, u"费用项目名称"_s)},
                 {},
                 {}, {}, {}, {}, std::nullopt,
                 {}, u"当前没有费用项目，请在基础资料中新增。"_s, {}, u"关闭(&C)"_s});
    return v;
}

} // namespace

// The table is built on the first call as a function-local static, and the returned reference
// stays valid for the rest of the program. A kind not found in the table falls back to the goods
// entry.
const PickerDef &pickerDef(PickerKind kind)
{
    static const std::vector<PickerDef> all = build();
    for (const auto &d : all)
        if (d.kind == kind)
            return d;
    return all.front();
}

PriceColumn priceColumnFor(const QString &billType)
{
    // The text is trimmed and upper-cased first, so " sx" selects the selling price just as "SX"
    // does.
    const QString t = billType.trimmed().toUpper();
    if (t == u"SX"_s || t == u"CK"_s)
        return PriceColumn::Selling;
    if (t == u"JH"_s || t == u"RK"_s)
        return PriceColumn::Purchase;
    return PriceColumn::None;
}

// Only top-level nodes (parentId 0) are tried, and the first in vector order whose name contains
// the word wins. For example, a root class "国内客户" is chosen for Customers, while a child class
// "客户A" is never chosen.
int sideClassId(const std::vector<ClassNode> &nodes, PartnerSide side)
{
    if (side == PartnerSide::Any)
        return 0;
    const QString word = side == PartnerSide::Customers ? u"客户"_s : u"供应商"_s;
    for (const ClassNode &n : nodes)
        if (n.parentId == 0 && n.name.contains(word))
            return n.id;
    return 0;
}

// m_def refers into the static table built by pickerDef, so it outlives the service.
PickerService::PickerService(Database &db, PickerKind kind) : m_db(db), m_def(pickerDef(kind)) {}

// A definition without a state field gives an empty filter, so every row is offered. Otherwise the
// state is bound as :state, e.g. SpState = '启用' for goods.
Filter PickerService::stateFilter() const
{
    if (m_def.stateField.isEmpty())
        return {};
    return Filter{}.and_(m_def.stateField + u" = :state"_s, {{u":state"_s, m_def.stateValue}});
}

// The class IDs are written into the SQL as numbers, not bound. For example, {3, 7} adds "ClassID
// IN(3,7)", and an empty list adds no class condition.
Filter PickerService::listFilter(const QList<int> &classIds) const
{
    Filter f = stateFilter();
    if (!classIds.isEmpty()) {
        QStringList ids;
        for (int id : classIds)
            ids << QString::number(id);
        f = f.and_(u"ClassID IN("_s + ids.join(u',') + u')');
    }
    return f;
}

// Uses the same table, columns and key ordering as list(), so a grid loading this statement shows
// the rows list() would return.
QString PickerService::statement(const Filter &filter) const
{
    return listStatement(m_def.table, m_def.columns, filter, m_def.keyField);
}

RowSet PickerService::list(const QList<int> &classIds)
{
    return loadRows(m_db, m_def.table, m_def.columns, listFilter(classIds), m_def.keyField);
}

// The field is compared, trimmed and case-insensitively, with each search field's column name. The
// loop does not stop early, so the last match wins. The field check comes before the key check,
// and no class condition is added.
Outcome PickerService::searchFilter(const QString &field, const QString &key, Filter *out) const
{
    const SearchField *sf = nullptr;
    for (const auto &s : m_def.searchFields)
        if (s.field.compare(field.trimmed(), Qt::CaseInsensitive) == 0)
            sf = &s;
    if (!sf)
        return Outcome::warning(u"请选择一个查询字段。"_s, u"cbbField"_s);
    const QString k = key.trimmed();
    if (k.isEmpty())
        return Outcome::warning(u"请输入查询关键字。"_s, u"edtKey"_s);
    *out = stateFilter().and_(m_db.dialect().containsCondition(sf->field, u":key"_s), {{u":key"_s, Dialect::containsPattern(k)}});
    return Outcome::success();
}

// Only the first two search fields are used, each bound under its own name (:key0, :key1) to the
// same pattern. The OR is bracketed so that it stays inside the state condition. For goods this
// reads: state AND (SpCode contains key OR SpName contains key).
Filter PickerService::quickFilter(const QString &key) const
{
    const QString k = key.trimmed();
    if (k.isEmpty() || m_def.searchFields.empty())
        return stateFilter();
    QStringList any;
    QVariantMap params;
    for (size_t i = 0; i < std::min<size_t>(2, m_def.searchFields.size()); ++i) {
        const QString p = u":key"_s + QString::number(i);
        any << m_db.dialect().containsCondition(m_def.searchFields[i].field, p);
        params.insert(p, Dialect::containsPattern(k));
    }
    return stateFilter().and_(u"("_s + any.join(u" OR "_s) + u")"_s, params);
}

// A refusal from searchFilter is returned as it is; only a database error raised while loading is
// turned into an error outcome.
Outcome PickerService::search(const QString &field, const QString &key, RowSet *out)
{
    Filter f;
    if (const Outcome refused = searchFilter(field, key, &f); !refused)
        return refused;
    try {
        *out = loadRows(m_db, m_def.table, m_def.columns, f, m_def.keyField);
        return Outcome::success();
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
}

// Rows come from list() with no class limit, and a row whose take fails or gives an empty text is
// skipped. The code column index stays -1 when there are no search fields. An employee gives shown
// "E001 张三" with result "张三"; for the other kinds shown equals result, e.g. "C01)某公司".
std::vector<Completion> PickerService::completions()
{
    const RowSet rows = list();
    std::vector<Completion> out;
    out.reserve(rows.size());
    const int code = m_def.searchFields.empty() ? -1 : rows.indexOf(m_def.searchFields.front().field);
    for (int r = 0; r < rows.size(); ++r) {
        QString result;
        if (!take(rows, r, &result) || result.isEmpty())
            continue;
        QString shown = result;
        // The employee field takes the name alone: the list shows the code beside it.
        if (m_def.kind == PickerKind::Employees && code >= 0)
            shown = rows.rows[r][code].toString().trimmed() + u' ' + result;
        out.push_back({shown, result});
    }
    return out;
}

// This runs in two passes. The exact pass compares the typed text with the shown text, the result,
// the code part and the name part. Only if nothing matches exactly does the contains pass take the
// first shown text holding the key, so an exact match always beats an earlier partial one. For
// example, "c01" finds partner "C01)某公司" through its code part. An empty typed text skips both
// passes and is refused.
Outcome PickerService::resolve(const QString &typed, QString *result)
{
    result->clear();
    const QString k = typed.trimmed();
    std::vector<Completion> all;
    try {
        all = completions();
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    if (!k.isEmpty()) {
        auto same = [&k](const QString &s) { return s.trimmed().compare(k, Qt::CaseInsensitive) == 0; };
        for (const Completion &c : all) {
            // The code part is the text before the first space for employees and before the first
            // ')' otherwise. A goods code has no ')', so its whole shown text counts as the code.
            const QString code = c.shown.section(m_def.kind == PickerKind::Employees ? u' ' : u')', 0, 0);
            // For partners the name part is everything after the first ')'.
            const QString name = m_def.kind == PickerKind::Partners ? c.result.section(u')', 1) : c.result;
            if (same(c.shown) || same(c.result) || same(code) || same(name)) {
                *result = c.result;
                return Outcome::success();
            }
        }
        for (const Completion &c : all) {
            if (c.shown.contains(k, Qt::CaseInsensitive)) {
                *result = c.result;
                return Outcome::success();
            }
        }
    }
    return Outcome::warning(m_def.noMatchText.arg(k));
}

// A row outside the list is refused with the picker's empty text. Only a fee item with an empty
// name is refused; for the other kinds an empty result still returns success, and completions
// drops those rows.
Outcome PickerService::take(const RowSet &rows, int row, QString *result) const
{
    result->clear();
    if (rows.size() == 0 || row < 0 || row >= rows.size())
        return Outcome::warning(m_def.emptyText);
    auto v = [&](const QString &f) { return rows.value(row, f).toString().trimmed(); };
    switch (m_def.kind) {
    case PickerKind::Goods:
        *result = v(u"SpCode"_s);
        break;
    case PickerKind::Partners:
        *result = v(u"CusCode"_s) + u')' + v(u"CusName"_s);
        break;
    case PickerKind::Employees:
        *result = v(u"EmpName"_s);
        break;
    case PickerKind::FeeItems:
        *result = v(u"FeeName"_s);
        if (result->isEmpty())
            return Outcome::warning(u"费用项目名称非法。"_s);
        break;
    }
    return Outcome::success();
}

// A database error is ignored and leaves the name empty. The label then shows the number instead,
// e.g. "仓库：2".
QString warehouseLabelText(Database &db, int warehouseId)
{
    QString name;
    try {
        name = db.scalar(u"SELECT CKName FROM ZlCKInfo WHERE ID = :w"_s, {{u":w"_s, warehouseId}}).toString().trimmed();
    } catch (const DbError &) {
    }
    return u"仓库："_s + (name.isEmpty() ? QString::number(warehouseId) : name);
}

// Both a missing stock row and a database error give "0".
QString stockLabelText(Database &db, int warehouseId, const QString &spCode)
{
    const QString prefix = u"当前库存量："_s;
    try {
        const QVariant v = db.scalar(u"SELECT SpCount FROM StockInfo WHERE StockID = :w AND SpCode = :c"_s,
                                     {{u":w"_s, warehouseId}, {u":c"_s, spCode.trimmed()}});
        if (!v.isValid())
            return prefix + u'0';
        // Currency text: the quantity without trailing zeros.
        QString s = Money::fromVariant(v).toSqlText();
        // Trailing zeros are stripped and then a bare point, so a text such as "12.5000" ends as
        // "12.5" and "48.0000" as "48".
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
        return prefix + s;
    } catch (const DbError &) {
        return prefix + u'0';
    }
}

} // namespace mx::masterdata
