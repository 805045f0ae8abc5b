// What survives a crash or a failed write: account sets synced in full, and backups that
// appear under their name only when complete.
#include "core/admin/autobackup.h"
#include "core/data/accountsetlist.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/testaccountset.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::test::TestAccountSet;

namespace {

bool standAlone(const TestAccountSet &set)
{
    return set.edition() == mx::Edition::Access;
}

// Every file of a folder, hidden ones too (a temporary file must not linger).
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestDurability : public QObject {
    Q_OBJECT
private slots:
    // A commit is on disk when it returns: an audit is never lost to a power cut.
    void accountSetsSyncInFull()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        if (!standAlone(set))
            QSKIP("the server keeps its own durability (synchronous_commit)");
        QCOMPARE(set.db().scalar(u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
        QCOMPARE(set.db().scalar(u"PRAGMA synchronous"_s).toInt(), 2); // FULL
        auto other = set.openAnother(u"second"_s);
        QVERIFY(other);
        QCOMPARE(other->scalar(u"PRAGMA synchronous"_s).toInt(), 2);
        mx::AccountSetList list(set.appPath(), mx::Edition::Access, u"list"_s);
        QVERIFY(list.open());
        QCOMPARE(list.db().scalar(u"PRAGMA synchronous"_s).toInt(), 2);
    }

    void backupIsCompleteOrAbsent()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        if (!standAlone(set))
            QSKIP("the backup copies the stand-alone file");
        const QString dir = set.appPath() + u"Backup/"_s;
        const QDateTime when(QDate(2024, 3, 15), QTime(10, 20, 30));
        const QString target = dir + mx::backup::autoBackupName(when);
        {
            // The disk fills up half-way through the copy.
            mx::test::FileSizeLimit limit(64 * 1024);
            const mx::Outcome o = mx::backup::copyAccountSet(set.db(), target);
            QVERIFY(!o.ok);
        }
        QCOMPARE(filesIn(dir), QStringList());

        // The exit backup reports it and leaves nothing either.
        {
            mx::test::FileSizeLimit limit(64 * 1024);
            const mx::Outcome o = mx::backup::autoBackup(set.db(), dir, when);
            QCOMPARE(o.text, u"提示：自动备份账套失败，请手工备份。"_s);
        }
        QCOMPARE(filesIn(dir), QStringList());
        QString err;
        QVERIFY(set.db().reopen(&err));

        // With room the copy is whole, and nothing else stays in the folder.
        set.db().exec(u"INSERT INTO ZlCKInfo (CKName) VALUES ('备份仓')"_s);
        QVERIFY(mx::backup::copyAccountSet(set.db(), target).ok);
        QCOMPARE(filesIn(dir), QStringList{mx::backup::autoBackupName(when)});
        {
            mx::Database copy(u"copy"_s);
            QVERIFY2(copy.openFile(target, &err), qPrintable(err));
            QCOMPARE(copy.scalar(u"SELECT COUNT(*) FROM ZlCKInfo WHERE CKName = '备份仓'"_s).toInt(), 1);
            QCOMPARE(copy.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        }
        // An existing backup is never replaced.
        QFile f(target);
        const qint64 size = f.size();
        QVERIFY(!mx::backup::copyAccountSet(set.db(), target).ok);
        QCOMPARE(f.size(), size);
    }
};

QTEST_GUILESS_MAIN(TestDurability)
#include "test_durability.moc"
