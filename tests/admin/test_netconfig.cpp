// The server connection dialog and the edition switch, offscreen: texts, what is saved to
// SysSet.ini and the private credentials file, a legacy password moved out of SysSet.ini,
// a credentials file others can read refused.
#include "client/admin/tfrmnetconfig.h"
#include "client/shell/moduleregistry.h"
#include "core/data/credentials.h"
#include "core/data/inifile.h"
#include "core/data/settings.h"
#include "core/data/tdm.h"
#include "tests/support/chmodwatch.h"
#include "tests/support/recordingsink.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using mx::MessageKind;
using mx::test::RecordingSink;

namespace {

// Each App lives in its own temporary directory, which is removed when it goes out of scope.
// path() ends with a slash, and the SysSet.ini and credentials paths are derived from it.
struct App {
    QTemporaryDir dir;
    QString path() const { return dir.path() + u'/'; }
    QString ini() const { return mx::sysset::path(path()); }
    QString credentials() const { return mx::sysset::credentialsPath(path()); }

    // The raw bytes replace SysSet.ini entirely; a failed open records a test failure and leaves
    // this helper early.
    void write(const QByteArray &sysset) const
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sysset);
    }
    // The file is reloaded on every call, so reads see what is on disk now; "<missing>" tells an
    // absent key apart from an empty one.
    QString value(const QString &key) const
    {
        mx::IniFile i(ini());
        i.load();
        return i.readString(u"Servercfg"_s, key, u"<missing>"_s);
    }
    QByteArray credentialsBytes() const
    {
        QFile f(credentials());
        // A missing or unreadable file gives empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int credentialsMode() const
    {
        struct stat st {};
        // Masking with 0777 drops the file-type bits, so a regular file 0100600 reads as 0600. The
        // result is -1 when stat fails, for instance when the file is absent.
        return ::stat(QFile::encodeName(credentials()).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
};

// A missing control aborts the whole run, so callers never dereference a null pointer.
template <typename T>
T *child(QWidget &w, const QString &name)
{
    T *c = w.findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

// Only the four line edits are set; the login-mode radio buttons keep their state.
void fill(mx::TfrmNetConfig &dlg, const QString &ip, const QString &port, const QString &name, const QString &pwd)
{
    child<QLineEdit>(dlg, u"edtIP"_s)->setText(ip);
    child<QLineEdit>(dlg, u"edtPort"_s)->setText(port);
    child<QLineEdit>(dlg, u"edtName"_s)->setText(name);
    child<QLineEdit>(dlg, u"edtPwd"_s)->setText(pwd);
}

} // namespace

class TestNetConfig : public QObject {
    Q_OBJECT
private slots:
    void opensWithDefaults()
    {
        App app;
        RecordingSink sink;
        mx::TfrmNetConfig dlg(app.path());
        QCOMPARE(dlg.windowTitle(), u"服务器配置程序"_s);
        QVERIFY(child<QRadioButton>(dlg, u"btnLocal"_s)->isChecked());
        QCOMPARE(child<QRadioButton>(dlg, u"btnLocal"_s)->text(), u"登陆到本机"_s);
        QCOMPARE(child<QRadioButton>(dlg, u"btnNet"_s)->text(), u"登陆到其它服务器"_s);
        QCOMPARE(child<QLineEdit>(dlg, u"edtIP"_s)->text(), u"127.0.0.1"_s);
        QCOMPARE(child<QLineEdit>(dlg, u"edtPort"_s)->text(), u"5432"_s);
        QCOMPARE(child<QLineEdit>(dlg, u"edtName"_s)->text(), u"mxstock"_s);
        QCOMPARE(child<QLineEdit>(dlg, u"edtPwd"_s)->text(), QString());
        QCOMPARE(child<QLineEdit>(dlg, u"edtPwd"_s)->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QPushButton>(dlg, u"btnYes"_s)->text(), u"保存(&Y)"_s);
        QCOMPARE(child<QPushButton>(dlg, u"btnNo"_s)->text(), u"取消(&C)"_s);
        QStringList labels;
        for (const QLabel *l : dlg.findChildren<QLabel *>())
            labels << l->text();
        for (const QString &t : {u"服务器配置信息"_s, u"客户端登陆到服务器必须要正确配置此信息。"_s, u"登陆方式："_s,
                                 u"服务器名或IP："_s, u"服务器端口号："_s, u"数据库用户名："_s, u"用户密码："_s})
            QVERIFY2(labels.contains(t), qPrintable(t));
        QStringList groups;
        for (const QGroupBox *g : dlg.findChildren<QGroupBox *>())
            groups << g->title();
        QCOMPARE(groups, (QStringList{u"登陆服务器"_s, u"登陆数据库"_s}));
        QVERIFY(sink.boxes.isEmpty());
        // Opening the dialog alone must not create SysSet.ini.
        QVERIFY(!QFile::exists(app.ini()));
    }

    // Each row makes exactly one field invalid, and the password is always "pw". Both "0" and
    // "70000" fall outside 1 to 65535 and give the same text, and a login of a single space counts
    // as empty.
    void refusals_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("address") << u"  "_s << u"5432"_s << u"mxstock"_s << u"服务器名或IP地址不能为空。"_s;
        QTest::newRow("port") << u"db"_s << QString() << u"mxstock"_s << u"请输入服务器端口号。"_s;
        QTest::newRow("port zero") << u"db"_s << u"0"_s << u"mxstock"_s
                                   << u"服务器端口号应为 1 到 65535 之间的数字。"_s;
        QTest::newRow("port too big") << u"db"_s << u"70000"_s << u"mxstock"_s
                                      << u"服务器端口号应为 1 到 65535 之间的数字。"_s;
        QTest::newRow("login") << u"db"_s << u"5432"_s << u" "_s << u"数据库用户名不能为空。默认为：mxstock"_s;
    }
    void refusals()
    {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, name);
        QFETCH(QString, text);
        App app;
        RecordingSink sink;
        mx::TfrmNetConfig dlg(app.path());
        fill(dlg, ip, port, name, u"pw"_s);
        // Save is clicked with a bad field; the dialog must stay not accepted, and neither file
        // may appear.
        child<QPushButton>(dlg, u"btnYes"_s)->click();
        QCOMPARE(sink.boxes.size(), 1);
        QCOMPARE(sink.boxes[0].kind, MessageKind::Warning);
        QCOMPARE(sink.boxes[0].caption, u"系统警告"_s);
        QCOMPARE(sink.boxes[0].text, text);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(app.ini()));
        QVERIFY(!QFile::exists(app.credentials()));
    }

    void otherServerEmptiesTheAddress()
    {
        App app;
        RecordingSink sink;
        mx::TfrmNetConfig dlg(app.path());
        child<QRadioButton>(dlg, u"btnNet"_s)->click();
        QCOMPARE(child<QLineEdit>(dlg, u"edtIP"_s)->text(), QString());
        child<QPushButton>(dlg, u"btnYes"_s)->click();
        QCOMPARE(sink.lastText(), u"服务器名或IP地址不能为空。"_s);
        child<QRadioButton>(dlg, u"btnLocal"_s)->click();
        QCOMPARE(child<QLineEdit>(dlg, u"edtIP"_s)->text(), u"127.0.0.1"_s);
    }

    void savesToSettingsAndPrivateCredentials()
    {
        App app;
        // DBType and SSLMode are already on disk, so the save can be shown to keep keys the dialog
        // does not edit.
        app.write("[SysSet]\nDBType=929\n[Servercfg]\nSSLMode=verify-full\n");
        RecordingSink sink;
        {
            mx::TfrmNetConfig dlg(app.path());
            // "登陆到本机" stays chosen while another address is typed.
            fill(dlg, u" 192.168.1.10 "_s, u"6543"_s, u" mx:role "_s, u"p@ss:w\\rd"_s);
            child<QPushButton>(dlg, u"btnYes"_s)->click();
            QCOMPARE(sink.boxes.size(), 1);
            QCOMPARE(sink.boxes[0].kind, MessageKind::Info);
            QCOMPARE(sink.boxes[0].caption, u"友情提示"_s);
            QCOMPARE(sink.boxes[0].text, u"服务器配置信息保存成功，请重新启动本软件。"_s);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(app.value(u"LinkFlag"_s), u"1"_s);
        QCOMPARE(app.value(u"ServerIP"_s), u"192.168.1.10"_s);
        QCOMPARE(app.value(u"ServerPort"_s), u"6543"_s);
        QCOMPARE(app.value(u"LoginNetName"_s), u"mx:role"_s);
        // The password must not be written to SysSet.ini.
        QCOMPARE(app.value(u"PWD"_s), u"<missing>"_s);
        QCOMPARE(app.value(u"SSLMode"_s), u"verify-full"_s); // not the dialog's key: kept
        QCOMPARE(app.credentialsMode(), 0600);
        // The line follows the PostgreSQL password-file layout host:port:*:user:password, with ':'
        // and '\' escaped by a backslash: "mx:role" becomes "mx\:role" and "p@ss:w\rd" becomes
        // "p@ss\:w\\rd".
        QCOMPARE(app.credentialsBytes(), QByteArray("192.168.1.10:6543:*:mx\\:role:p@ss\\:w\\\\rd\n"));
        // What the dialog shows next time, and what the connection reads.
        mx::TfrmNetConfig again(app.path());
        // A fresh dialog and the connection's read both unescape the stored line back to the typed
        // password.
        QCOMPARE(child<QLineEdit>(again, u"edtPwd"_s)->text(), u"p@ss:w\\rd"_s);
        mx::ServerConfig c;
        QVERIFY(mx::sysset::readServerConfig(app.path(), u"公司账套"_s, &c));
        QCOMPARE(c.password, u"p@ss:w\\rd"_s);
        QCOMPARE(c.sslMode, u"verify-full"_s);
    }

    // Other servers' lines in the credentials file survive a save.
    void keepsOtherCredentials()
    {
        App app;
        QString err;
        // Writing the same host, port and user a second time replaces that line; the line of the
        // other server stays.
        QVERIFY(mx::credentials::writePassword(app.credentials(), u"other"_s, 5432, u"postgres"_s, u"su"_s, &err));
        QVERIFY(mx::credentials::writePassword(app.credentials(), u"db"_s, 5432, u"mxstock"_s, u"old"_s, &err));
        QVERIFY(mx::credentials::writePassword(app.credentials(), u"db"_s, 5432, u"mxstock"_s, u"new"_s, &err));
        QCOMPARE(app.credentialsBytes(), QByteArray("db:5432:*:mxstock:new\nother:5432:*:postgres:su\n"));
        QCOMPARE(app.credentialsMode(), 0600);
    }

    void legacyPasswordMovesToCredentials()
    {
        App app;
        // LinkFlag=2 must select the other-server button, and the password is read with its
        // surrounding spaces trimmed.
        app.write("[Servercfg]\nLinkFlag=2\nServerIP=db\nServerPort=5432\nLoginNetName=mxstock\nPWD= 旧密码 \n");
        RecordingSink sink;
        mx::TfrmNetConfig dlg(app.path());
        QVERIFY(child<QRadioButton>(dlg, u"btnNet"_s)->isChecked());
        QCOMPARE(child<QLineEdit>(dlg, u"edtPwd"_s)->text(), u"旧密码"_s);
        // Opening the dialog is enough to move the password: PWD leaves SysSet.ini, a 0600 file
        // holds it, and no box is shown.
        QCOMPARE(app.value(u"PWD"_s), u"<missing>"_s);
        QCOMPARE(app.credentialsMode(), 0600);
        // The bytes are decoded as UTF-8 because the moved password is not ASCII.
        QCOMPARE(QString::fromUtf8(app.credentialsBytes()), u"db:5432:*:mxstock:旧密码\n"_s);
        QVERIFY(sink.boxes.isEmpty());
    }

    // The connection's own read moves it as well, before connecting.
    void connectionMovesLegacyPassword()
    {
        App app;
        app.write("[Servercfg]\nServerIP=db\nLoginNetName=mxstock\nPWD=secret\n");
        mx::ServerConfig c;
        // A read alone, without the dialog, performs the same move.
        QVERIFY(mx::sysset::readServerConfig(app.path(), u"x"_s, &c));
        QCOMPARE(c.password, u"secret"_s);
        QCOMPARE(app.value(u"PWD"_s), u"<missing>"_s);
        QCOMPARE(app.credentialsMode(), 0600);
    }

    // When the credentials file cannot be written the password stays where it was.
    void failedMoveKeepsTheLegacyPassword()
    {
        App app;
        app.write("[Servercfg]\nServerIP=db\nLoginNetName=mxstock\nPWD=secret\n");
        // A directory at the credentials path makes writing the file fail.
        QVERIFY(QDir().mkdir(app.credentials())); // a folder where the file should go
        mx::ServerConfig c;
        // The failed move makes the read fail and leaves PWD in SysSet.ini.
        QVERIFY(!mx::sysset::readServerConfig(app.path(), u"x"_s, &c));
        QCOMPARE(app.value(u"PWD"_s), u"secret"_s);
        RecordingSink sink;
        mx::TfrmNetConfig dlg(app.path());
        fill(dlg, u"db"_s, u"5432"_s, u"mxstock"_s, u"new"_s);
        // Saving in the dialog then fails too: an error box is shown, the dialog is not accepted,
        // and PWD is still the old value.
        child<QPushButton>(dlg, u"btnYes"_s)->click();
        QCOMPARE(sink.boxes.last().kind, MessageKind::Error);
        QCOMPARE(sink.boxes.last().caption, u"错误提示"_s);
        QCOMPARE(app.value(u"PWD"_s), u"secret"_s);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // The moved password's file is private from its creation: under a umask that leaves
    // new files open to everyone, no file of the password is ever narrowed afterwards
    // (it would have been readable by others until then).
    void legacyPasswordFileIsPrivateFromTheStart()
    {
        App app;
        app.write("[Servercfg]\nServerIP=db\nLoginNetName=mxstock\nPWD=secret\n");
        // With umask 0, a new file gets exactly the mode passed when it is created. The umask is
        // restored before any check, so a failed check cannot leave it at 0 for the rest of the
        // run.
        const mode_t umaskBefore = ::umask(0);
        mx::test::chmodCalls().clear();
        mx::ServerConfig c;
        const mx::Outcome o = mx::sysset::readServerConfig(app.path(), u"x"_s, &c);
        const QList<mx::test::ChmodCall> calls = mx::test::chmodCalls();
        ::umask(umaskBefore);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(c.password, u"secret"_s);
        QCOMPARE(app.value(u"PWD"_s), u"<missing>"_s);
        QCOMPARE(app.credentialsMode(), 0600);
        // Every recorded chmod on a path containing "pgpass" must find the group and other bits
        // (077) already clear.
        for (const auto &call : calls)
            if (call.path.contains("pgpass"))
                QVERIFY2((call.before & 077) == 0,
                         qPrintable(QString::fromUtf8(call.path) + u" had mode "_s + QString::number(call.before, 8)));
    }

    // Each mode grants the group or others some access to the file.
    void readableCredentialsRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("world readable") << 0644;
        QTest::newRow("group readable") << 0640;
        QTest::newRow("group writable") << 0620;
    }
    void readableCredentialsRefused()
    {
        QFETCH(int, mode);
        App app;
        app.write("[SysSet]\nDBType=929\nMultiDB=929\n[Servercfg]\nServerIP=db\nLoginNetName=mxstock\n");
        QString err;
        QVERIFY(mx::credentials::writePassword(app.credentials(), u"db"_s, 5432, u"mxstock"_s, u"secret"_s, &err));
        // The file is loosened only after being written, so the refusal comes from the mode alone.
        QVERIFY(::chmod(QFile::encodeName(app.credentials()).constData(), mode_t(mode)) == 0);
        // %1 appears twice, so the path is named both in the complaint and in the chmod hint.
        const QString text =
            u"服务器密码文件 %1 可以被其他用户读取或修改，程序拒绝使用。请执行 chmod 600 \"%1\" 后再试。"_s.arg(
                app.credentials());
        mx::ServerConfig c;
        const mx::Outcome o = mx::sysset::readServerConfig(app.path(), u"x"_s, &c);
        QVERIFY(!o);
        QCOMPARE(o.text, text);
        // A refused file gives no password at all.
        QVERIFY(c.password.isEmpty());
        // The data module refuses to connect with it, naming the file.
        mx::SysParams params;
        params.AppPath = app.path();
        // 929 is the DBType value the N3 switch stores, so the data module takes the server path
        // and reports serverFailed.
        params.DBType = 929;
        params.CurDBName = u"公司账套"_s;
        mx::Tdm tdm(params, u"refused"_s);
        bool serverFailed = false;
        const mx::Outcome created = tdm.DataModuleCreate(&serverFailed);
        QVERIFY(!created);
        QVERIFY(serverFailed);
        // The refusal text follows the generic connection message after a "\r\n".
        QCOMPARE(created.text, u"连接到远程服务器失败，请正确配置服务器信息。\r\n"_s + text);
        // The dialog says so and shows no password; saving writes a private file again.
        RecordingSink sink;
        mx::TfrmNetConfig dlg(app.path());
        // The warning appears as soon as the dialog opens, and the password field stays empty.
        // Saving a new password then writes a 0600 file that reads back.
        QCOMPARE(sink.boxes.size(), 1);
        QCOMPARE(sink.boxes[0].kind, MessageKind::Warning);
        QCOMPARE(sink.boxes[0].text, text);
        QCOMPARE(child<QLineEdit>(dlg, u"edtPwd"_s)->text(), QString());
        child<QLineEdit>(dlg, u"edtPwd"_s)->setText(u"new"_s);
        child<QPushButton>(dlg, u"btnYes"_s)->click();
        QCOMPARE(app.credentialsMode(), 0600);
        QVERIFY(mx::sysset::readServerConfig(app.path(), u"x"_s, &c));
        QCOMPARE(c.password, u"new"_s);
    }

    void unknownSslModeRefused()
    {
        App app;
        // "off" is outside the four accepted values and makes the read fail.
        app.write("[Servercfg]\nSSLMode=off\n");
        mx::ServerConfig c;
        const mx::Outcome o = mx::sysset::readServerConfig(app.path(), u"x"_s, &c);
        QVERIFY(!o);
        QCOMPARE(
            o.text,
            u"SysSet.ini 中 Servercfg 的 SSLMode 值“off”无效，只能是 prefer、require、verify-ca 或 verify-full。"_s);
        // An empty Servercfg section still reads, defaulting to prefer and the user mxstock.
        app.write("[Servercfg]\n");
        QVERIFY(mx::sysset::readServerConfig(app.path(), u"x"_s, &c));
        QCOMPARE(c.sslMode, u"prefer"_s);
        QCOMPARE(c.user, u"mxstock"_s);
    }

    // N3 must store 929 and N4 must store 326; each row also gives the question and the done text.
    void editionSwitch_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("stored");
        QTest::newRow("N3")
            << u"N3"_s
            << u"提示：升级到网络版之前请您确认是否已经联系了Morvix软件并获得了网络版服务器端管理程序,是否现在就升级？"_s
            << u"已成功升级到网络版，请重新启动软件。"_s << u"929"_s;
        QTest::newRow("N4") << u"N4"_s << u"提示：转换到单机版后数据不会自动同步，需重新录入，是否现在就转换？"_s
                            << u"已成功转换为单机版，请重新启动软件。"_s << u"326"_s;
    }
    void editionSwitch()
    {
        QFETCH(QString, item);
        QFETCH(QString, question);
        QFETCH(QString, done);
        QFETCH(QString, stored);
        App app;
        // The starting DBType 555 is neither stored value, so any write shows up as a change.
        app.write("[SysSet]\nDBType=555\n");
        mx::SysParams params;
        params.AppPath = app.path();
        mx::Tdm tdm(params, u"switch"_s);
        mx::ClientContext ctx{tdm, params};
        const mx::DialogRunner *run = mx::findDialog(item);
        QVERIFY(run);
        RecordingSink sink;
        // The three answers are used in order, No, Yes, Yes. That gives five boxes: question,
        // question, done, question, done, which is why indices 0, 1 and 3 are questions and 2 and
        // 4 are results.
        sink.answers = {false, true, true};
        (*run)(ctx, nullptr, 0); // No: nothing written
        mx::IniFile ini(app.ini());
        ini.load();
        QCOMPARE(ini.readString(u"SysSet"_s, u"DBType"_s), u"555"_s);
        (*run)(ctx, nullptr, 0);
        (*run)(ctx, nullptr, 0); // twice in a row: written and reported twice
        ini.load();
        QCOMPARE(ini.readString(u"SysSet"_s, u"DBType"_s), stored);
        QCOMPARE(sink.boxes.size(), 5);
        for (int i : {0, 1, 3}) {
            QCOMPARE(sink.boxes[i].caption, u"系统询问"_s);
            QCOMPARE(sink.boxes[i].text, question);
        }
        for (int i : {2, 4}) {
            QCOMPARE(sink.boxes[i].kind, MessageKind::Info);
            QCOMPARE(sink.boxes[i].caption, u"友情提示"_s);
            QCOMPARE(sink.boxes[i].text, done);
        }
    }

    // What 【系统管理】 "服务器连接设置" and the start-up after a failed connection run.
    void registeredRunnerOpensTheDialog()
    {
        App app;
        mx::SysParams params;
        params.AppPath = app.path();
        mx::Tdm tdm(params, u"runner"_s);
        mx::ClientContext ctx{tdm, params};
        const mx::DialogRunner *run = mx::findDialog(u"TfrmNetConfig"_s);
        QVERIFY(run);
        QString seen;
        // The timer is queued before the runner because the runner blocks in the modal dialog. If
        // no TfrmNetConfig is the active modal widget, seen stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (auto *dlg = qobject_cast<mx::TfrmNetConfig *>(QApplication::activeModalWidget())) {
                seen = dlg->windowTitle();
                // Rejecting ends the modal dialog so that the runner returns.
                dlg->reject();
            }
        });
        (*run)(ctx, nullptr, 0);
        QCOMPARE(seen, u"服务器配置程序"_s);
    }
};

// QTEST_MAIN provides the QApplication that the dialogs and the modal runner need.
QTEST_MAIN(TestNetConfig)
#include "test_netconfig.moc"
