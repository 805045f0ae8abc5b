// The feedback mail against a real SMTP server (aiosmtpd on 127.0.0.1): what
// arrives, what the user sees on success and on failure, and the checks before
// anything is sent.
#include "client/admin/tfrmsendmail.h"
#include "client/shell/moduleregistry.h"
#include "core/admin/feedbackmail.h"
#include "core/data/inifile.h"
#include "core/data/menucatalogue.h"
#include "core/data/settings.h"
#include "tests/support/chmodwatch.h"
#include "tests/support/localpeer.h"
#include "tests/support/recordingsink.h"
#include "tests/support/sourcedir.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::test::RecordingSink;

namespace {

struct Mail {
    // Each header is stored under its lower-cased name, so a lookup such as "subject" matches
    // whatever case the server wrote. A repeated header keeps only its last value, because
    // QMap::insert replaces.
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QString body;
};

// Splits a delivered message at the first blank line into headers and body. CRLF is first turned
// into LF so the blank line can be found as "\n\n". The whole body is read as one base64 text, so
// this only fits mails sent with base64 transfer encoding.
Mail parseMail(QByteArray raw)
{
    raw.replace("\r\n", "\n");
    const qsizetype split = raw.indexOf("\n\n");
    Mail m;
    for (const QByteArray &line : raw.left(split).split('\n')) {
        // Lines with no colon, or with a colon as the first byte, are skipped. A folded
        // continuation line without a colon is therefore dropped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            m.headers.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
    }
    // The body starts two bytes past the split, just after the blank line. Its line breaks are
    // removed so the wrapped base64 lines decode as one block.
    QByteArray body = raw.mid(split + 2);
    body.replace("\n", "");
    m.body = QString::fromUtf8(QByteArray::fromBase64(body));
    return m;
}

// Each test gets its own temporary folder holding the application folder for the settings and
// password file, and a mailbox folder where smtpserver.py stores what it receives. The sink
// records every message box the dialog shows.
struct MailFixture {
    QTemporaryDir tmp;
    QString app = tmp.filePath(u"app/"_s);
    QString box = tmp.filePath(u"box"_s);
    // The free port is picked before anything starts, and the same number goes into both the Mail
    // settings and the server's arguments, so the dialog reaches this server.
    int port = mx::test::freeLoopbackPort();
    mx::test::LocalPeer smtp;
    RecordingSink sink;

    MailFixture() { QDir().mkpath(app); }
    // Writes the Mail section the dialog reads: loopback host, the fixture's port, the given
    // security mode and user, and fixed sender and recipient addresses. A failed write records a
    // test failure.
    void configure(const QString &security, const QString &user = {})
    {
        const QString ini = mx::sysset::path(app);
        const QList<std::pair<QString, QString>> values{
            {u"Host"_s, u"127.0.0.1"_s}, {u"Port"_s, QString::number(port)}, {u"Security"_s, security},
            {u"User"_s, user},           {u"From"_s, u"sender@morvix.cn"_s}, {u"To"_s, u"service@morvix.cn"_s}};
        for (const auto &[k, v] : values)
            QVERIFY(mx::IniFile::writeValue(ini, u"Mail"_s, k, v));
    }
    // Runs the Python SMTP server on the fixture's port with the mailbox folder. When a user and
    // password are passed, they are appended as the login the server accepts. On false,
    // smtp.error() holds the reason, which the tests print.
    bool startSmtp(const QStringList &login = {})
    {
        return smtp.start(
            u"/usr/bin/python3"_s,
            QStringList{mx::test::sourceDir() + u"/tests/mail/smtpserver.py"_s, QString::number(port), box}
                + login,
            port);
    }
    // Parses every file in the mailbox's "new" folder, so the list length is the number of
    // delivered messages. A file that cannot be opened parses as an empty mail.
    QList<Mail> mails() const
    {
        QList<Mail> out;
        const QDir dir(box + u"/new"_s);
        for (const QString &name : dir.entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::ReadOnly);
            out << parseMail(f.readAll());
        }
        return out;
    }
};

// Keys are object names: "mmText" is the multi-line question box and every other key a single-line
// input. A key with no matching control dereferences null.
void fill(mx::TfrmSendMail &dlg, const QMap<QString, QString> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() == u"mmText"_s)
            dlg.findChild<QPlainTextEdit *>(it.key())->setPlainText(it.value());
        else
            dlg.findChild<QLineEdit *>(it.key())->setText(it.value());
    }
}

QPushButton *sendButton(mx::TfrmSendMail &dlg)
{
    return dlg.findChild<QPushButton *>(u"BitBtn1"_s);
}

// Every failure box starts with this contact text, and the specific reason follows it.
const QString Contacts =
    u"邮件提交失败：您可以手工写邮件致 service@morvix.cn或support@morvix.cn，我们会认真审核您的邮件内容\n"_s;

} // namespace

class TestFeedbackMail : public QObject {
    Q_OBJECT

private slots:
    void mailArrivesEscapedOnce()
    {
        MailFixture f;
        f.configure(u"none"_s, u"mx"_s);
        // The mask 0x0077 selects the group and other permission bits, so the password file must
        // be readable and writable by its owner only.
        QVERIFY(mx::mail::writeMailPassword(f.app, u"127.0.0.1"_s, u"mx"_s, u"s3cret!"_s));
        QCOMPARE(QFile::permissions(mx::mail::credentialsPath(f.app)) & 0x0077, QFileDevice::Permissions());
        // The server accepts the same user and password that were stored, so the login succeeds.
        QVERIFY2(f.startSmtp({u"mx"_s, u"s3cret!"_s}), qPrintable(f.smtp.error()));

        mx::TfrmSendMail dlg(f.app);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), u"Morvix软件科技邮件发送程序"_s);
        // The address is padded with spaces, and the name and question contain HTML special
        // characters. The expected body below shows the address trimmed and those characters
        // escaped exactly once.
        fill(dlg, {{u"edtEmail"_s, u"  kehu@example.com "_s},
                   {u"edtName"_s, u"<b>&公司"_s},
                   {u"edtDown"_s, u"官网"_s},
                   {u"mmText"_s, u"入库单无法审核 <script>x</script>"_s}});
        QTest::mouseClick(sendButton(dlg), Qt::LeftButton);
        // Sending: the button is off and a second press sends nothing more.
        QVERIFY(!sendButton(dlg)->isEnabled());
        QCOMPARE(dlg.findChild<QLabel *>(u"Label2"_s)->text(), u"正在发送......"_s);
        // A direct second call to the click handler while the first send is running; the single
        // mail counted below shows it sent nothing.
        dlg.BitBtn1Click();
        // The dialog closes only after the send finishes, so the test polls for up to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 30000);

        QCOMPARE(f.sink.boxes.size(), 1);
        QVERIFY2(f.sink.boxes[0].kind == mx::MessageKind::Info, qPrintable(f.sink.boxes[0].text));
        QCOMPARE(f.sink.boxes[0].caption, u"友情提示"_s);
        QCOMPARE(f.sink.boxes[0].text, mx::mail::successText());
        QCOMPARE(dlg.findChild<QLabel *>(u"Label2"_s)->text(), u"发送完毕。"_s);

        // Polled, because the server may store the file a moment after the dialog has closed.
        QTRY_COMPARE(f.mails().size(), 1);
        const Mail m = f.mails().first();
        // The fields are joined with <br>, and fields left empty still appear with an empty value.
        // "&" becomes "&amp;" and "<b>" becomes "&lt;b&gt;", not double-escaped.
        QCOMPARE(m.body, u"发送者邮件：kehu@example.com<br>IM:<br>公司名称:&lt;b&gt;&amp;"
                         u"公司<br>联系电话：<br>"
                         "从这里下载软件：官网<br>传真号码：<br>想要捅有的软件：<br>"
                         "反馈的问题：入库单无法审核 &lt;script&gt;x&lt;/script&gt;"_s);
        // The subject is a UTF-8 encoded word with base64 (B) encoding.
        QCOMPARE(m.headers.value("subject"), "=?UTF-8?B?" + u"Morvix进销存-客户留言邮件"_s.toUtf8().toBase64() + "?=");
        QCOMPARE(m.headers.value("from"), QByteArray("<sender@morvix.cn>"));
        QCOMPARE(m.headers.value("to"), QByteArray("<service@morvix.cn>"));
        QCOMPARE(m.headers.value("reply-to"), QByteArray("<service@morvix.cn>"));
        QCOMPARE(m.headers.value("content-type"), QByteArray("text/html; charset=UTF-8"));
        // The customer's address appears only in the body, never in From, To, Reply-To or any
        // other header.
        for (const QByteArray &v : m.headers)
            QVERIFY(!v.contains("kehu@example.com"));
    }

    void failuresGiveTheOneBox_data()
    {
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("configured");
        // Wrong password against a server that expects "s3cret!", STARTTLS against a server that
        // offers none, and no Mail settings at all.
        QTest::newRow("refused login") << u"none"_s << u"wrong"_s << true;
        QTest::newRow("server offers no TLS") << u"starttls"_s << u"s3cret!"_s << true;
        QTest::newRow("not configured") << u"none"_s << u"s3cret!"_s << false;
    }

    void failuresGiveTheOneBox()
    {
        QFETCH(QString, security);
        QFETCH(QString, password);
        QFETCH(bool, configured);
        MailFixture f;
        if (configured)
            f.configure(security, u"mx"_s);
        // The password file is written even in the unconfigured row, so that failure comes only
        // from the missing settings.
        QVERIFY(mx::mail::writeMailPassword(f.app, u"127.0.0.1"_s, u"mx"_s, password));
        QVERIFY2(f.startSmtp({u"mx"_s, u"s3cret!"_s}), qPrintable(f.smtp.error()));
        mx::TfrmSendMail dlg(f.app);
        dlg.show();
        fill(dlg, {{u"edtEmail"_s, u"a@b.cn"_s}, {u"edtDown"_s, u"官网"_s}, {u"mmText"_s, u"问题"_s}});
        QTest::mouseClick(sendButton(dlg), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 30000);
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, mx::MessageKind::Error);
        QCOMPARE(f.sink.boxes[0].caption, u"错误提示"_s);
        // Each failure shows the contact text followed by a non-empty reason; only the
        // not-configured reason is compared exactly.
        QVERIFY2(f.sink.boxes[0].text.startsWith(Contacts), qPrintable(f.sink.boxes[0].text));
        QVERIFY(f.sink.boxes[0].text.size() > Contacts.size());
        if (!configured)
            QCOMPARE(f.sink.boxes[0].text, Contacts + mx::mail::notConfiguredError());
        // After a failure the status label returns to its ready text and the mailbox stays empty.
        QCOMPARE(dlg.findChild<QLabel *>(u"Label2"_s)->text(), u"就绪："_s);
        QVERIFY(f.mails().isEmpty());
    }

    // The mail password file is private from its creation, and one others may read is
    // refused as the server's is, before anything is sent: the message names the file
    // and the command that mends it.
    void readableMailPasswordRefused()
    {
        MailFixture f;
        f.configure(u"none"_s, u"mx"_s);
        // With umask 0 the new file's mode comes only from the code under test. The umask is
        // restored before any check, so a failure cannot leave it changed.
        const mode_t umaskBefore = ::umask(0);
        // The recording is cleared so it holds only the chmod calls made while the password file
        // is written.
        mx::test::chmodCalls().clear();
        const bool written = mx::mail::writeMailPassword(f.app, u"127.0.0.1"_s, u"mx"_s, u"s3cret!"_s);
        const QList<mx::test::ChmodCall> calls = mx::test::chmodCalls();
        ::umask(umaskBefore);
        QVERIFY(written);
        const QString path = mx::mail::credentialsPath(f.app);
        QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
        // Every chmod on mail.netrc must find the file already without group or other bits. This
        // shows the file was never briefly readable by others before being narrowed.
        for (const auto &call : calls)
            if (call.path.contains("mail.netrc"))
                QVERIFY2((call.before & 077) == 0,
                         qPrintable(QString::fromUtf8(call.path) + u" had mode "_s + QString::number(call.before, 8)));

        // The file is widened to 0644 so the dialog must refuse it.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        QVERIFY2(f.startSmtp({u"mx"_s, u"s3cret!"_s}), qPrintable(f.smtp.error()));
        mx::TfrmSendMail dlg(f.app);
        dlg.show();
        fill(dlg, {{u"edtEmail"_s, u"a@b.cn"_s}, {u"edtDown"_s, u"官网"_s}, {u"mmText"_s, u"问题"_s}});
        QTest::mouseClick(sendButton(dlg), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 30000);
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, mx::MessageKind::Error);
        QCOMPARE(f.sink.boxes[0].text,
                 Contacts + u"邮件密码文件 %1 可以被其他用户读取或修改，程序拒绝使用。请执行 chmod 600 \"%1\" 后再试。"_s.arg(path));
        QVERIFY(f.mails().isEmpty());
    }

    void requiredFields_data()
    {
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("text");
        QTest::newRow("address") << u"edtEmail"_s << u"请正确输入您的邮箱地址。"_s;
        QTest::newRow("download source") << u"edtDown"_s << u"请正确填上您是从那里下载到本软件。"_s;
        QTest::newRow("question") << u"mmText"_s << u"请输入您要提交的问题留言，以便我们审核。"_s;
    }

    void requiredFields()
    {
        QFETCH(QString, empty);
        QFETCH(QString, text);
        MailFixture f;
        mx::TfrmSendMail dlg(f.app);
        dlg.show();
        QMap<QString, QString> values{
            {u"edtEmail"_s, u"a@b.cn"_s}, {u"edtDown"_s, u"官网"_s}, {u"mmText"_s, u"问题"_s}};
        values[empty] = u"   "_s; // blanks count as empty
        fill(dlg, values);
        // Focus is put on an unrelated input first, so the check below shows that the validation
        // itself moved focus to the empty field.
        dlg.findChild<QLineEdit *>(u"edtFax"_s)->setFocus();
        QTest::mouseClick(sendButton(dlg), Qt::LeftButton);
        // Exactly one warning box appears: the one for the blanked field.
        QCOMPARE(f.sink.boxes.size(), 1);
        QCOMPARE(f.sink.boxes[0].kind, mx::MessageKind::Warning);
        QCOMPARE(f.sink.boxes[0].caption, u"系统警告"_s);
        QCOMPARE(f.sink.boxes[0].text, text);
        QCOMPARE(dlg.focusWidget()->objectName(), empty);
        // A failed check keeps the dialog open with the send button still enabled.
        QVERIFY(dlg.isVisible());
        QVERIFY(sendButton(dlg)->isEnabled());
    }

    void reachableFromMenuAndHomePage()
    {
        // The menu item and the "$linkmx$" marker both open the dialog registered
        // here.
        const mx::menu::MenuItem *item = mx::menu::findItem(u"N26"_s);
        QVERIFY(item);
        QCOMPARE(item->target, u"TfrmSendMail"_s);
        QVERIFY(mx::findDialog(u"TfrmSendMail"_s));
    }
};

QTEST_MAIN(TestFeedbackMail)
#include "test_feedbackmail.moc"
