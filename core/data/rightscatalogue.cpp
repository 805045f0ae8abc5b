#include "core/data/rightscatalogue.h"

#include "core/data/menucatalogue.h"

#include <QHash>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace mx::rights {

namespace {

// A control that rights can disable: component name and the caption the rights tree shows.
using Control = std::pair<QString, QString>;
using Family = std::vector<Control>;

// Master-data lists (goods, partners, staff, warehouses, fee items, bank accounts).
const Family &masterList()
{
    static const Family f{{u"btnAdd"_s, u"新增"_s}, {u"btnMod"_s, u"修改"_s}, {u"btnDel"_s, u"删除"_s},
                          {u"btnView"_s, u"查看"_s}, {u"btnExcel"_s, u"导出"_s}, {u"btnPrint"_s, u"打印"_s}};
    return f;
}

// The goods list: its print button is the import button.
const Family &goodsList()
{
    static const Family f{{u"btnAdd"_s, u"新增"_s}, {u"btnMod"_s, u"修改"_s}, {u"btnDel"_s, u"删除"_s},
                          {u"btnView"_s, u"查看"_s}, {u"btnExcel"_s, u"导出"_s}, {u"btnPrint"_s, u"导入"_s}};
    return f;
}

const Family &classTree()
{
    static const Family f{{u"btnAdd"_s, u"新建同级"_s}, {u"btnAddSub"_s, u"新建下级"_s},
                          {u"btnMod"_s, u"修改"_s}, {u"btnDel"_s, u"删除"_s}};
    return f;
}

const Family &departmentTree()
{
    static const Family f{{u"btnAdd"_s, u"新建部门"_s}, {u"btnAddSub"_s, u"下级部门"_s},
                          {u"btnMod"_s, u"修改"_s}, {u"btnDel"_s, u"删除"_s}};
    return f;
}

// A bill type: its list window and its entry window apply the same module key, so the
// buttons of both are listed once (btnSave only exists in the entry window).
const Family &billWindows()
{
    static const Family f{{u"btnAdd"_s, u"新建"_s}, {u"btnMod"_s, u"修改"_s}, {u"btnDel"_s, u"删除"_s},
                          {u"btnView"_s, u"查看"_s}, {u"btnSave"_s, u"保存"_s}, {u"btnSh"_s, u"审核"_s},
                          {u"btnNoSh"_s, u"去审"_s}, {u"btnExcel"_s, u"导出"_s}, {u"btnPrint"_s, u"打印"_s}};
    return f;
}

// Summary and detail reports, the in/out ledger.
const Family &reportWindow()
{
    static const Family f{{u"btnView"_s, u"查看"_s}, {u"btnExcel"_s, u"导出"_s}, {u"btnPrint"_s, u"打印"_s}};
    return f;
}

const Family &stockView()
{
    static const Family f{{u"btnExcel"_s, u"导出"_s}, {u"btnPrint"_s, u"打印"_s},
                          {u"ToolButton2"_s, u"核算库存"_s}, {u"ToolButton1"_s, u"核算成本"_s}};
    return f;
}

const Family &bankBalances()
{
    static const Family f{{u"btnExcel"_s, u"导出"_s}, {u"btnPrint"_s, u"打印"_s}};
    return f;
}

const Family &userManager()
{
    static const Family f{{u"btnAdd"_s, u"新建"_s}, {u"btnMod"_s, u"修改"_s}, {u"btnDel"_s, u"删除"_s},
                          {u"btnSave"_s, u"保存权限"_s}, {u"btnSelectAll"_s, u"全选"_s},
                          {u"btnClean"_s, u"全清"_s}};
    return f;
}

// Menu items that only close, quit or show help stay usable by everyone: they get no entry.
bool governed(const QString &item)
{
    // Switching operator needs no right: the login asks for the other operator's password.
    static const QStringList free{u"mmClose"_s, u"mmOut"_s, u"N40"_s,  u"N24"_s,
                                  u"N9"_s,      u"QQQQ1"_s, u"N65"_s, u"mmChangeOper"_s};
    return !free.contains(item);
}

// The controls below a menu item, by the kind of window it opens.
const Family *controlsOf(const menu::MenuItem &item)
{
    static const Family none;
    if (item.action != menu::MenuAction::Page)
        return &none; // dialogs and built-in actions have no rights of their own
    static const QHash<QString, const Family *> byItem{
        {u"mmSpInfo"_s, &goodsList()},     {u"mmCustom"_s, &masterList()},
        {u"mmEmp"_s, &masterList()},       {u"mmCkInfo"_s, &masterList()},
        {u"mmFeeClass"_s, &masterList()},  {u"mmBank"_s, &masterList()},
        {u"mmSpClass"_s, &classTree()},    {u"mmCustomClass"_s, &classTree()},
        {u"mmEmpClass"_s, &departmentTree()},
        {u"mmViewStock"_s, &stockView()},  {u"mmBankView"_s, &bankBalances()},
        {u"mmOperMan"_s, &userManager()},  {u"mmBankDetail"_s, &none}, // applies no rights
        {u"mmYSCount"_s, &reportWindow()}, {u"mmYfCount"_s, &reportWindow()},
        {u"mmOverview"_s, &none},
    };
    if (const auto it = byItem.constFind(item.name); it != byItem.cend())
        return it.value();
    // The bill lists (19 types) and the reports share their window bases.
    const QString &cls = item.target;
    if (cls.endsWith(u"Sum"_s, Qt::CaseInsensitive) || cls.endsWith(u"Detail"_s, Qt::CaseInsensitive))
        return &reportWindow();
    return &billWindows();
}

std::vector<FunModule> build()
{
    std::vector<FunModule> menuRows, controlRows;
    QHash<QString, int> keyOf;
    const auto &items = menu::mainMenu();
    for (int i = 0; i < int(items.size()); ++i) {
        const menu::MenuItem &item = items[i];
        const int key = i + 1; // the item's place in the menu, stable while the menu is
        keyOf.insert(item.name, key);
        if (item.action != menu::MenuAction::Menu && !governed(item.name))
            continue;
        const int up = item.parent.isEmpty() ? 0 : keyOf.value(item.parent);
        const bool group = item.action == menu::MenuAction::Menu;
        menuRows.push_back({key, up, item.name, item.caption, group ? MenuGroupEntry : MenuItemEntry});
        if (group)
            continue;
        int n = 0;
        for (const Control &c : *controlsOf(item))
            controlRows.push_back({10000 + key * 100 + ++n, key, c.first, c.second, ControlEntry});
    }
    menuRows.insert(menuRows.end(), controlRows.begin(), controlRows.end());
    // The order the rights tree reads them in (ascending UpKey, menu order within).
    std::stable_sort(menuRows.begin(), menuRows.end(),
                     [](const FunModule &a, const FunModule &b) { return a.UpKey < b.UpKey; });
    return menuRows;
}

} // namespace

const std::vector<FunModule> &catalogue()
{
    static const std::vector<FunModule> rows = build();
    return rows;
}

const FunModule *findEntry(const QString &moduleEnName)
{
    for (const auto &m : catalogue())
        if (m.IfForm != ControlEntry && m.ModuleEnName == moduleEnName)
            return &m;
    return nullptr;
}

} // namespace mx::rights
