/*
 * Assembles the master-data list window on TfrmBaseManager: toolbar buttons and menu entries wired
 * to the virtual record operations. With Side::Left it also builds a class tree as the left panel
 * and a search bar above the grid. A change of the tree's current node calls classChosen. The
 * search button, and Enter in the key box, call SearchRecord with the chosen field's column, the
 * key and the exact flag. m_classListed records whether the grid shows the chosen node's records,
 * so that clicking that node again after a search lists it again. Without the left side, the tree
 * and search members stay null.
 */
#include "client/masterdata/tfrmbasebaseinfomanager.h"

#include "client/masterdata/inputs.h"
#include "client/shell/messages.h"
#include "client/widgets/datagrid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(ClientContext &ctx, Side side, QWidget *parent)
    : TfrmBaseManager(ctx, parent)
{
    // The grid must exist before buildLeft, which places grid() under the search bar.
    DataGrid *grid = createGrid(u"DBGrid"_s);
    grid->setAlternateRowColor(QColor(0xF6, 0xF6, 0xF6)); // 16185078
    buildToolbar();
    if (side == Side::Left)
        buildLeft();
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager() = default;

void TfrmBaseBaseInfoManager::buildToolbar()
{
    addButton(ManagerButton::Add, [this] { AddRecord(); });
    addButton(ManagerButton::Modify, [this] { EditRecord(); });
    addButton(ManagerButton::Delete, [this] { DelRecord(); });
    addButton(ManagerButton::View, [this] { ViewRecord(); });
    // Refresh stays wired to RefreshRecord with an empty filter but is hidden.
    addButton(ManagerButton::Refresh, [this] { RefreshRecord({}); })->setVisible(false);
    addButton(ManagerButton::Export);
    // Print is built and wired but kept hidden and disabled, like its menu entry N7.
    QToolButton *print = addButton(ManagerButton::Print, [this] { PrintRecord(); });
    print->setVisible(false);
    print->setEnabled(false);
    addButton(ManagerButton::First);
    addButton(ManagerButton::Prior);
    addButton(ManagerButton::Next);
    addButton(ManagerButton::Last);
    addButton(ManagerButton::Close);
    addButton(ManagerButton::Settings);

    addMenuItem(u"N1"_s, u"新增记录"_s, u"btnAdd"_s, QKeySequence(Qt::CTRL | Qt::Key_A));
    addMenuItem(u"N2"_s, u"修改记录"_s, u"btnMod"_s, QKeySequence(Qt::CTRL | Qt::Key_M));
    addMenuItem(u"N3"_s, u"删除记录"_s, u"btnDel"_s, QKeySequence(Qt::CTRL | Qt::Key_D));
    addMenuItem(u"N4"_s, u"查看记录"_s, u"btnView"_s);
    addMenuItem(u"N5"_s, u"刷新记录"_s, u"btnRefresh"_s);
    addMenuSeparator();
    addMenuItem(u"N6"_s, u"导出EXCEL文件"_s, u"btnExcel"_s, QKeySequence(Qt::CTRL | Qt::Key_E));
    addMenuItem(u"N7"_s, u"打印报表"_s, u"btnPrint"_s)->setVisible(false);
    addMenuSeparator();
    addMenuItem(u"N8"_s, u"定位到首笔记录"_s, u"btnFirst"_s);
    addMenuItem(u"N9"_s, u"定位到上笔记录"_s, u"btnUp"_s);
    addMenuItem(u"N10"_s, u"定位到下笔记录"_s, u"btnNext"_s);
    addMenuItem(u"N11"_s, u"定位到尾笔记录"_s, u"btnLast"_s);
    addMenuSeparator();
    addMenuItem(u"N12"_s, u"关闭当前窗口"_s, u"btnClose"_s);
}

void TfrmBaseBaseInfoManager::buildLeft()
{
    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(u"tvClass"_s);
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree starts with one root node before any class is loaded.
    new QTreeWidgetItem(tvClass, {u"所有类别"_s});
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(tvClass);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    QAction *n16 = PopupMenu1->addAction(u"刷新类别"_s);
    n16->setObjectName(u"N16"_s);
    // The refresh entry calls reloadClasses, which does nothing here.
    connect(n16, &QAction::triggered, this, [this] { reloadClasses(); });
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(tvClass->viewport()->mapToGlobal(pos)); });
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] {
        // The flag is set before classChosen runs, so the grid is marked as showing the class's
        // records.
        m_classListed = true;
        classChosen();
    });
    // A click on the node already chosen lists its records again when a search replaced
    // them (a click on another node has just listed through the change above).
    connect(tvClass, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (!m_classListed && item == tvClass->currentItem()) {
            m_classListed = true;
            classChosen();
        }
    });
    setLeftPanel(tvClass, 209);

    // The search bar above the grid.
    auto *bar = new QWidget(this);
    bar->setObjectName(u"pnlSearch"_s);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(new QLabel(u"查询字段 "_s, bar));
    cbbField = new ChoiceBox(bar);
    cbbField->setObjectName(u"cbbField"_s);
    cbbField->setMinimumWidth(120);
    // Dropping the list down builds its entries afresh.
    cbbField->setDropHandler([this] {
        const QString current = cbbField->currentText();
        cbbField->clear();
        FillComboBoxField();
        cbbField->setCurrentIndex(cbbField->findText(current));
        cbbField->QComboBox::showPopup();
    });
    h->addWidget(cbbField);
    auto *keyLabel = new QLabel(u"查询内容"_s, bar);
    h->addWidget(keyLabel);
    edtKey = new QLineEdit(bar);
    edtKey->setObjectName(u"edtKey"_s);
    keyLabel->setBuddy(edtKey);
    h->addWidget(edtKey, 1);
    cbxLike = new QCheckBox(u"精确查询"_s, bar);
    cbxLike->setObjectName(u"cbxLike"_s);
    h->addWidget(cbxLike);
    btnSearch = new QPushButton(u"查找(&S)"_s, bar);
    btnSearch->setObjectName(u"btnSearch"_s);
    btnSearch->setAutoDefault(false);
    h->addWidget(btnSearch);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseBaseInfoManager::btnSearchClick);
    // Both the key box and the field box go through eventFilter below for the Enter key.
    edtKey->installEventFilter(this);
    cbbField->installEventFilter(this);

    auto *main = new QWidget(this);
    auto *v = new QVBoxLayout(main);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addWidget(grid(), 1);
    setMainWidget(main);
}

void TfrmBaseBaseInfoManager::addFieldObj(const TFieldObj &field)
{
    // The caption is what the user sees; the column name is kept as item data and read back by
    // btnSearchClick.
    cbbField->addItem(field.FChName, field.FEnName);
}

void TfrmBaseBaseInfoManager::btnSearchClick()
{
    // Null in a window built without the left side, where searching does nothing.
    if (!cbbField)
        return;
    // With no field chosen, the user is told and the field list opens; no search runs.
    if (cbbField->currentText().isEmpty()) {
        ShowInfo(u"请选择查询字段。"_s, this);
        cbbField->showPopup();
        return;
    }
    // Cleared before searching, so a later click on the current tree node lists its class again.
    m_classListed = false;
    // Field and key are both trimmed, so a key typed as " 01 " searches for "01".
    SearchRecord(cbbField->currentData().toString().trimmed(), edtKey->text().trimmed(), cbxLike->isChecked());
}

// Searching does nothing unless a subclass overrides it.
void TfrmBaseBaseInfoManager::SearchRecord(const QString &, const QString &, bool) {}

bool TfrmBaseBaseInfoManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == edtKey || watched == cbbField)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the key box searches, and Enter in the field box moves on to the key box.
        // Returning true consumes the key press. Other keys and other watched objects go to the
        // base filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtKey)
                btnSearchClick();
            else
                edtKey->setFocus();
            return true;
        }
    }
    return TfrmBaseManager::eventFilter(watched, event);
}

} // namespace mx
