#include "core/admin/autobackup.h"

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
    try {
        db.exec(u"VACUUM INTO :target"_s, {{u":target"_s, target}});
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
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
        return Outcome::warning(u"提示：自动备份帐套失败，请手工备份。"_s);
    return {};
}

} // namespace mx::backup
