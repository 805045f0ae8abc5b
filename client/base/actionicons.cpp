/*
 * Maps each ActionIcon to a symbolic SVG inside the embedded ":/icons/" resource tree and builds
 * QIcons from those paths. Both icon builders call initIconResources before loading, so the
 * resource set is registered before any path is read.
 */
#include "client/base/actionicons.h"

using namespace Qt::StringLiterals;

// The pictures live in a static library; registering them here keeps them linked in.
static void initIconResources()
{
    // The function-local static runs the lambda only on the first call, and C++ makes that
    // initialisation thread-safe, so Q_INIT_RESOURCE runs at most once however many icons are
    // built.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    // The flag exists only to hold the one-time lambda's result; nothing reads it.
    Q_UNUSED(done);
}

namespace mx {

QString actionIconFile(ActionIcon which)
{
    // Adwaita's symbolic set (resources/icons/README.md): monochrome, one style for all.
    const char16_t *name = u"";
    switch (which) {
    case ActionIcon::Add:
        name = u"document-new-symbolic";
        break;
    case ActionIcon::AddChild:
        name = u"format-indent-more-symbolic";
        break;
    case ActionIcon::Modify:
        name = u"document-edit-symbolic";
        break;
    case ActionIcon::Delete:
        name = u"edit-delete-symbolic";
        break;
    case ActionIcon::View:
        name = u"view-reveal-symbolic";
        break;
    case ActionIcon::Refresh:
        name = u"view-refresh-symbolic";
        break;
    case ActionIcon::Export:
        name = u"document-send-symbolic";
        break;
    case ActionIcon::Import:
        name = u"document-open-symbolic";
        break;
    case ActionIcon::Print:
        name = u"document-print-symbolic";
        break;
    case ActionIcon::Audit:
        name = u"object-select-symbolic";
        break;
    case ActionIcon::CancelAudit:
        name = u"edit-undo-symbolic";
        break;
    case ActionIcon::Close:
        name = u"application-exit-symbolic";
        break;
    case ActionIcon::First:
        name = u"go-first-symbolic";
        break;
    case ActionIcon::Prior:
        name = u"go-previous-symbolic";
        break;
    case ActionIcon::Next:
        name = u"go-next-symbolic";
        break;
    case ActionIcon::Last:
        name = u"go-last-symbolic";
        break;
    case ActionIcon::Settings:
        name = u"emblem-system-symbolic";
        break;
    case ActionIcon::Save:
        name = u"document-save-symbolic";
        break;
    case ActionIcon::RebuildStock:
        name = u"package-x-generic-symbolic";
        break;
    case ActionIcon::RebuildCost:
        name = u"accessories-calculator-symbolic";
        break;
    case ActionIcon::Barcode:
        name = u"insert-object-symbolic";
        break;
    }
    // The path is prefix, name and suffix joined; for example ActionIcon::Save gives
    // ":/icons/document-save-symbolic.svg".
    return u":/icons/"_s + QString::fromUtf16(name) + u".svg"_s;
}

QIcon actionIcon(ActionIcon which)
{
    initIconResources();
    // The icon is built from the SVG path rather than a fixed-size pixmap, so it is rendered at
    // whatever size a widget asks for.
    return QIcon(actionIconFile(which));
}

QIcon programIcon()
{
    initIconResources();
    return QIcon(u":/icons/mxstock.svg"_s);
}

} // namespace mx
