#include "core/data/tdm.h"

#include "core/data/schema.h"

#include "core/data/accountsetstore.h"
#include "core/data/failure.h"
#include "core/data/helpers.h"
#include "core/data/operatorroles.h"
#include "core/data/settings.h"

#include <QFile>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace mx {

QString missingAccountSetText()
{
    return u"账套文件不存在，不能启动应用程序！请您与软件开发商联系 "_s + vendor::WebSite + u"。"_s;
}

QString readOnlyQuestionText(const QString &why)
{
    return why + u"\r\n是否以只读方式打开账套？只读时只能查看数据，不能保存任何修改。"_s;
}

Outcome Tdm::readOnlyAnswer(const QString &why)
{
    if (m_askReadOnly && m_askReadOnly(why))
        return {};
    return Outcome::error(u"不能打开账套“"_s + m_params.CurDBName.trimmed() + u"”："_s + why);
}

Tdm::Tdm(SysParams &params, const QString &connectionName)
    : m_params(params), m_db(connectionName)
{
}

QString Tdm::accountSetFile() const
{
    return m_params.dataDir() + m_params.CurDBName.trimmed() + u".MDB"_s;
}

Outcome Tdm::DataModuleCreate(bool *serverFailed)
{
    if (serverFailed)
        *serverFailed = false;
    m_params.HelpFile = m_params.programDir() + u"help/index.html"_s;
    Outcome o;
    if (m_params.DBType == 326) {
        o = ConnToAccess();
    } else if (m_params.DBType == 929) {
        o = ConnToMSSQL2000();
        if (!o && serverFailed)
            *serverFailed = true;
    } else {
        return Outcome::error(u"SysSet.ini 中的 DBType 值 "_s + QString::number(m_params.DBType)
                              + u" 无效，只能是 326（单机版）或 929（网络版）。"_s);
    }
    if (!o)
        return o;
    // A set made by an earlier version gets the columns, rights rows and indexes this one
    // expects (a set opened for viewing is read as it is).
    // On a server whose operators log in as themselves, `server init` upgrades the account
    // sets; the workstations' login may only read the operator list.
    bool upgradedByServer = false;
    try {
        upgradedByServer = server::hasOperatorLogins(m_db);
    } catch (const DbError &e) {
        m_db.close();
        return Outcome::error(u"连接到远程服务器失败，请正确配置服务器信息。\r\n"_s + e.message());
    }
    if (!m_db.readOnly() && !upgradedByServer) {
        try {
            schema::upgradeAccountSet(m_db);
        } catch (const DbError &e) {
            m_db.close();
            // On the server the clients' role owns no table: the setup upgrades account sets.
            if (e.sqlError().nativeErrorCode() == u"42501"_s)
                return Outcome::error(u"该账套需要升级到本版本的结构，请服务器管理员运行 mxstock-cli server init 后再打开。"_s);
            return Outcome::error(u"账套结构升级失败，不能打开该账套：\r\n"_s + e.message());
        }
    }
    InitVar();
    return {};
}

Outcome Tdm::ConnToAccess()
{
    const QString name = m_params.CurDBName.trimmed();
    if (!isSafeFileName(name))
        return Outcome::error(missingAccountSetText());
    if (accountset::isReservedName(name, Edition::Access))
        return Outcome::error(accountset::reservedNameText(name));
    const QString file = accountSetFile();
    if (!QFile::exists(file))
        return Outcome::error(missingAccountSetText());
    // A file that cannot be written is found now, not at the first save.
    failure::Place place;
    Database::Access access = Database::Access::ReadWrite;
    if (const failure::Cause c = failure::fileProblem(file, &place); c != failure::Cause::Unknown) {
        if (const Outcome refused = readOnlyAnswer(failure::text(c, place)); !refused)
            return refused;
        access = Database::Access::ReadOnly;
    }
    QString err;
    if (!m_db.openFile(file, &err, access)) {
        m_db.close();
        return Outcome::error(u"连接系统数据库发生错误，不能启动应用程序，请您重新启动！\r\n"_s + err);
    }
    // A file of another kind opens as SQLite but holds none of our tables.
    try {
        m_db.exec(u"SELECT COUNT(*) FROM ZlUserInfo"_s);
    } catch (const DbError &e) {
        m_db.close();
        return Outcome::error(u"连接系统数据库发生错误，不能启动应用程序，请您重新启动！\r\n"_s + e.message());
    }
    return {};
}

Outcome Tdm::ConnToMSSQL2000()
{
    const QString name = m_params.CurDBName.trimmed();
    if (accountset::isReservedName(name, Edition::Server))
        return Outcome::error(accountset::reservedNameText(name));
    ServerConfig cfg;
    if (const Outcome c = sysset::readServerConfig(m_params.AppPath, name, &cfg); !c)
        return Outcome::error(u"连接到远程服务器失败，请正确配置服务器信息。\r\n"_s + c.text);
    QString err;
    if (!m_db.openServer(cfg, name, &err)) {
        m_db.close();
        return Outcome::error(u"连接到远程服务器失败，请正确配置服务器信息。\r\n"_s + err);
    }
    // A standby server, or one set to read only, is found now, not at the first save.
    try {
        if (m_db.scalar(u"SHOW transaction_read_only"_s).toString() == u"on"_s) {
            if (const Outcome refused = readOnlyAnswer(failure::text(failure::Cause::ReadOnly, m_db.place()));
                !refused) {
                m_db.close();
                return refused;
            }
            m_db.setReadOnly(true);
        }
    } catch (const DbError &e) {
        m_db.close();
        return Outcome::error(u"连接到远程服务器失败，请正确配置服务器信息。\r\n"_s + e.message());
    }
    return {};
}

void Tdm::InitVar()
{
    SysParams &p = m_params;
    p.CompanyName.clear();
    p.CompanyAddr.clear();
    p.CompanyPhone.clear();
    p.CompanyFax.clear();
    p.CompanyMan.clear();
    p.CompanyEmail.clear();
    try {
        QSqlQuery q = m_db.exec(u"SELECT * FROM ZlCompany"_s);
        if (Database::next(q)) {
            const QSqlRecord r = q.record();
            p.CompanyName = r.value(u"CompanyName"_s).toString().trimmed();
            p.CompanyAddr = r.value(u"CompanyAddr"_s).toString().trimmed();
            p.CompanyPhone = r.value(u"CompanyPhone"_s).toString().trimmed();
            p.CompanyFax = r.value(u"CompanyFax"_s).toString().trimmed();
            p.CompanyMan = r.value(u"CompanyMan"_s).toString().trimmed();
            p.CompanyEmail = r.value(u"CompanyEmail"_s).toString().trimmed();
        }
    } catch (const DbError &) {
        // No company row readable: headings stay empty.
    }
    if (!QFile::exists(sysset::path(p.AppPath)))
        sysset::writeFirstRun(p.AppPath);
    sysset::readInto(p.AppPath, p);
}

} // namespace mx
