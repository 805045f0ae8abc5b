#include "core/admin/maintenance.h"

#include "core/admin/autobackup.h"
#include "core/data/failure.h"
#include "core/data/filewrite.h"
#include "core/data/schema.h"
#include "core/data/sysparams.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace mx::maintenance {

namespace {

const QString RestoreFailed = u"数据恢复失败，可能数据文件已经被占用，请稍后再试。"_s;

// Anything in the file besides the account set's tables and their indexes: a trigger, a
// view or a table of its own would come back with the data and act in the account set.
QString foreignObjects(QSqlDatabase &con)
{
    QSet<QString> ours;
    for (const schema::Table &t : schema::accountSetTables())
        ours.insert(t.name.toLower());
    QSqlQuery q(con);
    if (!q.exec(u"SELECT type, name, tbl_name FROM sqlite_master ORDER BY CASE type WHEN 'trigger' THEN 0 "
                u"WHEN 'view' THEN 1 ELSE 2 END, type, name"_s))
        return q.lastError().text();
    QStringList found;
    while (Database::next(q)) {
        const QString type = q.value(0).toString(), name = q.value(1).toString();
        const QString table = q.value(2).toString().toLower();
        const bool engine = name.startsWith(u"sqlite_"_s, Qt::CaseInsensitive);
        if ((type == u"table"_s && (ours.contains(name.toLower()) || engine))
            || (type == u"index"_s && ours.contains(table)))
            continue;
        const QString kind = type == u"trigger"_s ? u"触发器"_s
                             : type == u"view"_s  ? u"视图"_s
                             : type == u"table"_s ? u"数据表"_s
                             : type == u"index"_s ? u"索引"_s
                                                  : type;
        found << kind + u' ' + name;
    }
    if (found.isEmpty())
        return {};
    return u"含有不属于账套的对象："_s + found.mid(0, 5).join(u"、"_s) + (found.size() > 5 ? u"等"_s : QString());
}

// The reason a file is not a sound account set, or empty when it is one.
QString checkAccountSet(QSqlDatabase &con)
{
    QSqlQuery q(con);
    if (!q.exec(u"PRAGMA integrity_check"_s))
        return q.lastError().text();
    QStringList problems;
    while (Database::next(q))
        problems << q.value(0).toString();
    if (problems != QStringList{u"ok"_s})
        return u"数据文件已损坏："_s + problems.mid(0, 3).join(u"；"_s);
    for (const schema::Table &t : schema::accountSetTables()) {
        QSqlQuery cols(con);
        cols.prepare(u"SELECT name FROM pragma_table_info(:t)"_s);
        cols.bindValue(u":t"_s, t.name);
        if (!cols.exec())
            return cols.lastError().text();
        QSet<QString> have;
        while (Database::next(cols))
            have.insert(cols.value(0).toString().toLower());
        // A backup made before a table was added lacks it; the next start makes it.
        if (have.isEmpty() && schema::isLateTable(t.name))
            continue;
        if (have.isEmpty())
            return u"缺少数据表 "_s + t.name;
        // A backup made before a column was added lacks it; the next start adds it.
        for (const schema::Column &c : t.columns)
            if (!have.contains(c.name.toLower()) && !schema::isLateColumn(t.name, c.name))
                return u"数据表 "_s + t.name + u" 缺少字段 "_s + c.name;
    }
    return {};
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

} // namespace

Outcome reopened(Database &db, const Outcome &result)
{
    QString err;
    if (!db.isOpen() && !db.reopen(&err))
        return Outcome::error(result ? err : result.text + u'\n' + err);
    return result;
}

QString backupFileName(const QString &chosen)
{
    return chosen.toLower().contains(u".mdb"_s) ? chosen : chosen + u".mdb"_s;
}

QString safetyCopyName(const QDateTime &when)
{
    return u"恢复前 "_s + backup::autoBackupName(when);
}

Outcome verifyAccountSetFile(const QString &path, FileUse use)
{
    if (!QFileInfo(path).isFile())
        return Outcome::error(u"源文件不存在。"_s);
    const QString name = u"mxverify-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem;
    {
        QSqlDatabase con = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        con.setDatabaseName(path);
        con.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!con.open()) {
            problem = con.lastError().text();
        } else {
            try {
                problem = checkAccountSet(con);
                if (problem.isEmpty() && use == FileUse::Restore)
                    problem = foreignObjects(con);
            } catch (const DbError &e) {
                problem = e.message();
            }
            con.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!problem.isEmpty())
        return Outcome::error(u"所选文件不是有效的账套文件："_s + problem);
    return {};
}

Outcome backupAccountSet(Database &db, const QString &liveFile, const QString &target)
{
    if (!QFile::exists(liveFile))
        return Outcome::error(u"源数据文件已经不存在，备份数据失败，请您与开发商联系。"_s + vendor::WebSite);
    if (db.inTransaction())
        return Outcome::error(u"系统正忙。。。请稍后再试。"_s);
    if (const Outcome copied = backup::copyAccountSet(db, target); !copied) {
        // The program's own text stands where its cause is the true one.
        if (QFileInfo::exists(target))
            return Outcome::error(u"数据备份失败，可能指定目录下已存在相同文件名的数据文件。"_s);
        return Outcome::error(u"数据备份失败。"_s + copied.text);
    }
    if (const Outcome v = verifyAccountSetFile(target); !v) {
        QFile::remove(target);
        return Outcome::error(u"数据备份失败，备份文件未通过校验。"_s + v.text);
    }
    return Outcome::info(u"已成功备份当前账套。"_s);
}

Outcome restoreAccountSet(Database &db, const QString &liveFile, const QString &source, const QString &backupDir,
                          const QDateTime &when, QString *safetyCopy)
{
    if (!QFileInfo(source).isFile())
        return Outcome::error(u"源文件不存在。"_s);
    if (sameFile(source, liveFile) || sameFile(source, db.filePath()))
        return Outcome::error(u"数据恢复失败，所选文件就是当前正在使用的账套文件。"_s);
    if (db.inTransaction())
        return Outcome::error(u"系统正忙。。。请稍后再试。"_s);

    QString dir = backupDir;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    // The copy of the chosen file lands beside the live one before anything is replaced.
    const QString dataFolder = QFileInfo(liveFile).absolutePath();
    if (const failure::Cause c = failure::folderProblem(dataFolder); c != failure::Cause::Unknown)
        return Outcome::error(u"数据恢复失败。"_s + failure::text(c, failure::Place::ofFolder(dataFolder)));
    if (const QString shortage = failure::spaceShortage(dataFolder, QFileInfo(source).size()); !shortage.isEmpty())
        return Outcome::error(u"数据恢复失败。"_s + shortage);
    const QString safety = files::unusedName(dir + safetyCopyName(when));
    Outcome refusal; // what stopped the restore before the rename
    bool safetyTaken = false;
    QString err;
    // The file is copied beside the live one first and that copy (on disk) is what gets
    // checked and renamed into place: the user's file cannot change between the check and
    // the swap, and a crash after the swap cannot leave a half-written account set.
    const bool ok = files::writeThenRename(
        liveFile, files::Existing::Replace,
        [&](const QString &tmp, QString *) {
            if (QString copyError; !files::copyFile(source, tmp, &copyError)) {
                refusal = Outcome::error(u"数据恢复失败。"_s + copyError);
                return false;
            }
            return true;
        },
        &err,
        [&](const QString &tmp, QString *) {
            if (const Outcome v = verifyAccountSetFile(tmp, FileUse::Restore); !v) {
                refusal = Outcome::error(u"数据恢复失败，"_s + v.text);
                return false;
            }
            if (const Outcome b = backup::copyAccountSet(db, safety); !b) {
                refusal = Outcome::error(u"数据恢复失败，无法先备份当前账套："_s + b.text);
                return false;
            }
            safetyTaken = true;
            db.close();
            // A log left beside the live file means another program still has the account
            // set open: its pages would be applied to the new file.
            if (QFile::exists(liveFile + u"-wal"_s)) {
                refusal = Outcome::error(RestoreFailed);
                return false;
            }
            QFile::remove(liveFile + u"-shm"_s);
            return true;
        });
    if (!ok) {
        if (safetyTaken)
            QFile::remove(safety);
        // A refusal of the steps above says why; otherwise the write itself failed.
        return reopened(db, refusal.ok ? Outcome::error(u"数据恢复失败。"_s + err) : refusal);
    }
    if (safetyCopy)
        *safetyCopy = safety;
    return reopened(db, Outcome::info(u"数据恢复成功，请重新启动本软件。"_s));
}

} // namespace mx::maintenance
