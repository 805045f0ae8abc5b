#include "core/admin/autobackup.h"

#include "core/data/failure.h"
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
    const QString folder = QFileInfo(target).absolutePath();
    if (const failure::Cause c = failure::folderProblem(folder); c != failure::Cause::Unknown)
        return Outcome::error(failure::text(c, failure::Place::ofFolder(folder)));
    // The copy is about as large as the file with what its log holds.
    const qint64 needed = QFileInfo(db.filePath()).size() + QFileInfo(db.filePath() + u"-wal"_s).size();
    if (const QString shortage = failure::spaceShortage(folder, needed); !shortage.isEmpty())
        return Outcome::error(shortage);
    // VACUUM INTO writes the copy page by page: it goes to a temporary name and only a
    // complete copy takes the backup's name.
    QString err;
    const bool ok = files::writeThenRename(
        target, files::Existing::Keep,
        [&](const QString &tmp, QString *e) {
            try {
                db.exec(u"VACUUM INTO :target"_s, {{u":target"_s, tmp}});
            } catch (const DbError &x) {
                // The engine names the live account set; what ran out is the target's place.
                *e = x.cause() == failure::Cause::Unknown || x.cause() == failure::Cause::Locked
                             || x.cause() == failure::Cause::OutOfMemory
                         ? x.message()
                         : failure::text(x.cause(), failure::Place::ofFolder(folder));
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
    // An account set opened for viewing has not changed since its last backup.
    if (db.readOnly()) {
        db.close();
        return {};
    }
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
