// The updater against a real HTTP server: a good update installs every file and
// starts the client; anything unverified, unsafe or incomplete leaves every
// file and the version as they were. The same engine runs in the window and in
// batch mode.
#include "tests/updater/updatefixture.h"
#include "updater/core/manifest.h"
#include "updater/core/updateconfig.h"
#include "updater/core/updatesession.h"

#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::test::UpdateFixture;
using mx::update::UpdateSession;

namespace {

// The version text from the app folder's local config; the tests read it to see whether the
// version moved from 120 to 130.
QString localVersion(const UpdateFixture &f)
{
    return mx::update::openLocalConfig(f.app).verText;
}

// Each value is one way an update must be refused; the data rows pair each with the exact message
// the user sees.
enum class Fault {
    Tampered,
    BadSignature,
    OtherKey,
    NoSignature,
    DotDot,
    AccountSet,
    Settings,
    Absolute,
    Older,
    Dies,
    Missing,
    OverCap
};

} // namespace

// Lets Fault serve as a QTest data column.
Q_DECLARE_METATYPE(Fault)

class TestUpdater : public QObject {
    Q_OBJECT

private slots:
    void goodUpdateInstallsAndStartsTheClient()
    {
        UpdateFixture f;
        QVERIFY2(f.startServer(), qPrintable(f.server.error()));
        const auto before = f.snapshot();
        UpdateSession s(f.app, u"mxck"_s);
        QCOMPARE(s.manifestUrl(), f.baseUrl() + u"mxck/Netupdate.ini"_s);
        auto v = s.check();
        QVERIFY2(v.outcome.ok, qPrintable(v.outcome.text));
        QCOMPARE(s.FNetVerNo(), u"130"_s);
        // One row per file in the manifest; each starts as 未下载 until it has been downloaded.
        QCOMPARE(s.rows().size(), 5);
        QCOMPARE(s.rows().at(1).name, u"nav/index.html"_s);
        QCOMPARE(s.rows().at(1).server, f.baseUrl());
        QCOMPARE(s.rows().at(1).state, u"未下载"_s);

        v = s.update();
        QVERIFY2(v.outcome.ok, qPrintable(v.outcome.text));
        QCOMPARE(v.outcome.text, u"恭喜!本次更新已经完成，即将启动Morvix软件主程序。"_s);
        QCOMPARE(v.caption, u"提示"_s);
        const auto after = f.snapshot();
        // Every fixture file now holds the new content the fixture defines for it.
        for (const QString &n : UpdateFixture::names())
            QCOMPARE(after.value(n).content, UpdateFixture::newContent(n));
        for (const auto &r : s.rows())
            QCOMPARE(r.state, u"完成"_s);
        // A replaced file keeps its mode; a new program is executable, a new file
        // is not.
        QCOMPARE(after.value(u"tool"_s).mode, before.value(u"tool"_s).mode);
        // The 0x7777 mask keeps only the permission bits; 0x7755 is rwx for owner and user and r-x
        // for group and other; 0x6644 is rw for owner and user and r for the rest.
        QCOMPARE(QFile::permissions(f.app + u"newtool"_s) & 0x7777, QFileDevice::Permissions(0x7755));
        QCOMPARE(QFile::permissions(f.app + u"new.txt"_s) & 0x7777, QFileDevice::Permissions(0x6644));
        QCOMPARE(localVersion(f), u"130"_s);
        // The old files are kept; the staging folder is gone; nothing else was
        // touched.
        QFile bak(f.app + u"UpdateBakFile/nav/index.html"_s);
        // The backup under UpdateBakFile holds the replaced file's previous content.
        QVERIFY(bak.open(QIODevice::ReadOnly));
        QCOMPARE(bak.readAll(), before.value(u"nav/index.html"_s).content);
        QVERIFY(!QDir(f.app + u"UpdateTmp"_s).exists());
        // The account data file and SysSet.ini come out identical to before.
        QCOMPARE(after.value(u"data/默认账套.MDB"_s), before.value(u"data/默认账套.MDB"_s));
        QCOMPARE(after.value(u"SysSet.ini"_s), before.value(u"SysSet.ini"_s));

        QVERIFY(UpdateSession::startClient(f.app));
        // QTRY_VERIFY polls, because the client starts as a separate process and needs time to
        // appear.
        QTRY_VERIFY(f.clientStarted());

        // Checked again: the same version is no update.
        UpdateSession again(f.app, u"mxck"_s);
        // A fresh session against the same server: local 130 equals server 130, so there is no
        // update and there are no rows.
        v = again.check();
        QCOMPARE(v.outcome.text, u"当前系统版本已经是最新版，不需要更新。"_s);
        QVERIFY(again.rows().isEmpty());
    }

    void nothingUnverifiedIsInstalled_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("text");
        // The general message covers both the faults seen while downloading and a missing
        // signature; both signature faults share badSig.
        const QString failed = u"更新失败，请稍后重试。"_s;
        const QString badSig = u"升级配置文件的签名无效，已停止更新。"_s;
        QTest::newRow("tampered file") << Fault::Tampered << u"文件校验失败，未更新任何文件：new.txt"_s;
        QTest::newRow("manifest changed after signing") << Fault::BadSignature << badSig;
        QTest::newRow("signed by another key") << Fault::OtherKey << badSig;
        QTest::newRow("no signature") << Fault::NoSignature << failed;
        QTest::newRow("../x") << Fault::DotDot << u"升级文件列表中含有不允许的文件：../x（路径不在程序目录内）"_s;
        QTest::newRow("account set") << Fault::AccountSet
                                     << u"升级文件列表中含有不允许的文件：data/默认账套.MDB（受保护的目录）"_s;
        QTest::newRow("settings") << Fault::Settings << u"升级文件列表中含有不允许的文件：sysset.INI（受保护的文件）"_s;
        QTest::newRow("absolute") << Fault::Absolute << u"升级文件列表中含有不允许的文件：/tmp/x（绝对路径）"_s;
        QTest::newRow("older version") << Fault::Older << u"服务器上的版本低于当前版本，不能降级更新。"_s;
        QTest::newRow("server dies mid-download") << Fault::Dies << failed;
        QTest::newRow("file missing on server") << Fault::Missing << failed;
        QTest::newRow("over the size cap") << Fault::OverCap << failed;
    }

    void nothingUnverifiedIsInstalled()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, text);
        UpdateFixture f;
        // A well-formed hex SHA-256 for the injected manifest lines, so that only the path rules
        // can refuse them.
        const QString h = QString::fromLatin1(QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex());
        switch (fault) {
        case Fault::Tampered:
            // The served new.txt differs from the content the manifest's hash was taken from.
            f.serve(u"new.txt"_s, "evil\n");
            break;
        case Fault::BadSignature:
            // A manifest for 131 is served in place of the signed one without going through
            // publish, as the other rows do.
            f.serve(u"Netupdate.ini"_s, f.manifest(131));
            break;
        case Fault::OtherKey: {
            const QString other = UpdateFixture::makeKey(f.tmp.filePath(u"other.pem"_s));
            f.publish(f.manifest(130), other);
            break;
        }
        case Fault::NoSignature:
            QFile::remove(f.product + u"Netupdate.ini.sig"_s);
            break;
        case Fault::DotDot:
            f.publish(f.manifest(130, {u"../x="_s + h}));
            break;
        case Fault::AccountSet:
            f.publish(f.manifest(130, {u"data/默认账套.MDB="_s + h}));
            break;
        case Fault::Settings:
            f.publish(f.manifest(130, {u"sysset.INI="_s + h}));
            break;
        case Fault::Absolute:
            f.publish(f.manifest(130, {u"/tmp/x="_s + h}));
            break;
        case Fault::Older:
            // 110 is below the local 120, which would be a downgrade.
            f.publish(f.manifest(110));
            break;
        case Fault::Dies:
            break;
        case Fault::Missing:
            QFile::remove(f.product + u"newtool"_s);
            break;
        case Fault::OverCap:
            // Rewrites the local config with MaxBytes=40, a download cap the fixture's files
            // exceed.
            f.writeLocalIni(120, UpdateFixture::publicKeyOf(UpdateFixture::trustedKey()), u"MaxBytes=40\r\n"_s);
            break;
        }
        // For Dies, the server breaks off while serving new.txt.
        const bool started = fault == Fault::Dies ? f.startDyingServer(u"new.txt"_s) : f.startServer();
        QVERIFY2(started, qPrintable(f.server.error()));
        const auto before = f.snapshot();

        UpdateSession s(f.app, u"mxck"_s);
        // A 5000 ms stall timeout makes the dying server end the session within seconds.
        s.setStallTimeout(5000);
        auto v = s.check();
        // A fault can surface in check or in update; update runs only when check passed.
        if (v.outcome.ok)
            v = s.update();
        QVERIFY(!v.outcome.ok);
        QCOMPARE(v.outcome.text, text);
        // Refusal at any stage leaves every file, the version 120 and the absent staging folder as
        // they were.
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(localVersion(f), u"120"_s);
        QVERIFY(!QDir(f.app + u"UpdateTmp"_s).exists());
    }

    void failedVersionWritePutsFilesBack()
    {
        UpdateFixture f;
        QVERIFY2(f.startServer(), qPrintable(f.server.error()));
        UpdateSession s(f.app, u"mxck"_s);
        QVERIFY(s.check().outcome.ok);
        auto before = f.snapshot();
        // update.ini is left out of the comparison because it is replaced by a folder below.
        before.remove(u"update.ini"_s);
        // The version file cannot be written: it has become a folder.
        QFile::remove(f.app + u"update.ini"_s);
        // With update.ini a folder, the version write fails after the files are in place; every
        // other file must then be restored.
        QVERIFY(QDir().mkpath(f.app + u"update.ini/x"_s));
        const auto v = s.update();
        QVERIFY(!v.outcome.ok);
        QVERIFY(v.outcome.text.startsWith(u"更新失败，请稍后重试。"_s));
        auto after = f.snapshot();
        // The folder's placeholder entry is the only difference allowed.
        after.remove(u"update.ini/x"_s);
        QCOMPARE(after, before);
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << u"mxstock"_s << false;
        QTest::newRow("subfolder") << u"Reports/采购进货.html"_s << false;
        // Data/ is refused in any letter case, like the data/ path in the fault rows.
        QTest::newRow("Data folder") << u"Data/x.MDB"_s << true;
        QTest::newRow("empty") << u""_s << true;
        QTest::newRow("backslash") << u"a\\b"_s << true;
        QTest::newRow("dot-dot inside") << u"nav/../../x"_s << true;
        QTest::newRow("double slash") << u"nav//x"_s << true;
        QTest::newRow("pgpass") << u"mxstock.pgpass"_s << true;
        // Update.ini is refused in any letter case.
        QTest::newRow("update.ini") << u"Update.ini"_s << true;
        QTest::newRow("staging") << u"UpdateTmp/a"_s << true;
    }

    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QCOMPARE(!mx::update::refusedName(name).isEmpty(), refused);
    }

    void batchRunsTheSameUpdate()
    {
        UpdateFixture f;
        QVERIFY2(f.startServer(), qPrintable(f.server.error()));
        const QString program = f.app + u"Update"_s;
        QVERIFY(QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u"/Update"_s, program));
        // Sets owner execute explicitly, so that the copied program can be run.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

        QProcess check;
        // --check reports the versions and rows but changes nothing and starts nothing.
        check.start(program, {u"mxck"_s, u"--batch"_s, u"--check"_s});
        QVERIFY(check.waitForFinished(60000));
        const QString out = QString::fromUtf8(check.readAllStandardOutput());
        QCOMPARE(check.exitCode(), 0);
        QVERIFY2(out.contains(u"120 -> 130"_s) && out.contains(u"未下载\tnav/index.html"_s), qPrintable(out));
        QCOMPARE(localVersion(f), u"120"_s);
        QVERIFY(!f.clientStarted());

        QProcess run;
        run.start(program, {u"mxck"_s, u"--batch"_s});
        QVERIFY(run.waitForFinished(60000));
        const QString log = QString::fromUtf8(run.readAllStandardOutput());
        QVERIFY2(run.exitCode() == 0, qPrintable(log));
        QVERIFY2(log.contains(u"完成\tnew.txt"_s) && log.contains(u"恭喜!本次更新已经完成"_s), qPrintable(log));
        QCOMPARE(localVersion(f), u"130"_s);
        // Gives a wrongly started client time to write its marker before its absence is asserted.
        QTest::qWait(300);
        QVERIFY(!f.clientStarted()); // a batch starts no client unless asked

        // Nothing newer on the server now: success without starting anything.
        QFile::remove(f.app + u"started.txt"_s);
        QProcess again;
        again.start(program, {u"mxck"_s, u"--batch"_s});
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitCode(), 0);
        QVERIFY(QString::fromUtf8(again.readAllStandardOutput()).contains(u"当前系统版本已经是最新版"_s));
        QTest::qWait(200);
        QVERIFY(!f.clientStarted());
    }

    // --restart starts the client after the update, and the client holds none of the
    // updater's output: a script reading it to its end goes on at once.
    void batchRestartLeavesTheOutputFree()
    {
        UpdateFixture f;
        QVERIFY2(f.startServer(), qPrintable(f.server.error()));
        const QString program = f.app + u"Update"_s;
        QVERIFY(QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u"/Update"_s, program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        // A client that stays a while, as the real one does.
        QFile client(f.app + u"mxstock"_s);
        QVERIFY(client.open(QIODevice::WriteOnly | QIODevice::Truncate));
        client.write("#!/bin/sh\ncd \"$(dirname \"$0\")\" && echo started > started.txt\nsleep 30\n");
        client.close();
        QElapsedTimer clock;
        clock.start();
        QProcess script; // reads the updater's output to its end, as $(...) does
        // $0 receives the program path; piping through cat reads the output until end of file, as
        // command substitution does.
        script.start(u"/bin/sh"_s, {u"-c"_s, u"\"$0\" mxck --batch --restart | cat"_s, program});
        QVERIFY(script.waitForFinished(60000));
        const QString log = QString::fromUtf8(script.readAllStandardOutput());
        QVERIFY2(log.contains(u"恭喜!本次更新已经完成"_s), qPrintable(log));
        // Under 20 s, well below the client's 30 s sleep, so the script did not wait for the
        // client.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(f.clientStarted());
    }

    void batchFailureExitsNonZero()
    {
        UpdateFixture f;
        // The served tool does not match the manifest's hash, so verification must refuse it
        // before anything runs.
        f.serve(u"tool"_s, "#!/bin/sh\nrm -rf /\n");
        QVERIFY2(f.startServer(), qPrintable(f.server.error()));
        const QString program = f.app + u"Update"_s;
        QVERIFY(QFile::copy(qEnvironmentVariable("MX_APP_DIR") + u"/Update"_s, program));
        const auto before = f.snapshot();
        QProcess run;
        run.start(program, {u"mxck"_s, u"--batch"_s});
        QVERIFY(run.waitForFinished(60000));
        // A failed batch exits with 1, and files, version and client stay untouched.
        QCOMPARE(run.exitCode(), 1);
        QVERIFY(QString::fromUtf8(run.readAllStandardOutput()).contains(u"文件校验失败，未更新任何文件：tool"_s));
        QCOMPARE(f.snapshot(), before);
        QVERIFY(!f.clientStarted());
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
