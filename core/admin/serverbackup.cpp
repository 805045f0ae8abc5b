#include "core/admin/serverbackup.h"

#include "core/admin/maintenance.h"
#include "core/data/childprocess.h"
#include "core/data/credentials.h"
#include "core/data/failure.h"
#include "core/data/filewrite.h"
#include "core/data/operatorroles.h"
#include "core/data/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;

namespace mx::maintenance {

namespace {

const QString RestoreFailed = u"数据恢复失败，可能数据文件已经被占用，请稍后再试。"_s;
// The beginnings of a failed backup's and restore's texts.
const QString BackupFailed = u"数据备份失败："_s;
const QString RestoreFailedFor = u"数据恢复失败，"_s;

// A libpq connection string naming only the database; server, port, user and SSL come
// from the environment. (A bare name holding "=" would itself be read as such a string.)
QString databaseArgument(const QString &database)
{
    QString v = database;
    v.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u"--dbname=dbname='"_s + v + u'\'';
}

// One run of a PostgreSQL client tool. The password goes into a password file in a
// private temporary folder for the run's length; variables that could redirect the
// connection or carry another password are taken out of the tool's environment.
class PgTool {
public:
    explicit PgTool(const ServerConfig *server) : m_server(server) {}

    // Runs the program to its end. `tick`, when given, is called every fifth of a second
    // meanwhile; when it returns false the program is stopped and run() returns false with
    // no error text (cancelled() then tells).
    bool run(const QString &program, const QStringList &args, QString *output, QString *error,
             const std::function<bool()> &tick = {})
    {
        const QString exe = QStandardPaths::findExecutable(program);
        if (exe.isEmpty()) {
            *error = u"找不到 PostgreSQL 客户端程序 %1（Debian 软件包 postgresql-client）。"_s.arg(program);
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"PGPASSWORD", "PGPASSFILE", "PGSERVICE", "PGSERVICEFILE", "PGDATABASE", "PGOPTIONS",
                              "PGHOSTADDR", "PGSSLROOTCERT", "PGREQUIRESSL", "PGAPPNAME"})
            env.remove(QString::fromLatin1(v));
        if (m_server && !prepareConnection(env, error))
            return false;
        if (!m_appName.isEmpty())
            env.insert(u"PGAPPNAME"_s, m_appName);
        QProcess p;
        p.setProcessEnvironment(env);
        // Ends with this program: a restore whose program died must not go on alone.
        process::tieToParent(p);
        p.start(exe, args);
        if (!p.waitForStarted()) {
            *error = p.errorString();
            return false;
        }
        p.closeWriteChannel();
        // Large account sets take as long as they take; the caller shows how far it is.
        if (!tick) {
            p.waitForFinished(-1);
        } else {
            while (p.state() != QProcess::NotRunning && !p.waitForFinished(200)) {
                if (p.state() != QProcess::NotRunning && !tick()) {
                    p.kill();
                    p.waitForFinished(-1);
                    m_cancelled = true;
                    error->clear();
                    return false;
                }
            }
        }
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput());
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
            *error = err.isEmpty() ? program + u" 运行失败。"_s : err;
            return false;
        }
        return true;
    }

    // The name the tool's session shows on the server (application_name), so its progress
    // can be followed there.
    void setAppName(const QString &name) { m_appName = name; }
    bool cancelled() const { return m_cancelled; }

private:
    bool prepareConnection(QProcessEnvironment &env, QString *error)
    {
        const ServerConfig &c = *m_server;
        env.insert(u"PGHOST"_s, c.host);
        env.insert(u"PGPORT"_s, QString::number(c.port));
        env.insert(u"PGUSER"_s, c.user);
        env.insert(u"PGSSLMODE"_s, c.sslMode);
        if (!c.sslRootCert.isEmpty())
            env.insert(u"PGSSLROOTCERT"_s, c.sslRootCert);
        env.insert(u"PGCONNECT_TIMEOUT"_s, QString::number(c.connectTimeoutSeconds));
        if (!m_dir.isValid()) {
            *error = m_dir.errorString();
            return false;
        }
        const QString passFile = m_dir.filePath(u"pgpass"_s);
        QFile f(passFile);
        const QByteArray line = (credentials::entry(u"*"_s, u"*"_s, u"*"_s, u"*"_s, c.password) + u'\n').toUtf8();
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(line) != line.size()) {
            *error = f.errorString();
            return false;
        }
        f.close();
        env.insert(u"PGPASSFILE"_s, passFile);
        return true;
    }

    const ServerConfig *m_server;
    QTemporaryDir m_dir; // mode 0700
    QString m_appName;
    bool m_cancelled = false;
};

const QString OperatorTable = u"zluserinfo"_s;

// What an archive of an account set may hold besides its tables' rows: the tables
// themselves, their sequences, keys and indexes, and the server's own settings lines.
bool ordinaryEntry(const QString &kind)
{
    static const QStringList kinds{u"TABLE"_s,   u"TABLE DATA"_s, u"SEQUENCE"_s, u"SEQUENCE SET"_s,
                                   u"SEQUENCE OWNED BY"_s, u"INDEX"_s, u"CONSTRAINT"_s, u"DEFAULT"_s,
                                   u"ACL"_s,     u"DEFAULT ACL"_s, u"COMMENT"_s,    u"SCHEMA"_s};
    return kinds.contains(kind);
}

// The tables an archive's table of contents lists with their data and, for a restore,
// nothing that is not an account set's: a trigger, a view or a function in an archive
// would come back with the data and run in the account set.
Outcome checkContents(const QString &listing, FileUse use)
{
    // "3351; 0 16386 TABLE DATA public zlbank owner": kind, schema, name, owner.
    static const QRegularExpression entryLine(u"^\\d+; \\d+ \\d+ ((?:[A-Z]+ )+)(\\S+) (.+) (\\S+)$"_s);
    QSet<QString> ours;
    for (const schema::Table &t : schema::accountSetTables())
        ours.insert(t.name.toLower());
    QSet<QString> tables, data;
    for (const QString &line : listing.split(u'\n')) {
        const auto m = entryLine.match(line);
        if (!m.hasMatch())
            continue;
        const QString kind = m.captured(1).trimmed(), name = m.captured(3).toLower();
        // The operator-login functions and the guards' triggers come with every dump of an
        // account set; a restore refills rows only and leaves them as they are.
        const bool loginFunction = (kind == u"FUNCTION"_s && m.captured(2) == u"public"_s
                                    && server::operatorFunctionNames().contains(name.section(u'(', 0, 0)))
                                   || (kind == u"TRIGGER"_s && m.captured(2) == u"public"_s
                                       && name.section(u' ', 1, 1).startsWith(u"mx_guard_"_s));
        if (use == FileUse::Restore && !loginFunction
            && (!ordinaryEntry(kind) || (kind == u"TABLE"_s && (m.captured(2) != u"public"_s || !ours.contains(name)))))
            return Outcome::error(u"所选文件不是有效的账套备份：含有不属于账套的对象 "_s + kind + u' '
                                  + m.captured(2) + u'.' + m.captured(3));
        if (kind == u"TABLE"_s)
            tables.insert(name);
        if (kind == u"TABLE DATA"_s)
            data.insert(name);
    }
    for (const schema::Table &t : schema::accountSetTables()) {
        const QString name = t.name.toLower();
        // Operators' password hashes stay on the server: a dump made by an operator's login
        // leaves the operator list out.
        // A dump made before a table was added lacks it: the restore refills the others.
        if (name != OperatorTable && !schema::isLateTable(t.name) && (!tables.contains(name) || !data.contains(name)))
            return Outcome::error(u"所选文件不是有效的账套备份：缺少数据表 "_s + t.name);
    }
    return {};
}

QString withSlash(const QString &dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

// Tells the caller how far the work is and hears whether he wants it stopped.
class Steps {
public:
    explicit Steps(const WorkProgress &progress) : m_progress(progress) {}

    // False when the caller asked to stop and the step allows it.
    bool tell(const WorkStep &step)
    {
        if (!m_progress || m_progress(step) || !step.cancellable)
            return true;
        m_cancelled = true;
        return false;
    }
    bool watched() const { return bool(m_progress); }
    bool cancelled() const { return m_cancelled; }

private:
    WorkProgress m_progress;
    bool m_cancelled = false;
};

// The schema's spelling of a table the server names in lower case.
QString tableCalled(const QString &lower)
{
    for (const schema::Table &t : schema::accountSetTables())
        if (t.name.toLower() == lower)
            return t.name;
    return lower;
}

// Follows a tool's session on the server through `ask`, by the application name the tool
// was given: each table it copies (COPY ... TO stdout for pg_dump, FROM stdin for psql)
// counts one of `total`, told as "<doing>数据表 ZlBank（3/40）……".
class CopyWatch {
public:
    CopyWatch(Database *ask, Steps &steps, const QString &doing, int total, bool cancellable)
        : m_ask(ask), m_steps(steps), m_doing(doing), m_total(total), m_cancellable(cancellable)
    {
        static std::atomic<int> runs{0};
        m_appName = u"mxstock-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++runs);
    }

    const QString &appName() const { return m_appName; }

    // One look at the session; false when the caller asked to stop.
    bool operator()()
    {
        static const QRegularExpression copy(u"^\\s*COPY\\s+(?:public\\.)?\"?([A-Za-z0-9_]+)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
        if (m_ask) {
            try {
                const auto m = copy.match(m_ask
                                              ->scalar(u"SELECT query FROM pg_catalog.pg_stat_activity "
                                                       u"WHERE application_name = :app AND state = 'active' LIMIT 1"_s,
                                                       {{u":app"_s, m_appName}})
                                              .toString());
                if (m.hasMatch() && !m_seen.contains(m.captured(1).toLower())) {
                    m_seen.insert(m.captured(1).toLower());
                    m_current = tableCalled(m.captured(1).toLower());
                }
            } catch (const DbError &) {
                // Only what is shown stops: the tool's own result says whether the work
                // succeeded.
                m_ask = nullptr;
            }
        }
        const QString text = m_current.isEmpty()
                                 ? m_doing + u"……"_s
                                 : m_doing + u"数据表 %1（%2/%3）……"_s.arg(m_current).arg(m_seen.size()).arg(m_total);
        return m_steps.tell({text, int(m_seen.size()), m_total, m_cancellable});
    }

private:
    Database *m_ask;
    Steps &m_steps;
    QString m_doing;
    int m_total;
    bool m_cancellable;
    QString m_appName;
    QSet<QString> m_seen;
    QString m_current;
};

// Whether this login may read the operators' password hashes (the administrator's can;
// an operator's dump leaves the operator list out). Throws DbError.
bool operatorsReadable(Database &db)
{
    return db.scalar(u"SELECT pg_catalog.has_column_privilege('public.zluserinfo', 'userpassword', 'SELECT')"_s)
        .toBool();
}

// Where a dump comes from and what it may hold.
struct DumpSource {
    ServerConfig server;
    QString database;
    bool withOperators = true;
    Database *ask = nullptr; // an open connection of this thread, for following the tool
};

// Checks a backup as verifyServerDump() does and keeps its table of contents in *listing.
Outcome verifiedListing(const QString &path, FileUse use, QString *listing)
{
    if (!QFileInfo(path).isFile())
        return Outcome::error(u"源文件不存在。"_s);
    if (!isServerDump(path))
        return Outcome::error(u"所选文件不是有效的账套备份：不是 pg_dump 备份文件。"_s);
    QString err;
    if (!PgTool(nullptr).run(u"pg_restore"_s, {u"--list"_s, path}, listing, &err))
        return Outcome::error(u"所选文件不是有效的账套备份："_s + err);
    return checkContents(*listing, use);
}

// What a dump of the account set `db` is open on takes: its server, database and login,
// the connection that follows the tools, and whether the operator list comes along (an
// operator's login may not read the password hashes). A failure's text starts with `failed`.
Outcome describe(Database &db, DumpSource *from, const QString &failed)
{
    *from = {db.serverConfig(), db.databaseName(), true, &db};
    if (!db.isOpen())
        return {};
    try {
        from->withOperators = operatorsReadable(db);
    } catch (const DbError &e) {
        return Outcome::error(failed + e.message());
    }
    return {};
}

// Dumps and verifies into `target` through a temporary name; false with the reason, or
// with none when stopped on request (steps.cancelled()).
bool dumpTo(const DumpSource &from, const QString &target, Steps &steps, const QString &doing, QString *error)
{
    return files::writeThenRename(
        target, files::Existing::Keep,
        [&](const QString &tmp, QString *err) {
            PgTool tool(&from.server);
            QStringList args{u"-Fc"_s, u"-f"_s, tmp};
            if (!from.withOperators)
                args << u"--exclude-table=public.zluserinfo"_s;
            args << databaseArgument(from.database);
            const int tables = int(schema::accountSetTables().size()) - (from.withOperators ? 0 : 1);
            CopyWatch watch(from.ask, steps, doing, tables, true);
            tool.setAppName(watch.appName());
            if (!steps.tell({doing + u"……"_s, 0, tables}))
                return false;
            if (!tool.run(u"pg_dump"_s, args, nullptr, err, steps.watched() ? std::function<bool()>(watch) : nullptr)) {
                // pg_dump's own words about the file it writes become the user's sentence.
                if (const failure::Cause c = failure::causeOfText(*err); c != failure::Cause::Unknown
                                                                         && c != failure::Cause::OutOfMemory) {
                    failure::logRaw(tmp, *err);
                    *err = failure::text(c, failure::Place::ofFolder(QFileInfo(target).absolutePath()));
                }
                return false;
            }
            if (!steps.tell({u"正在校验备份文件……"_s}))
                return false;
            if (const Outcome v = verifyServerDump(tmp); !v) {
                *err = v.text;
                return false;
            }
            return true;
        },
        error);
}

int otherSessions(Database &db)
{
    return db
        .scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                u"AND pid <> pg_backend_pid()"_s)
        .toInt();
}

// Whether no other client works in the account set. A session that has just closed (a
// client that quit a moment ago, a tool that has just finished) stays listed until its
// server process has ended, so the others get a few seconds to go; one still there then
// is a client at work.
bool othersGone(Database &db)
{
    QElapsedTimer waited;
    waited.start();
    while (otherSessions(db) > 0) {
        if (waited.elapsed() > 3000)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A connection of the working thread's own to the account set, under a name no other
// thread uses.
class OwnConnection {
public:
    OwnConnection() : m_db(u"mxstock-serverwork-%1"_s.arg(++s_count)) {}
    // Opens it and describes the dump it takes.
    Outcome open(const ServerConfig &server, const QString &database, DumpSource *from, const QString &failed)
    {
        QString err;
        if (!m_db.openServer(server, database, &err))
            return Outcome::error(failed + err);
        return describe(m_db, from, failed);
    }

private:
    static inline std::atomic<int> s_count{0};
    Database m_db;
};

Outcome backupWith(DumpSource from, const QString &target, const WorkProgress &progress)
{
    if (QFileInfo::exists(target))
        return Outcome::error(u"数据备份失败，可能指定目录下已存在相同文件名的数据文件。"_s);
    const QString folder = QFileInfo(target).absolutePath();
    if (const failure::Cause c = failure::folderProblem(folder); c != failure::Cause::Unknown)
        return Outcome::error(u"数据备份失败："_s + failure::text(c, failure::Place::ofFolder(folder)));
    Steps steps(progress);
    QString err;
    if (!dumpTo(from, target, steps, u"正在备份"_s, &err))
        return steps.cancelled() ? Outcome::warning(u"数据备份已取消。"_s) : Outcome::error(u"数据备份失败："_s + err);
    return Outcome::info(u"已成功备份当前账套。"_s);
}

// The restore itself. `ask` is an open connection of this thread to the account set;
// `letGo` closes it (and any other of this program) before the tables are emptied.
Outcome restoreWith(const DumpSource &from, const QString &source, const QString &backupDir, const QDateTime &when,
                    QString *safetyCopy, const WorkProgress &progress, const std::function<void()> &letGo)
{
    if (!QFileInfo(source).isFile())
        return Outcome::error(u"源文件不存在。"_s);
    Steps steps(progress);
    const Outcome cancelled = Outcome::warning(u"数据恢复已取消，账套未作任何改动。"_s);
    if (!steps.tell({u"正在复制备份文件……"_s}))
        return cancelled;
    // The file is copied first and that copy is what gets checked and restored: the
    // user's file cannot change between the check and the restore.
    QTemporaryDir stage;
    const QString staged = stage.filePath(u"restore.dump"_s);
    if (!stage.isValid())
        return Outcome::error(RestoreFailed);
    if (const QString shortage = failure::spaceShortage(QFileInfo(staged).absolutePath(), QFileInfo(source).size());
        !shortage.isEmpty())
        return Outcome::error(u"数据恢复失败："_s + shortage);
    if (QString copyError; !files::copyFile(source, staged, &copyError))
        return Outcome::error(u"数据恢复失败："_s + copyError);
    if (!steps.tell({u"正在校验备份文件……"_s}))
        return cancelled;
    QString listing;
    if (const Outcome v = verifiedListing(staged, FileUse::Restore, &listing); !v)
        return Outcome::error(u"数据恢复失败，"_s + v.text);
    if (!steps.tell({u"正在确认没有其他用户在使用本账套……"_s}))
        return cancelled;
    try {
        // Other clients working in the account set would see its tables vanish under them.
        if (!othersGone(*from.ask))
            return Outcome::error(RestoreFailed);
    } catch (const DbError &e) {
        return Outcome::error(u"数据恢复失败，"_s + e.message());
    }
    const QString safety = files::unusedName(withSlash(backupDir) + serverSafetyCopyName(when));
    QString err;
    if (!dumpTo(from, safety, steps, u"正在备份恢复前的账套："_s, &err))
        return steps.cancelled() ? cancelled : Outcome::error(u"数据恢复失败，无法先备份当前账套："_s + err);
    if (!steps.tell({u"正在准备恢复……"_s})) {
        QFile::remove(safety);
        return cancelled;
    }

    // Only the rows come back: the tables stay the server's (the clients' role may not
    // drop or make tables), emptied and refilled in one transaction, so a restore that
    // fails half-way leaves the data as they were.
    const QString script = stage.filePath(u"restore.sql"_s);
    // A dump made by an operator's login holds no operator rows: the server's list stays.
    static const QRegularExpression operatorRows(u"^\\d+; \\d+ \\d+ TABLE DATA public zluserinfo "_s,
                                                 QRegularExpression::MultilineOption);
    const bool withOperators = operatorRows.match(listing).hasMatch();
    QStringList tables;
    for (const schema::Table &t : schema::accountSetTables())
        if (withOperators || t.name.toLower() != OperatorTable)
            tables << u"public."_s + t.name.toLower();
    // Operators' logins follow the operator list that came back (in the same transaction).
    const QString syncLogins = u"--command=DO $$BEGIN IF pg_catalog.to_regproc('public.mx_sync_logins') IS NOT NULL "
                               u"THEN PERFORM public.mx_sync_logins(); END IF; END$$"_s;
    if (!PgTool(nullptr).run(u"pg_restore"_s,
                             {u"--data-only"_s, u"--no-owner"_s, u"--no-privileges"_s, u"--file="_s + script, staged},
                             nullptr, &err)) {
        QFile::remove(safety);
        return Outcome::error(u"数据恢复失败，"_s + err);
    }
    letGo();
    // From here on the restore runs to its end: stopping psql half-way would leave the
    // question whether its transaction had committed.
    PgTool tool(&from.server);
    CopyWatch watch(from.ask, steps, u"正在恢复"_s, int(tables.size()), false);
    tool.setAppName(watch.appName());
    if (!tool.run(u"psql"_s,
                  {u"--no-psqlrc"_s, u"--quiet"_s, u"--set=ON_ERROR_STOP=1"_s, u"--single-transaction"_s,
                   u"--command=TRUNCATE "_s + tables.join(u", "_s), u"--file="_s + script, syncLogins,
                   databaseArgument(from.database)},
                  nullptr, &err, steps.watched() ? std::function<bool()>(watch) : nullptr)) {
        QFile::remove(safety);
        return Outcome::error(u"数据恢复失败，"_s + err);
    }
    if (safetyCopy)
        *safetyCopy = safety;
    return Outcome::info(u"数据恢复成功，请重新启动本软件。"_s);
}

} // namespace

QString serverBackupFileName(const QString &chosen)
{
    return chosen.toLower().contains(u".dump"_s) ? chosen : chosen + u".dump"_s;
}

QString serverSafetyCopyName(const QDateTime &when)
{
    return u"恢复前 "_s + when.toString(u"yyyy-MM-dd hh_mm_ss"_s) + u".dump"_s;
}

bool isServerDump(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
}

Outcome verifyServerDump(const QString &path, FileUse use)
{
    QString listing;
    return verifiedListing(path, use, &listing);
}

Outcome backupServerAccountSet(Database &db, const QString &target)
{
    if (db.inTransaction())
        return Outcome::error(u"系统正忙。。。请稍后再试。"_s);
    DumpSource from;
    if (const Outcome o = describe(db, &from, BackupFailed); !o)
        return o;
    return backupWith(from, target, {});
}

Outcome backupServerAccountSet(const ServerConfig &server, const QString &database, const QString &target,
                               const WorkProgress &progress)
{
    if (!Steps(progress).tell({u"正在连接服务器……"_s}))
        return Outcome::warning(u"数据备份已取消。"_s);
    OwnConnection own;
    DumpSource from;
    if (const Outcome o = own.open(server, database, &from, BackupFailed); !o)
        return o;
    return backupWith(from, target, progress);
}

Outcome restoreServerAccountSet(Database &db, const QString &source, const QString &backupDir, const QDateTime &when,
                                QString *safetyCopy)
{
    if (db.inTransaction())
        return Outcome::error(u"系统正忙。。。请稍后再试。"_s);
    DumpSource from;
    if (const Outcome o = describe(db, &from, RestoreFailedFor); !o)
        return o;
    return reopened(db, restoreWith(from, source, backupDir, when, safetyCopy, {}, [&db] { db.close(); }));
}

Outcome restoreServerAccountSet(const ServerConfig &server, const QString &database, const QString &source,
                                const QString &backupDir, const QDateTime &when, QString *safetyCopy,
                                const WorkProgress &progress)
{
    if (!Steps(progress).tell({u"正在连接服务器……"_s}))
        return Outcome::warning(u"数据恢复已取消，账套未作任何改动。"_s);
    OwnConnection own;
    DumpSource from;
    if (const Outcome o = own.open(server, database, &from, RestoreFailedFor); !o)
        return o;
    // The own connection only watches the restore: it holds no lock that would keep the
    // tables from being emptied.
    return restoreWith(from, source, backupDir, when, safetyCopy, progress, [] {});
}

} // namespace mx::maintenance
