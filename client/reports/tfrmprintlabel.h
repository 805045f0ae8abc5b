#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"
#include "core/reports/labels.h"

#include <functional>

class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace mx {

// "打印标签": picks a label template and how many labels, then previews, prints, exports to
// PDF or designs them like the bills' print dialog. For goods (N labels each) or for a
// purchase receipt (one per received piece, or one per line).
class TfrmPrintLabel : public TfrmBase {
    Q_OBJECT
public:
    // Goods: the codes of the selected goods.
    TfrmPrintLabel(ClientContext &ctx, const QStringList &spCodes, QWidget *parent = nullptr);
    // A stored purchase receipt.
    TfrmPrintLabel(ClientContext &ctx, const QString &receiptCode, QWidget *parent = nullptr);

    QComboBox *cbbTemplate = nullptr;
    QSpinBox *edtCopies = nullptr;       // goods
    QRadioButton *rbPerPiece = nullptr;  // receipt
    QRadioButton *rbPerLine = nullptr;   // receipt
    QPushButton *btnYes = nullptr, *btnPrint = nullptr, *btnPdf = nullptr, *btnDes = nullptr, *btnExit = nullptr;

    // The label rows the dialog's choices give (empty with the message shown when refused).
    bool loadLabels(RowSet *rows);
    // Runs "btnyes", "btnprint", "btnpdf" or "btndes"; the PDF goes to `pdfPath` when given
    // instead of asking for a file name.
    bool runAction(const QString &action, const QString &pdfPath = {});

private:
    void build(bool receipt);
    QString templateFile();

    ClientContext &m_ctx;
    QStringList m_spCodes;
    QString m_receipt;
};

} // namespace mx
