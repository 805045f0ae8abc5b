/*
 * Checks every target folder first, then copies each existing target into the backup folder before
 * any target changes. Staged files are then renamed over their targets one by one, and each
 * successful rename is recorded so that restore can undo exactly those in reverse. The version
 * file is written only after all renames, and its failure also rolls every file back.
 */
#include "updater/core/installer.h"

#include "updater/core/updateconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace mx::update {

namespace {

// Followed by the failing name or error text.
const QString Failed = u"更新失败，请稍后重试。"_s;

bool renameOver(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing destination; std::rename replaces it in one step.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A new file is a program when it starts like one (ELF or a script).
bool looksExecutable(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A file of fewer than four bytes can still match the two-byte "#!" prefix.
    const QByteArray head = f.read(4);
    return head
               == QByteArray("\x7f"
                             "ELF",
                             4)
           || head.startsWith("#!");
}

QFileDevice::Permissions newFilePermissions(const QString &staged)
{
    // Owner read/write and read for all (0644); the exec bits make it 0755.
    QFileDevice::Permissions p =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (looksExecutable(staged))
        p |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return p;
}

struct Moved {
    QString target;
    QString backup; // empty: the file was new
};

// Puts back what was moved, newest first.
void restore(const QList<Moved> &moved)
{
    for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
        if (it->backup.isEmpty()) {
            QFile::remove(it->target);
            continue;
        }
        // Copying to a sibling and renaming replaces the target in one step and leaves the backup
        // intact.
        const QString tmp = it->target + u".restore"_s;
        QFile::remove(tmp);
        if (QFile::copy(it->backup, tmp)) {
            QFile::setPermissions(tmp, QFileInfo(it->backup).permissions());
            renameOver(tmp, it->target);
        }
    }
}

} // namespace

Outcome install(const InstallPlan &plan)
{
    // Every target folder must exist before anything is touched.
    for (const QString &name : plan.names) {
        const QFileInfo target(plan.appPath + name);
        // A name that is an existing folder is refused before anything is touched.
        if (!target.absoluteDir().exists() || target.isDir())
            return Outcome::error(Failed + u"\n"_s + name);
    }

    QList<Moved> moved;
    QStringList backups;
    for (const QString &name : plan.names) {
        const QString target = plan.appPath + name;
        // An empty entry marks a new file and keeps backups aligned index for index with names.
        if (!QFileInfo::exists(target)) {
            backups << QString();
            continue;
        }
        const QString backup = plan.backupDir + name;
        // QFile::copy will not overwrite an existing file, so a stale backup must go first.
        QFile::remove(backup);
        if (!QDir().mkpath(QFileInfo(backup).absolutePath()) || !QFile::copy(target, backup))
            return Outcome::error(u"备份旧版本文件失败，未更新任何文件：%1"_s.arg(name));
        QFile::setPermissions(backup, QFileInfo(target).permissions());
        backups << backup;
    }

    for (qsizetype i = 0; i < plan.names.size(); ++i) {
        const QString target = plan.appPath + plan.names[i];
        const QString staged = plan.stageDir + plan.names[i];
        const QFileDevice::Permissions perms =
            backups[i].isEmpty() ? newFilePermissions(staged) : QFileInfo(target).permissions();
        // Bits are set on the staged file before the rename, so the target never appears with
        // other bits.
        if (!QFile::setPermissions(staged, perms) || !renameOver(staged, target)) {
            restore(moved);
            return Outcome::error(Failed + u"\n"_s + plan.names[i]);
        }
        // Recorded only after a successful rename, so restore never touches the file that failed.
        moved.append({target, backups[i]});
    }

    QString error;
    if (!writeVersion(plan.appPath, plan.version, &error)) {
        restore(moved);
        return Outcome::error(Failed + u"\n"_s + error);
    }
    return Outcome::success();
}

} // namespace mx::update
