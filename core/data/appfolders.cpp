#include "core/data/appfolders.h"

#include "core/data/filewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace mx::appfolders {

namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Folders of the data folder that the program writes into without creating them first.
const QStringList WritableFolders = {u"data"_s, u"Backup"_s, u"GridDB"_s, u"Reports"_s, u"Excel"_s};
// Templates copied when the user's copy is missing; databases go only on a first start.
const QStringList TemplateFolders = {u"Reports"_s, u"Excel"_s};
const QStringList TemplateFiles = {u"update.ini"_s};

Outcome cannotWrite(const QString &path, const QString &why = {})
{
    return Outcome::error(u"无法建立个人数据文件夹："_s + path + (why.isEmpty() ? QString() : u"\n"_s + why));
}

// Copies `from` to `to` unless `to` exists; another process seeding at the same moment
// wins or loses as a whole file.
Outcome copyIfMissing(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to))
        return {};
    QString error;
    const bool ok = files::writeThenRename(
        to, files::Existing::Keep,
        [&from](const QString &tmp, QString *err) {
            if (!QFile::copy(from, tmp)) {
                *err = u"无法复制 "_s + from;
                return false;
            }
            // installed files are read-only for the user; the copy is the user's own
            QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return true;
        },
        &error);
    if (!ok && !QFileInfo::exists(to))
        return cannotWrite(to, error);
    return {};
}

Outcome copyFolderFiles(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QFileInfo &f : source.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (Outcome o = copyIfMissing(f.filePath(), to + f.fileName()); !o)
            return o;
    }
    return {};
}

} // namespace

Folders locate(const QString &programFolder)
{
    Folders f;
    f.program = withSlash(programFolder);
    f.installed = QFileInfo::exists(f.program + InstalledMarker);
    if (!f.installed) {
        f.data = f.program;
        return f;
    }
    // Honours XDG_DATA_HOME, else ~/.local/share.
    f.data = withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + u"mxstock/"_s;
    return f;
}

Outcome seed(const Folders &folders)
{
    if (!folders.installed || folders.data == folders.program)
        return {};
    if (!QDir().mkpath(folders.data))
        return cannotWrite(folders.data);
    QFile::setPermissions(folders.data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(folders.data + u"data"_s).isDir()) {
        // First start: data/ appears whole with the delivered databases, so a start that
        // was cut short is simply repeated and a started one never gets them again.
        const QString staging = folders.data + u"data.seeding/"_s;
        QDir(staging).removeRecursively();
        if (!QDir().mkpath(staging))
            return cannotWrite(staging);
        if (Outcome o = copyFolderFiles(folders.program + u"data/"_s, staging); !o)
            return o;
        if (!QDir().rename(staging, folders.data + u"data"_s) && !QFileInfo(folders.data + u"data"_s).isDir())
            return cannotWrite(folders.data + u"data"_s);
        QDir(staging).removeRecursively();
    }
    for (const QString &name : WritableFolders) {
        if (!QDir().mkpath(folders.data + name))
            return cannotWrite(folders.data + name);
    }
    for (const QString &name : TemplateFolders) {
        if (Outcome o = copyFolderFiles(folders.program + name + u'/', folders.data + name + u'/'); !o)
            return o;
    }
    for (const QString &name : TemplateFiles) {
        if (!QFileInfo::exists(folders.program + name))
            continue;
        if (Outcome o = copyIfMissing(folders.program + name, folders.data + name); !o)
            return o;
    }
    return {};
}

Outcome prepare(Folders *folders)
{
    *folders = locate(QCoreApplication::applicationDirPath());
    return seed(*folders);
}

} // namespace mx::appfolders
