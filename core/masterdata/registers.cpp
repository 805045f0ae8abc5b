/*
 * Defines the six master-data registers (goods, partners, employees, warehouses, fee items, bank
 * accounts) as RegisterDef values, built once into a static vector. Each builder fills in the list
 * columns, search fields, dialog inputs with their control names, required-field messages, state
 * and audit-stamp fields, and the bill columns that refer to a record. Goods and warehouse
 * references are gathered from the schema's bill tables; the others are listed by hand. Lookups by
 * id, window class or class table compare case-insensitively and return pointers or references
 * into the static vector.
 */
#include "core/masterdata/registers.h"

#include "core/data/schema.h"

using namespace Qt::StringLiterals;

namespace mx::masterdata {

namespace {

using K = FieldKind;
using F = DisplayFormat;

ListColumn col(const QString &f, const QString &t, K k = K::Text, F fmt = F::None)
{
    return {f, t, k, fmt, true};
}
// A hidden column is titled with its field unless a title is given.
ListColumn hidden(const QString &f, K k = K::Text, F fmt = F::None, const QString &t = {})
{
    // The flag false marks the hidden column. An empty title falls back to the field name, so
    // hidden(u"ClassID"_s, K::Integer) is titled "ClassID".
    return {f, t.isEmpty() ? f : t, k, fmt, false};
}
InputField in(const QString &f, const QString &label, const QString &control, K k = K::Text)
{
    return {f, label, control, k, false, {}, {}};
}
InputField number(const QString &f, const QString &label, const QString &control, K k,
                  const QString &empty = u"0"_s)
{
    return {f, label, control, k, true, empty, {}};
}
InputField choice(const QString &f, const QString &label, const QString &control, QStringList items,
                  const QString &def)
{
    return {f, label, control, K::Text, false, def, std::move(items)};
}

// Every bill table of the schema, headers or lines ("_2"), that has one of the columns:
// a delete must see every bill type, not a list kept by hand beside the schema.
std::vector<Reference> billColumns(bool lines, const QStringList &columns)
{
    // The header table of a bill is named by its code, and its lines table is the code plus "_2".
    // A code whose table is missing from the schema is skipped, and each listed column the table
    // has adds one reference. For example, with lines true and {SpCode}, every lines table holding
    // SpCode is referenced once.
    std::vector<Reference> out;
    for (const QString &code : schema::billTableCodes()) {
        const schema::Table *t = schema::findTable(lines ? code + u"_2"_s : code);
        if (!t)
            continue;
        for (const QString &c : columns)
            if (t->column(c))
                out.push_back({t->name, c});
    }
    return out;
}

// The states are written as literals: the table may be built while other files are still
// being initialised (the list windows register themselves at start-up).

RegisterDef goods()
{
    // Key and code are both SpCode. References are the SpCode column of every bill lines table,
    // the stock column is SpCode, and the packing-unit table is listed as owned. The bar code
    // field is SpSN.
    RegisterDef d;
    d.id = RegisterId::Goods;
    d.windowClass = u"TfrmZlSp"_s;
    d.caption = u"商品资料管理"_s;
    d.dialogClass = u"TfrmEditSp"_s;
    d.dialogCaption = u"商品资料"_s;
    d.rightsModule = u"mmSpInfo"_s;
    d.table = u"ZlSpInfo"_s;
    d.keyField = u"SpCode"_s;
    d.codeField = u"SpCode"_s;
    d.classTable = u"ZlSpClass"_s;
    // ClassID, SpCount and SpCosPrice are hidden. Prices use the Price format, the stock limits
    // are Float and the stamps are DateTime.
    d.columns = {col(u"SpCode"_s, u"商品编码"_s), col(u"SpName"_s, u"商品名称"_s),
                 col(u"SpKg"_s, u"规格型号"_s), hidden(u"ClassID"_s, K::Integer),
                 col(u"SpDw"_s, u"单位"_s), col(u"SpPrice"_s, u"入库价"_s, K::Money, F::Price),
                 col(u"SpOutPrice"_s, u"出库价"_s, K::Money, F::Price), col(u"SpNote"_s, u"商品描述"_s),
                 hidden(u"SpCount"_s, K::Money, F::Count), col(u"InputDate"_s, u"录入时间"_s, K::DateTime),
                 col(u"LastModDate"_s, u"最后修改时间"_s, K::DateTime), col(u"OperMan"_s, u"操作员"_s),
                 col(u"SpState"_s, u"状态"_s), hidden(u"SpCosPrice"_s, K::Money, F::Price),
                 col(u"SpLow"_s, u"库存下限"_s, K::Float), col(u"SpHi"_s, u"库存上限"_s, K::Float),
                 col(u"SpColor"_s, u"颜色"_s), col(u"SpPinPai"_s, u"品牌"_s), col(u"SpSN"_s, u"条形码"_s)};
    d.searchFields = {{u"编码"_s, u"SpCode"_s},     {u"商品名称"_s, u"SpName"_s},
                      {u"规格型号"_s, u"SpKg"_s},   {u"计量单位"_s, u"SpDw"_s},
                      {u"预设进价"_s, u"SpPrice"_s}, {u"预设售价"_s, u"SpOutPrice"_s},
                      {u"库存数量"_s, u"SpCount"_s}, {u"状态"_s, u"SpState"_s}};
    // SpCount and SpCosPrice have no input. The state is a choice of 停用 or 启用 that defaults to 启用,
    // and the prices and stock limits are numeric with "0" as their default text.
    d.inputs = {in(u"SpCode"_s, u"商品编码"_s, u"edtCode"_s),
                in(u"SpSN"_s, u"条形码"_s, u"edtSN"_s),
                in(u"SpName"_s, u"商品名称"_s, u"edtName"_s),
                in(u"ClassID"_s, u"所属分类"_s, u"edtClass"_s, K::Class),
                in(u"SpKg"_s, u"规格型号"_s, u"edtKg"_s),
                in(u"SpColor"_s, u"商品颜色"_s, u"cbbColor"_s),
                in(u"SpPinPai"_s, u"商品品牌"_s, u"cbbPinPai"_s),
                choice(u"SpState"_s, u"商品状态 "_s, u"cbbState"_s, {u"停用"_s, u"启用"_s}, u"启用"_s),
                in(u"SpDw"_s, u"计量单位"_s, u"edtDw"_s),
                number(u"SpPrice"_s, u"入库价"_s, u"edtPrices"_s, K::Money),
                number(u"SpOutPrice"_s, u"出库价"_s, u"edtOutPrice"_s, K::Money),
                number(u"SpHi"_s, u"库存上限"_s, u"edtHi"_s, K::Float),
                number(u"SpLow"_s, u"库存下限"_s, u"edtLow"_s, K::Float),
                in(u"SpNote"_s, u"商品备注"_s, u"edtRemark"_s)};
    d.required = {{u"SpCode"_s, u"商品编码不能为空。"_s},
                  {u"SpName"_s, u"商品名称不能为空。"_s},
                  {u"ClassID"_s, u"该商品所属分类不能为空，请检查是否添加了商品分类信息。"_s},
                  {u"SpState"_s, u"使用状态不能为空。"_s}};
    d.uniqueMessage = u"注：商品编码具有唯一性，不能重复。系统已存在了相同的商品资料编码，重新录入。"_s;
    d.stateField = u"SpState"_s;
    d.stoppedState = u"停用"_s;
    d.stopQuestion = u"是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"_s;
    d.inputDateField = u"InputDate"_s;
    d.lastModField = u"LastModDate"_s;
    d.operField = u"OperMan"_s;
    // SpCount, which has no input, is the field listed for zeroing on insert.
    d.zeroOnInsert = {u"SpCount"_s};
    d.emptyText = u"当前没有商品记录。"_s;
    d.referenceField = u"SpCode"_s;
    d.references = billColumns(true, {u"SpCode"_s});
    d.stockColumn = u"SpCode"_s;
    d.ownedTables = {schema::PackTable};
    d.barcodeField = u"SpSN"_s;
    d.inUseText = u"该商品已经开始使用，不能删除，如不使用请修改为停用状态。"_s;
    d.deleteQuestion = u"是否真的要删除当前选中的商品资料。"_s;
    d.firstInput = u"edtCode"_s;
    return d;
}

RegisterDef partners()
{
    // Keyed by CusCode, with its class table ZlCustomClass. The receivable and payable totals are
    // hidden with their own titles and are the fields zeroed on insert.
    RegisterDef d;
    d.id = RegisterId::Partners;
    d.windowClass = u"TfrmZlCustom"_s;
    d.caption = u"客户,供应商资料管理"_s;
    d.dialogClass = u"TfrmEditCustom"_s;
    d.dialogCaption = u"往来单位资料"_s;
    d.rightsModule = u"mmCustom"_s;
    d.table = u"ZlCustom"_s;
    d.keyField = u"CusCode"_s;
    d.codeField = u"CusCode"_s;
    d.classTable = u"ZlCustomClass"_s;
    d.columns = {col(u"CusCode"_s, u"编码"_s), col(u"CusName"_s, u"名称"_s), col(u"CusMan"_s, u"联系人"_s),
                 col(u"CusAddr"_s, u"联系地址"_s), col(u"CusPhone"_s, u"联系电话"_s),
                 col(u"CusEmail"_s, u"电子邮箱"_s), col(u"CusUrl"_s, u"企业网址"_s),
                 col(u"CusFax"_s, u"传真号码"_s), col(u"CusNote"_s, u"备注"_s), col(u"CusBank"_s, u"开户行"_s),
                 col(u"CusAccNo"_s, u"银行账号"_s), col(u"CusTaxNo"_s, u"税号"_s), hidden(u"CusType"_s),
                 col(u"CusState"_s, u"状态"_s), col(u"InputDate"_s, u"录入时间"_s, K::DateTime),
                 col(u"LastModDate"_s, u"最后修改时间"_s, K::DateTime), col(u"OperMan"_s, u"操作员"_s),
                 hidden(u"YsMoney"_s, K::Money, F::Money, u"应收金额"_s),
                 hidden(u"YfMoney"_s, K::Money, F::Money, u"应付金额"_s),
                 col(u"CusPrice"_s, u"参考折扣"_s, K::Money), hidden(u"ClassID"_s, K::Integer)};
    d.searchFields = {{u"编码"_s, u"CusCode"_s},     {u"单位名称"_s, u"CusName"_s},
                      {u"负责人"_s, u"CusMan"_s},     {u"联系地址"_s, u"CusAddr"_s},
                      {u"联系电话"_s, u"CusPhone"_s}, {u"电子邮箱"_s, u"CusEmail"_s},
                      {u"单位网址"_s, u"CusUrl"_s},   {u"传真号码"_s, u"CusFax"_s},
                      {u"开户行"_s, u"CusBank"_s},    {u"帐号"_s, u"CusAccNo"_s},
                      {u"税号"_s, u"CusTaxNo"_s},     {u"状态"_s, u"CusState"_s}};
    // CusPrice is numeric with default text "1", unlike the "0" of the other numeric inputs.
    d.inputs = {in(u"CusCode"_s, u"编码"_s, u"edtCode"_s),
                in(u"CusName"_s, u"名称"_s, u"edtName"_s),
                in(u"CusMan"_s, u"联系人"_s, u"edtMan"_s),
                in(u"CusAddr"_s, u"联系地址"_s, u"edtAddr"_s),
                in(u"CusPhone"_s, u"电话"_s, u"edtPhone"_s),
                in(u"CusEmail"_s, u"电子邮箱"_s, u"edtEmail"_s),
                in(u"CusUrl"_s, u"网址"_s, u"edtUrl"_s),
                in(u"CusFax"_s, u"传真"_s, u"edtFax"_s),
                in(u"CusNote"_s, u"备注"_s, u"edtRemark"_s),
                in(u"CusBank"_s, u"开户行"_s, u"edtBank"_s),
                in(u"CusAccNo"_s, u"帐号"_s, u"edtAcc"_s),
                in(u"CusTaxNo"_s, u"税号"_s, u"edtTax"_s),
                choice(u"CusState"_s, u"使用状态 "_s, u"cbbState"_s, {u"启用"_s, u"停用"_s}, u"启用"_s),
                number(u"CusPrice"_s, u"销售折扣"_s, u"edtJK"_s, K::Money, u"1"_s),
                in(u"ClassID"_s, u"所属分类"_s, u"edtClass"_s, K::Class)};
    d.required = {{u"CusCode"_s, u"往来单位编码不能为空。"_s},
                  {u"CusName"_s, u"往来单位名称不能为空。"_s},
                  {u"CusState"_s, u"使用状态不能为空。"_s},
                  {u"ClassID"_s, u"所属分类不能为空。"_s}};
    d.uniqueMessage = u"系统已存在相同的往来单位名称，重新录入。"_s;
    d.stateField = u"CusState"_s;
    d.stoppedState = u"停用"_s;
    d.stopQuestion = u"是否要停用该往来单位信息？停用后在业务单据中将不能使用本信息，继续吗？"_s;
    d.inputDateField = u"InputDate"_s;
    d.lastModField = u"LastModDate"_s;
    d.operField = u"OperMan"_s;
    d.zeroOnInsert = {u"YsMoney"_s, u"YfMoney"_s};
    d.emptyText = u"当前没有往来单位记录。"_s;
    d.referenceField = u"CusCode"_s;
    // Each of these six bill header tables refers to a partner through its UnitCode column,
    // against the CusCode reference field.
    for (const auto &t : {u"CKJH"_s, u"CKTH"_s, u"SXCH"_s, u"SXTH"_s, u"JHFK"_s, u"SXSK"_s})
        d.references.push_back({t, u"UnitCode"_s});
    d.inUseText = u"该往来单位已经开始使用，不能删除，如不使用请修改为停用状态。"_s;
    d.deleteQuestion = u"是否真的要删除当前选中的往来单位信息。"_s;
    d.firstInput = u"edtCode"_s;
    return d;
}

RegisterDef employees()
{
    // Keyed by EmpCode, with no state field or stopped state set here. References compare the
    // employee's name, since each bill stores a handler name.
    RegisterDef d;
    d.id = RegisterId::Employees;
    d.windowClass = u"TfrmZlEmployee"_s;
    d.caption = u"公司职员信息管理"_s;
    d.dialogClass = u"TfrmEditEmployee"_s;
    d.dialogCaption = u"职员信息"_s;
    d.rightsModule = u"mmEmp"_s;
    d.table = u"ZlEmployee"_s;
    d.keyField = u"EmpCode"_s;
    d.codeField = u"EmpCode"_s;
    d.classTable = u"ZlEmployeeClass"_s;
    d.columns = {col(u"EmpCode"_s, u"工号"_s), col(u"EmpName"_s, u"姓名"_s), col(u"EmpSex"_s, u"性别"_s),
                 col(u"EmpPhone"_s, u"联系电话"_s), col(u"EmpAddr"_s, u"联系地址"_s),
                 col(u"EmpInDate"_s, u"入职日期"_s, K::Date), col(u"EmpNote"_s, u"备注"_s),
                 col(u"EmpState"_s, u"状态"_s), col(u"OperMan"_s, u"操作员"_s),
                 col(u"InputDate"_s, u"录入时间"_s, K::DateTime),
                 col(u"LastModDate"_s, u"最后修改时间"_s, K::DateTime), hidden(u"ClassID"_s, K::Integer)};
    d.searchFields = {{u"工号"_s, u"EmpCode"_s},      {u"姓名"_s, u"EmpName"_s},
                      {u"性别"_s, u"EmpSex"_s},       {u"联系电话"_s, u"EmpPhone"_s},
                      {u"联系地址"_s, u"EmpAddr"_s},  {u"入职日期"_s, u"EmpInDate"_s},
                      {u"职员状态"_s, u"EmpState"_s}};
    d.inputs = {in(u"EmpCode"_s, u"工号"_s, u"edtCode"_s),
                in(u"EmpName"_s, u"职员姓名"_s, u"edtName"_s),
                choice(u"EmpSex"_s, u"性别 "_s, u"cbbSex"_s, {u"男性"_s, u"女性"_s, u"未知"_s}, u"男性"_s),
                in(u"EmpPhone"_s, u"联系电话"_s, u"edtPhone"_s),
                in(u"EmpAddr"_s, u"联系地址"_s, u"edtAddr"_s),
                in(u"EmpInDate"_s, u"入职日期"_s, u"dDate"_s, K::Date),
                in(u"EmpNote"_s, u"备注 "_s, u"mmNote"_s),
                choice(u"EmpState"_s, u"职员状态"_s, u"cbbState"_s, {u"在职"_s, u"离职"_s}, u"在职"_s),
                in(u"ClassID"_s, u"所属部门"_s, u"edtClass"_s, K::Class)};
    d.required = {{u"EmpCode"_s, u"工号不能为空。"_s},
                  {u"EmpName"_s, u"姓名不能为空。"_s},
                  {u"EmpSex"_s, u"请选择性别。"_s},
                  {u"ClassID"_s, u"请选择所属分类。"_s},
                  {u"EmpState"_s, u"请选择职员状态。"_s}};
    d.uniqueMessage = u"系统已存在相同的工号。"_s;
    d.inputDateField = u"InputDate"_s;
    d.lastModField = u"LastModDate"_s;
    d.operField = u"OperMan"_s;
    d.emptyText = u"当前没有职员记录。"_s;
    // Bills keep the handler's name, not the number.
    d.referenceField = u"EmpName"_s;
    // Each bill kind has its own handler column, and the two sales bills share SXMan.
    d.references = {{u"CKJH"_s, u"JhMan"_s}, {u"CKTH"_s, u"ThMan"_s}, {u"SXCH"_s, u"SXMan"_s},
                    {u"SXTH"_s, u"SXMan"_s}, {u"JHFK"_s, u"FKMan"_s}, {u"SXSK"_s, u"SKMan"_s}};
    d.inUseText = u"该人事资料已经开始使用，不能删除，如不使用请修改为离职状态。"_s;
    d.deleteQuestion = u"是否真的要删除该人事资料。"_s;
    d.firstInput = u"edtCode"_s;
    return d;
}

RegisterDef warehouses()
{
    // The key is a counter ID and the code field is CKName, which may be changed on modify.
    // References are the CKid, OutCK and InCK columns of every bill header table that has them,
    // and stock rows point at the warehouse through StockID.
    RegisterDef d;
    d.id = RegisterId::Warehouses;
    d.windowClass = u"TfrmZlCKInfo"_s;
    d.caption = u"仓库位置管理"_s;
    d.dialogClass = u"TfrmEditCKInfo"_s;
    d.dialogCaption = u"仓库信息编辑"_s;
    // The menu entry is spelt mmCkInfo; rights rows carry that name.
    d.rightsModule = u"mmCkInfo"_s;
    d.table = u"ZlCKInfo"_s;
    d.keyField = u"ID"_s;
    d.keyIsCounter = true;
    d.codeField = u"CKName"_s;
    d.codeLockedOnModify = false;
    // Only ID is hidden. The last-change stamp here is LastDate rather than LastModDate, matching
    // lastModField below.
    d.columns = {hidden(u"ID"_s, K::Integer), col(u"CKName"_s, u"仓库名称"_s),
                 col(u"CKMan"_s, u"仓库管理员"_s), col(u"CKLinkMan"_s, u"联系人"_s),
                 col(u"CKPhone"_s, u"联系电话"_s), col(u"CKAddr"_s, u"所在地址"_s), col(u"CKNote"_s, u"备注"_s),
                 col(u"InputDate"_s, u"录入时间"_s, K::DateTime),
                 col(u"LastDate"_s, u"最后修改时间"_s, K::DateTime), col(u"OperMan"_s, u"操作员"_s)};
    // The name input uses the control edtCode, which is also the first input focused.
    d.inputs = {in(u"CKName"_s, u"仓库名称"_s, u"edtCode"_s),
                in(u"CKMan"_s, u"仓库管理员"_s, u"edtCKMan"_s),
                in(u"CKLinkMan"_s, u"联系人"_s, u"edtLinkMan"_s),
                in(u"CKPhone"_s, u"联系电话"_s, u"edtPhone"_s),
                in(u"CKAddr"_s, u"所在位置"_s, u"edtAddr"_s),
                in(u"CKNote"_s, u"备注"_s, u"edtNote"_s)};
    d.required = {{u"CKName"_s, u"仓库名称不能为空。"_s},
                  {u"CKMan"_s, u"仓库管理员不能为空。"_s},
                  {u"CKLinkMan"_s, u"联系人不能为空。"_s}};
    d.uniqueMessage = u"系统已存在相同的仓库名称，请重新录入一个。"_s;
    d.inputDateField = u"InputDate"_s;
    d.lastModField = u"LastDate"_s;
    d.operField = u"OperMan"_s;
    d.emptyText = u"当前没有仓库位置管理记录。"_s;
    d.referenceField = u"ID"_s;
    d.references = billColumns(false, {u"CKid"_s, u"OutCK"_s, u"InCK"_s});
    d.stockColumn = u"StockID"_s;
    d.inUseText = u"该仓库已经开始在使用，不能删除，如不使用请修改为停用状态。"_s;
    d.deleteQuestion = u"是否真的要删除当前选中的仓库位置管理记录。"_s;
    d.refreshVisible = true;
    d.firstInput = u"edtCode"_s;
    return d;
}

RegisterDef feeItems()
{
    // Counter key ID with FeeName as the code. There is no last-change stamp and no references,
    // modifying is turned off, and a separate empty text is set for modifying.
    RegisterDef d;
    d.id = RegisterId::FeeItems;
    d.windowClass = u"TfrmZlFeeClass"_s;
    d.caption = u"费用项目(名称)管理"_s;
    d.dialogClass = u"TfrmEditFeeClass"_s;
    d.dialogCaption = u"费用项目"_s;
    d.rightsModule = u"mmFeeClass"_s;
    d.table = u"ZlFeeClass"_s;
    d.keyField = u"ID"_s;
    d.keyIsCounter = true;
    d.codeField = u"FeeName"_s;
    d.columns = {hidden(u"ID"_s, K::Integer), col(u"FeeName"_s, u"费用名称"_s),
                 col(u"OperMan"_s, u"操作员"_s), col(u"InputDate"_s, u"录入时间"_s, K::DateTime)};
    d.inputs = {in(u"FeeName"_s, u"费用名称"_s, u"edtCode"_s)};
    d.required = {{u"FeeName"_s, u"类别名称不能为空。"_s}};
    d.uniqueMessage = u"系统已存在相同的费用类别名称。"_s;
    d.inputDateField = u"InputDate"_s;
    d.operField = u"OperMan"_s;
    d.emptyText = u"当前没有费用项目类别记录。"_s;
    d.emptyTextModify = u"当前没有费用项目记录。"_s;
    d.deleteQuestion = u"是否真的要删除当前选中的费用项目类别。"_s;
    d.canModify = false;
    d.refreshVisible = true;
    d.firstInput = u"edtCode"_s;
    return d;
}

RegisterDef banks()
{
    // Counter key iID with BankCode as a code that may change on modify. The running balance
    // BankMoney is a hidden column with no input; only the opening balance is entered.
    RegisterDef d;
    d.id = RegisterId::Banks;
    d.windowClass = u"TfrmZlBank"_s;
    d.caption = u"银行帐户资料管理"_s;
    d.dialogClass = u"TfrmEditBank"_s;
    d.dialogCaption = u"银行帐户"_s;
    d.rightsModule = u"mmBank"_s;
    d.table = u"ZlBank"_s;
    d.keyField = u"iID"_s;
    d.keyIsCounter = true;
    d.codeField = u"BankCode"_s;
    d.codeLockedOnModify = false;
    d.columns = {hidden(u"iID"_s, K::Integer), col(u"BankName"_s, u"帐户名称"_s),
                 col(u"BankCode"_s, u"银行卡号"_s), col(u"BankAddr"_s, u"开户行地址"_s),
                 col(u"BankMan"_s, u"开户人"_s), hidden(u"BankMoney"_s, K::Money, F::Money, u"帐户余额"_s),
                 col(u"BankInitMoney"_s, u"初始余额"_s, K::Money, F::Money), col(u"BankNote"_s, u"帐户备注"_s),
                 col(u"OperMan"_s, u"操作员"_s), col(u"InputDate"_s, u"录入时间"_s, K::DateTime),
                 col(u"LastDate"_s, u"最后修改时间"_s, K::DateTime)};
    d.inputs = {in(u"BankName"_s, u"帐户名称"_s, u"edtName"_s),
                in(u"BankCode"_s, u"银行帐号"_s, u"edtCode"_s),
                in(u"BankAddr"_s, u"开户地址"_s, u"edtAddr"_s),
                in(u"BankMan"_s, u"开户人"_s, u"edtMan"_s),
                number(u"BankInitMoney"_s, u"期初余额"_s, u"edtInitMoney"_s, K::Money),
                in(u"BankNote"_s, u"备注"_s, u"edtNote"_s)};
    d.required = {{u"BankName"_s, u"帐户名称不能为空。"_s}};
    d.uniqueMessage = u"系统已存在了相同的银行帐户，请输入另外一个。"_s;
    d.inputDateField = u"InputDate"_s;
    d.lastModField = u"LastDate"_s;
    d.operField = u"OperMan"_s;
    d.emptyText = u"当前没有银行帐户信息。"_s;
    d.referenceField = u"iID"_s;
    // Each of these four bill header tables refers to an account through its BankID column,
    // against iID.
    for (const auto &t : {u"SRDJ"_s, u"ZCDJ"_s, u"JHFK"_s, u"SXSK"_s})
        d.references.push_back({t, u"BankID"_s});
    d.inUseText = u"该银行帐户已经开始在使用，不能删除，如不使用本帐户请修改为停止状态。"_s;
    d.deleteQuestion = u"是否真的要删除当前选中的银行帐户信息。"_s;
    // The first input is the name, since the account name comes before the number in the dialog.
    d.firstInput = u"edtName"_s;
    return d;
}

} // namespace

// A linear, case-insensitive search; the first match wins and nullptr means no such input. column
// and searchField below work the same way.
const InputField *RegisterDef::input(const QString &field) const
{
    for (const auto &i : inputs)
        if (i.field.compare(field, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

const ListColumn *RegisterDef::column(const QString &field) const
{
    for (const auto &c : columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const SearchField *RegisterDef::searchField(const QString &field) const
{
    for (const auto &s : searchFields)
        if (s.field.compare(field, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// Built on the first call, in the order goods, partners, employees, warehouses, fee items, banks.
// Pointers and references into it stay valid from then on.
const std::vector<RegisterDef> &registers()
{
    static const std::vector<RegisterDef> all{goods(), partners(), employees(), warehouses(), feeItems(), banks()};
    return all;
}

// An id not in the vector falls back to the goods register.
const RegisterDef &registerDef(RegisterId id)
{
    for (const auto &r : registers())
        if (r.id == id)
            return r;
    return registers().front();
}

// Matched on the window class, ignoring case; nullptr when none matches.
const RegisterDef *findRegister(const QString &windowClass)
{
    for (const auto &r : registers())
        if (r.windowClass.compare(windowClass, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

// Registers without a class table (warehouses, fee items, banks) are skipped, so an empty argument
// matches none of them.
const RegisterDef *registerOfClassTable(const QString &classTable)
{
    for (const auto &r : registers())
        if (!r.classTable.isEmpty() && r.classTable.compare(classTable, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

} // namespace mx::masterdata
