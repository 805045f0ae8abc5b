#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QUrl;
class QWidget;

namespace mx {

// Starts another program detached from this one (the updater, the notepad and calculator
// of the home page). Returns false when it could not be started.
bool startProgram(const QString &program, const QStringList &arguments = {});
// Opens an address with the desktop's handler (web pages, QQ chats, the help page). When
// the desktop has no program for it and `reportTo` is given, a warning there says so, so a
// menu item or link is never silently dead.
bool openAddress(const QUrl &url, QWidget *reportTo = nullptr);

// Tests replace the desktop's handler with a recorder; nullptr restores it.
using AddressOpener = std::function<bool(const QUrl &url)>;
void setAddressOpener(AddressOpener opener);

// Tests replace the real start with a recorder; nullptr restores it.
using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
void setProgramStarter(ProgramStarter starter);

// The address of a QQ chat with a support account.
QUrl qqChatAddress(const QString &account);

} // namespace mx
