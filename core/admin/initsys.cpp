/*
 * Holds the fixed list of tables the initialisation screen may clear, and clears one of them per
 * call. clearRow looks up a row by index, deletes the bill's lines table when the row is a bill
 * type, then deletes the table itself, all in one transaction. safetyCopy takes a verified backup
 * with a timestamped name, so that callers can keep a copy before clearing.
 */
#include "core/admin/initsys.h"

#include "core/admin/autobackup.h"
#include "core/admin/maintenance.h"
#include "core/bills/billtype.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace mx::initsys {

const std::vector<Row> &rows()
{
    // This is a function-local static built on the first call. clearRow receives indexes into this
    // order, so reordering or inserting rows shifts the meaning of every caller's index.
    static const std::vector<Row> list{
        {u"ZlEmployeeClass"_s, u"清空部门表"_s}, {u"ZlCustomClass"_s, u"清空往来单位分类表"_s},
        {u"ZlSpClass"_s, u"清空商品分类表"_s},   {u"ZlSpColor"_s, u"清空商品颜色表"_s},
        {u"ZlSpKg"_s, u"清空商品规格表"_s},      {u"ZlSpPinPai"_s, u"清空商品品牌表"_s},
        {u"ZlCkInfo"_s, u"清空仓库信息表"_s},    {u"ZlEmployee"_s, u"清空职员信息表"_s},
        {u"ZlCustom"_s, u"清空往来单位表"_s},    {u"ZlSpClass"_s, u"清空商品类别表"_s},
        {u"ZlSpInfo"_s, u"清空商品资料表"_s},    {u"ZlFeeClass"_s, u"清空费用项目类别表"_s},
        {u"StockInfo"_s, u"清空库存表"_s},       {u"CKJH"_s, u"清空采购入库表"_s},
        {u"CKTH"_s, u"清空采购退货表"_s},        {u"SXCH"_s, u"清空销售出库表"_s},
        {u"SXTH"_s, u"清空销售退货表"_s},        {u"SPRK"_s, u"清空其它入库表"_s},
        {u"SPCK"_s, u"清空其它出库表"_s},        {u"KCPD"_s, u"清空库存盘点表"_s},
        {u"CKDB"_s, u"清空仓库调拨表"_s},        {u"JCRK"_s, u"清空借出还入表"_s},
        {u"JHCH"_s, u"清空借货出库表"_s},        {u"JHRK"_s, u"清空借货入库表"_s},
        {u"JRHC"_s, u"清空借入还出表"_s},        {u"LRCH"_s, u"清空领用出库表"_s},
        {u"LRTH"_s, u"清空领用退回表"_s},        {u"SCRK"_s, u"清空生产入库表"_s},
    };
    return list;
}

QString linesTableOf(const Row &row)
{
    // Only a table whose name is a bill type code has a lines table. Register tables and StockInfo
    // find no type and give an empty name.
    const bills::BillType *type = bills::findBillType(row.table);
    return type ? type->linesTable() : QString();
}

Outcome clearRow(Database &db, int index)
{
    if (index < 0 || index >= int(rows().size()))
        return Outcome::error(u"没有这个清除项目。"_s);
    const Row &row = rows()[size_t(index)];
    try {
        Transaction tx(db);
        // The statements the dialect supplies for long work run inside the same transaction,
        // before any delete.
        for (const QString &lift : db.dialect().longWork())
            db.exec(lift);
        const QString lines = linesTableOf(row);
        // The lines are deleted before the header table, and both deletes are committed together
        // only when every statement has succeeded.
        if (!lines.isEmpty())
            db.exec(u"DELETE FROM "_s + lines);
        db.exec(u"DELETE FROM "_s + row.table);
        tx.commit();
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    return {};
}

Outcome safetyCopy(Database &db, const QString &liveFile, const QString &backupDir, const QDateTime &when,
                   QString *path)
{
    QDir().mkpath(backupDir);
    const QString target = QDir(backupDir).filePath(u"清除前 "_s + backup::autoBackupName(when));
    const Outcome o = maintenance::backupAccountSet(db, liveFile, target);
    if (!o)
        return o;
    if (path)
        *path = target;
    return {};
}

} // namespace mx::initsys
