#include "client/shell/launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace mx {

namespace {
ProgramStarter &starter()
{
    static ProgramStarter s;
    return s;
}
} // namespace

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

bool openAddress(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QUrl qqChatAddress(const QString &account)
{
    return QUrl(u"tencent://message/?uin="_s + account);
}

} // namespace mx
