/*
 * Applies the operator's rights rows to the main menu and to a module window's controls. Both read
 * a name-to-allowed map from the rights queries, return a database error as an Outcome, and touch
 * only the objects named in that map.
 */
#include "client/shell/modulerights.h"

#include "client/base/actiongate.h"
#include "core/data/rights.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace mx {

namespace {
void applyTo(QAction *item, const QHash<QString, bool> &rows)
{
    // Menu rows are matched by the upper-cased object name, while window controls further down are
    // matched by exact case.
    const auto it = rows.constFind(item->objectName().toUpper());
    if (it != rows.cend())
        item->setEnabled(it.value());
}
} // namespace

Outcome MenuPop(ClientContext &ctx, QMenuBar *menu)
{
    QHash<QString, bool> rows;
    try {
        rows = rights::menuRights(ctx.db(), ctx.params.CurUserCode);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    for (QAction *top : menu->actions()) {
        QMenu *topMenu = top->menu();
        if (!topMenu)
            continue;
        for (QAction *item : topMenu->actions()) {
            if (item->isSeparator())
                continue;
            // A sub-menu's own action gets no rights; only its direct children do, so deeper
            // levels are left alone.
            if (QMenu *sub = item->menu()) {
                for (QAction *child : sub->actions())
                    if (!child->isSeparator())
                        applyTo(child, rows);
            } else {
                applyTo(item, rows);
            }
        }
    }
    return {};
}

Outcome ModuleIfTrue(ClientContext &ctx, const QString &parentName, QWidget *window)
{
    if (!window)
        return {};
    QHash<QString, bool> rows;
    try {
        rows = rights::controlRights(ctx.db(), ctx.params.CurUserCode, parentName);
    } catch (const DbError &e) {
        return Outcome::error(e.message());
    }
    // With no rows there is nothing to refuse, so the window's children are not walked at all.
    if (rows.isEmpty())
        return {};
    const auto disableIfRefused = [&rows](QObject *o) {
        const auto it = rows.constFind(o->objectName());
        if (it == rows.cend() || it.value())
            return;
        // Marked, so no later step of the window and no key or menu path brings it back.
        if (qobject_cast<QWidget *>(o) || qobject_cast<QAction *>(o))
            ActionGate::refuse(o);
    };
    // findChildren searches recursively, so controls nested inside panels and tabs are reached as
    // well.
    for (QObject *o : window->findChildren<QObject *>())
        disableIfRefused(o);
    return {};
}

} // namespace mx
