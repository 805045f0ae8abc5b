/*
 * Starts programs and opens addresses through replaceable hooks: each public call uses the
 * installed std::function when it is non-empty, and falls back to QProcess or QDesktopServices
 * otherwise.
 */
#include "client/shell/launcher.h"

#include "client/shell/messages.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace mx {

namespace {
// Function-local statics are built on first use, so setting a hook never depends on the order of
// static initialisation.
ProgramStarter &starter()
{
    static ProgramStarter s;
    return s;
}
AddressOpener &opener()
{
    static AddressOpener o;
    return o;
}
} // namespace

void setAddressOpener(AddressOpener o)
{
    opener() = std::move(o);
}

void setProgramStarter(ProgramStarter s)
{
    starter() = std::move(s);
}

bool startProgram(const QString &program, const QStringList &arguments)
{
    if (starter())
        return starter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

bool openAddress(const QUrl &url, QWidget *reportTo)
{
    // A hook's false counts as a failure just as the desktop's does, so the warning also appears
    // under a test recorder.
    if (opener() ? opener()(url) : QDesktopServices::openUrl(url))
        return true;
    if (reportTo)
        ShowWarning(u"无法打开“"_s + url.toDisplayString(QUrl::PreferLocalFile)
                        + u"”：本机没有设置打开此类地址的程序。"_s,
                    reportTo);
    return false;
}

QUrl qqChatAddress(const QString &account)
{
    return QUrl(u"tencent://message/?uin="_s + account);
}

} // namespace mx
