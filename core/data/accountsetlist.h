#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QString>
#include <vector>

namespace mx {

// One row of the account-set list (MultiDBTable).
struct AccountSetEntry {
    QString name;    // DBName, trimmed
    QString created; // DBData as "yyyy-MM-dd hh:mm:ss"
    QString note;    // DBNote
};

// The list of account sets with its own short-lived connection: data/MultiDB.MDB in the
// stand-alone edition, the database "MutilDB" on the server in the network edition.
// Account-set passwords are stored hashed; a clear or weakly hashed one is accepted and
// replaced.
class AccountSetList {
public:
    enum class Purpose { Enter, Delete, ChangePassword };

    AccountSetList(const QString &appPath, Edition edition,
                   const QString &connectionName = QStringLiteral("mxaccountsets"));
    ~AccountSetList();

    Edition edition() const { return m_edition; }
    Database &db() { return m_db; }

    // Opens the list database for the edition (ConnTOAccess / ConnToMSSQL2000).
    Outcome open();
    void close();
    // Reads the list (LoadMultiDB).
    Outcome load(std::vector<AccountSetEntry> *entries);

    // The checks before entering, deleting or re-passwording the selected account set:
    // a list with rows, a selected name, and in the stand-alone edition its file.
    Outcome checkSelection(Purpose purpose, int rowCount, const QString &name) const;
    // Entering: the checks above; a success carries the demo warning when the default
    // account set is entered while several are in use (MultiDB 929).
    Outcome enter(int rowCount, const QString &name, int multiDB) const;
    // Deletes the account set (file or server database) and its list row when the password
    // matches.
    Outcome remove(const QString &name, const QString &password);
    Outcome changePassword(const QString &name, const QString &oldPassword,
                           const QString &newPassword, const QString &repeated);

    // The file of an account set in the stand-alone edition.
    QString accountSetFile(const QString &name) const;
    // The password of an account set created without one: SysSet/DefaultDBPwd, else the
    // delivered default.
    static QString defaultPassword(const QString &appPath);
    static QString listFile(const QString &appPath);

private:
    // True when name and password (both trimmed) match a row; a clear stored password is
    // replaced by a new hash.
    bool passwordMatches(const QString &name, const QString &password);

    QString m_appPath;
    Edition m_edition;
    Database m_db;
};

} // namespace mx
