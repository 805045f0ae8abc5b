#pragma once

#include <QString>

class QDialog;

namespace mx::test {

// Takes the row of an open picker (TfrmSelectRecord) that shows `text` in one of its
// cells, as a double click would; fails the test when no row shows it.
void pickRow(QDialog *picker, const QString &text);

} // namespace mx::test
