/*
 * Lets the operator pick an account set from a grid filled from an AccountSetList. In the Access
 * edition it can also create, delete and re-password account sets. The constructor builds the grid
 * and buttons, then FormCreate opens the list and fills the grid through LoadMultiDB; a failure
 * there is shown and recorded in m_openFailed. Each button handler reads the selected name, has
 * AccountSetList check it together with the row count, and shows the resulting Outcome. Only a
 * successful enter stores the name in the context's CurDBName, sets m_canLogin and accepts the
 * dialog.
 */
#include "client/shell/tfrmselectdb.h"

#include "client/shell/messages.h"
#include "client/shell/tfrmadddb.h"
#include "client/shell/tfrmprocess.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmSelectDB::TfrmSelectDB(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmSelectDB"_s);
    setWindowTitle(u"账套文件管理"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *label1 = new QLabel(u"请在列表中选择一个账套进入系统"_s, this);
    label1->setObjectName(u"Label1"_s);
    DBGrid1 = new QTableWidget(0, 3, this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setHorizontalHeaderLabels({u"账套名称"_s, u"建日时间"_s, u"账套说明"_s});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(0, 80);
    DBGrid1->setColumnWidth(1, 110);
    DBGrid1->setColumnWidth(2, 260);
    DBGrid1->setMinimumSize(480, 220);
    DBGrid1->setStyleSheet(u"QTableWidget::item:selected { background: rgb(244, 245, 252); color: black; }"_s);
    // Return and Enter on the grid are sent to btnInClick by this dialog's eventFilter.
    DBGrid1->installEventFilter(this);

    const auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // Buttons that are not auto-default cannot become the default when they take focus, so
        // Enter keeps meaning btnIn, which is made the default just below.
        b->setAutoDefault(false);
        return b;
    };
    btnIn = button(u"btnIn"_s, u"登陆当前账套"_s);
    btnIn->setDefault(true);
    btnNew = button(u"btnNew"_s, u"建立新的账套"_s);
    btnDel = button(u"btnDel"_s, u"删除选中账套"_s);
    btnMod = button(u"btnMod"_s, u"修改账套密码"_s);
    btnClose = button(u"btnClose"_s, u"退出系统"_s);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnIn, btnNew, btnDel, btnMod, btnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(DBGrid1, 1);
    row->addLayout(buttons);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(label1);
    lay->addLayout(row);

    connect(btnIn, &QPushButton::clicked, this, &TfrmSelectDB::btnInClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmSelectDB::btnNewClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmSelectDB::btnDelClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmSelectDB::btnModClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSelectDB::btnCloseClick);
    // The lambda drops the row and column arguments: btnInClick reads the current row itself, and
    // a double-click has already made that row current.
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { btnInClick(); });

    // FormCreate runs last because it hides buttons and fills DBGrid1, both of which must already
    // exist.
    FormCreate();
}

TfrmSelectDB::~TfrmSelectDB() = default;

QString TfrmSelectDB::sDBPath() const
{
    return m_ctx.params.dataDir();
}

void TfrmSelectDB::FormCreate()
{
    m_canLogin = false;
    // A DBType of 929 selects the server edition; any other value gives the Access edition.
    const Edition edition = m_ctx.params.DBType == 929 ? Edition::Server : Edition::Access;
    m_list = std::make_unique<AccountSetList>(m_ctx.params.AppPath, edition);
    Outcome o;
    // The server edition leaves only btnIn visible. It opens the list under the busy strip and a
    // wait cursor, which both go when busy leaves this block, before any message box below.
    if (edition == Edition::Server) {
        btnNew->hide();
        btnDel->hide();
        btnMod->hide();
        btnClose->hide();
        BusyStrip busy;
        o = m_list->open();
    } else {
        o = m_list->open();
    }
    // LoadMultiDB runs only after a successful open, and its Outcome replaces the open one, so one
    // message covers a failure in either step.
    if (o)
        o = LoadMultiDB();
    if (!o) {
        if (o.kind == MessageKind::Error)
            ShowError(o.text, this);
        else
            ShowWarning(o.text, this);
        m_openFailed = true;
    }
}

Outcome TfrmSelectDB::LoadMultiDB()
{
    std::vector<AccountSetEntry> entries;
    const Outcome o = m_list->load(&entries);
    // The grid is emptied before the result is checked, so a failed load leaves no rows from an
    // earlier call.
    DBGrid1->setRowCount(0);
    if (!o)
        return o;
    // Each entry becomes one row with name, created and note in columns 0 to 2; three entries give
    // rows 0 to 2.
    DBGrid1->setRowCount(int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        DBGrid1->setItem(i, 0, new QTableWidgetItem(entries[i].name));
        DBGrid1->setItem(i, 1, new QTableWidgetItem(entries[i].created));
        DBGrid1->setItem(i, 2, new QTableWidgetItem(entries[i].note));
    }
    // Selecting row 0 makes it current, so selectedName works without a click; with no entries
    // nothing is current and selectedName returns empty.
    if (!entries.empty())
        DBGrid1->selectRow(0);
    return o;
}

int TfrmSelectDB::rowCount() const
{
    return DBGrid1->rowCount();
}

bool TfrmSelectDB::selectName(const QString &name)
{
    for (int i = 0; i < DBGrid1->rowCount(); ++i) {
        // The name is compared untrimmed and exactly, and the first matching row is chosen; on
        // false the selection is left as it was.
        if (DBGrid1->item(i, 0) && DBGrid1->item(i, 0)->text() == name) {
            DBGrid1->selectRow(i);
            return true;
        }
    }
    return false;
}

QString TfrmSelectDB::selectedName() const
{
    const int row = DBGrid1->currentRow();
    // Returns empty when no row is current or its first cell is missing; a name that is found
    // comes back trimmed.
    if (row < 0 || !DBGrid1->item(row, 0))
        return {};
    return DBGrid1->item(row, 0)->text().trimmed();
}

void TfrmSelectDB::btnInClick()
{
    const QString name = selectedName();
    // enter decides from the row count, the name and MultiDB whether the set may be entered; its
    // Outcome is shown before it is tested.
    const Outcome o = m_list->enter(DBGrid1->rowCount(), name, m_ctx.params.MultiDB);
    showOutcome(o, this);
    if (!o)
        return;
    // CurDBName is set before accept, so a caller that finds CanLogin true after exec also finds
    // the chosen name in the context.
    m_ctx.params.CurDBName = name;
    m_canLogin = true;
    accept();
}

void TfrmSelectDB::btnNewClick()
{
    // Only the Access edition creates account sets; in the server edition the button is hidden as
    // well.
    if (m_list->edition() != Edition::Access)
        return;
    QString created;
    {
        // The inner block destroys the add dialog before the grid is reloaded, keeping only the
        // name it created.
        TfrmAddDB dlg(m_ctx, this);
        dlg.exec();
        created = dlg.createdName();
    }
    // The grid is reloaded whether or not a set was created; a load failure is shown, and the
    // created name is still looked for.
    if (const Outcome o = LoadMultiDB(); !o)
        showOutcome(o, this);
    if (!created.isEmpty())
        selectName(created);
}

void TfrmSelectDB::btnDelClick()
{
    const QString name = selectedName();
    // The selection and row count are checked for deletion before any question is asked.
    if (const Outcome o = m_list->checkSelection(AccountSetList::Purpose::Delete, DBGrid1->rowCount(), name); !o) {
        showOutcome(o, this);
        return;
    }
    if (!AskYesNo(u"是否真的要删除当前选中的账套文件：[ "_s + name + u" ]"_s, this))
        return;
    // The prompt shows the default password for this AppPath. Whatever InputBox returns goes to
    // remove, which decides whether it is right.
    const QString pwd = InputBox(u"账套密码"_s,
                                 u"输入账套密码:(默认为 "_s + AccountSetList::defaultPassword(m_ctx.params.AppPath) + u")"_s,
                                 {}, this, QLineEdit::Password);
    const Outcome o = m_list->remove(name, pwd);
    showOutcome(o, this);
    // The grid is reloaded only after a successful removal.
    if (o)
        LoadMultiDB();
}

void TfrmSelectDB::btnModClick()
{
    const QString name = selectedName();
    if (const Outcome o = m_list->checkSelection(AccountSetList::Purpose::ChangePassword, DBGrid1->rowCount(), name); !o) {
        showOutcome(o, this);
        return;
    }
    const QString title = u"账套密码"_s;
    // All three prompts are always asked in turn, even if one is left empty; changePassword
    // receives the old, new and repeated password together.
    const QString oldPwd = InputBox(title,
                                    u"请输入旧密码：(默认为 "_s + AccountSetList::defaultPassword(m_ctx.params.AppPath) + u")"_s,
                                    {}, this, QLineEdit::Password);
    const QString newPwd = InputBox(title, u"请输入新密码："_s, {}, this, QLineEdit::Password);
    const QString repeated = InputBox(title, u"请再次输入新密码："_s, {}, this, QLineEdit::Password);
    showOutcome(m_list->changePassword(name, oldPwd, newPwd, repeated), this);
}

void TfrmSelectDB::btnCloseClick()
{
    // reject ends exec with CanLogin false.
    m_canLogin = false;
    reject();
}

void TfrmSelectDB::closeEvent(QCloseEvent *event)
{
    m_list->close();
    TfrmBase::closeEvent(event);
}

bool TfrmSelectDB::eventFilter(QObject *watched, QEvent *event)
{
    // Enter enters the selected account set (the default button), it does not move on.
    if (event->type() == QEvent::KeyPress) {
        // The static_cast is sound because the event type was checked to be KeyPress.
        auto *key = static_cast<QKeyEvent *>(event);
        // Both the main Return key and the keypad Enter are caught; any other key or event goes on
        // to TfrmBase.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched == DBGrid1) {
            btnInClick();
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

} // namespace mx
