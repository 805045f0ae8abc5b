#include "core/data/accountsets.h"

#include "core/data/accountsetstore.h"
#include "core/data/database.h"
#include "core/data/filewrite.h"
#include "core/data/helpers.h"
#include "core/data/passwordhash.h"
#include "core/data/settings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace mx::accountsets {

QString unsafeNameText()
{
    return u"账套名称不合法，不能含有路径符号或“..”。"_s;
}

namespace {

const QString NameField = u"edtName"_s;

// Copies the template under a private name and then moves it into place without
// replacing anything: two creators racing for one name cannot both win.
bool copyTemplate(const QString &source, const QString &target, QString *error)
{
    return files::writeThenRename(
        target, files::Existing::Keep,
        [&](const QString &tmp, QString *err) {
            if (!QFile::copy(source, tmp)) {
                *err = u"cannot copy "_s + source;
                return false;
            }
            QFile::setPermissions(tmp, QFile::permissions(tmp) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return true;
        },
        error);
}

} // namespace

Outcome createAccountSet(const QString &appPath, const QString &name, const QString &password,
                         const QString &note)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Outcome::warning(u"请输入账套名称！"_s, NameField);
    if (n.toUpper() == u"MXSALE.MDB"_s)
        return Outcome::warning(u"系统演示账套，不能建立，请重新输入。"_s, NameField);
    if (!isSafeFileName(n))
        return Outcome::warning(unsafeNameText(), NameField);
    // The template and the list stand in the same folder; on a file system that ignores
    // case (as the program's own names do) these names are taken.
    if (accountset::isReservedName(n, Edition::Access))
        return Outcome::warning(u"该账套文件已存在，请重新输入。"_s, NameField);
    QString pwd = password.trimmed();
    if (pwd.isEmpty())
        pwd = sysset::readDefaultDBPwd(appPath);

    const QString dataDir = appPath + u"data/"_s;
    const QString target = dataDir + n + u".MDB"_s;
    if (QFileInfo::exists(target))
        return Outcome::warning(u"该账套文件已存在，请重新输入。"_s, NameField);
    const QString list = dataDir + u"MultiDB.MDB"_s;
    if (!QFileInfo::exists(list))
        return Outcome::error(u"建立账套失败。"_s + u"账套管理文件不存在："_s + list);

    QString err;
    if (!copyTemplate(dataDir + u"mxSale.MDB"_s, target, &err)) {
        // Someone else created it a moment ago: the same answer as the check above.
        if (QFileInfo::exists(target))
            return Outcome::warning(u"该账套文件已存在，请重新输入。"_s, NameField);
        return Outcome::error(u"建立账套失败。"_s);
    }

    bool listed = false;
    {
        Database db(u"mxaddset-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (db.openFile(list, &err)) {
            try {
                Transaction tx(db);
                // A row left behind by a file removed by hand would block the name.
                db.exec(u"DELETE FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, n}});
                db.exec(u"INSERT INTO MultiDBTable (DBName, DBPwd, DBData, DBNote) VALUES (:n, :p, :d, :note)"_s,
                        {{u":n"_s, n}, {u":p"_s, password::hash(pwd)},
                         {u":d"_s, QDateTime::currentDateTime()}, {u":note"_s, note.trimmed()}});
                tx.commit();
                listed = true;
            } catch (const DbError &e) {
                err = e.message();
            }
        }
        db.close();
    }
    if (!listed) {
        QFile::remove(target);
        return Outcome::error(u"建立账套失败。"_s + err);
    }
    return Outcome::info(u"建立账套成功。"_s);
}

} // namespace mx::accountsets
