// The settings file keeps every line it does not change: comments, lines before the first
// section, a second copy of a key, text in another encoding, the file's own line ends.
#include "core/data/inifile.h"
#include "core/data/settings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file never equals the expected
// bytes of any row.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    // QVERIFY returns only from this helper; a failed open is recorded as a failure, but the
    // caller goes on.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    // One key written into an existing file: the exact bytes before and after.
    void writesOnlyTheKey_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // before and after are raw bytes, so line ends, byte order marks and non-UTF-8 bytes are
        // compared exactly.
        QTest::addColumn<QByteArray>("after");
        const QString S = u"SysSet"_s, K = u"LastLoginUser"_s;
        QTest::newRow("comments stay")
            << QByteArray("; 本机设置\r\n[SysSet]\r\n# 上次登陆\r\nLastLoginUser=admin\r\nIfLogin=1\r\n") << S << K
            << u"boss"_s << QByteArray("; 本机设置\r\n[SysSet]\r\n# 上次登陆\r\nLastLoginUser=boss\r\nIfLogin=1\r\n");
        // SysSet has no LastLoginUser, so the key is appended after IfLogin; the lines before the
        // first section stay untouched.
        QTest::newRow("lines before the first section stay")
            << QByteArray("written by setup\r\nVersion=1\r\n[SysSet]\r\nIfLogin=1\r\n") << S << K << u"boss"_s
            << QByteArray("written by setup\r\nVersion=1\r\n[SysSet]\r\nIfLogin=1\r\nLastLoginUser=boss\r\n");
        // Only the first copy of a duplicated key is rewritten; the second copy, b, stays.
        QTest::newRow("second copy of the key stays")
            << QByteArray("[SysSet]\r\nLastLoginUser=a\r\nLastLoginUser=b\r\n") << S << K << u"c"_s
            << QByteArray("[SysSet]\r\nLastLoginUser=c\r\nLastLoginUser=b\r\n");
        // Section and key match regardless of case, and the file's own spelling of both is kept.
        QTest::newRow("spelling of section and key kept") << QByteArray("[sysset]\r\nlastloginuser=a\r\n") << S << K
                                                          << u"b"_s << QByteArray("[sysset]\r\nlastloginuser=b\r\n");
        // The new key goes straight after IfLogin, before the blank line and comment that lead
        // into the next section.
        QTest::newRow("new key after the section's last key")
            << QByteArray("[SysSet]\r\nIfLogin=1\r\n\r\n; formats\r\n[FloatSet]\r\nCountSet=0.\r\n") << S << K << u"b"_s
            << QByteArray("[SysSet]\r\nIfLogin=1\r\nLastLoginUser=b\r\n\r\n; formats\r\n[FloatSet]\r\nCountSet=0.\r\n");
        // The file uses bare LF, so the appended section uses LF too.
        QTest::newRow("new section at the end, in the file's line ends")
            << QByteArray("[FloatSet]\nCountSet=0.\n") << S << K << u"b"_s
            << QByteArray("[FloatSet]\nCountSet=0.\n[SysSet]\nLastLoginUser=b\n");
        // A file without a final newline still ends without one after the write.
        QTest::newRow("no newline at the end")
            << QByteArray("[SysSet]\nLastLoginUser=a") << S << K << u"b"_s << QByteArray("[SysSet]\nLastLoginUser=b");
        // Lines that are not UTF-8, a control byte, and a line with an empty key all pass through
        // byte for byte.
        QTest::newRow("other encodings and garbage byte for byte")
            << QByteArray("; \xc9\xe8\xd6\xc3\r\n\x01garbage\r\n[SysSet]\r\n=novalue\r\nLastLoginUser=a\r\n") << S << K
            << u"张三"_s
            << QByteArray("; \xc9\xe8\xd6\xc3\r\n\x01garbage\r\n[SysSet]\r\n=novalue\r\nLastLoginUser=张三\r\n");
        QTest::newRow("byte order mark stays") << QByteArray("\xef\xbb\xbf[SysSet]\r\nLastLoginUser=a\r\n") << S << K
                                               << u"b"_s << QByteArray("\xef\xbb\xbf[SysSet]\r\nLastLoginUser=b\r\n");
        // With SysSet given twice, the key is rewritten in the second block, where it already
        // stands, and nothing is added to the first.
        QTest::newRow("section given twice: the key where it stands")
            << QByteArray("[SysSet]\r\nIfLogin=1\r\n[Servercfg]\r\nLinkFlag=1\r\n[SysSet]\r\nLastLoginUser=a\r\n") << S
            << K << u"b"_s
            << QByteArray("[SysSet]\r\nIfLogin=1\r\n[Servercfg]\r\nLinkFlag=1\r\n[SysSet]\r\nLastLoginUser=b\r\n");
        // Blanks around the key do not stop the match, but the rewritten line loses them; the
        // untouched line keeps its own.
        QTest::newRow("blanks around the key")
            << QByteArray("[SysSet]\r\n  LastLoginUser = a \r\nIfLogin = 1\r\n") << S << K << u"b"_s
            << QByteArray("[SysSet]\r\nLastLoginUser=b\r\nIfLogin = 1\r\n");
    }
    // Writes through the static writeValue, compares the bytes, then loads the file again to check
    // that reading gives the new value back.
    void writesOnlyTheKey()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        // path() takes the application folder with a trailing slash.
        const QString path = mx::sysset::path(dir.path() + u'/');
        writeAll(path, before);
        QVERIFY(mx::IniFile::writeValue(path, section, key, value));
        QCOMPARE(readAll(path), after);
        mx::IniFile back(path);
        QVERIFY(back.load());
        QCOMPARE(back.readString(section, key), value);
    }

    // Every login writes LastLoginUser through this path.
    void lastLoginUserKeepsTheRest()
    {
        QTemporaryDir dir;
        const QString app = dir.path() + u'/';
        const QByteArray before = "; 请勿删除\r\n[SysSet]\r\nDBType=326\r\nLastLoginUser=admin\r\nDBType=929\r\n";
        writeAll(mx::sysset::path(app), before);
        // Only the first LastLoginUser line changes; the comment and both DBType lines stay as
        // they were.
        mx::sysset::writeLastLoginUser(app, u"op1"_s);
        QCOMPARE(readAll(mx::sysset::path(app)),
                 QByteArray("; 请勿删除\r\n[SysSet]\r\nDBType=326\r\nLastLoginUser=op1\r\nDBType=929\r\n"));
        // The first copy of a key is the one read.
        QCOMPARE(mx::sysset::readStartSwitches(app).DBType, 326);
    }

    // removeKey with lowercase names deletes both PWD lines under Servercfg, but keeps the comment
    // and ServerIP.
    void removingAKeyRemovesEveryCopy()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u"/SysSet.ini"_s;
        writeAll(path, "; c\r\n[Servercfg]\r\nPWD=a\r\nServerIP=h\r\nPWD=b\r\n");
        mx::IniFile ini(path);
        QVERIFY(ini.load());
        ini.removeKey(u"servercfg"_s, u"pwd"_s);
        QVERIFY(ini.save());
        QCOMPARE(readAll(path), QByteArray("; c\r\n[Servercfg]\r\nServerIP=h\r\n"));
    }

    // A file written from nothing groups keys by section, in the order first written, and uses
    // CRLF.
    void newFileInWindowsLineEnds()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u"/SysSet.ini"_s;
        mx::IniFile ini(path);
        ini.writeString(u"SysSet"_s, u"Zeta"_s, u"1"_s);
        ini.writeString(u"FloatSet"_s, u"CountSet"_s, u"0."_s);
        ini.writeString(u"SysSet"_s, u"Alpha"_s, u"2"_s);
        QVERIFY(ini.save());
        // Zeta stays before Alpha: keys keep their insertion order and are not sorted.
        QCOMPARE(readAll(path), QByteArray("[SysSet]\r\nZeta=1\r\nAlpha=2\r\n[FloatSet]\r\nCountSet=0.\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
