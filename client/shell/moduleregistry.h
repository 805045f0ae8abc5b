#pragma once

#include "client/shell/context.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace mx {

// Module pages and dialogs are found by their window class name (the spec's names, e.g.
// "TfrmCKJH"), so the menu, the home page and other windows open them without knowing
// their C++ types. A window's .cpp registers itself with a static Registrar; the program
// links mxclient whole, so every registration is present.
// Main-menu items that the main window does not handle itself and that open no window
// class (mmBackup, mmRest, mmReBuildData, N3, N4) run the dialog registered under the
// item's own name, e.g. registerDialog("mmBackup", ...).
using PageFactory = std::function<QWidget *(ClientContext &ctx)>;
// Runs a modal dialog; `arg` is the kind argument some menu items pass (TfrmGroup:2).
using DialogRunner = std::function<void(ClientContext &ctx, QWidget *parent, int arg)>;

void registerPage(const QString &windowClass, PageFactory factory);
void registerDialog(const QString &windowClass, DialogRunner runner);
const PageFactory *findPage(const QString &windowClass);
const DialogRunner *findDialog(const QString &windowClass);
// Every registered module page's window class, sorted.
QStringList registeredPages();

struct PageRegistrar {
    PageRegistrar(const QString &windowClass, PageFactory f) { registerPage(windowClass, std::move(f)); }
};
struct DialogRegistrar {
    DialogRegistrar(const QString &windowClass, DialogRunner r) { registerDialog(windowClass, std::move(r)); }
};

} // namespace mx
