/*
 * Builds the bill list windows. The base window sets up the main grid, a toolbar whose buttons
 * call the record operations, and a context menu of the same operations. The left-panel variant
 * adds a query panel with year and month lists, a field-and-value search and audit-state options.
 * Each filter control writes its part of TSearchObj and calls search(), so every other part of the
 * criteria stays as it was. openingQuery highlights this year and this month, refills the field
 * list and runs the first query.
 */
#include "client/bills/tfrmbasedatamanager.h"

#include "client/bills/tfrmbasebillinput.h"
#include "client/shell/messages.h"
#include "client/widgets/datagrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmBaseDataManager::TfrmBaseDataManager(ClientContext &ctx, QWidget *parent) : TfrmBaseManager(ctx, parent)
{
    setObjectName(u"frmBaseDataManager"_s);
    createGrid(u"DBGridMain"_s);
    grid()->setAlternateRowColor(QColor(0xF5, 0xF5, 0xF5)); // 16119285
    addButton(ManagerButton::Add, [this] { AddRecord(); }, u"    新建    "_s);
    addButton(ManagerButton::Modify, [this] { EditRecord(); });
    addButton(ManagerButton::Delete, [this] { DelRecord(); });
    addButton(ManagerButton::View, [this] { ViewRecord(); });
    addButton(ManagerButton::Refresh, [this] { RefreshRecord(); });
    addButton(ManagerButton::Export);
    addButton(ManagerButton::Print, [this] { PrintRecord(); });
    addButton(ManagerButton::Audit, [this] { ConfirRecord(); });
    addButton(ManagerButton::CancelAudit, [this] { CancelRecord(); });
    addButton(ManagerButton::Close);
    addButton(ManagerButton::Settings);
    addButtonSeparator();
    addButton(ManagerButton::First);
    addButton(ManagerButton::Prior);
    addButton(ManagerButton::Next);
    addButton(ManagerButton::Last);

    addMenuItem(u"N1"_s, u"新增单据"_s, u"btnAdd"_s, QKeySequence(Qt::CTRL | Qt::Key_A));
    addMenuItem(u"N2"_s, u"修改单据"_s, u"btnMod"_s, QKeySequence(Qt::CTRL | Qt::Key_M));
    addMenuItem(u"N3"_s, u"删除单据"_s, u"btnDel"_s, QKeySequence(Qt::CTRL | Qt::Key_D));
    addMenuItem(u"N4"_s, u"查看单据"_s, u"btnView"_s);
    addMenuItem(u"N5"_s, u"刷新单据"_s, u"btnRefresh"_s);
    addMenuSeparator();
    addMenuItem(u"N6"_s, u"导出EXCEL文件"_s, u"btnExcel"_s);
    addMenuItem(u"N7"_s, u"打印报表"_s, u"btnPrint"_s);
    addMenuSeparator();
    addMenuItem(u"N8"_s, u"定位到首笔单据"_s, u"btnFirst"_s);
    addMenuItem(u"N9"_s, u"定位到上笔单据"_s, u"btnUp"_s);
    addMenuItem(u"N10"_s, u"定位到下笔单据"_s, u"btnNext"_s);
    addMenuItem(u"N11"_s, u"定位到尾笔单据"_s, u"btnLast"_s);
    addMenuSeparator();
    addMenuItem(u"N12"_s, u"审核当前单据"_s, u"btnSh"_s, QKeySequence(Qt::CTRL | Qt::Key_S));
    addMenuItem(u"N13"_s, u"去审当前单据"_s, u"btnNoSh"_s, QKeySequence(Qt::CTRL | Qt::Key_O));
    addMenuSeparator();
    addMenuItem(u"N14"_s, u"关闭当前窗口"_s, u"btnClose"_s);
}

TfrmBaseDataLeftManager::TfrmBaseDataLeftManager(ClientContext &ctx, QWidget *parent)
    : TfrmBaseDataManager(ctx, parent)
{
    // The period starts here, before any list is clicked. yearPeriod and monthPeriod take
    // TSearchObj.begin as their reference date, so a month clicked before any year resolves
    // against this starting begin.
    TSearchObj = bills::BillSearch::currentMonth();

    pgLeft = new QTabWidget(this);
    pgLeft->setObjectName(u"pgLeft"_s);
    auto *page = new QWidget(pgLeft);
    auto *v = new QVBoxLayout(page);
    lsbYear = new QListWidget(page);
    lsbYear->setObjectName(u"lsbYear"_s);
    lsbYear->addItems(bills::yearItems());
    // The height fits every row and the frame, plus 4 px, so the year list never scrolls. For
    // example, 5 items of 20 px with a 1 px frame give 100 + 2 + 4 = 106. The month list below
    // gets the stretch of 1 and the leftover height.
    lsbYear->setFixedHeight(lsbYear->sizeHintForRow(0) * lsbYear->count() + 2 * lsbYear->frameWidth() + 4);
    lsbMonth = new QListWidget(page);
    lsbMonth->setObjectName(u"lsbMonth"_s);
    lsbMonth->addItems(bills::monthItems());
    v->addWidget(lsbYear);
    v->addWidget(lsbMonth, 1);

    v->addWidget(new QLabel(u"查询字段 "_s, page));
    // The field list is filled by FillComboBoxField only when it is refilled. openingQuery refills
    // it before the first query, and btnSearchClick reads its choice.
    cbbField = new RefillComboBox([this] { return FillComboBoxField(); }, page);
    cbbField->setObjectName(u"cbbField"_s);
    v->addWidget(cbbField);
    v->addWidget(new QLabel(u"查询内容"_s, page));
    edtKey = new QLineEdit(page);
    edtKey->setObjectName(u"edtKey"_s);
    v->addWidget(edtKey);
    cbxLike = new QCheckBox(u"精确查询"_s, page);
    cbxLike->setObjectName(u"cbxLike"_s);
    v->addWidget(cbxLike);
    btnSearch = new QPushButton(u"查询(&S)"_s, page);
    btnSearch->setObjectName(u"btnSearch"_s);
    btnSearch->setAutoDefault(false);
    v->addWidget(btnSearch);

    auto *box = new QGroupBox(u"选项"_s, page);
    auto *bv = new QVBoxLayout(box);
    btnShed = new QRadioButton(u"查看已审核单据"_s, box);
    btnShed->setObjectName(u"btnShed"_s);
    btnNotSh = new QRadioButton(u"查看未审核单据"_s, box);
    btnNotSh->setObjectName(u"btnNotSh"_s);
    btnAll = new QRadioButton(u"查看全部单据"_s, box);
    btnAll->setObjectName(u"btnAll"_s);
    btnAll->setChecked(true);
    for (QRadioButton *r : {btnShed, btnNotSh, btnAll})
        bv->addWidget(r);
    v->addWidget(box);
    pgLeft->addTab(page, u"查询信息"_s);
    setLeftPanel(pgLeft, 180);

    // A year is listed only on a click. Setting its row from code (see openingQuery) runs no
    // query.
    connect(lsbYear, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { lsbYearClick(i->text()); });
    // The listed month follows the highlight, also when the arrow keys move it. A click that
    // moves the highlight lists the month once; a click on the highlighted month lists it
    // again only when another period (a year) is listed meanwhile.
    connect(lsbMonth, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *i) {
        if (i)
            lsbMonthClick(i->text());
    });
    connect(lsbMonth, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) {
        const auto [begin, end] = bills::monthPeriod(i->text(), TSearchObj.begin);
        if (begin != TSearchObj.begin || end != TSearchObj.end)
            lsbMonthClick(i->text());
    });
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseDataLeftManager::btnSearchClick);
    connect(btnShed, &QRadioButton::clicked, this, [this] { setState(bills::AuditFilter::Audited); });
    connect(btnNotSh, &QRadioButton::clicked, this, [this] { setState(bills::AuditFilter::Unaudited); });
    connect(btnAll, &QRadioButton::clicked, this, [this] { setState(bills::AuditFilter::All); });
}

void TfrmBaseDataLeftManager::openingQuery()
{
    const QDate today = QDate::currentDate();
    // The year list has no currentItemChanged handler, so this highlight runs no query by itself.
    // If "今年" is not among the items, indexOf gives -1 and the list is left without a current row.
    lsbYear->setCurrentRow(bills::yearItems().indexOf(u"今年"_s));
    {
        // The blocker keeps currentItemChanged from calling lsbMonthClick, which would run a
        // second query before the one at the end. The blocker ends at the closing brace. The row
        // assumes the months are listed from January at row 0: in July it is row 6. The period
        // queried is the one TSearchObj already holds.
        const QSignalBlocker quiet(lsbMonth); // the query below lists the month
        lsbMonth->setCurrentRow(today.month() - 1);
    }
    lsbMonth->scrollToItem(lsbMonth->currentItem());
    cbbField->refill();
    search();
}

void TfrmBaseDataLeftManager::lsbYearClick(const QString &item)
{
    // An item that yearPeriod cannot resolve gives an invalid begin. In that case the period is
    // kept and no query runs.
    const auto [begin, end] = bills::yearPeriod(item, TSearchObj.begin);
    if (!begin.isValid())
        return;
    TSearchObj.begin = begin;
    TSearchObj.end = end;
    search();
}

void TfrmBaseDataLeftManager::lsbMonthClick(const QString &item)
{
    // The month is resolved against the year of the current begin. A year chosen earlier decides
    // which year's month is listed. An invalid begin leaves everything as it was.
    const auto [begin, end] = bills::monthPeriod(item, TSearchObj.begin);
    if (!begin.isValid())
        return;
    TSearchObj.begin = begin;
    TSearchObj.end = end;
    search();
}

void TfrmBaseDataLeftManager::setState(bills::AuditFilter state)
{
    // Only the audit filter changes. The period, the field and the value are kept for the new
    // query.
    TSearchObj.state = state;
    search();
}

void TfrmBaseDataLeftManager::btnSearchClick()
{
    // Without a field no query runs. The list opens so that a field can be chosen at once.
    if (cbbField->choice().isEmpty()) {
        ShowInfo(bills::texts::ChooseSearchField, this);
        cbbField->setFocus();
        cbbField->showPopup();
        return;
    }
    TSearchObj.field = cbbField->choice();
    TSearchObj.value = edtKey->text().trimmed();
    // The box is labelled as exact search, so a checked box turns like off. Unchecked, the value
    // is matched by like.
    TSearchObj.like = !cbxLike->isChecked();
    search();
}

} // namespace mx
