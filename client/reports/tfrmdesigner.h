#pragma once

#include "client/shell/tfrmbase.h"
#include "report/bindings.h"
#include "report/reporttemplate.h"

#include <QPrinter>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QTabWidget;
class QTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace mx {

// The template designer of "设计单据": edits the template as it will print (page header,
// report body, page footer) with a palette of the bound fields and variables, shows a live
// preview filled with the printout's data, and saves only a template that loads back.
class TfrmDesigner : public TfrmBase {
    Q_OBJECT
public:
    TfrmDesigner(const report::ReportTemplate &tpl, const report::Bindings &bindings, const QString &path,
                 QWidget *parent = nullptr);
    ~TfrmDesigner() override;

    // The template as the editors hold it now.
    report::ReportTemplate currentTemplate() const;
    // Checks that the template loads back and renders with the bound data, then writes it.
    // A template that does not is refused with a warning naming the place.
    bool save();
    bool isModified() const { return m_modified; }
    // The text the live preview shows above the pages: empty, or why it cannot render.
    QString previewError() const;

public slots:
    void reject() override;

private:
    void buildToolBar(class QToolBar *bar);
    void fillPalette();
    QTextEdit *currentEditor() const;
    void insertPlaceholder(QTreeWidgetItem *item);
    void changed();
    void paintPreview(QPrinter *printer);
    std::optional<report::PageSetup> pageSetup(QString *error) const;

    report::ReportTemplate m_original;
    report::Bindings m_bindings;
    QString m_path;
    bool m_modified = false;

    QLineEdit *edtTitle;
    QComboBox *cbbPaper, *cbbOrientation;
    QDoubleSpinBox *spnTop, *spnRight, *spnBottom, *spnLeft, *spnFontSize;
    QTabWidget *tabs;
    QTextEdit *edtBody, *edtHeader, *edtFooter;
    QTreeWidget *tvFields;
    QLabel *lblError;
    QPrinter m_printer{QPrinter::ScreenResolution};
    QPrintPreviewWidget *m_preview;
    QTimer *m_refresh;
};

} // namespace mx
