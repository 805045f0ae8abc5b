/*
 * Runs SQL text from the editor or a loaded file against the context's database in the mode the
 * radio buttons pick. In query mode the grid is closed first, and sqltool::runQuery passes the
 * rows to the grid through a callback. In update mode the text is split by
 * sqltool::updateStatements, the statement count is confirmed, and sqltool::runUpdates executes
 * the list. Both paths report through showOutcome.
 */
#include "client/admin/tfrmsql.h"

#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "core/admin/sqltool.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmSQL::TfrmSQL(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmSQL"_s);
    setWindowTitle(u"SQL脚本维护工具"_s);
    // Neither radio button is checked here; until one is, the run button only rejects empty text.
    m_query = new QRadioButton(u"查询命令"_s, this);
    m_query->setObjectName(u"RadioButton1"_s);
    m_update = new QRadioButton(u"更新命令"_s, this);
    m_update->setObjectName(u"RadioButton2"_s);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    QPushButton *run = button("BitBtn1", u"执行"_s);
    QPushButton *load = button("BitBtn2", u"载入SQL文件"_s);
    QPushButton *quit = button("BitBtn3", u"退出"_s);
    QPushButton *clear = button("BitBtn4", u"清空命令"_s);
    connect(run, &QPushButton::clicked, this, &TfrmSQL::BitBtn1Click);
    connect(load, &QPushButton::clicked, this, &TfrmSQL::BitBtn2Click);
    connect(clear, &QPushButton::clicked, this, &TfrmSQL::BitBtn4Click);
    // Quitting closes the grid's data before the dialog is rejected.
    connect(quit, &QPushButton::clicked, this, [this] {
        m_grid->closeData();
        reject();
    });
    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_query, m_update, run, load, quit, clear})
        bar->addWidget(w);
    bar->addStretch();

    // The splitter puts the editor above the grid, and the user can move the border.
    auto *split = new QSplitter(Qt::Vertical, this);
    m_sql = new QPlainTextEdit(split);
    m_sql->setObjectName(u"mmSQL"_s);
    m_grid = new DataGrid(split);
    m_grid->setObjectName(u"DBGrid1"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split);
    resize(800, 560);
    m_sql->setFocus();
}

void TfrmSQL::BitBtn1Click()
{
    const QString text = m_sql->toPlainText().trimmed();
    // Whitespace-only text counts as empty, because the text is trimmed first.
    if (text.isEmpty()) {
        ShowWarning(u"SQL命令不能为空。"_s, this);
        m_sql->setFocus();
        return;
    }
    if (m_query->isChecked()) {
        // The previous result is closed before the new query runs, whether or not the query
        // succeeds.
        m_grid->closeData();
        const Outcome o = sqltool::runQuery(m_ctx.db(), text, [this](RowReader &rows) { m_grid->load(rows); });
        showOutcome(o, this);
    } else if (m_update->isChecked()) {
        const QStringList statements = sqltool::updateStatements(text);
        // The question shows how many statements were found; answering no stops before any of them
        // runs.
        if (!AskYesNo(sqltool::confirmText(int(statements.size())), this))
            return;
        showOutcome(sqltool::runUpdates(m_ctx.db(), statements), this);
    }
}

void TfrmSQL::BitBtn2Click()
{
    QFileDialog dlg(this, QString(), QString(), u"*.txt (*.txt);;*.sql (*.sql)"_s);
    dlg.setObjectName(u"OpenDialog1"_s);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::ExistingFile);
    // A file loads only when the dialog is accepted with a file chosen.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        loadFile(dlg.selectedFiles().first());
}

void TfrmSQL::loadFile(const QString &path)
{
    QFile f(path);
    // If the file cannot be opened, its error is shown and the editor keeps its text.
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(f.errorString(), this);
        return;
    }
    // The file is read as UTF-8 and replaces the whole editor text.
    m_sql->setPlainText(QString::fromUtf8(f.readAll()));
}

void TfrmSQL::BitBtn4Click()
{
    m_sql->clear();
    m_sql->setFocus();
}

namespace {
const DialogRegistrar registerSql(u"TfrmSQL"_s, [](ClientContext &ctx, QWidget *parent, int) {
    TfrmSQL dlg(ctx, parent);
    dlg.exec();
});
} // namespace

} // namespace mx
