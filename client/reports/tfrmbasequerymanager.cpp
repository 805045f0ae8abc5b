/*
 * Base classes and shared helpers for the query windows. TfrmBaseQueryManager wires the toolbar
 * and guards view, export and print with hasData before calling the virtual hooks that derived
 * windows override. TfrmBaseQueryLeftManager adds the left page and keeps a list of filter pairs
 * (key, check box, combo): addFilter and addFilterPair fill it, and filterTexts, filterCheck and
 * filterCombo read it. A picker filter's combo opens a selection dialog through pick, and the
 * choice is written back with setComboText. openStatementIn loads a statement into any manager's
 * grid and turns driver errors into a shown outcome.
 */
#include "client/reports/tfrmbasequerymanager.h"

#include "client/bills/refillcombobox.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/masterdata/inputs.h"
#include "client/masterdata/pickerwindows.h"
#include "client/shell/messages.h"
#include "client/widgets/datagrid.h"
#include "core/bills/billlookups.h"
#include "core/bills/billtype.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace mx {

TfrmBaseQueryManager::TfrmBaseQueryManager(ClientContext &ctx, QWidget *parent) : TfrmBaseManager(ctx, parent)
{
    setObjectName(u"frmBaseQueryManager"_s);
    createGrid(u"DBGrid"_s);
    grid()->setAlternateRowColor(QColor(0xF6, 0xF6, 0xF6)); // 16185078
    grid()->setFooterVisible(true);
    addButton(
        ManagerButton::View, [this] { btnViewClick(); }, u"    查看     "_s);
    addButton(ManagerButton::Refresh, [this] { RefreshRecord(); });
    addButton(ManagerButton::Export, [this] { btnExcelClick(); });
    addButton(ManagerButton::Print, [this] { btnPrintClick(); });
    addButton(ManagerButton::Close);
    addButton(ManagerButton::Settings);
    // Only the toolbar's direct children that exist at this point are widened. Buttons a derived
    // window adds later keep their own width.
    for (QToolButton *b : toolBar()->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        b->setMinimumWidth(58);
}

bool TfrmBaseQueryManager::hasData() const
{
    // Both checks count: a closed grid (for example after a failed open) and an open but empty
    // result both mean no data.
    return grid()->isOpen() && !grid()->isEmpty();
}

void TfrmBaseQueryManager::btnViewClick()
{
    if (!hasData()) {
        ShowWarning(u"没有数据可查看。"_s, this);
        return;
    }
    ViewRecord();
}

void TfrmBaseQueryManager::btnExcelClick()
{
    if (!hasData()) {
        ShowWarning(u"没有数据可导出。"_s, this);
        return;
    }
    // The exported file is named after the window title with surrounding spaces trimmed.
    ToExcel(grid(), windowTitle().trimmed());
}

void TfrmBaseQueryManager::btnPrintClick()
{
    if (!hasData()) {
        ShowWarning(u"没有数据可打印。"_s, this);
        return;
    }
    PrintRecord();
}

RowSet TfrmBaseQueryManager::shownRows(const QStringList &names) const
{
    RowSet rs;
    const GridStore &store = grid()->store();
    // Names apply by position while they last, and the rest fall back to the result's own field
    // names. With names {"A","B"} and three fields, the columns are A, B and then the third
    // field's name.
    for (int f = 0; f < store.fieldCount(); ++f)
        rs.columns << (f < names.size() ? names[f] : store.field(f).name);
    for (int r = 0; r < grid()->rowCount(); ++r) {
        // recordAt maps a shown row to its store record, so the rows follow the grid's displayed
        // order rather than the store's.
        const int record = grid()->recordAt(r);
        QVariantList row;
        row.reserve(store.fieldCount());
        for (int f = 0; f < store.fieldCount(); ++f)
            row << store.value(f, record); // money stays exact, as the print data reads it
        rs.rows << row;
    }
    return rs;
}

bool TfrmBaseQueryManager::openStatement(const reports::Statement &statement,
                                         const std::function<Outcome(const QString &)> &failure)
{
    // Thin member wrapper so derived windows can call it without passing themselves.
    return openStatementIn(this, statement, failure);
}

bool openStatementIn(TfrmBaseManager *window, const reports::Statement &statement,
                     const std::function<Outcome(const QString &)> &failure)
{
    DataGrid *grid = window->grid();
    try {
        // The grid's open runs inside runBusy's callback, and any exception it throws reaches the
        // catches below.
        window->runBusy([&](const GridLoadProgress &progress) {
            grid->open(window->context().db(), statement.sql, statement.params, progress);
        });
    } catch (const DbError &e) {
        // Closing the data first leaves no half-loaded result, so hasData reports false
        // afterwards.
        grid->closeData();
        showOutcome(failure(e.message()), window);
        return false;
    } catch (const std::exception &e) {
        grid->closeData();
        showOutcome(failure(QString::fromUtf8(e.what())), window);
        return false;
    }
    return true;
}

QDateEdit *newDateEdit(QWidget *parent, const QString &objectName)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(objectName);
    d->setCalendarPopup(true);
    d->setDisplayFormat(u"yyyy-MM-dd"_s);
    return d;
}

void TfrmBaseQueryManager::openBill(const QString &typeCode, const QString &billCode)
{
    const bills::BillType *type = bills::findBillType(typeCode);
    // An unknown type code returns silently, with no message.
    if (!type)
        return;
    try {
        // The entry window belongs to the unique_ptr and is deleted when this block ends, right
        // after ViewRecord returns.
        std::unique_ptr<TfrmBaseBillInput> entry(createBillInput(context(), *type, this));
        entry->ViewRecord(billCode);
    } catch (const std::exception &e) {
        ShowError(u"打开窗体失败。"_s + QString::fromUtf8(e.what()), this);
    }
}

void setComboText(QComboBox *combo, const QString &text)
{
    // The order matters: an editable combo takes the text directly, and ChoiceBox and
    // RefillComboBox get their own setters. The plain fallback selects the item with exactly that
    // text, or clears the selection (index -1) when none matches.
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    if (auto *choice = qobject_cast<ChoiceBox *>(combo)) {
        choice->setShownText(text);
        return;
    }
    if (auto *refill = qobject_cast<RefillComboBox *>(combo)) {
        refill->setChoice(text);
        return;
    }
    combo->setCurrentIndex(combo->findText(text));
}

TfrmBaseQueryLeftManager::TfrmBaseQueryLeftManager(ClientContext &ctx, QWidget *parent)
    : TfrmBaseQueryManager(ctx, parent)
{
    setObjectName(u"frmBaseQueryLeftManager"_s);
    pgLeft = new QTabWidget(this);
    pgLeft->setObjectName(u"pgLeft"_s);
    auto *page = new QWidget(pgLeft);
    auto *v = new QVBoxLayout(page);

    auto *dates = new QGridLayout;
    dDate1 = newDateEdit(page, u"dDate1"_s);
    dDate2 = newDateEdit(page, u"dDate2"_s);
    dates->addWidget(new QLabel(u"开始日期 "_s, page), 0, 0);
    dates->addWidget(dDate1, 0, 1);
    dates->addWidget(new QLabel(u"结束日期 "_s, page), 1, 0);
    dates->addWidget(dDate2, 1, 1);
    v->addLayout(dates);

    // Filter pairs and added controls go into this layout, between the dates and the state
    // options, in the order they are added.
    m_filterLayout = new QVBoxLayout;
    v->addLayout(m_filterLayout);

    auto *box = new QGroupBox(u"状态选项"_s, page);
    box->setObjectName(u"GroupBox1"_s);
    auto *bv = new QVBoxLayout(box);
    RadioButton1 = new QRadioButton(u"统计已审核单据"_s, box);
    RadioButton1->setObjectName(u"RadioButton1"_s);
    // Audited is the default, matching the fallback in state().
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(u"统计未审核单据"_s, box);
    RadioButton2->setObjectName(u"RadioButton2"_s);
    RadioButton3 = new QRadioButton(u"统计全部单据"_s, box);
    RadioButton3->setObjectName(u"RadioButton3"_s);
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3})
        bv->addWidget(r);
    v->addWidget(box);

    btnCount = new QPushButton(u"生成报表"_s, page);
    btnCount->setObjectName(u"btnCount"_s);
    btnCount->setAutoDefault(false);
    v->addWidget(btnCount);
    v->addStretch();
    pgLeft->addTab(page, u"查询信息"_s);
    setLeftPanel(pgLeft, 200);
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });
}

reports::BillState TfrmBaseQueryLeftManager::state() const
{
    // RadioButton1 is never tested: any state other than buttons 2 or 3 being checked means
    // Audited.
    if (RadioButton2->isChecked())
        return reports::BillState::Unaudited;
    if (RadioButton3->isChecked())
        return reports::BillState::All;
    return reports::BillState::Audited;
}

void TfrmBaseQueryLeftManager::refreshOnStateChange()
{
    // Connected only when a derived window calls this. Otherwise a state change takes effect at
    // the next "生成报表".
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3})
        connect(r, &QRadioButton::clicked, this, [this] { RefreshRecord(); });
}

QMap<QString, QString> TfrmBaseQueryLeftManager::filterTexts() const
{
    QMap<QString, QString> out;
    // Unchecked pairs are left out, while checked pairs with blank text are kept. The QMap orders
    // entries by key, and a later pair with the same key overwrites an earlier one.
    for (const Pair &p : m_pairs)
        if (p.check->isChecked())
            out.insert(p.key, p.combo->currentText());
    return out;
}

void TfrmBaseQueryLeftManager::addLeftWidget(QWidget *widget)
{
    // Reparented onto the first tab's page, which then owns and shows it.
    widget->setParent(pgLeft->widget(0));
    m_filterLayout->addWidget(widget);
}

QCheckBox *TfrmBaseQueryLeftManager::filterCheck(const QString &key) const
{
    // Linear search where the first pair with the key wins; null when no pair has it.
    for (const Pair &p : m_pairs)
        if (p.key == key)
            return p.check;
    return nullptr;
}

QComboBox *TfrmBaseQueryLeftManager::filterCombo(const QString &key) const
{
    for (const Pair &p : m_pairs)
        if (p.key == key)
            return p.combo;
    return nullptr;
}

void TfrmBaseQueryLeftManager::addFilterPair(const QString &key, const QString &caption, const QString &checkName,
                                             QComboBox *combo)
{
    auto *check = new QCheckBox(caption, pgLeft->widget(0));
    check->setObjectName(checkName);
    combo->setParent(pgLeft->widget(0));
    // Only the check box's clicked signal enables the combo. Calling setChecked from code does not
    // emit clicked, so the combo stays disabled.
    combo->setEnabled(false); // the boxes start unchecked
    connect(check, &QCheckBox::clicked, combo, [combo](bool on) { combo->setEnabled(on); });
    m_filterLayout->addWidget(check);
    m_filterLayout->addWidget(combo);
    m_pairs.push_back({key, check, combo});
}

QComboBox *TfrmBaseQueryLeftManager::addFilter(const reports::ReportFilter &filter)
{
    QComboBox *combo = nullptr;
    // Department and fee item filters get lists refilled from the database. Every other picker
    // gets a ChoiceBox whose drop-down opens pick.
    if (filter.picker == reports::Picker::Department) {
        combo = new RefillComboBox([this] { return bills::departmentItems(context().db()); });
    } else if (filter.picker == reports::Picker::FeeItem) {
        combo = new RefillComboBox([this] { return bills::feeItems(context().db()); });
    } else {
        auto *choice = new ChoiceBox;
        choice->setEditable(filter.typingAllowed);
        choice->setInsertPolicy(QComboBox::NoInsert); // Enter keeps the typed text as the value
        // The handler captures its own copy of filter, so it does not depend on the caller's
        // object. The combo is parented to the page in addFilterPair.
        choice->setDropHandler([this, filter, choice] { pick(filter, choice); });
        combo = choice;
    }
    combo->setObjectName(filter.comboBox);
    addFilterPair(filter.key, filter.caption, filter.checkBox, combo);
    return combo;
}

void TfrmBaseQueryLeftManager::pick(const reports::ReportFilter &filter, QComboBox *combo)
{
    using reports::Picker;
    switch (filter.picker) {
    case Picker::Partner: {
        TfrmSelectRecord dlg(context(), masterdata::PickerKind::Partners, this);
        // Whatever choose() returns is written, empty text included.
        setComboText(combo, dlg.choose());
        return;
    }
    case Picker::Employee: {
        TfrmSelectRecord dlg(context(), masterdata::PickerKind::Employees, this);
        setComboText(combo, dlg.choose());
        return;
    }
    case Picker::GoodsCode: {
        TfrmSelectRecord dlg(context(), masterdata::PickerKind::Goods, this);
        setComboText(combo, dlg.choose());
        return;
    }
    case Picker::GoodsName:
    case Picker::GoodsSpec: {
        // Without a choice the name or specification stays as it was.
        TfrmSelectRecord dlg(context(), masterdata::PickerKind::Goods, this);
        // An empty choice leaves the combo as it was.
        if (dlg.choose().isEmpty())
            return;
        // Keys are compared without regard to case, and every matching key writes to the combo, so
        // the last match wins.
        const QString field = filter.picker == Picker::GoodsName ? u"SpName"_s : u"SpKg"_s;
        const QVariantMap row = dlg.chosenRow();
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (it.key().compare(field, Qt::CaseInsensitive) == 0)
                setComboText(combo, it.value().toString().trimmed());
        return;
    }
    // These filters use RefillComboBox with no drop handler; the cases only keep the switch
    // complete.
    case Picker::Department:
    case Picker::FeeItem:
        return;
    }
}

} // namespace mx
