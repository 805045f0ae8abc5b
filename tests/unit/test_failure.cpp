// Failures told by their cause: the engines' codes and the system's errno become one
// Chinese sentence naming what, where and what to do; the engine's words go to the log.
#include "core/data/database.h"
#include "core/data/failure.h"
#include "core/data/filewrite.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace Qt::StringLiterals;
using mx::failure::Cause;

// Lets Cause serve as a data column in addColumn and QFETCH.
Q_DECLARE_METATYPE(mx::failure::Cause)

namespace {

// The native code is QSqlError's fourth argument and the engine text its database text, the two
// parts causeOf is given here.
QSqlError sqlError(const QString &code, const QString &text, QSqlError::ErrorType type = QSqlError::StatementError)
{
    return QSqlError(u"driver"_s, text, type, code);
}

// Free space as a test decides it, for as long as it lives.
struct FreeSpace {
    // Every path reports the same byte count, so messages that quote free space come out
    // predictable.
    explicit FreeSpace(qint64 bytes)
    {
        mx::failure::setFreeSpaceSource([bytes](const QString &) { return bytes; });
    }
    // An empty function puts the normal source back, so one test's figure never leaks into the
    // next.
    ~FreeSpace() { mx::failure::setFreeSpaceSource({}); }
};

} // namespace

class TestFailure : public QObject {
    Q_OBJECT
private slots:
    void engineCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Cause>("cause");
        // SQLite: primary and extended result codes, as the driver hands them on.
        QTest::newRow("SQLITE_FULL") << u"13"_s << u"database or disk is full"_s << Cause::DiskFull;
        QTest::newRow("SQLITE_READONLY") << u"8"_s << u"attempt to write a readonly database"_s << Cause::ReadOnly;
        // 1032 is 4×256+8, an extended code whose low byte is the primary READONLY; it maps the
        // same as plain 8.
        QTest::newRow("SQLITE_READONLY_DBMOVED") << u"1032"_s << u"readonly"_s << Cause::ReadOnly;
        QTest::newRow("SQLITE_CANTOPEN") << u"14"_s << u"unable to open database file"_s << Cause::CantOpen;
        QTest::newRow("SQLITE_BUSY") << u"5"_s << u"database is locked"_s << Cause::Locked;
        QTest::newRow("SQLITE_IOERR_WRITE") << u"778"_s << u"disk I/O error"_s << Cause::DiskError;
        // 778 (3×256+10) and 3082 (12×256+10) share primary code 10 yet expect different causes,
        // so causeOf must read the full extended code, not only its low byte.
        QTest::newRow("SQLITE_IOERR_NOMEM") << u"3082"_s << u"out of memory"_s << Cause::OutOfMemory;
        // Constraint and plain SQL errors map to Unknown, so the user gets their engine text, as
        // statementErrorIsToldByCause shows.
        QTest::newRow("SQLITE_CONSTRAINT") << u"2067"_s << u"UNIQUE constraint failed: x.y"_s << Cause::Unknown;
        QTest::newRow("SQLITE_ERROR") << u"1"_s << u"no such table: Foo"_s << Cause::Unknown;
        // PostgreSQL: SQLSTATEs.
        QTest::newRow("53100") << u"53100"_s << u"could not extend file"_s << Cause::DiskFull;
        QTest::newRow("53200") << u"53200"_s << u"out of memory"_s << Cause::OutOfMemory;
        QTest::newRow("57P01") << u"57P01"_s << u"terminating connection"_s << Cause::ConnectionLost;
        QTest::newRow("08006") << u"08006"_s << u"connection failure"_s << Cause::ConnectionLost;
        QTest::newRow("25006") << u"25006"_s << u"cannot execute INSERT in a read-only transaction"_s
                               << Cause::ReadOnly;
        QTest::newRow("23505") << u"23505"_s << u"duplicate key value"_s << Cause::Unknown;
        QTest::newRow("42501 rights stay the server's own text")
            << u"42501"_s << u"permission denied for table ZlSpInfo"_s << Cause::Unknown;
        // No code: libpq's words for a connection the server dropped.
        QTest::newRow("closed connection") << QString()
                                           << u"server closed the connection unexpectedly"_s << Cause::ConnectionLost;
    }
    void engineCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(Cause, cause);
        // Only the native code and the text vary; each row uses StatementError.
        QCOMPARE(mx::failure::causeOf(sqlError(code, text)), cause);
    }

    void systemCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<Cause>("cause");
        // Disk full and quota exceeded are one cause to the user.
        QTest::newRow("ENOSPC") << ENOSPC << Cause::DiskFull;
        QTest::newRow("EDQUOT") << EDQUOT << Cause::DiskFull;
        QTest::newRow("EFBIG") << EFBIG << Cause::FileTooLarge;
        QTest::newRow("EROFS") << EROFS << Cause::ReadOnly;
        QTest::newRow("EACCES") << EACCES << Cause::NoAccess;
        QTest::newRow("ENOENT") << ENOENT << Cause::Missing;
        QTest::newRow("EIO") << EIO << Cause::DiskError;
        // An errno with no matching cause falls to Unknown.
        QTest::newRow("EINVAL") << EINVAL << Cause::Unknown;
    }
    void systemCodes()
    {
        QFETCH(int, code);
        QFETCH(Cause, cause);
        QCOMPARE(mx::failure::causeOfErrno(code), cause);
    }

    // The user reads the cause, the place and the remedy; the engine's English goes to
    // the log only.
    void statementErrorIsToldByCause()
    {
        // 3×1024×1024 + 512×1024 is 3,670,016 bytes, which the message shows as 3.5 MB, so MB
        // counts 1024×1024 bytes here.
        const FreeSpace free(3 * 1024 * 1024 + 512 * 1024);
        const QString raw = u"database or disk is full Unable to fetch row"_s;
        // The engine's words must be logged as a warning, or the test fails; ignoreMessage also
        // keeps that warning out of the output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"database or disk is full"_s));
        // The third argument places the failure: a file path first, or a server description in the
        // second field, as below.
        const mx::DbError e(raw, sqlError(u"13"_s, u"database or disk is full"_s), {u"/srv/data/默认账套.MDB"_s, {}});
        QCOMPARE(e.cause(), Cause::DiskFull);
        QCOMPARE(e.message(), u"磁盘空间不足：无法写入文件“/srv/data/默认账套.MDB”，所在磁盘剩余 3.5 MB，请清理后重试。"_s);
        // None of the engine's English reaches the user.
        QVERIFY(!e.message().contains(u"full"_s));

        // A cause nobody can act on keeps the engine's text (a program fault to report).
        const mx::DbError other(u"no such table: Foo"_s, sqlError(u"1"_s, u"no such table: Foo"_s));
        QCOMPARE(other.cause(), Cause::Unknown);
        QCOMPARE(other.message(), u"no such table: Foo"_s);

        // A server location quotes no local free space; the message sends the server's
        // administrator to clean up instead.
        const mx::DbError server(u"ERROR: could not extend file(53100)"_s, sqlError(u"53100"_s, u"x"_s),
                                 {{}, u"db.example:5432 上的账套 mx1"_s});
        QCOMPARE(server.message(), u"磁盘空间不足：数据库服务器 db.example:5432 上的账套 mx1 的磁盘已满，请服务器管理员清理后重试。"_s);
    }

    void fileFailuresNameTheFolder()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(u"无此文件夹/导出.xls"_s);
        // For a missing folder the message names the target's parent folder, not the file, in
        // native separators.
        QCOMPARE(mx::failure::fileText(ENOENT, missing),
                 u"找不到文件夹“"_s + QDir::toNativeSeparators(dir.filePath(u"无此文件夹"_s)) + u"”：请确认它存在后重试。"_s);
        QCOMPARE(mx::failure::fileText(EEXIST, dir.filePath(u"a.MDB"_s)),
                 u"文件“"_s + dir.filePath(u"a.MDB"_s) + u"”已存在。"_s);
        {
            const FreeSpace free(20 * 1024 * 1024);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"No space left on device"_s));
            // The free-space figure again comes from FreeSpace: 20×1024×1024 bytes, shown as 20
            // MB.
            QCOMPARE(mx::failure::fileText(ENOSPC, dir.filePath(u"a.pdf"_s)),
                     u"磁盘空间不足：无法写入文件“"_s + dir.filePath(u"a.pdf"_s) + u"”，所在磁盘剩余 20 MB，请清理后重试。"_s);
        }
        {
            // A stale errno says nothing; a nearly full disk is what a look finds.
            const FreeSpace free(1024 * 1024);
            QVERIFY(mx::failure::fileText(0, dir.filePath(u"a.pdf"_s)).startsWith(u"磁盘空间不足："_s));
        }
        // An existing temporary folder shows no known problem, which folderProblem reports as
        // Unknown.
        QCOMPARE(mx::failure::folderProblem(dir.path()), Cause::Unknown);
        QCOMPARE(mx::failure::folderProblem(dir.filePath(u"无此文件夹"_s)), Cause::Missing);
    }

    void shortageNamesBothFigures()
    {
        QTemporaryDir dir;
        {
            const FreeSpace free(5 * 1024 * 1024);
            // With 5 MiB free and 100 MiB asked for, the text names both figures, and the needed
            // one it names is 108 MB.
            QCOMPARE(mx::failure::spaceShortage(dir.path(), 100 * 1024 * 1024),
                     u"磁盘空间不足：文件夹“"_s + dir.path() + u"”所在磁盘剩余 5.0 MB，这项操作约需 108 MB，请清理后重试。"_s);
        }
        const FreeSpace plenty(qint64(50) * 1024 * 1024 * 1024);
        // 50×1024³ is 53,687,091,200, beyond int, hence the qint64. With that much free there is
        // no shortage and the text is empty.
        QVERIFY(mx::failure::spaceShortage(dir.path(), 100 * 1024 * 1024).isEmpty());
    }

    // A copy that cannot be completed leaves nothing and says why in the user's words.
    void copyReportsTheCause()
    {
        QTemporaryDir dir;
        QString err;
        // A missing source fails with the file-not-found wording.
        QVERIFY(!mx::files::copyFile(dir.filePath(u"none.MDB"_s), dir.filePath(u"b.MDB"_s), &err));
        QVERIFY2(err.startsWith(u"找不到文件“"_s), qPrintable(err));
        QFile src(dir.filePath(u"a.MDB"_s));
        QVERIFY(src.open(QIODevice::WriteOnly));
        src.write(QByteArray(200000, 'x'));
        src.close();
        // All 200,000 bytes arrive.
        QVERIFY(mx::files::copyFile(src.fileName(), dir.filePath(u"b.MDB"_s), &err));
        QCOMPARE(QFileInfo(dir.filePath(u"b.MDB"_s)).size(), 200000);
        // A target in a missing folder switches the wording to the folder form, as fileText gives
        // for ENOENT.
        QVERIFY(!mx::files::copyFile(src.fileName(), dir.filePath(u"无此文件夹/b.MDB"_s), &err));
        QVERIFY2(err.startsWith(u"找不到文件夹“"_s), qPrintable(err));
    }
};

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestFailure)
#include "test_failure.moc"
