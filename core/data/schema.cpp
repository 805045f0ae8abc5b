/*
 * Describes the tables of an account set as data and turns them into CREATE TABLE and CREATE INDEX
 * text for either edition. buildTables assembles the list once, and accountSetTables keeps it in a
 * static. The list uses small column makers and builders for bill headers and lines shared by the
 * bill types, then later passes add version, packing-unit and index entries across whole groups of
 * tables. columnType maps each ColumnType to the edition's SQL type, and createStatements emits a
 * table followed by its indexes. findTable, Table::column and textWidth match names without regard
 * to case.
 */
#include "core/data/schema.h"

using namespace Qt::StringLiterals;

namespace mx::schema {

namespace {

using T = ColumnType;

// Only txt takes a width; its default of 0 means no limit, which gives plain TEXT on both
// editions.
Column txt(const QString &n, int w = 0) { return {n, T::Text, w}; }
Column num(const QString &n) { return {n, T::Integer, 0}; }
Column key(const QString &n) { return {n, T::Counter, 0}; }
Column money(const QString &n) { return {n, T::Money, 0}; }
Column flt(const QString &n) { return {n, T::Float, 0}; }
Column flag(const QString &n) { return {n, T::Boolean, 0}; }
Column when(const QString &n) { return {n, T::DateTime, 0}; }
// The only maker here that sets a fourth field; every table that receives this column gets it
// under VersionColumn as an Integer.
Column version() { return {VersionColumn, T::Integer, 0, true}; }

// Tables that get a version column in the late pass of buildTables. QStringList::contains compares
// with case here, so these names must match the pushed table names exactly.
const QStringList &registerTables()
{
    static const QStringList v{u"ZlSpInfo"_s, u"ZlCustom"_s, u"ZlEmployee"_s, u"ZlCKInfo"_s, u"ZlFeeClass"_s, u"ZlBank"_s};
    return v;
}

// Appends in the given order; the order of a table's columns is the order of its CREATE TABLE.
void add(std::vector<Column> &to, std::initializer_list<Column> cols)
{
    to.insert(to.end(), cols);
}

// The columns every bill header carries, then the ones of its type.
Table billHeader(const QString &code, int codeWidth, std::initializer_list<Column> own)
{
    // The header table is named by the bill code itself; its lines table is named by the same code
    // plus "_2".
    Table t{code, {}, {}};
    add(t.columns, {txt(u"BillCode"_s, codeWidth), when(u"dDate"_s), flag(u"IsSH"_s),
                    txt(u"SHMan"_s, 50), txt(u"OperMan"_s, 255), when(u"InputDate"_s),
                    when(u"LastDate"_s)});
    add(t.columns, own);
    // Last, where the upgrade of an older set adds it too.
    add(t.columns, {version()});
    // A bill number is unique within its header table; dDate gets a plain index.
    t.indexes = {{{u"BillCode"_s}, true}, {{u"dDate"_s}, false}};
    return t;
}

Table billLines(const QString &code, std::initializer_list<Column> own)
{
    // For example, CKJH gives CKJH_2. The pack-column and SpCode-index passes below pick line
    // tables by this suffix.
    Table t{code + u"_2"_s, {}, {}};
    // Many lines share one BillCode, so its index is not unique.
    add(t.columns, {txt(u"BillCode"_s, 255), num(u"SH"_s)});
    add(t.columns, own);
    t.indexes = {{{u"BillCode"_s}, false}};
    return t;
}

// The push order here is the order of accountSetStatements' output. The passes after the header
// and line tables change tables already in the vector, so they must stay after every push_back.
std::vector<Table> buildTables()
{
    std::vector<Table> v;
    v.push_back({u"ZlCompany"_s,
                 {txt(u"CompanyName"_s), txt(u"CompanyAddr"_s), txt(u"CompanyPhone"_s),
                  txt(u"CompanyFax"_s), txt(u"CompanyMan"_s), txt(u"CompanyEmail"_s),
                  txt(u"CompanyNote"_s), txt(u"CompanyUrl"_s), txt(u"CompanyYB"_s)},
                 {}});
    // Passwords and hint answers hold salted hashes, so those columns have no width.
    // Codes are unique without regard to case ("bob" beside "Bob"), also when two clients
    // add at once: the index is on the lowered code (codes are ASCII).
    v.push_back({u"ZlUserInfo"_s,
                 {txt(u"UserCode"_s, 10), txt(u"UserName"_s, 20), txt(u"UserPassWord"_s), txt(u"UserNote"_s, 255),
                  num(u"UseState"_s), txt(u"UserWenTi"_s, 50), txt(u"UserDaan"_s)},
                 {{{u"LOWER(UserCode)"_s}, true}}});
    // One row per catalogue entry, unique by MainKey; the rights upgrade inserts here the entries
    // it finds absent.
    v.push_back({u"ZlFunModule"_s,
                 {num(u"MainKey"_s), num(u"UpKey"_s), txt(u"ModuleEnName"_s),
                  txt(u"ModuleChName"_s), num(u"IfForm"_s)},
                 {{{u"MainKey"_s}, true}}});
    // The index on (UserCode, MainKey) is not unique, so the table itself accepts a second row for
    // a pair. The rights upgrade checks for an existing pair before it inserts.
    v.push_back({u"ZlUserModule"_s,
                 {txt(u"UserCode"_s), num(u"MainKey"_s), num(u"UpKey"_s), txt(u"ModuleEnName"_s),
                  txt(u"ModuleChName"_s), num(u"IfForm"_s), num(u"CanPop"_s)},
                 {{{u"UserCode"_s, u"MainKey"_s}, false}}});
    v.push_back(
        {u"ZlSpInfo"_s,
         {txt(u"SpCode"_s, 50), txt(u"SpName"_s, 50), txt(u"SpKg"_s, 50), num(u"ClassID"_s), txt(u"SpDw"_s, 255),
          money(u"SpPrice"_s), money(u"SpOutPrice"_s), txt(u"SpNote"_s, 255), money(u"SpCount"_s), when(u"InputDate"_s),
          when(u"LastModDate"_s), txt(u"OperMan"_s, 255), txt(u"SpState"_s, 255), money(u"SpCosPrice"_s),
          flt(u"SpLow"_s), flt(u"SpHi"_s), txt(u"SpColor"_s, 50), txt(u"SpPinPai"_s, 50), txt(u"SpSN"_s, 50)},
         // The code with the limits: the stock warnings read every goods' limits
         // from this index instead of from each row.
         {{{u"SpCode"_s}, true},
          {{u"ClassID"_s}, false},
          {{u"SpSN"_s}, false},
          {{u"SpCode"_s, u"SpLow"_s, u"SpHi"_s}, false}}});
    // MainID is a Counter, so each edition numbers it itself, with SERIAL or with AUTOINCREMENT.
    v.push_back({u"ZlSpClass"_s, {key(u"MainID"_s), num(u"ParentID"_s), txt(u"ClassName"_s)}, {}});
    // These single-column tables have no index, so the table accepts the same value twice.
    v.push_back({u"ZlSpColor"_s, {txt(u"SpColor"_s, 50)}, {}});
    v.push_back({u"ZlSpKg"_s, {txt(u"SpKg"_s, 50)}, {}});
    v.push_back({u"ZlSpPinPai"_s, {txt(u"SpPinPai"_s, 50)}, {}});
    v.push_back({u"ZlCustom"_s,
                 {txt(u"CusCode"_s, 50), txt(u"CusName"_s, 50), txt(u"CusMan"_s, 50),
                  txt(u"CusAddr"_s, 50), txt(u"CusPhone"_s, 50), txt(u"CusEmail"_s, 50),
                  txt(u"CusUrl"_s, 50), txt(u"CusFax"_s, 50), txt(u"CusNote"_s, 50),
                  txt(u"CusBank"_s, 255), txt(u"CusAccNo"_s, 255), txt(u"CusTaxNo"_s, 255),
                  txt(u"CusType"_s, 50), txt(u"CusState"_s, 255), when(u"InputDate"_s),
                  when(u"LastModDate"_s), txt(u"OperMan"_s, 255), money(u"YsMoney"_s),
                  money(u"YfMoney"_s), money(u"CusPrice"_s), num(u"ClassID"_s)},
                 {{{u"CusCode"_s}, true}, {{u"ClassID"_s}, false}}});
    v.push_back({u"ZlCustomClass"_s, {key(u"MainID"_s), num(u"ParentID"_s), txt(u"ClassName"_s)}, {}});
    v.push_back({u"ZlEmployee"_s,
                 {txt(u"EmpCode"_s, 50), txt(u"EmpName"_s, 50), txt(u"EmpSex"_s, 50),
                  txt(u"EmpPhone"_s, 50), txt(u"EmpAddr"_s, 50), when(u"EmpInDate"_s),
                  txt(u"EmpNote"_s, 50), txt(u"EmpState"_s, 255), txt(u"OperMan"_s, 255),
                  when(u"InputDate"_s), when(u"LastModDate"_s), num(u"ClassID"_s)},
                 {{{u"EmpCode"_s}, true}, {{u"ClassID"_s}, false}}});
    v.push_back({u"ZlEmployeeClass"_s, {key(u"MainID"_s), num(u"ParentID"_s), txt(u"ClassName"_s)}, {}});
    v.push_back({u"ZlCKInfo"_s,
                 {key(u"ID"_s), txt(u"CKName"_s, 50), txt(u"CKMan"_s, 50), txt(u"CKLinkMan"_s, 50),
                  txt(u"CKPhone"_s, 50), txt(u"CKAddr"_s, 50), txt(u"CKNote"_s, 50),
                  when(u"InputDate"_s), when(u"LastDate"_s), txt(u"OperMan"_s, 50)},
                 {}});
    v.push_back({u"ZlFeeClass"_s,
                 {key(u"ID"_s), txt(u"FeeName"_s, 255), txt(u"OperMan"_s, 255), when(u"InputDate"_s)},
                 {}});
    v.push_back({u"ZlBank"_s,
                 {key(u"iID"_s), txt(u"BankName"_s, 50), txt(u"BankCode"_s, 50), txt(u"BankAddr"_s, 50),
                  txt(u"BankMan"_s, 50), money(u"BankMoney"_s), money(u"BankInitMoney"_s),
                  txt(u"BankNote"_s, 255), txt(u"OperMan"_s, 50), when(u"InputDate"_s),
                  when(u"LastDate"_s)},
                 {}});
    // One stock row per StockID and SpCode pair, as the unique index enforces.
    v.push_back({u"StockInfo"_s,
                 {num(u"StockID"_s), txt(u"SpCode"_s, 50), txt(u"SpName"_s), txt(u"SpKg"_s), txt(u"SpDw"_s),
                  txt(u"SpColor"_s, 50), money(u"SpCount"_s), money(u"SpCosQty"_s), money(u"SpMoney"_s)},
                 // The goods code with the quantity: the stock warnings compare each goods'
                 // stock rows with its limits from the index alone.
                 {{{u"StockID"_s, u"SpCode"_s}, true}, {{u"SpCode"_s, u"SpCount"_s}, false}}});
    // Packing units of a goods item besides its base unit (箱 = 24 瓶): the factor to the
    // base unit, a bar code of their own (NULL when none, so the unique index lets many go
    // without) and optional prices per pack (NULL when not given).
    v.push_back({PackTable,
                 {key(u"ID"_s), txt(u"SpCode"_s, 50), txt(u"PackDw"_s, 50), money(u"PackRate"_s), txt(u"PackSN"_s, 50),
                  money(u"PackPrice"_s), money(u"PackOutPrice"_s)},
                 {{{u"SpCode"_s, u"PackDw"_s}, true}, {{u"PackSN"_s}, true}}});
    // A phone's document: its kind and header until the first scans make it a draft bill
    // (BillCode), and each batch of scans applied to it, both under the phone's own ids.
    v.push_back({FloorDocTable,
                 {txt(u"DocID"_s, 36), txt(u"Kind"_s, 10), txt(u"BillCode"_s, 50), num(u"CKid"_s),
                  txt(u"UnitCode"_s, 255), num(u"ClassID"_s), txt(u"DocNote"_s, 255), txt(u"UserCode"_s, 50),
                  when(u"InputDate"_s), when(u"LastDate"_s)},
                 {{{u"DocID"_s}, true}}});
    // Unique by BatchID; DocID is stored here without an index of its own.
    v.push_back({FloorBatchTable,
                 {txt(u"BatchID"_s, 36), txt(u"DocID"_s, 36), txt(u"UserCode"_s, 50), when(u"InputDate"_s)},
                 {{{u"BatchID"_s}, true}}});

    // Headers.
    auto tradeHeader = [](const QString &code, const QString &man, const QString &note, int w) {
        return billHeader(code, w,
                          {txt(man, 255), txt(note, 255), txt(u"UnitCode"_s, 255), txt(u"TheUnit"_s, 255),
                           txt(u"UnitAddr"_s, 255), txt(u"UnitPhone"_s, 255), txt(u"UnitMan"_s, 255),
                           num(u"CKid"_s), money(u"BillMoney"_s), money(u"GetedMoney"_s),
                           money(u"NotGetMoney"_s), txt(u"DBillCode"_s, 255), flag(u"IsOver"_s),
                           flag(u"IsPrint"_s), flag(u"IsFp"_s), txt(u"FpCode"_s, 50)});
    };
    // These bill headers use a BillCode width of 20.
    auto deptHeader = [](const QString &code) {
        return billHeader(code, 20,
                          {txt(u"JhMan"_s, 255), txt(u"JhNote"_s, 255), num(u"DeptID"_s),
                           txt(u"DeptName"_s, 50), num(u"CKid"_s), money(u"BillMoney"_s),
                           money(u"GetedMoney"_s), txt(u"OldBillCode"_s, 255)});
    };
    auto lendHeader = [](const QString &code) {
        return billHeader(code, 20,
                          {txt(u"JhMan"_s, 255), txt(u"JhNote"_s, 255), txt(u"CusCode"_s, 50),
                           txt(u"CusName"_s, 50), num(u"CKid"_s), money(u"BillMoney"_s),
                           money(u"GetedMoney"_s), txt(u"OldBillCode"_s, 255)});
    };
    // These bill headers use a BillCode width of 255.
    auto otherHeader = [](const QString &code, const QString &man, const QString &note,
                          const QString &remark) {
        return billHeader(code, 255,
                          {txt(man, 255), txt(note, 255), txt(remark, 255), num(u"CKid"_s),
                           flag(u"IsPrint"_s)});
    };
    auto settleHeader = [](const QString &code, const QString &man, const QString &note,
                           const QString &moneyCol) {
        return billHeader(code, 255,
                          {txt(man, 255), txt(note, 255), txt(u"UnitCode"_s, 255), txt(u"TheUnit"_s, 255),
                           money(moneyCol), money(u"GetedMoney"_s), num(u"BankID"_s),
                           txt(u"BankName"_s, 50), txt(u"BankCode"_s, 50)});
    };
    auto feeHeader = [](const QString &code, const QString &man, const QString &note, const QString &remark) {
        return billHeader(code, 255,
                          {txt(man, 255), txt(note, 255), txt(remark, 255), money(u"BillMoney"_s), num(u"BankID"_s),
                           txt(u"BankName"_s, 50), txt(u"BankCode"_s, 50), flag(u"IsPrint"_s)});
    };

    v.push_back(tradeHeader(u"CKJH"_s, u"JhMan"_s, u"JhNote"_s, 20));
    v.push_back(tradeHeader(u"CKTH"_s, u"ThMan"_s, u"ThNote"_s, 255));
    v.push_back(tradeHeader(u"SXCH"_s, u"SXMan"_s, u"SxNote"_s, 255));
    v.push_back(tradeHeader(u"SXTH"_s, u"SXMan"_s, u"SxNote"_s, 255));
    // SCRK, LRCH and LRTH share the header with DeptID and DeptName.
    for (const auto &c : {u"SCRK"_s, u"LRCH"_s, u"LRTH"_s})
        v.push_back(deptHeader(c));
    // JHRK, JHCH, JCRK and JRHC share the header with CusCode and CusName.
    for (const auto &c : {u"JHRK"_s, u"JHCH"_s, u"JCRK"_s, u"JRHC"_s})
        v.push_back(lendHeader(c));
    v.push_back(otherHeader(u"SPRK"_s, u"RKMan"_s, u"RKNote"_s, u"RKRemark"_s));
    v.push_back(otherHeader(u"SPCK"_s, u"CKMan"_s, u"CKNote"_s, u"CKRemark"_s));
    v.push_back(otherHeader(u"KCPD"_s, u"PDMan"_s, u"PDNote"_s, u"PDRemark"_s));
    // CKDB has a header of its own, with OutCK and InCK and their names, and no unit or money
    // columns.
    v.push_back(billHeader(u"CKDB"_s, 255,
                           {txt(u"DBMan"_s, 255), txt(u"DBNote"_s, 255), num(u"OutCK"_s),
                            txt(u"OutCKName"_s, 50), num(u"InCK"_s), txt(u"InCKName"_s, 50),
                            flag(u"IsPrint"_s)}));
    v.push_back(settleHeader(u"SXSK"_s, u"SKMan"_s, u"SKNote"_s, u"SKMoney"_s));
    v.push_back(settleHeader(u"JHFK"_s, u"FKMan"_s, u"FKNote"_s, u"FKMoney"_s));
    v.push_back(feeHeader(u"SRDJ"_s, u"SRMan"_s, u"SRNote"_s, u"SRRemark"_s));
    v.push_back(feeHeader(u"ZCDJ"_s, u"ZCMan"_s, u"ZCNote"_s, u"ZCRemark"_s));

    // Lines.
    for (const auto &c : {u"CKJH"_s, u"CKTH"_s, u"SXCH"_s, u"SXTH"_s})
        v.push_back(billLines(c, {txt(u"SpCode"_s, 255), txt(u"SpName"_s, 255), txt(u"SpKg"_s, 255),
                                  txt(u"SpDw"_s, 255), money(u"SpQty"_s), money(u"SpPrice"_s),
                                  money(u"SpMoney"_s), txt(u"SpNote"_s, 255), txt(u"SpColor"_s, 50),
                                  money(u"JK"_s), money(u"JKPrice"_s)}));
    for (const auto &c : {u"SCRK"_s, u"LRCH"_s, u"LRTH"_s, u"JHRK"_s, u"JHCH"_s, u"JCRK"_s,
                          u"JRHC"_s, u"SPRK"_s, u"SPCK"_s, u"CKDB"_s}) {
        // Only SPRK and SPCK lines keep SpQty as Float, which is DOUBLE PRECISION or REAL. The
        // other lines in this loop store it as Money, which is NUMERIC(19,4) on the server.
        const bool floatQty = c == u"SPRK"_s || c == u"SPCK"_s;
        v.push_back(billLines(c, {txt(u"SpCode"_s, 255), txt(u"SpName"_s, 255), txt(u"SpKg"_s, 255),
                                  txt(u"SpDw"_s, 255),
                                  floatQty ? flt(u"SpQty"_s) : money(u"SpQty"_s),
                                  money(u"SpPrice"_s), money(u"SpMoney"_s), txt(u"SpNote"_s, 255),
                                  txt(u"SpColor"_s, 50)}));
    }
    // Stock-take lines hold SpPDQty and SpSysQty as Money and SpQty as Float.
    v.push_back(billLines(u"KCPD"_s, {txt(u"SpCode"_s, 255), txt(u"SpName"_s, 255), txt(u"SpKg"_s, 255),
                                      txt(u"SpDw"_s, 255), money(u"SpPDQty"_s), money(u"SpSysQty"_s),
                                      flt(u"SpQty"_s), txt(u"SpNote"_s, 255), txt(u"SpColor"_s, 50)}));
    // Settlement lines refer to the settled bill by BusBillCode and have no goods columns.
    for (const auto &c : {u"SXSK"_s, u"JHFK"_s})
        v.push_back(billLines(c, {txt(u"BusBillCode"_s, 255), txt(u"BillType"_s, 255),
                                  money(u"BillMoney"_s), money(u"GetedMoney"_s),
                                  money(u"NotGetMoney"_s), money(u"ThisGet"_s), txt(u"GetNote"_s, 255)}));
    for (const auto &c : {u"SRDJ"_s, u"ZCDJ"_s})
        v.push_back(billLines(c, {txt(u"FeeName"_s, 255), money(u"FeeMoney"_s), txt(u"FeeNote"_s, 255)}));
    // The registers' rows are edited in dialogs as the bills are in windows: a save checks
    // that nobody changed the row since the dialog read it.
    for (auto &t : v)
        if (registerTables().contains(t.name))
            t.columns.push_back(version());
    // A goods line entered in a packing unit keeps the unit and the count in it beside the
    // base-unit quantity it posts (empty unit: entered in the base unit); a stock-take line
    // counted in a packing unit keeps them beside its counted quantity.
    for (auto &t : v)
        if (t.name.endsWith(u"_2"_s) && t.column(u"SpQty"_s))
            add(t.columns, {txt(PackUnitColumn, 50), money(PackCountColumn)});
    // Settled bills are looked up by number when an un-audit checks them. The goods lines
    // are found by goods code: the in/out ledger of one item, the reports' goods filter and
    // the check before goods are deleted read a handful of lines instead of every line.
    for (auto &t : v) {
        if (t.name == u"SXSK_2"_s || t.name == u"JHFK_2"_s)
            t.indexes.push_back({{u"BusBillCode"_s}, false});
        else if (t.name.endsWith(u"_2"_s) && t.column(u"SpCode"_s))
            t.indexes.push_back({{u"SpCode"_s}, false});
    }
    return v;
}

QString columnType(const Column &c, Edition e)
{
    // Only the server edition takes the PostgreSQL forms; every other edition gets the SQLite
    // forms.
    const bool pg = e == Edition::Server;
    switch (c.type) {
    case T::Text:
        // For example, txt("SpCode", 50) gives VARCHAR(50) on the server and "TEXT CHECK
        // (length(SpCode) <= 50)" on SQLite.
        if (pg)
            return c.width > 0 ? u"VARCHAR(%1)"_s.arg(c.width) : u"TEXT"_s;
        // SQLite does not enforce a width; the check makes an overlong text fail on both.
        return c.width > 0 ? u"TEXT CHECK (length(%1) <= %2)"_s.arg(c.name).arg(c.width) : u"TEXT"_s;
    case T::Integer:
        return c.zeroDefault ? u"INTEGER NOT NULL DEFAULT 0"_s : u"INTEGER"_s;
    case T::Counter:
        // Both forms declare a primary key, and each table built here has at most one Counter.
        return pg ? u"SERIAL PRIMARY KEY"_s : u"INTEGER PRIMARY KEY AUTOINCREMENT"_s;
    case T::Money:
        // NUMERIC(19,4) keeps four decimals exactly on the server, while SQLite stores a REAL.
        // Both forms default to 0.
        return pg ? u"NUMERIC(19,4) DEFAULT 0"_s : u"REAL DEFAULT 0"_s;
    case T::Float:
        return pg ? u"DOUBLE PRECISION DEFAULT 0"_s : u"REAL DEFAULT 0"_s;
    case T::Boolean:
        // SQLite has no boolean type here, so a flag is an INTEGER that defaults to 0.
        return pg ? u"BOOLEAN DEFAULT FALSE"_s : u"INTEGER DEFAULT 0"_s;
    case T::DateTime:
        // On SQLite a date and time is stored as TEXT.
        return pg ? u"TIMESTAMP"_s : u"TEXT"_s;
    }
    // Reached only for a value outside the listed ColumnType cases, and returns an empty type.
    return {};
}

} // namespace

// Returns a pointer into columns, so it lives as long as the table does; for the static tables
// that is the whole run. Returns nullptr when no name matches.
const Column *Table::column(const QString &n) const
{
    for (const auto &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const std::vector<Table> &accountSetTables()
{
    // Built on the first call only, so every later caller and every pointer from findTable sees
    // the same vector.
    static const std::vector<Table> tables = buildTables();
    return tables;
}

// Kept apart from accountSetTables, so neither findTable nor accountSetStatements includes it.
const Table &multiDbTable()
{
    static const Table t{u"MultiDBTable"_s,
                         {txt(u"DBName"_s), txt(u"DBPwd"_s), when(u"DBData"_s), txt(u"DBNote"_s)},
                         {{{u"DBName"_s}, true}}};
    return t;
}

// A linear search over the account set tables, comparing names without case; returns nullptr when
// none matches.
const Table *findTable(const QString &name)
{
    for (const auto &t : accountSetTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString columnDefinition(const Column &c, Edition e)
{
    return c.name + u' ' + columnType(c, e);
}

QStringList createStatements(const Table &table, Edition edition)
{
    QStringList cols;
    for (const auto &c : table.columns)
        cols << c.name + u' ' + columnType(c, edition);
    // Writes one column per line, indented by two spaces, in the table's column order.
    QStringList out{u"CREATE TABLE "_s + table.name + u" (\n  "_s + cols.join(u",\n  "_s) + u"\n)"_s};
    for (const auto &ix : table.indexes)
        out << createIndexStatement(table, ix);
    return out;
}

// For example, LOWER(UserCode) on ZlUserInfo gives ix_ZlUserInfo_LOWERUserCode. Several columns
// are joined with '_', as in ix_ZlSpInfo_SpCode_SpLow_SpHi.
QString indexName(const Table &table, const Index &index)
{
    // An expression such as LOWER(UserCode) names its index without the brackets.
    return u"ix_"_s + table.name + u'_' + index.columns.join(u'_').remove(u'(').remove(u')');
}

// With ifNotExists the same text can run again on a set that already has the index. For example,
// ZlFunModule's index gives "CREATE UNIQUE INDEX ix_ZlFunModule_MainKey ON ZlFunModule (MainKey)".
QString createIndexStatement(const Table &table, const Index &index, bool ifNotExists)
{
    return (index.unique ? u"CREATE UNIQUE INDEX "_s : u"CREATE INDEX "_s)
           + (ifNotExists ? u"IF NOT EXISTS "_s : QString()) + indexName(table, index) + u" ON "_s + table.name
           + u" ("_s + index.columns.join(u", "_s) + u')';
}

// Each table's CREATE TABLE comes before its own indexes, and tables follow the order of
// buildTables.
QStringList accountSetStatements(Edition edition)
{
    QStringList out;
    for (const auto &t : accountSetTables())
        out << createStatements(t, edition);
    return out;
}

const QStringList &billTableCodes()
{
    // The same nineteen codes whose header tables buildTables creates; each of them also has a
    // lines table named by the code plus "_2".
    static const QStringList codes{u"CKJH"_s, u"CKTH"_s, u"SXCH"_s, u"SXTH"_s, u"SCRK"_s,
                                   u"LRCH"_s, u"LRTH"_s, u"JHRK"_s, u"JHCH"_s, u"JCRK"_s,
                                   u"JRHC"_s, u"SPRK"_s, u"SPCK"_s, u"CKDB"_s, u"KCPD"_s,
                                   u"SXSK"_s, u"JHFK"_s, u"SRDJ"_s, u"ZCDJ"_s};
    return codes;
}

// Returns 0 for an unknown table or column, for a column that is not Text, and for a text column
// without a width. For example, ("ZlSpInfo", "SpCode") gives 50 and ("ZlSpInfo", "SpPrice") gives
// 0.
int textWidth(const QString &table, const QString &column)
{
    const Table *t = findTable(table);
    if (!t)
        return 0;
    const Column *c = t->column(column);
    return c && c->type == ColumnType::Text ? c->width : 0;
}

} // namespace mx::schema
