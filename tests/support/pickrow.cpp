/*
 * Selects the first row of a record picker that shows a given text and confirms it through the
 * picker's select handler.
 */
#include "tests/support/pickrow.h"

#include "client/masterdata/pickerwindows.h"
#include "client/widgets/datagrid.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace mx::test {

void pickRow(QDialog *dialog, const QString &text)
{
    auto *picker = qobject_cast<TfrmSelectRecord *>(dialog);
    QVERIFY(picker);
    QAbstractItemModel *m = picker->DBGrid->model();
    // A row-by-row scan of trimmed cell texts; column 0 of the matching row becomes current before
    // the select handler runs.
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString().trimmed() == text) {
                picker->DBGrid->setCurrentIndex(m->index(r, 0));
                picker->btnSelectClick();
                return;
            }
    QFAIL(qPrintable(u"not offered: "_s + text));
}

} // namespace mx::test
