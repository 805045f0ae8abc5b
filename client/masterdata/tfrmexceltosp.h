#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"
#include "core/data/texttable.h"
#include "core/masterdata/goodsimport.h"

#include <memory>

class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTableView;

namespace mx {

namespace sheet {
class WorkbookReader;
}
class RefillComboBox;
class TextTableModel;

// The goods import: opens a workbook (.xls, .xlsx or .csv), shows a sheet, maps its
// columns to goods fields, checks every row and lists the faulty ones, and imports only a
// sheet without faults, in one transaction, beside the window with progress and "取消".
class TfrmExcelToSp : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmExcelToSp(ClientContext &ctx, QWidget *parent = nullptr);
    ~TfrmExcelToSp() override;

    void btnExcelClick();
    // Opens a workbook and shows its first sheet; false (after the error box) when it
    // can't be read.
    bool OpenWorkbook(const QString &path);
    void OpenSheet(const QString &sheetName);
    void btnYesClick();
    // A text file read again in the encoding chosen in cbbEncoding (empty: decided from
    // its bytes); its rows show in the grid before anything is stored.
    void cbbEncodingChange();
    void btnMoudleClick();
    void btnHelpClick();

    const TextTable &sheet() const { return m_sheet; }
    const QList<masterdata::ImportFault> &faults() const { return m_faults; }
    // The open-file dialog of btnExcel (run through runModal, so tests can answer it).
    QFileDialog *fileDialog();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RefillComboBox *mappingBox(const QString &name, const QString &label, bool required, int row, int col);
    QStringList columnChoices(const QString &boxName) const;
    masterdata::GoodsImportMapping mapping() const;
    // Shows a sheet read from m_book in the grid and maps the columns it names.
    void showSheet(TextTable table);
    void showFaults();
    void presetMapping();

    ClientContext &m_ctx;
    masterdata::GoodsImport m_import;
    std::unique_ptr<sheet::WorkbookReader> m_book;
    QString m_path;
    QString m_encoding; // chosen for text files; empty: decided from the bytes
    TextTable m_sheet;
    bool m_sheetOpen = false;
    QList<masterdata::ImportFault> m_faults;

    QComboBox *cbbSheet, *cbbEncoding;
    QLabel *lblEncoding;
    QPushButton *btnExcel, *btnMoudle, *btnYes, *btnClose, *btnHelp;
    QTableView *DBGrid, *lvFaults;
    QLabel *lblFaults;
    TextTableModel *m_gridModel, *m_faultModel;
    QList<RefillComboBox *> m_boxes; // the fourteen mapping boxes, in their order
    QFileDialog *m_fileDialog = nullptr;
};

} // namespace mx
