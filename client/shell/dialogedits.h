#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace mx {

enum class EditKind { Plain, Password };

// A line edit of the operator and password dialogs, named for the rights and the tests and
// wide enough for a hint question. A password edit hides what is typed and takes at most
// the 20 characters of an operator password.
QLineEdit *newDialogEdit(QWidget *parent, const QString &name, EditKind kind = EditKind::Plain, int minWidth = 220);

} // namespace mx
