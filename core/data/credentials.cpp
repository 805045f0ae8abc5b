/*
 * Reads and writes the password file in PostgreSQL's .pgpass line format. entry() joins escaped
 * fields into a line and fields() splits one back, undoing the escapes. readPassword() and
 * writePassword() both skip blank and comment lines through isEntry(). Reads are refused through
 * checkPrivate() when group or others have any access. Writes build the whole new text, then let
 * files::writeThenRename create the temporary file through createPrivate(), so it is mode 0600
 * before any byte lands.
 */
#include "core/data/credentials.h"

#include "core/data/filewrite.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace mx::credentials {

namespace {

QString escaped(const QString &s)
{
    QString out = s;
    // Backslashes are doubled before colons are escaped, so the backslash added before a colon is
    // not doubled again: "a:b\" becomes "a\:b\\".
    out.replace(u'\\', u"\\\\"_s);
    out.replace(u':', u"\\:"_s);
    return out;
}

// A backslash takes the next character literally, and a lone trailing backslash stays as it is.
// "h\:1:5" gives ["h:1", "5"], and an empty line gives one empty field.
QStringList fields(const QString &line)
{
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size()) {
            cur += line[++i];
        } else if (line[i] == u':') {
            out << cur;
            cur.clear();
        } else {
            cur += line[i];
        }
    }
    out << cur;
    return out;
}

bool matches(const QString &pattern, const QString &value)
{
    return pattern == u"*"_s || pattern == value;
}

bool isEntry(const QString &line)
{
    // Only a '#' in the first column marks a comment; an indented '#' line counts as an entry.
    return !line.trimmed().isEmpty() && !line.startsWith(u'#');
}

} // namespace

QString entry(const QString &host, const QString &port, const QString &database, const QString &user,
              const QString &password)
{
    return escaped(host) + u':' + escaped(port) + u':' + escaped(database) + u':' + escaped(user) + u':'
           + escaped(password);
}

Outcome checkPrivate(const QString &path, const QString &what)
{
    struct stat st {};
    // A path that cannot be stat'ed is not refused here; readPassword checks that the file exists
    // before calling this.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Any group or other bit refuses the file: 0640 is refused, while 0600 and 0400 pass.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return Outcome::error(
            u"%2 %1 可以被其他用户读取或修改，程序拒绝使用。请执行 chmod 600 \"%1\" 后再试。"_s.arg(
                path, what.isEmpty() ? u"服务器密码文件"_s : what));
    return {};
}

bool createPrivate(QFile &file, QString *error)
{
    const QByteArray name = QFile::encodeName(file.fileName());
    // The mode is given to open(2) itself: the umask can only narrow it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The descriptor is closed here because the QFile did not open on it.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return false;
    }
    return true;
}

Outcome readPassword(const QString &path, const QString &host, int port, const QString &database, const QString &user,
                     QString *password, bool *found)
{
    *found = false;
    if (!QFile::exists(path))
        return {};
    if (const Outcome o = checkPrivate(path); !o)
        return o;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Outcome::error(u"无法读取服务器密码文件 %1：%2"_s.arg(path, f.errorString()));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString &raw : lines) {
        // Drops the '\r' of CRLF line ends, so the last field does not carry it.
        const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
        if (!isEntry(line))
            continue;
        const QStringList fld = fields(line);
        // Lines without exactly five fields are skipped. The port is compared as decimal text, so
        // "05432" does not match 5432.
        if (fld.size() == 5 && matches(fld[0], host) && matches(fld[1], QString::number(port))
            && matches(fld[2], database) && matches(fld[3], user)) {
            *password = fld[4];
            *found = true;
            break;
        }
    }
    return {};
}

bool writePassword(const QString &path, const QString &host, int port, const QString &user, const QString &password,
                   QString *error)
{
    // A line break would split the stored entry into two lines.
    for (const QString &v : {host, user, password})
        if (v.contains(u'\n') || v.contains(u'\r')) {
            *error = u"服务器地址、用户名和密码不能含有换行符。"_s;
            return false;
        }
    QStringList keep;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            *error = old.errorString();
            return false;
        }
        for (const QString &line : QString::fromUtf8(old.readAll()).split(u'\n')) {
            const QStringList fld = fields(line);
            // The database field is ignored, so a line for the same host, port and user with a
            // specific database is replaced too.
            const bool same =
                isEntry(line) && fld.size() == 5 && fld[0] == host && fld[1] == QString::number(port) && fld[3] == user;
            if (!same && !line.isEmpty())
                keep << line;
        }
    }
    // The new line goes first, because readPassword stops at the first match and would otherwise
    // find an older "*" line.
    keep.prepend(entry(host, QString::number(port), u"*"_s, user, password));
    const QByteArray bytes = (keep.join(u'\n') + u'\n').toUtf8();
    return files::writeThenRename(
        path, files::Existing::Replace,
        [&](const QString &tmp, QString *err) {
            QFile f(tmp);
            if (!createPrivate(f, err))
                return false;
            if (f.write(bytes) != bytes.size() || !f.flush()) {
                *err = f.errorString();
                return false;
            }
            return true;
        },
        error);
}

} // namespace mx::credentials
