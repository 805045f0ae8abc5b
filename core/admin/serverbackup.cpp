#include "core/admin/serverbackup.h"

#include "core/admin/maintenance.h"
#include "core/data/childprocess.h"
#include "core/data/credentials.h"
#include "core/data/failure.h"
#include "core/data/filewrite.h"
#include "core/data/operatorroles.h"
#include "core/data/schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace mx::maintenance {

namespace {

const QString RestoreFailed = u"数据恢复失败，可能数据文件已经被占用，请稍后再试。"_s;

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

    bool run(const QString &program, const QStringList &args, QString *output, QString *error)
    {
        const QString exe = QStandardPaths::findExecutable(program);
        if (exe.isEmpty()) {
            *error = u"找不到 PostgreSQL 客户端程序 %1（Debian 软件包 postgresql-client）。"_s.arg(program);
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"PGPASSWORD", "PGPASSFILE", "PGSERVICE", "PGSERVICEFILE", "PGDATABASE", "PGOPTIONS",
                              "PGHOSTADDR", "PGSSLROOTCERT", "PGREQUIRESSL"})
            env.remove(QString::fromLatin1(v));
        if (m_server && !prepareConnection(env, error))
            return false;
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
        // Large account sets take as long as they take; the caller shows a busy strip.
        p.waitForFinished(-1);
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput());
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
            *error = err.isEmpty() ? program + u" 运行失败。"_s : err;
            return false;
        }
        return true;
    }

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
        if (name != OperatorTable && (!tables.contains(name) || !data.contains(name)))
            return Outcome::error(u"所选文件不是有效的账套备份：缺少数据表 "_s + t.name);
    }
    return {};
}

QString withSlash(const QString &dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

// Dumps and verifies into `target` through a temporary name; false with the reason.
bool dumpTo(Database &db, const QString &target, QString *error)
{
    return files::writeThenRename(
        target, files::Existing::Keep,
        [&](const QString &tmp, QString *err) {
            PgTool tool(&db.serverConfig());
            QStringList args{u"-Fc"_s, u"-f"_s, tmp};
            // An operator's login may not read the password hashes (nor lock their table): the
            // operator list is then left out (a restore keeps the list the server has).
            if (db.isOpen()) {
                try {
                    if (!db.scalar(u"SELECT pg_catalog.has_column_privilege('public.zluserinfo', 'userpassword', "
                                   u"'SELECT')"_s)
                             .toBool())
                        args << u"--exclude-table=public.zluserinfo"_s;
                } catch (const DbError &e) {
                    *err = e.message();
                    return false;
                }
            }
            args << databaseArgument(db.databaseName());
            if (!tool.run(u"pg_dump"_s, args, nullptr, err)) {
                // pg_dump's own words about the file it writes become the user's sentence.
                if (const failure::Cause c = failure::causeOfText(*err); c != failure::Cause::Unknown
                                                                         && c != failure::Cause::OutOfMemory) {
                    failure::logRaw(tmp, *err);
                    *err = failure::text(c, failure::Place::ofFolder(QFileInfo(target).absolutePath()));
                }
                return false;
            }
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
    if (!QFileInfo(path).isFile())
        return Outcome::error(u"源文件不存在。"_s);
    if (!isServerDump(path))
        return Outcome::error(u"所选文件不是有效的账套备份：不是 pg_dump 备份文件。"_s);
    PgTool tool(nullptr);
    QString listing, err;
    if (!tool.run(u"pg_restore"_s, {u"--list"_s, path}, &listing, &err))
        return Outcome::error(u"所选文件不是有效的账套备份："_s + err);
    return checkContents(listing, use);
}

Outcome backupServerAccountSet(Database &db, const QString &target)
{
    if (db.inTransaction())
        return Outcome::error(u"系统正忙。。。请稍后再试。"_s);
    if (QFileInfo::exists(target))
        return Outcome::error(u"数据备份失败，可能指定目录下已存在相同文件名的数据文件。"_s);
    const QString folder = QFileInfo(target).absolutePath();
    if (const failure::Cause c = failure::folderProblem(folder); c != failure::Cause::Unknown)
        return Outcome::error(u"数据备份失败："_s + failure::text(c, failure::Place::ofFolder(folder)));
    QString err;
    if (!dumpTo(db, target, &err))
        return Outcome::error(u"数据备份失败："_s + err);
    return Outcome::info(u"已成功备份当前账套。"_s);
}

Outcome restoreServerAccountSet(Database &db, const QString &source, const QString &backupDir, const QDateTime &when,
                                QString *safetyCopy)
{
    if (!QFileInfo(source).isFile())
        return Outcome::error(u"源文件不存在。"_s);
    if (db.inTransaction())
        return Outcome::error(u"系统正忙。。。请稍后再试。"_s);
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
    if (const Outcome v = verifyServerDump(staged, FileUse::Restore); !v)
        return Outcome::error(u"数据恢复失败，"_s + v.text);
    try {
        // Other clients working in the account set would see its tables vanish under them.
        if (!othersGone(db))
            return Outcome::error(RestoreFailed);
    } catch (const DbError &e) {
        return Outcome::error(u"数据恢复失败，"_s + e.message());
    }
    const QString safety = files::unusedName(withSlash(backupDir) + serverSafetyCopyName(when));
    QString err;
    if (!dumpTo(db, safety, &err))
        return Outcome::error(u"数据恢复失败，无法先备份当前账套："_s + err);

    const ServerConfig server = db.serverConfig();
    const QString database = db.databaseName();
    db.close();
    // Only the rows come back: the tables stay the server's (the clients' role may not
    // drop or make tables), emptied and refilled in one transaction, so a restore that
    // fails half-way leaves the data as they were.
    const QString script = stage.filePath(u"restore.sql"_s);
    QString listing;
    if (!PgTool(nullptr).run(u"pg_restore"_s, {u"--list"_s, staged}, &listing, &err))
        return reopened(db, Outcome::error(u"数据恢复失败，"_s + err));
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
    PgTool tool(&server);
    if (!PgTool(nullptr).run(u"pg_restore"_s,
                             {u"--data-only"_s, u"--no-owner"_s, u"--no-privileges"_s, u"--file="_s + script, staged},
                             nullptr, &err)
        || !tool.run(u"psql"_s,
                     {u"--no-psqlrc"_s, u"--quiet"_s, u"--set=ON_ERROR_STOP=1"_s, u"--single-transaction"_s,
                      u"--command=TRUNCATE "_s + tables.join(u", "_s), u"--file="_s + script, syncLogins,
                      databaseArgument(database)},
                     nullptr, &err)) {
        QFile::remove(safety);
        return reopened(db, Outcome::error(u"数据恢复失败，"_s + err));
    }
    if (safetyCopy)
        *safetyCopy = safety;
    return reopened(db, Outcome::info(u"数据恢复成功，请重新启动本软件。"_s));
}

} // namespace mx::maintenance
