/*
 * Keeps two name-keyed tables, one of page factories and one of dialog runners. The static
 * registrars fill them, and the find functions read them, returning a pointer to the stored entry
 * or null for an unknown name.
 */
#include "client/shell/moduleregistry.h"

#include <QHash>

namespace mx {

namespace {
QHash<QString, PageFactory> &pages()
{
    static QHash<QString, PageFactory> h;
    return h;
}
QHash<QString, DialogRunner> &dialogs()
{
    static QHash<QString, DialogRunner> h;
    return h;
}
} // namespace

void registerPage(const QString &windowClass, PageFactory factory)
{
    // A second registration under the same name replaces the first.
    pages().insert(windowClass, std::move(factory));
}

void registerDialog(const QString &windowClass, DialogRunner runner)
{
    dialogs().insert(windowClass, std::move(runner));
}

const PageFactory *findPage(const QString &windowClass)
{
    auto it = pages().constFind(windowClass);
    return it == pages().cend() ? nullptr : &it.value();
}

const DialogRunner *findDialog(const QString &windowClass)
{
    auto it = dialogs().constFind(windowClass);
    return it == dialogs().cend() ? nullptr : &it.value();
}

QStringList registeredPages()
{
    QStringList names = pages().keys();
    names.sort();
    return names;
}

} // namespace mx
