/*
 * Manages the list of account sets through one Database connection. open picks a SQLite list file
 * or a server list database according to the edition, and load reads the list's rows.
 * checkSelection, enter, remove and changePassword validate and act on one selected name. open
 * must succeed before load, remove or changePassword, since they all run queries on m_db. Removal
 * and password changes both go through passwordMatches, which also rehashes a stored password
 * found clear or stale. In the file edition, removal first takes an exclusive lock on the account
 * set's file through a throwaway ExclusiveFile connection.
 */
#include "core/data/accountsetlist.h"

#include "core/data/accountsets.h"
#include "core/data/accountsetstore.h"
#include "core/data/helpers.h"
#include "core/data/passwordhash.h"
#include "core/data/settings.h"
#include "core/data/sysparams.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// The refusal shared by both editions when another connection holds the account set's file or
// database.
const QString InUseText = u"该账套正在使用中，不能删除。请先退出使用该账套的程序。"_s;

// A stand-alone account set held for this process alone. Every open connection to a WAL
// file keeps a shared lock on it, also while idle, and the exclusive locking mode waits for
// none of them: taking it fails at once while any connection, in this process or another,
// has the file open. The lock lasts until the object goes.
class ExclusiveFile {
public:
    // Each instance registers a connection under a fresh UUID-based name, so it never clashes with
    // the list connection or another instance. A busy timeout of 0 makes a held lock fail at once
    // instead of waiting. Any failure, from open or either statement, is kept in m_error.
    explicit ExclusiveFile(const QString &file)
        : m_name(u"mxexclusive-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
        if (!db.open()) {
            m_error = db.lastError();
            return;
        }
        QSqlQuery q(db);
        // The || stops at the first statement that fails, and that statement's error is the one
        // kept; BEGIN EXCLUSIVE is what takes the lock now, before remove touches the file.
        if (!q.exec(u"PRAGMA locking_mode = EXCLUSIVE"_s) || !q.exec(u"BEGIN EXCLUSIVE"_s))
            m_error = q.lastError();
    }
    ~ExclusiveFile()
    {
        {
            // The QSqlDatabase copy lives in its own block so it is gone before removeDatabase
            // runs. Passing false avoids reopening a connection that failed to open.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) {
                // Ending the exclusive transaction before close releases the lock.
                QSqlQuery(db).exec(u"ROLLBACK"_s);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // SQLITE_BUSY or SQLITE_LOCKED: another connection has the file.
    bool inUse() const
    {
        const QString code = m_error.nativeErrorCode();
        // Any other error, such as a file that cannot be opened, counts as not in use. remove then
        // goes on to QFile::remove, which reports its own failure.
        return code == u"5"_s || code == u"6"_s;
    }

private:
    QString m_name;
    QSqlError m_error;
};

} // namespace

// Only stores the settings; no connection is made until open().
AccountSetList::AccountSetList(const QString &appPath, Edition edition, const QString &connectionName)
    : m_appPath(appPath), m_edition(edition), m_db(connectionName)
{
}

AccountSetList::~AccountSetList()
{
    m_db.close();
}

QString AccountSetList::listFile(const QString &appPath)
{
    // appPath must end with a separator: "/opt/mx/" gives "/opt/mx/data/MultiDB.MDB".
    return appPath + u"data/MultiDB.MDB"_s;
}

QString AccountSetList::accountSetFile(const QString &name) const
{
    // The name is trimmed, so with m_appPath "/opt/mx/" both " Shop " and "Shop" give
    // "/opt/mx/data/Shop.MDB".
    return m_appPath + u"data/"_s + name.trimmed() + u".MDB"_s;
}

QString AccountSetList::defaultPassword(const QString &appPath)
{
    return sysset::readDefaultDBPwd(appPath);
}

Outcome AccountSetList::open()
{
    // Closing first lets open be called again to reconnect after an earlier attempt.
    m_db.close();
    QString err;
    if (m_edition == Edition::Access) {
        const QString file = listFile(m_appPath);
        // Existence is checked first, because a SQLite open on a missing path creates an empty
        // database instead of failing.
        if (!QFile::exists(file))
            return Outcome::warning(u"账套管理文件不存在，不能启动应用程序！请您与软件开发商联系 "_s
                                    + vendor::WebSite + u"。"_s);
        if (!m_db.openFile(file, &err)) {
            // A failed open still leaves m_db closed, in a known state.
            m_db.close();
            return Outcome::warning(u"连接失败："_s + err);
        }
        return {};
    }
    ServerConfig cfg;
    // The server settings come from sysset; a read failure and a connection failure both get the
    // same refusal, followed by the detail.
    if (const Outcome c = sysset::readServerConfig(m_appPath, accountset::ServerListDatabase, &cfg); !c)
        return Outcome::warning(u"连接到远程服务器失败，请正确配置服务器信息。"_s + c.text);
    if (!m_db.openServer(cfg, accountset::ServerListDatabase, &err)) {
        m_db.close();
        return Outcome::warning(u"连接到远程服务器失败，请正确配置服务器信息。"_s + err);
    }
    return {};
}

void AccountSetList::close()
{
    m_db.close();
}

Outcome AccountSetList::load(std::vector<AccountSetEntry> *entries)
{
    // The list is cleared at the start and again on a DbError, so a caller never keeps a partial
    // list.
    entries->clear();
    try {
        QSqlQuery q = m_db.exec(u"SELECT DBName, DBData, DBNote FROM MultiDBTable"_s);
        while (Database::next(q)) {
            // DBData may hold a timestamp or free text; a value that does not parse is shown as
            // stored.
            const QDateTime when = dateTimeFromSql(q.value(1));
            entries->push_back({q.value(0).toString().trimmed(),
                                when.isValid() ? dateTimeText(when) : q.value(1).toString(),
                                q.value(2).toString()});
        }
    } catch (const DbError &e) {
        entries->clear();
        return Outcome::error(u"读取账套管理文件失败。"_s + e.message());
    }
    return {};
}

Outcome AccountSetList::checkSelection(Purpose purpose, int rowCount, const QString &name) const
{
    const QString n = name.trimmed();
    // Checks run in order and the first failure is returned. An empty list is an error only for
    // Enter and a warning otherwise. A missing file is always an error.
    if (rowCount <= 0)
        return purpose == Purpose::Enter ? Outcome::error(u"当前没有账套信息，不能进入系统。"_s)
                                         : Outcome::warning(u"当前没有账套信息。"_s);
    if (n.isEmpty())
        return Outcome::warning(purpose == Purpose::Delete ? u"请在列表中选择一个账套。"_s
                                                           : u"请选择一个账套。"_s);
    // A name from the list becomes a file or database name: it must stay one.
    if (!isSafeFileName(n))
        return Outcome::warning(accountsets::unsafeNameText());
    if (accountset::isReservedName(n, m_edition))
        return Outcome::warning(accountset::reservedNameText(n));
    // Only the file edition checks existence here; on the server the name is not looked up.
    if (m_edition == Edition::Access && !QFile::exists(accountSetFile(n)))
        return Outcome::error(purpose == Purpose::Delete ? u"当前选中的账套文件不存在，删除失败。"_s
                                                         : u"当前选中的账套文件不存在。"_s);
    return {};
}

Outcome AccountSetList::enter(int rowCount, const QString &name, int multiDB) const
{
    if (Outcome o = checkSelection(Purpose::Enter, rowCount, name); !o)
        return o;
    // The demo notice is a success carrying a warning, so entering goes on and the text is shown.
    // It is given only for the default name with multiDB equal to 929.
    if (name.trimmed() == accountset::DefaultName && multiDB == 929)
        return Outcome::success(MessageKind::Warning,
                                u"当前账套为系统默认的演示账套，仅供学习演示使用，如要新开帐请新建一个公司账套。"_s);
    return {};
}

bool AccountSetList::passwordMatches(const QString &name, const QString &password)
{
    // Each row with this name is tried in turn, and the first match wins.
    QSqlQuery q = m_db.exec(u"SELECT DBPwd FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, name}});
    while (Database::next(q)) {
        const QString stored = q.value(0).toString();
        bool stale = false;
        // A stored hash is verified and may report stale. Anything else is treated as a clear
        // password, compared trimmed, and the comma expression marks it stale before comparing.
        const bool ok = password::isHash(stored) ? password::verify(password, stored, &stale)
                                                 : (stale = true, password == stored.trimmed());
        if (!ok)
            continue;
        // A stale match is rewritten with a fresh hash of the typed password. This exec can throw
        // DbError, which the callers catch.
        if (stale)
            m_db.exec(u"UPDATE MultiDBTable SET DBPwd = :h WHERE DBName = :n"_s,
                      {{u":h"_s, password::hash(password)}, {u":n"_s, name}});
        return true;
    }
    return false;
}

Outcome AccountSetList::remove(const QString &name, const QString &password)
{
    const QString n = name.trimmed();
    // The name rules are checked again before any query, so an unsafe or reserved name never
    // reaches the file system or a DROP.
    if (!isSafeFileName(n))
        return Outcome::warning(accountsets::unsafeNameText());
    if (accountset::isReservedName(n, m_edition))
        return Outcome::warning(accountset::reservedNameText(n));
    try {
        if (!passwordMatches(n, password.trimmed()))
            return Outcome::warning(u"您提供的账套密码不正确，不能删除。"_s);
        if (m_edition == Edition::Access) {
            const QString file = accountSetFile(n);
            {
                // Never pull the file from under a client that has it open.
                ExclusiveFile held(file);
                if (held.inUse())
                    return Outcome::warning(InUseText);
                // The file is removed while held still keeps its lock; held is destroyed at the
                // closing brace.
                if (!QFile::remove(file))
                    return Outcome::error(u"删除账套失败。"_s);
            }
            // The journal files of the removed file would otherwise be picked up by a new
            // account set of the same name.
            QFile::remove(file + u"-wal"_s);
            QFile::remove(file + u"-shm"_s);
        } else {
            QString ident = n;
            // Double quotes are doubled so the name stays one quoted identifier: a"b becomes
            // "a""b".
            ident.replace(u'"', u"\"\""_s);
            // Without FORCE: a database still in use by another client is not dropped.
            try {
                m_db.exec(u"DROP DATABASE \""_s + ident + u'"');
            } catch (const DbError &e) {
                if (e.sqlError().nativeErrorCode() == u"55006"_s) // object_in_use
                    return Outcome::warning(InUseText);
                // Other server errors go to the outer catch and are reported with their message.
                throw;
            }
        }
        // The row goes last, only once the file or database is gone, so every refusal above leaves
        // the list unchanged.
        m_db.exec(u"DELETE FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, n}});
    } catch (const DbError &e) {
        return Outcome::error(u"删除账套发生错误:"_s + e.message());
    }
    return Outcome::info(u"该账套已删除。"_s);
}

Outcome AccountSetList::changePassword(const QString &name, const QString &oldPassword,
                                       const QString &newPassword, const QString &repeated)
{
    const QString n = name.trimmed();
    // Both entries are trimmed, so trailing spaces do not count. The new password is also hashed
    // trimmed.
    if (newPassword.trimmed() != repeated.trimmed())
        return Outcome::warning(u"两次输入的新密码不一致，请重新输入。"_s);
    try {
        // passwordMatches may itself rehash a stale old password just before the new hash replaces
        // it.
        if (!passwordMatches(n, oldPassword.trimmed()))
            return Outcome::warning(u"输入的账套旧密码不正确，请重试。"_s);
        m_db.exec(u"UPDATE MultiDBTable SET DBPwd = :h WHERE DBName = :n"_s,
                  {{u":h"_s, password::hash(newPassword.trimmed())}, {u":n"_s, n}});
    } catch (const DbError &e) {
        return Outcome::error(u"修改失败："_s + e.message());
    }
    return Outcome::info(u"该账套的新密码修改成功，请记住新密码。"_s);
}

} // namespace mx
