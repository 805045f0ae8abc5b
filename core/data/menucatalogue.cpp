/*
 * Holds the main menu as one fixed table and looks items up by name. Each entry names its parent
 * by that parent's own name, so the tree is rebuilt by matching parent to name. An empty parent
 * marks a top-level menu, and a MenuAction::Menu item under another menu, such as the report
 * groups under N8, opens a nested submenu. Callers read the whole table through mainMenu and
 * single entries through findItem. Both give views into the same static vector, so no copy is made
 * and pointers into it stay valid.
 */
#include "core/data/menucatalogue.h"

using namespace Qt::StringLiterals;

namespace mx::menu {

// The table is built on the first call only. The function-local static is initialised once even
// when several threads call at the same moment, and every later call returns that same vector.
const std::vector<MenuItem> &mainMenu()
{
    // The rows keep these rules. Menu items have an empty target, and Builtin items use their own
    // name as target. Dialog targets may end in ":n": TfrmGroup takes 1, 2 and 3 for three
    // different items. Page targets name a window class, and some classes serve two items:
    // TfrmGYGHDetail opens under both mmGYDetail and mmSPDetail, and TfrmKHSXDetail under both
    // mmKhSXDetail and mmSPSXDetail. So a target alone does not identify the item. The hidden flag
    // is true only for mmFeeClass, mmBank and N9, and those rows keep their place in the order. A
    // "\\" in a caption literal is a single backslash character.
    static const std::vector<MenuItem> items{
    {u"N38"_s, u"【系统管理】"_s, u""_s, false, MenuAction::Menu, u""_s},
    {u"mmSysSet"_s, u"系统参数设置"_s, u"N38"_s, false, MenuAction::Dialog, u"TfrmSysSet"_s},
    {u"mmNetConn"_s, u"服务器连接设置"_s, u"N38"_s, false, MenuAction::Dialog, u"TfrmNetConfig"_s},
    {u"mmOperMan"_s, u"系统操作员管理"_s, u"N38"_s, false, MenuAction::Page, u"TfrmUserManager"_s},
    {u"mmModWen"_s, u"修改密码提示问题"_s, u"N38"_s, false, MenuAction::Dialog, u"TfrmModWenTi"_s},
    {u"mmModPas"_s, u"修改当前操作员密码"_s, u"N38"_s, false, MenuAction::Dialog, u"TfrmModPWD"_s},
    {u"mmBackup"_s, u"备份当前账套数据"_s, u"N38"_s, false, MenuAction::Builtin, u"mmBackup"_s},
    {u"mmRest"_s, u"恢复旧的账套数据"_s, u"N38"_s, false, MenuAction::Builtin, u"mmRest"_s},
    {u"mmReBuildData"_s, u"维护\\整理当前账套"_s, u"N38"_s, false, MenuAction::Builtin, u"mmReBuildData"_s},
    {u"mmSQL"_s, u"SQL命令维护工具"_s, u"N38"_s, false, MenuAction::Dialog, u"TfrmSQL"_s},
    {u"mmClean"_s, u"系统初始化\\清除系统所有数据"_s, u"N38"_s, false, MenuAction::Dialog, u"TfrmInitSys"_s},
    {u"mmClose"_s, u"关闭当前打开的所有页面"_s, u"N38"_s, false, MenuAction::Builtin, u"mmClose"_s},
    {u"mmOut"_s, u"退出系统"_s, u"N38"_s, false, MenuAction::Builtin, u"mmOut"_s},
    {u"N15"_s, u"【基础资料】"_s, u""_s, false, MenuAction::Menu, u""_s},
    {u"mmEmpClass"_s, u"公司部门管理"_s, u"N15"_s, false, MenuAction::Page, u"TfrmZlEmployeeClass"_s},
    {u"mmEmp"_s, u"公司职员信息管理"_s, u"N15"_s, false, MenuAction::Page, u"TfrmZlEmployee"_s},
    {u"mmCustomClass"_s, u"客户,供应商分类"_s, u"N15"_s, false, MenuAction::Page, u"TfrmZlCustomClass"_s},
    {u"mmCustom"_s, u"客户,供应商资料管理"_s, u"N15"_s, false, MenuAction::Page, u"TfrmZlCustom"_s},
    {u"mmSpClass"_s, u"货品分类管理"_s, u"N15"_s, false, MenuAction::Page, u"TfrmZlSpInfoClass"_s},
    {u"mmPinPai"_s, u"货品品牌管理"_s, u"N15"_s, false, MenuAction::Dialog, u"TfrmGroup:2"_s},
    {u"mmkg"_s, u"货品规格管理"_s, u"N15"_s, false, MenuAction::Dialog, u"TfrmGroup:3"_s},
    {u"mmColor"_s, u"货品颜色管理"_s, u"N15"_s, false, MenuAction::Dialog, u"TfrmGroup:1"_s},
    {u"mmSpInfo"_s, u"货品基础资料管理"_s, u"N15"_s, false, MenuAction::Page, u"TfrmZlSp"_s},
    {u"mmCkInfo"_s, u"仓库资料管理"_s, u"N15"_s, false, MenuAction::Page, u"TfrmZlCKInfo"_s},
    {u"mmFeeClass"_s, u"费用项目分类"_s, u"N15"_s, true, MenuAction::Page, u"TfrmZlFeeClass"_s},
    {u"mmBank"_s, u"银行帐户管理"_s, u"N15"_s, true, MenuAction::Page, u"TfrmZlBank"_s},
    {u"N20"_s, u"【入库管理】"_s, u""_s, false, MenuAction::Menu, u""_s},
    {u"mmCKJH"_s, u"采购收货入库管理"_s, u"N20"_s, false, MenuAction::Page, u"TfrmCKJH"_s},
    {u"mmSXTH"_s, u"销售退货入库管理"_s, u"N20"_s, false, MenuAction::Page, u"TfrmSXTH"_s},
    {u"mmSCRK"_s, u"生产产品入库管理"_s, u"N20"_s, false, MenuAction::Page, u"TfrmSCRK"_s},
    {u"mmLRRK"_s, u"领用退回入库管理"_s, u"N20"_s, false, MenuAction::Page, u"TfrmLRTH"_s},
    {u"mmJHRK"_s, u"借货入库单据管理"_s, u"N20"_s, false, MenuAction::Page, u"TfrmJHRK"_s},
    {u"mmJCRK"_s, u"货品借出还入管理"_s, u"N20"_s, false, MenuAction::Page, u"TfrmJCRK"_s},
    {u"mmRKDJ"_s, u"其它入库单据管理"_s, u"N20"_s, false, MenuAction::Page, u"TfrmSPRK"_s},
    {u"N7"_s, u"【出库管理】"_s, u""_s, false, MenuAction::Menu, u""_s},
    {u"mmSXCH"_s, u"销售提货出库管理"_s, u"N7"_s, false, MenuAction::Page, u"TfrmSXCH"_s},
    {u"mmCKTH"_s, u"采购退货出库管理"_s, u"N7"_s, false, MenuAction::Page, u"TfrmCKTH"_s},
    {u"mmLRCH"_s, u"物品领用出库管理"_s, u"N7"_s, false, MenuAction::Page, u"TfrmLRCH"_s},
    {u"mmJHCK"_s, u"借货出库单据管理"_s, u"N7"_s, false, MenuAction::Page, u"TfrmJHCH"_s},
    {u"mmJRHC"_s, u"货品借入还出管理"_s, u"N7"_s, false, MenuAction::Page, u"TfrmJRHC"_s},
    {u"mmCKDJ"_s, u"其它出库单据管理"_s, u"N7"_s, false, MenuAction::Page, u"TfrmSPCK"_s},
    {u"N31"_s, u"【仓库管理】"_s, u""_s, false, MenuAction::Menu, u""_s},
    {u"mmCKDB"_s, u"仓库调拨单据管理"_s, u"N31"_s, false, MenuAction::Page, u"TfrmCKDB"_s},
    {u"mmKCPD"_s, u"仓库盘点单据管理"_s, u"N31"_s, false, MenuAction::Page, u"TfrmKCPD"_s},
    {u"mmStockWarning"_s, u"库存报警明细表"_s, u"N31"_s, false, MenuAction::Dialog, u"TfrmShowStockWarning"_s},
    {u"mmViewStock"_s, u"查看货品库存数量"_s, u"N31"_s, false, MenuAction::Page, u"TfrmViewStock"_s},
    {u"mmInOutDetail"_s, u"货品出入库明细报表"_s, u"N31"_s, false, MenuAction::Page, u"TfrmInOutDetail"_s},
    {u"N6"_s, u"【财务管理】"_s, u""_s, false, MenuAction::Menu, u""_s},
    {u"mmSRDJ"_s, u"日常收入管理"_s, u"N6"_s, false, MenuAction::Page, u"TfrmSRDJ"_s},
    {u"mmZCDJ"_s, u"日常支出管理"_s, u"N6"_s, false, MenuAction::Page, u"TfrmZCDJ"_s},
    {u"mmSXSK"_s, u"销售收款单据管理"_s, u"N6"_s, false, MenuAction::Page, u"TfrmSXSK"_s},
    {u"mmCKFK"_s, u"采购付款单据管理"_s, u"N6"_s, false, MenuAction::Page, u"TfrmJHFK"_s},
    {u"mmYSCount"_s, u"应收客户账款对账单"_s, u"N6"_s, false, MenuAction::Page, u"TfrmYSCount"_s},
    {u"mmYfCount"_s, u"应付供应商账款对账单"_s, u"N6"_s, false, MenuAction::Page, u"TfrmYFCount"_s},
    {u"mmBankDetail"_s, u"银行帐户收支明细"_s, u"N6"_s, false, MenuAction::Page, u"TfrmBankDetail"_s},
    {u"mmBankView"_s, u"银行帐户余额查询"_s, u"N6"_s, false, MenuAction::Page, u"TfrmViewBankMoney"_s},
    {u"N8"_s, u"【报表中心】"_s, u""_s, false, MenuAction::Menu, u""_s},
    {u"mmCKReport"_s, u"货品采购报表"_s, u"N8"_s, false, MenuAction::Menu, u""_s},
    {u"mmGYSum"_s, u"供应商供货汇总表"_s, u"mmCKReport"_s, false, MenuAction::Page, u"TfrmGYGHSum"_s},
    {u"mmGYTHSum"_s, u"供应商退货汇总表"_s, u"mmCKReport"_s, false, MenuAction::Page, u"TfrmGYTHSum"_s},
    {u"mmGYDetail"_s, u"供应商供货明细表"_s, u"mmCKReport"_s, false, MenuAction::Page, u"TfrmGYGHDetail"_s},
    {u"mmGYTHDetail"_s, u"供应商退货明细表"_s, u"mmCKReport"_s, false, MenuAction::Page, u"TfrmGYTHDetail"_s},
    {u"mmSPSum"_s, u"货品采购汇总表"_s, u"mmCKReport"_s, false, MenuAction::Page, u"TfrmSPCKSum"_s},
    {u"mmSPTHSum"_s, u"货品退货汇总表"_s, u"mmCKReport"_s, false, MenuAction::Page, u"TfrmSPCTSum"_s},
    {u"mmSPDetail"_s, u"货品采购明细表"_s, u"mmCKReport"_s, false, MenuAction::Page, u"TfrmGYGHDetail"_s},
    {u"mmSPTHDetail"_s, u"货品退货明细表"_s, u"mmCKReport"_s, false, MenuAction::Page, u"TfrmGYTHDetail"_s},
    {u"mmSXReport"_s, u"货品销售报表"_s, u"N8"_s, false, MenuAction::Menu, u""_s},
    {u"mmKhSXSum"_s, u"客户销售汇总表"_s, u"mmSXReport"_s, false, MenuAction::Page, u"TfrmKHSXSum"_s},
    {u"mmKHSTSum"_s, u"客户销退汇总表"_s, u"mmSXReport"_s, false, MenuAction::Page, u"TfrmKHSTSum"_s},
    {u"mmKhSXDetail"_s, u"客户销售明细表"_s, u"mmSXReport"_s, false, MenuAction::Page, u"TfrmKHSXDetail"_s},
    {u"mmKhStDetail"_s, u"客户销退明细表"_s, u"mmSXReport"_s, false, MenuAction::Page, u"TfrmKHSTDETAIL"_s},
    {u"mmSPSXSum"_s, u"货品销售汇总表"_s, u"mmSXReport"_s, false, MenuAction::Page, u"TfrmSPSXSum"_s},
    {u"mmSPSTSum"_s, u"货品销退汇总表"_s, u"mmSXReport"_s, false, MenuAction::Page, u"TfrmSpSTSum"_s},
    {u"mmSPSXDetail"_s, u"货品销售明细表"_s, u"mmSXReport"_s, false, MenuAction::Page, u"TfrmKHSXDetail"_s},
    {u"mmSPSTDetail"_s, u"货品销退明细表"_s, u"mmSXReport"_s, false, MenuAction::Page, u"TfrmKHSTDETAIL"_s},
    {u"mmSCReport"_s, u"生产入库报表"_s, u"N8"_s, false, MenuAction::Menu, u""_s},
    {u"mmDeptSCSum"_s, u"部门生产入库汇总表"_s, u"mmSCReport"_s, false, MenuAction::Page, u"TfrmDeptSCSum"_s},
    {u"mmDeptSCDetail"_s, u"部门生产入库明细表"_s, u"mmSCReport"_s, false, MenuAction::Page, u"TfrmDeptSCDetail"_s},
    {u"mmSpSCSum"_s, u"货品生产入库汇总表"_s, u"mmSCReport"_s, false, MenuAction::Page, u"TfrmSpSCSum"_s},
    {u"mmSpSCDetail"_s, u"货品生产入库明细表"_s, u"mmSCReport"_s, false, MenuAction::Page, u"TfrmDeptSCDetail"_s},
    {u"mmLRReport"_s, u"物品领用报表"_s, u"N8"_s, false, MenuAction::Menu, u""_s},
    {u"mmDeptLRSum"_s, u"部门领用退回入库汇总表"_s, u"mmLRReport"_s, false, MenuAction::Page, u"TfrmLRRKSum"_s},
    {u"mmDeptLrCKSum"_s, u"部门领用出库汇总表"_s, u"mmLRReport"_s, false, MenuAction::Page, u"TfrmDeptLRCKSum"_s},
    {u"mmDeptLRDetail"_s, u"部门领用退回入库明细表"_s, u"mmLRReport"_s, false, MenuAction::Page, u"TfrmLRRKDetail"_s},
    {u"mmDeptLrCKDetail"_s, u"部门领用出库明细表"_s, u"mmLRReport"_s, false, MenuAction::Page, u"TfrmDeptLRCKDetail"_s},
    {u"mmSPLRSum"_s, u"货品领用退回入库汇总表"_s, u"mmLRReport"_s, false, MenuAction::Page, u"TfrmSpLRSum"_s},
    {u"mmSpLrcksum"_s, u"货品领用出库汇总表"_s, u"mmLRReport"_s, false, MenuAction::Page, u"TfrmSpLRCKSum"_s},
    {u"mmSpLRDetail"_s, u"货品领用退回入库明细表"_s, u"mmLRReport"_s, false, MenuAction::Page, u"TfrmLRRKDetail"_s},
    {u"mmSpLrCKDetail"_s, u"货品领用出库明细表"_s, u"mmLRReport"_s, false, MenuAction::Page, u"TfrmDeptLRCKDetail"_s},
    {u"mmSprkDetail"_s, u"其它入库明细报表"_s, u"N8"_s, false, MenuAction::Page, u"TfrmSpRKDetail"_s},
    {u"mmSpckDetail"_s, u"其它出库明细报表"_s, u"N8"_s, false, MenuAction::Page, u"TfrmSPCKDetail"_s},
    {u"mmKCPDDetail"_s, u"仓库盘点明细报表"_s, u"N8"_s, false, MenuAction::Page, u"TfrmKCPDDetail"_s},
    {u"mmCKDBDetail"_s, u"仓库调拨明细报表"_s, u"N8"_s, false, MenuAction::Page, u"TfrmCKDBDetail"_s},
    {u"mmJHRKDetail"_s, u"借货入库明细报表"_s, u"N8"_s, false, MenuAction::Page, u"TfrmJHRKDetail"_s},
    {u"mmJHCKDetail"_s, u"借货出库明细报表"_s, u"N8"_s, false, MenuAction::Page, u"TfrmJHCHDetail"_s},
    {u"mmJRHCDetail"_s, u"借入还出明细报表"_s, u"N8"_s, false, MenuAction::Page, u"TfrmJRHCDetail"_s},
    {u"mmJCHRDetail"_s, u"借出还入明细报表"_s, u"N8"_s, false, MenuAction::Page, u"TfrmJCHRDetail"_s},
    {u"N57"_s, u"【系统帮助】"_s, u""_s, false, MenuAction::Menu, u""_s},
    {u"N40"_s, u"系统帮助手册"_s, u"N57"_s, false, MenuAction::Builtin, u"N40"_s},
    {u"N3"_s, u"升级到网络版"_s, u"N57"_s, false, MenuAction::Builtin, u"N3"_s},
    {u"N4"_s, u"转换到单机版"_s, u"N57"_s, false, MenuAction::Builtin, u"N4"_s},
    {u"N24"_s, u"Morvix软件官方网站"_s, u"N57"_s, false, MenuAction::Builtin, u"N24"_s},
    {u"N9"_s, u"Morvix软件专卖店"_s, u"N57"_s, true, MenuAction::Builtin, u"N9"_s},
    {u"QQQQ1"_s, u"在线QQ咨询(本机需装QQ软件)"_s, u"N57"_s, false, MenuAction::Builtin, u"QQQQ1"_s},
    {u"N26"_s, u"发送电子邮件【推荐】"_s, u"N57"_s, false, MenuAction::Dialog, u"TfrmSendMail"_s},
    {u"mmUpdate"_s, u"在线更新"_s, u"N57"_s, false, MenuAction::Builtin, u"mmUpdate"_s},
    {u"N65"_s, u"关于..."_s, u"N57"_s, false, MenuAction::Dialog, u"TfrmAbout"_s},
    // The line reports of receipts, income and expenses join the finance menu last, so
    // the rights keys of every earlier item stay as account sets already store them.
    {u"mmSXSKDetail"_s, u"销售收款单明细"_s, u"N6"_s, false, MenuAction::Page, u"TfrmSXSKDetail"_s},
    {u"mmSRDJDetail"_s, u"收入单据明细报表"_s, u"N6"_s, false, MenuAction::Page, u"TfrmSRDJDetail"_s},
    {u"mmZCDJDetail"_s, u"支出单据明细报表"_s, u"N6"_s, false, MenuAction::Page, u"TfrmZCDJDetail"_s},
    // The overview page, last for the same reason; it shows last in its menu.
    {u"mmOverview"_s, u"经营概况"_s, u"N8"_s, false, MenuAction::Page, u"TfrmOverview"_s},
    // Logging in as another operator without quitting, last for the same reason; the main
    // window shows it above "退出系统".
    {u"mmChangeOper"_s, u"切换操作员"_s, u"N38"_s, false, MenuAction::Builtin, u"mmChangeOper"_s},
    };
    // The children of one menu are not contiguous here. The rows after N65 join N6, N8 and N38,
    // which were listed much earlier. Code building the menu must therefore group items by parent
    // while keeping vector order, not cut the vector into runs. The reference points into static
    // storage, so every caller sees the same entries in the same order until program exit.
    return items;
}

// Scans the whole table in menu order, comparing names exactly and case-sensitively with QString
// equality; the first match wins. Every entry has a non-empty name, so an empty name, like any
// name absent from the table, yields null. The pointer addresses an element of the static vector,
// so it stays valid for the rest of the program and must not be freed.
const MenuItem *findItem(const QString &name)
{
    // Iterating by const reference keeps the address taken below pointing into the table rather
    // than at a temporary copy.
    for (const auto &i : mainMenu())
        if (i.name == name)
            return &i;
    // Callers must check for null. For example, findItem("mmOverview") returns the entry whose
    // parent is N8, while any name not in the table lands here.
    return nullptr;
}

} // namespace mx::menu
