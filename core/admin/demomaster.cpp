// The demo company's master data: company, goods and their pick lists, partners, staff,
// warehouses, fee items and bank accounts.
#include "core/admin/demoworld.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace mx::demo {

namespace {

// A leaf class of the goods tree: its items, their specifications, unit and price range
// (yuan) of one piece.
struct Leaf {
    // `top` names the root class a leaf hangs under. writeGoods adds a new root only when `top`
    // changes from the previous leaf, so leaves sharing a root must stay next to each other in the
    // table.
    QString top, name;
    QStringList items, specs;
    QString unit;
    // Inclusive range, in yuan, from which writeGoods draws one base price per item.
    int priceLo, priceHi;
};

// Built once on first call and kept; the order of leaves, items and specs fixes the goods codes
// and the order of random draws. 15 leaves × 5 items × 4 specs gives the 300 goods.
const std::vector<Leaf> &leaves()
{
    static const std::vector<Leaf> l = {
        {u"办公用品"_s,
         u"纸张本册"_s,
         {u"复印纸"_s, u"笔记本"_s, u"便利贴"_s, u"信封"_s, u"收据本"_s},
         {u"A4"_s, u"A5"_s, u"B5"_s, u"16开"_s},
         u"包"_s,
         3,
         40},
        {u"办公用品"_s,
         u"书写工具"_s,
         {u"中性笔"_s, u"圆珠笔"_s, u"记号笔"_s, u"荧光笔"_s, u"铅笔"_s},
         {u"0.5mm"_s, u"0.7mm"_s, u"1.0mm"_s, u"粗头"_s},
         u"支"_s,
         1,
         12},
        {u"办公用品"_s,
         u"文件管理"_s,
         {u"文件夹"_s, u"档案盒"_s, u"资料册"_s, u"文件袋"_s, u"长尾夹"_s},
         {u"A4单夹"_s, u"A4双夹"_s, u"55mm"_s, u"75mm"_s},
         u"个"_s,
         2,
         30},
        {u"电脑耗材"_s,
         u"打印耗材"_s,
         {u"硒鼓"_s, u"墨盒"_s, u"色带"_s, u"碳粉"_s, u"标签纸"_s},
         {u"黑色"_s, u"彩色"_s, u"标准容量"_s, u"大容量"_s},
         u"个"_s,
         30,
         380},
        {u"电脑耗材"_s,
         u"存储设备"_s,
         {u"U盘"_s, u"移动硬盘"_s, u"存储卡"_s, u"固态硬盘"_s, u"光盘"_s},
         {u"32G"_s, u"64G"_s, u"128G"_s, u"256G"_s},
         u"个"_s,
         20,
         600},
        {u"电脑耗材"_s,
         u"电脑配件"_s,
         {u"键盘"_s, u"鼠标"_s, u"鼠标垫"_s, u"耳机"_s, u"数据线"_s},
         {u"有线"_s, u"无线"_s, u"蓝牙"_s, u"USB-C"_s},
         u"个"_s,
         10,
         260},
        {u"日用百货"_s,
         u"清洁用品"_s,
         {u"洗手液"_s, u"洗洁精"_s, u"消毒液"_s, u"垃圾袋"_s, u"拖把"_s},
         {u"500ml"_s, u"1L"_s, u"2L"_s, u"家庭装"_s},
         u"瓶"_s,
         5,
         60},
        {u"日用百货"_s,
         u"生活纸品"_s,
         {u"抽纸"_s, u"卷纸"_s, u"湿巾"_s, u"擦手纸"_s, u"餐巾纸"_s},
         {u"单包"_s, u"3包装"_s, u"6包装"_s, u"整箱"_s},
         u"提"_s,
         4,
         80},
        {u"日用百货"_s,
         u"厨房用品"_s,
         {u"保鲜膜"_s, u"一次性杯"_s, u"纸盘"_s, u"保温杯"_s, u"水壶"_s},
         {u"小号"_s, u"中号"_s, u"大号"_s, u"特大号"_s},
         u"个"_s,
         3,
         120},
        {u"五金工具"_s,
         u"手动工具"_s,
         {u"螺丝刀"_s, u"扳手"_s, u"钳子"_s, u"卷尺"_s, u"美工刀"_s},
         {u"6寸"_s, u"8寸"_s, u"10寸"_s, u"套装"_s},
         u"把"_s,
         8,
         150},
        {u"五金工具"_s,
         u"电动工具"_s,
         {u"电钻"_s, u"角磨机"_s, u"电锤"_s, u"热风枪"_s, u"电动螺丝刀"_s},
         {u"500W"_s, u"800W"_s, u"1200W"_s, u"锂电款"_s},
         u"台"_s,
         120,
         900},
        {u"五金工具"_s,
         u"紧固件"_s,
         {u"自攻螺丝"_s, u"膨胀螺栓"_s, u"六角螺母"_s, u"平垫片"_s, u"铆钉"_s},
         {u"M4"_s, u"M6"_s, u"M8"_s, u"M10"_s},
         u"盒"_s,
         5,
         45},
        {u"电工电料"_s,
         u"电线电缆"_s,
         {u"护套线"_s, u"网线"_s, u"电源线"_s, u"单芯线"_s, u"同轴电缆"_s},
         {u"1.5平方"_s, u"2.5平方"_s, u"4平方"_s, u"超五类"_s},
         u"卷"_s,
         40,
         420},
        {u"电工电料"_s,
         u"开关插座"_s,
         {u"单开开关"_s, u"双开开关"_s, u"五孔插座"_s, u"排插"_s, u"地插"_s},
         {u"86型"_s, u"118型"_s, u"3米线"_s, u"5米线"_s},
         u"个"_s,
         6,
         90},
        {u"电工电料"_s,
         u"照明灯具"_s,
         {u"LED灯泡"_s, u"吸顶灯"_s, u"灯管"_s, u"台灯"_s, u"应急灯"_s},
         {u"9W"_s, u"18W"_s, u"24W"_s, u"36W"_s},
         u"只"_s,
         8,
         260},
    };
    return l;
}

// Pick lists written as master data; each goods draws one colour and one brand from them.
const QStringList Colours = {u"黑色"_s, u"白色"_s, u"灰色"_s, u"红色"_s, u"蓝色"_s, u"银色"_s};
const QStringList Brands = {u"晨光"_s, u"得力"_s, u"恒达"_s, u"华美"_s, u"远航"_s, u"金星"_s};
// Cities and Words make partner names and addresses; Surnames and Given make contact and staff
// names.
const QStringList Cities = {u"上海"_s, u"广州"_s, u"深圳"_s, u"杭州"_s, u"南京"_s,
                            u"苏州"_s, u"天津"_s, u"成都"_s, u"武汉"_s, u"宁波"_s};
const QStringList Words = {u"晨光"_s, u"恒达"_s, u"华美"_s, u"远航"_s, u"同心"_s, u"金星"_s, u"宏发"_s,
                           u"鑫源"_s, u"佳和"_s, u"永盛"_s, u"瑞丰"_s, u"德信"_s, u"安泰"_s, u"众诚"_s,
                           u"利民"_s, u"兴隆"_s, u"博远"_s, u"正泰"_s, u"嘉禾"_s, u"天成"_s, u"万通"_s,
                           u"信达"_s, u"明辉"_s, u"丰源"_s, u"新程"_s};
const QStringList Surnames = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"赵"_s, u"黄"_s, u"周"_s, u"吴"_s};
const QStringList Given = {u"伟"_s, u"芳"_s, u"娜"_s, u"敏"_s, u"静"_s, u"强"_s,
                           u"磊"_s, u"洋"_s, u"艳"_s, u"勇"_s, u"军"_s, u"杰"_s};

// Uniform in [0, n); n must be above zero. Every call uses the shared generator, so adding,
// removing or reordering any draw in this file changes all data drawn after it for a given seed.
int pick(QRandomGenerator &rng, int n)
{
    return int(rng.bounded(n));
}

QString phone(QRandomGenerator &rng)
{
    // Area part 10..99 after a leading 0, and an eight-digit number 60000000..99999998.
    return u"0%1-%2"_s.arg(10 + pick(rng, 90)).arg(60000000 + pick(rng, 39999999));
}

// Appends RETURNING to the insert and reads the new row's key from the single value it returns.
int insertId(Database &db, const QString &sql, const QVariantMap &params, const QString &key)
{
    return db.scalar(sql + u" RETURNING "_s + key, params).toInt();
}

void writeGoods(Database &db, QRandomGenerator &rng, const QString &oper, const QDateTime &when, DemoWorld &w)
{
    QSqlQuery list = db.prepare(u"INSERT INTO ZlSpColor (SpColor) VALUES (:v)"_s);
    for (const auto &c : Colours)
        db.run(list, {{u":v"_s, c}});
    list = db.prepare(u"INSERT INTO ZlSpPinPai (SpPinPai) VALUES (:v)"_s);
    for (const auto &b : Brands)
        db.run(list, {{u":v"_s, b}});
    // The contains check lists each specification once across all leaves, in first-seen order.
    QStringList specs;
    for (const auto &leaf : leaves())
        for (const auto &s : leaf.specs)
            if (!specs.contains(s))
                specs << s;
    list = db.prepare(u"INSERT INTO ZlSpKg (SpKg) VALUES (:v)"_s);
    for (const auto &s : specs)
        db.run(list, {{u":v"_s, s}});

    const QString classSql = u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (:p, :n)"_s;
    // Stock count and both limits start at zero; writeStockLimits sets the limits once the bills
    // have posted stock. The cost price starts equal to the purchase price, because :price is
    // bound to both columns.
    QSqlQuery ins =
        db.prepare(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, ClassID, SpDw, SpPrice, SpOutPrice, SpNote, SpCount, "
                   u"InputDate, LastModDate, OperMan, SpState, SpCosPrice, SpLow, SpHi, SpColor, SpPinPai, SpSN) "
                   u"VALUES (:code, :name, :kg, :cls, :dw, :price, :out, :note, 0, :t, :t, :op, '启用', :price, 0, 0, "
                   u":colour, :brand, :sn)"_s);
    QString top;
    int topId = 0;
    for (const auto &leaf : leaves()) {
        if (leaf.top != top) {
            top = leaf.top;
            // ParentID 0 makes the row a root class.
            topId = insertId(db, classSql, {{u":p"_s, 0}, {u":n"_s, top}}, u"MainID"_s);
        }
        const int leafId = insertId(db, classSql, {{u":p"_s, topId}, {u":n"_s, leaf.name}}, u"MainID"_s);
        for (const auto &item : leaf.items) {
            // One base per item, so all four specs of an item scale from the same price.
            const int base = leaf.priceLo + pick(rng, leaf.priceHi - leaf.priceLo + 1);
            for (int s = 0; s < leaf.specs.size(); ++s) {
                // One-based running number, giving codes SP0001 to SP0300 in the order the goods
                // are made.
                const int n = int(w.goods.size()) + 1;
                DemoGoods g;
                g.code = u"SP%1"_s.arg(n, 4, 10, QChar(u'0'));
                const QString brand = Brands[pick(rng, int(Brands.size()))];
                g.name = brand + item;
                g.kg = leaf.specs[s];
                g.dw = leaf.unit;
                // Bigger specifications cost a little more; prices in whole jiao.
                g.price = Money::fromUnits(qint64(base * (10 + 3 * s)) * 1000);
                // Markup of 125 to 144 percent, then truncated to a multiple of 1000 units, the
                // same grain as the purchase price. Example: 192000 units at 130 gives 249600,
                // which becomes 249000.
                g.outPrice = Money::fromUnits(g.price.units() * (125 + pick(rng, 20)) / 100 / 1000 * 1000);
                db.run(ins, {{u":code"_s, g.code},
                             {u":name"_s, g.name},
                             {u":kg"_s, g.kg},
                             {u":cls"_s, leafId},
                             {u":dw"_s, g.dw},
                             {u":price"_s, g.price.toVariant()},
                             {u":out"_s, g.outPrice.toVariant()},
                             {u":note"_s, n % 9 == 0 ? u"畅销款"_s : QString()},
                             {u":t"_s, when},
                             {u":op"_s, oper},
                             {u":colour"_s, Colours[pick(rng, int(Colours.size()))]},
                             {u":brand"_s, brand},
                             {u":sn"_s, u"69%1"_s.arg(31000000000LL + n * 7919LL)}});
                w.goods.push_back(g);
            }
        }
    }
    // Two goods in three move in bills; the rest are listed but never bought.
    for (int i = 0; i < int(w.goods.size()); ++i)
        if (i % 3 != 2)
            w.traded.push_back(i);
}

void writePartners(Database &db, QRandomGenerator &rng, const QString &oper, const QDateTime &when, DemoWorld &w)
{
    const QString classSql = u"INSERT INTO ZlCustomClass (ParentID, ClassName) VALUES (:p, :n)"_s;
    // Two roots, suppliers and customers; customers split further into wholesale and retail
    // subclasses.
    const int supplierClass = insertId(db, classSql, {{u":p"_s, 0}, {u":n"_s, u"供应商"_s}}, u"MainID"_s);
    const int customerClass = insertId(db, classSql, {{u":p"_s, 0}, {u":n"_s, u"客户"_s}}, u"MainID"_s);
    const int wholesale = insertId(db, classSql, {{u":p"_s, customerClass}, {u":n"_s, u"批发客户"_s}}, u"MainID"_s);
    const int retail = insertId(db, classSql, {{u":p"_s, customerClass}, {u":n"_s, u"零售客户"_s}}, u"MainID"_s);
    // Receivable and payable balances start at zero, so every balance later comes from the bills.
    QSqlQuery ins = db.prepare(
        u"INSERT INTO ZlCustom (CusCode, CusName, CusMan, CusAddr, CusPhone, CusNote, CusState, InputDate, "
        u"LastModDate, OperMan, YsMoney, YfMoney, CusPrice, ClassID) VALUES (:code, :name, :man, :addr, :phone, "
        u"'', '启用', :t, :t, :op, 0, 0, 1, :cls)"_s);
    const QStringList supplierKinds = {u"商贸有限公司"_s, u"实业有限公司"_s, u"文具制造有限公司"_s, u"电器有限公司"_s};
    const QStringList customerKinds = {u"超市"_s, u"办公用品店"_s, u"科技有限公司"_s, u"物业管理有限公司"_s,
                                       u"五金店"_s};
    // The first 15 partners are suppliers GYS001 to GYS015. The other 25 are customers KH001 to
    // KH025, since p − 14 maps p = 15 to 1.
    for (int p = 0; p < 40; ++p) {
        const bool supplier = p < 15;
        DemoPartner d;
        d.code = supplier ? u"GYS%1"_s.arg(p + 1, 3, 10, QChar(u'0')) : u"KH%1"_s.arg(p - 14, 3, 10, QChar(u'0'));
        const QString city = Cities[pick(rng, int(Cities.size()))];
        // Words is taken in turn by p, not drawn, so among 40 partners the same word comes back
        // after 25; the city and kind draws tell such names apart.
        d.name = city + Words[p % Words.size()]
                 + (supplier ? supplierKinds[pick(rng, int(supplierKinds.size()))]
                             : customerKinds[pick(rng, int(customerKinds.size()))]);
        d.man = Surnames[pick(rng, int(Surnames.size()))] + Given[pick(rng, int(Given.size()))];
        d.addr = city + u"市"_s + Words[pick(rng, int(Words.size()))] + u"路%1号"_s.arg(1 + pick(rng, 300));
        d.phone = phone(rng);
        db.run(ins, {{u":code"_s, d.code},
                     {u":name"_s, d.name},
                     {u":man"_s, d.man},
                     {u":addr"_s, d.addr},
                     {u":phone"_s, d.phone},
                     {u":t"_s, when},
                     {u":op"_s, oper},
                     {u":cls"_s, supplier ? supplierClass
                                 : p % 3  ? retail
                                          : wholesale}});
        (supplier ? w.suppliers : w.customers).push_back(d);
    }
}

void writeStaff(Database &db, QRandomGenerator &rng, const QString &oper, const QDateTime &when, DemoWorld &w)
{
    const QStringList depts = {u"采购部"_s, u"销售部"_s, u"仓储部"_s, u"生产部"_s, u"财务部"_s, u"行政部"_s};
    QSqlQuery emp = db.prepare(
        u"INSERT INTO ZlEmployee (EmpCode, EmpName, EmpSex, EmpPhone, EmpAddr, EmpInDate, EmpNote, EmpState, "
        u"OperMan, InputDate, LastModDate, ClassID) VALUES (:code, :name, :sex, :phone, '', :in, '', '在职', :op, "
        u":t, :t, :cls)"_s);
    // Running employee number over all departments, giving codes YG001 to YG012 for six
    // departments of two.
    int n = 0;
    for (int d = 0; d < depts.size(); ++d) {
        const int id = insertId(db, u"INSERT INTO ZlEmployeeClass (ParentID, ClassName) VALUES (0, :n)"_s,
                                {{u":n"_s, depts[d]}}, u"MainID"_s);
        // Only the departments at positions 3 and 5 go into the list the bills use, keyed as
        // "MainID)ClassName".
        if (d == 3 || d == 5)
            w.departments << QString::number(id) + u')' + depts[d];
        for (int e = 0; e < 2; ++e, ++n) {
            // Names come from n, not from the generator. The first employee of each department
            // gets a two-character name; the second gets a third character.
            const QString name = Surnames[n % Surnames.size()] + Given[(n * 5 + 3) % Given.size()]
                                 + (e ? Given[(n + 1) % Given.size()] : QString());
            db.run(emp, {{u":code"_s, u"YG%1"_s.arg(n + 1, 3, 10, QChar(u'0'))},
                         {u":name"_s, name},
                         {u":sex"_s, n % 2 ? u"女性"_s : u"男性"_s},
                         {u":phone"_s, u"13%1"_s.arg(900000000 + pick(rng, 99999999))},
                         {u":in"_s, when.date().addDays(-400 - pick(rng, 1500))},
                         {u":op"_s, oper},
                         {u":t"_s, when},
                         {u":cls"_s, id}});
            // Departments 0, 1 and 4 give buyers, sellers and accountants. All the rest (2, 3 and
            // 5) give keepers, so the keepers list holds six names.
            QStringList *task = d == 0 ? &w.buyers : d == 1 ? &w.sellers : d == 4 ? &w.accountants : &w.keepers;
            *task << name;
        }
    }
}

void writePlaces(Database &db, QRandomGenerator &rng, const QString &oper, const QDateTime &when, DemoWorld &w)
{
    const QStringList names = {u"总仓"_s, u"东区仓"_s, u"西区仓"_s};
    const QStringList addrs = {u"工业园区一号路8号"_s, u"东环路126号"_s, u"西城大道58号"_s};
    // Each warehouse gets a keeper in turn. qMax keeps the modulo off zero when there are no
    // keepers, and value() then gives an empty name.
    for (int i = 0; i < names.size(); ++i) {
        const int id = insertId(
            db,
            u"INSERT INTO ZlCKInfo (CKName, CKMan, CKLinkMan, CKPhone, CKAddr, CKNote, InputDate, LastDate, OperMan) "
            u"VALUES (:n, :man, :man, :phone, :addr, '', :t, :t, :op)"_s,
            {{u":n"_s, names[i]},
             {u":man"_s, w.keepers.value(i % qMax(1, int(w.keepers.size())))},
             {u":phone"_s, phone(rng)},
             {u":addr"_s, addrs[i]},
             {u":t"_s, when},
             {u":op"_s, oper}},
            u"ID"_s);
        // Ids and names are pushed in the same order, so DemoWorld::warehouse(i) pairs the id and
        // the name of the same row.
        w.warehouseIds.push_back(id);
        w.warehouseNames << names[i];
    }
    w.incomeFees = {u"废品回收收入"_s, u"利息收入"_s, u"维修服务收入"_s};
    w.expenseFees = {u"房租"_s, u"水电费"_s, u"员工工资"_s, u"运输费"_s, u"办公费"_s};
    QSqlQuery fee = db.prepare(u"INSERT INTO ZlFeeClass (FeeName, OperMan, InputDate) VALUES (:n, :op, :t)"_s);
    // Income and expense items go into the same table; only the two lists kept in the world tell
    // them apart.
    for (const auto &f : w.incomeFees + w.expenseFees)
        db.run(fee, {{u":n"_s, f}, {u":op"_s, oper}, {u":t"_s, when}});
    const QStringList banks = {u"工商银行基本户"_s, u"现金账户"_s};
    const QStringList numbers = {u"6222021001234567890"_s, u"XJ-001"_s};
    // Opening balances, given to Money::fromInt in whole units; BankMoney itself starts at zero.
    const qint64 opening[] = {2500000, 50000};
    for (int i = 0; i < banks.size(); ++i) {
        const int id =
            insertId(db,
                     u"INSERT INTO ZlBank (BankName, BankCode, BankAddr, BankMan, BankMoney, BankInitMoney, BankNote, "
                     u"OperMan, InputDate, LastDate) VALUES (:n, :c, '', :man, 0, :init, '', :op, :t, :t)"_s,
                     {{u":n"_s, banks[i]},
                      {u":c"_s, numbers[i]},
                      {u":man"_s, w.accountants.value(0)},
                      {u":init"_s, Money::fromInt(opening[i]).toVariant()},
                      {u":op"_s, oper},
                      {u":t"_s, when}},
                     u"iID"_s);
        // Kept as "iID)BankName)BankCode", the form the bills expect.
        w.banks << QString::number(id) + u')' + banks[i] + u')' + numbers[i];
    }
}

} // namespace

DemoWorld writeMasterData(Database &db, QRandomGenerator &rng, const QString &oper, const QDate &anchor)
{
    DemoWorld w;
    // Everything was entered before the first bill.
    const QDateTime when(anchor.addDays(-200), QTime(9, 0));
    // commit is reached only after every write returns; a DbError from any of them leaves the
    // transaction uncommitted.
    Transaction tx(db);
    // The company row is written only when the account set has none yet, so an existing one is
    // kept.
    if (db.scalar(u"SELECT COUNT(*) FROM ZlCompany"_s).toInt() == 0)
        db.exec(u"INSERT INTO ZlCompany (CompanyName, CompanyAddr, CompanyPhone, CompanyFax, CompanyMan, "
                u"CompanyEmail, CompanyNote, CompanyUrl, CompanyYB) VALUES ('演示商贸有限公司', "
                u"'上海市浦东新区演示路88号', '021-55550000', '021-55550001', '王经理', 'demo@example.com', "
                u"'演示数据，可随意修改', 'www.example.com', '200000')"_s);
    writeGoods(db, rng, oper, when, w);
    writePartners(db, rng, oper, when, w);
    // Staff must come before places, because writePlaces reads the keepers and accountants that
    // writeStaff fills.
    writeStaff(db, rng, oper, when, w);
    writePlaces(db, rng, oper, when, w);
    tx.commit();
    return w;
}

void writeStockLimits(Database &db, QRandomGenerator &rng, const DemoWorld &w)
{
    // The largest and smallest stock row of each goods that has one.
    struct Range {
        Money lo, hi;
    };
    QHash<QString, Range> ranges;
    // Read before the transaction, from the stock the audited bills left: one row per goods that
    // has stock anywhere.
    QSqlQuery q =
        db.exec(u"SELECT SpCode, MIN(SpCount), MAX(SpCount) FROM StockInfo GROUP BY SpCode ORDER BY SpCode"_s);
    while (Database::next(q))
        ranges.insert(q.value(0).toString(), {Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2))});
    Transaction tx(db);
    QSqlQuery set = db.prepare(u"UPDATE ZlSpInfo SET SpLow = :lo, SpHi = :hi WHERE SpCode = :c"_s);
    for (const auto &g : w.goods) {
        // Defaults for goods with no stock row, such as those never traded.
        double lo = 5, hi = 2000;
        if (const auto it = ranges.constFind(g.code); it != ranges.cend()) {
            // One roll in twenty per stocked goods; only goods that have a stock row use a draw.
            const int roll = int(rng.bounded(20));
            if (roll == 0) // running short in every warehouse
                lo = std::floor(it->hi.toDouble()) + 20 + rng.bounded(30);
            else if (roll == 1 && it->hi > Money::fromInt(4)) // overstocked somewhere
                hi = std::floor(it->hi.toDouble() / 2);
            else
                hi = std::max(hi, std::ceil(it->hi.toDouble()) + 100);
        }
        db.run(set, {{u":lo"_s, lo}, {u":hi"_s, hi}, {u":c"_s, g.code}});
    }
    tx.commit();
}

} // namespace mx::demo
