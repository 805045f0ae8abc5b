#include "core/admin/autobackup.h"

#include "core/data/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace mx::backup {

QString autoBackupName(const QDateTime &when)
{
    return when.toString(u"yyyy-MM-dd hh_mm_ss"_s) + u".MDB"_s;
}

Outcome copyAccountSet(Database &db, const QString &target)
{
    if (db.edition() != Edition::Access || !db.isOpen())
        return Outcome::error(u"只能备份单机版的账套文件。"_s);
    if (QFile::exists(target))
        return Outcome::error(u"目标文件已存在："_s + target);
    if (!QDir(QFileInfo(target).absolutePath()).exists())
        return Outcome::error(u"目标文件夹不存在："_s + QFileInfo(target).absolutePath());
    // VACUUM INTO writes the copy page by page: it goes to a temporary name and only a
    // complete copy takes the backup's name.
    QString err;
    const bool ok = files::writeThenRename(
        target, files::Existing::Keep,
        [&](const QString &tmp, QString *e) {
            try {
                db.exec(u"VACUUM INTO :target"_s, {{u":target"_s, tmp}});
            } catch (const DbError &x) {
                *e = x.message();
                return false;
            }
            return true;
        },
        &err);
    if (!ok)
        return Outcome::error(err);
    return {};
}

Outcome autoBackup(Database &db, const QString &backupDir, const QDateTime &when)
{
    QString dir = backupDir;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const Outcome o = copyAccountSet(db, dir + autoBackupName(when));
    db.close();
    if (!o)
        return Outcome::warning(u"提示：自动备份账套失败，请手工备份。"_s);
    return {};
}

} // namespace mx::backup
