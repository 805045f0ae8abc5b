/*
 * Builds a feedback email and sends it over SMTP with libcurl. readMailConfig takes the server,
 * addresses and contacts from the [Mail] section of the settings file and accepts them only if
 * they pass its checks. The password is kept apart, as one netrc line written by writeMailPassword
 * and read again by readPassword when sendMessage logs in. A form goes through checkFeedback, then
 * feedbackBody and composeMessage, and the result goes to sendMessage. successText and failureText
 * phrase the outcome for the user.
 */
#include "core/admin/feedbackmail.h"

#include "core/data/credentials.h"
#include "core/data/filewrite.h"
#include "core/data/inifile.h"
#include "core/data/settings.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstring>
#include <mutex>

using namespace Qt::StringLiterals;

namespace mx::mail {

namespace {

// Used when the settings give no Contacts entry; failureText shows these addresses to the user.
const QString DefaultContacts = u"service@morvix.cn,support@morvix.cn"_s;
// The label credentials::checkPrivate uses for this file in its refusal.
const QString MailPasswordFile = u"邮件密码文件"_s;

// A value that will stand in a header or an SMTP command: no line breaks, no
// brackets.
bool headerSafe(const QString &v)
{
    // Rejects every control character, including CR, LF and tab, and angle brackets. These values
    // go inside <...> in headers and SMTP commands, where a CR LF would start a new line.
    for (const QChar c : v)
        if (c.unicode() < 0x20 || c == u'<' || c == u'>')
            return false;
    return true;
}

// A netrc token: no blanks, no quotes, nothing that would split the line.
bool netrcSafe(const QString &v)
{
    // Rejects spaces, control characters and quotes, and an empty value. readPassword splits on
    // single spaces, so any of these would shift the keyword and value pairs.
    for (const QChar c : v)
        if (c.unicode() <= 0x20 || c == u'"')
            return false;
    return !v.isEmpty();
}

// Read position in the message being uploaded; the message must outlive curl_easy_perform.
struct Upload {
    const QByteArray *data;
    qsizetype offset = 0;
};

// libcurl read callback: copies at most size × count bytes from the current offset and moves it
// forward. Returning 0 once everything is sent ends the upload.
size_t readChunk(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *u = static_cast<Upload *>(userdata);
    const size_t room = size * count;
    const size_t left = size_t(u->data->size() - u->offset);
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, u->data->constData() + u->offset, n);
    u->offset += qsizetype(n);
    return n;
}

// The password of the configured login on the configured host, from the credentials file
// ("machine HOST login USER password SECRET", the netrc format).
bool readPassword(const MailConfig &c, QByteArray *password)
{
    QFile f(c.netrcPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // simplified turns every run of whitespace, newlines included, into one space, so entries are
    // read as one token stream whatever their line layout.
    const QList<QByteArray> tokens = f.readAll().simplified().split(' ');
    QByteArray machine, login;
    // The bound i + 1 < size means the token after a keyword always exists.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const QByteArray &t = tokens[i];
        if (t == "machine") {
            machine = tokens[++i];
            // A new machine clears the login, so a login from an earlier entry cannot pair with a
            // later host.
            login.clear();
        } else if (t == "login") {
            login = tokens[++i];
        } else if (t == "password" && machine == c.host.toUtf8() && login == c.user.toUtf8()) {
            *password = tokens[i + 1];
            return true;
        }
    }
    return false;
}

} // namespace

QString credentialsPath(const QString &appPath)
{
    // Appended as is, so appPath must already end with a separator.
    return appPath + u"mail.netrc"_s;
}

// Fills c even when it returns false. It returns true only with host, From and To set, a port from
// 1 to 65535, one of the three security modes, and host, From, To and user passing headerSafe. An
// empty user means no login; contacts are not checked.
bool readMailConfig(const QString &appPath, MailConfig *c)
{
    IniFile ini(sysset::path(appPath));
    ini.load();
    const QString s = u"Mail"_s;
    c->host = ini.readString(s, u"Host"_s).trimmed();
    c->port = ini.readInteger(s, u"Port"_s, 587);
    c->security = ini.readString(s, u"Security"_s, u"starttls"_s).trimmed().toLower();
    c->user = ini.readString(s, u"User"_s).trimmed();
    c->from = ini.readString(s, u"From"_s).trimmed();
    c->to = ini.readString(s, u"To"_s).trimmed();
    c->contacts = ini.readString(s, u"Contacts"_s, DefaultContacts).split(u',', Qt::SkipEmptyParts);
    for (QString &a : c->contacts)
        a = a.trimmed();
    c->netrcPath = credentialsPath(appPath);
    const QStringList modes{u"starttls"_s, u"ssl"_s, u"none"_s};
    return !c->host.isEmpty() && !c->from.isEmpty() && !c->to.isEmpty() && c->port > 0 && c->port < 65536
           && modes.contains(c->security) && headerSafe(c->host) && headerSafe(c->from) && headerSafe(c->to)
           && headerSafe(c->user);
}

bool writeMailPassword(const QString &appPath, const QString &host, const QString &user, const QString &password,
                       QString *error)
{
    // Checked before anything is written, so a rejected value leaves an existing file untouched.
    if (!netrcSafe(host) || !netrcSafe(user) || !netrcSafe(password)) {
        if (error)
            *error = u"邮件账号或密码含有空白或引号。"_s;
        return false;
    }
    const QByteArray line =
        "machine " + host.toUtf8() + " login " + user.toUtf8() + " password " + password.toUtf8() + "\n";
    QString why;
    const bool written = files::writeThenRename(
        credentialsPath(appPath), files::Existing::Replace,
        [&](const QString &tmp, QString *err) {
            QFile f(tmp);
            if (!credentials::createPrivate(f, err))
                return false;
            // A short write or a failed flush reports the file's error text.
            if (f.write(line) != line.size() || !f.flush()) {
                *err = f.errorString();
                return false;
            }
            return true;
        },
        &why);
    if (!written && error)
        *error = why;
    return written;
}

Outcome checkFeedback(const Feedback &f)
{
    if (f.email.isEmpty())
        return Outcome::warning(u"请正确输入您的邮箱地址。"_s, u"edtEmail"_s);
    if (f.down.isEmpty())
        return Outcome::warning(u"请正确填上您是从那里下载到本软件。"_s, u"edtDown"_s);
    if (f.text.isEmpty())
        return Outcome::warning(u"请输入您要提交的问题留言，以便我们审核。"_s, u"mmText"_s);
    return Outcome::success();
}

QString feedbackBody(const Feedback &f)
{
    // Fixed order of labels and fields; the pointers refer into f, which outlives the loop.
    const std::pair<QString, const QString *> lines[] = {
        {u"发送者邮件："_s, &f.email},    {u"IM:"_s, &f.im},
        {u"公司名称:"_s, &f.name},        {u"联系电话："_s, &f.phone},
        {u"从这里下载软件："_s, &f.down}, {u"传真号码："_s, &f.fax},
        {u"想要捅有的软件："_s, &f.soft}, {u"反馈的问题："_s, &f.text},
    };
    QStringList out;
    for (const auto &[prefix, value] : lines)
        out << prefix + value->toHtmlEscaped();
    return out.join(u"<br>"_s);
}

QByteArray composeMessage(const MailConfig &c, const QString &htmlBody)
{
    // UTF-8 subject sent as an RFC 2047 base64 encoded-word, since header lines carry only ASCII.
    const QByteArray subject = u"Morvix进销存-客户留言邮件"_s.toUtf8().toBase64();
    const QString date = QDateTime::currentDateTime().toString(Qt::RFC2822Date);
    QByteArray m;
    m += "Date: " + date.toUtf8() + "\r\n";
    m += "From: <" + c.from.toUtf8() + ">\r\n";
    m += "To: <" + c.to.toUtf8() + ">\r\n";
    m += "Reply-To: <" + c.to.toUtf8() + ">\r\n";
    m += "Subject: =?UTF-8?B?" + subject + "?=\r\n";
    // A random UUID makes each message id different.
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@mxstock>\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/html; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray body = htmlBody.toUtf8().toBase64();
    // The base64 body is cut into 76-character lines ending in CR LF, as MIME requires.
    for (qsizetype i = 0; i < body.size(); i += 76)
        m += body.mid(i, 76) + "\r\n";
    return m;
}

Outcome sendMessage(const MailConfig &c, const QByteArray &message)
{
    static std::once_flag once;
    // curl_global_init must run once per process before any easy handle exists; call_once keeps
    // concurrent callers from running it twice.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL *curl = curl_easy_init();
    if (!curl)
        return Outcome::error(u"curl_easy_init"_s);
    char errbuf[CURL_ERROR_SIZE] = {};
    const QByteArray url =
        (c.security == u"ssl"_s ? "smtps://" : "smtp://") + c.host.toUtf8() + ':' + QByteArray::number(c.port);
    const QByteArray from = '<' + c.from.toUtf8() + '>';
    const QByteArray user = c.user.toUtf8();
    QByteArray password;
    // A password file others may read is refused as the server's is: a secret readable by
    // all is no secret, and using it would hide that.
    if (!c.user.isEmpty())
        if (const Outcome o = credentials::checkPrivate(c.netrcPath, MailPasswordFile); !o) {
            curl_easy_cleanup(curl);
            return o;
        }
    if (!c.user.isEmpty() && !readPassword(c, &password)) {
        curl_easy_cleanup(curl);
        return Outcome::error(u"找不到邮件账号的密码（%1）。"_s.arg(c.netrcPath));
    }
    const QByteArray to = '<' + c.to.toUtf8() + '>';
    // One recipient, the configured To address.
    curl_slist *rcpt = curl_slist_append(nullptr, to.constData());
    Upload upload{&message};

    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Without signals, so the timeouts work in a thread other than the main one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    if (c.security != u"none"_s) {
        // For both ssl and starttls, the transfer fails unless TLS is in force, and the server's
        // certificate and host name are verified.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    if (!c.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Blocks until the upload ends, the server refuses it, or the 60-second limit runs out.
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK)
        return Outcome::success();
    // Prefers curl's detailed message and falls back to the generic text for the return code.
    const QString detail = errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curl_easy_strerror(rc));
    return Outcome::error(detail);
}

QString successText()
{
    return u"恭喜您！ 邮件已提交给广东省Morvix软件科技客户中心，\n"
           "我们会在第一时间认真审核该邮件内容并以最短的时间给您回复，感谢您对我们产品的支持。"_s;
}

QString failureText(const MailConfig &c, const QString &error)
{
    // Lists every configured contact address so the user can write by hand, then adds the error
    // detail.
    return u"邮件提交失败：您可以手工写邮件致 "_s + c.contacts.join(u"或"_s) + u"，我们会认真审核您的邮件内容\n"_s
           + error;
}

QString notConfiguredError()
{
    // Names the settings file and section that readMailConfig reads.
    return u"没有配置邮件服务器（SysSet.ini 的 [Mail] 节）。"_s;
}

} // namespace mx::mail
