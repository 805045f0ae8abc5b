/*
 * Builds a named line edit with a minimum width; the password kind also hides what is typed and
 * caps it at 20 characters.
 */
#include "client/shell/dialogedits.h"

#include <QLineEdit>

namespace mx {

QLineEdit *newDialogEdit(QWidget *parent, const QString &name, EditKind kind, int minWidth)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(minWidth);
    if (kind == EditKind::Password) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(20);
    }
    return e;
}

} // namespace mx
