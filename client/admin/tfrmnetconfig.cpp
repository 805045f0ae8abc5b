/*
 * Edits the client's server connection settings. When the dialog is built, FormShow loads them
 * through netconfig::read. btnYesClick passes the radio choice, address, port, login and password
 * to netconfig::save. Choosing the local radio fills in the loopback address, and choosing the
 * other server clears it. The file also registers N3 and N4, which ask first and then switch the
 * edition to type 929 or 326 through netconfig.
 */
#include "client/admin/tfrmnetconfig.h"

#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "core/admin/netconfig.h"
#include "core/data/settings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Makes a named line edit, so findChild can reach it from an Outcome's field.
QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

TfrmNetConfig::TfrmNetConfig(const QString &appPath, QWidget *parent) : TfrmBase(parent), m_appPath(appPath)
{
    setObjectName(u"frmNetConfig"_s);
    setWindowTitle(u"服务器配置程序"_s);

    auto *title = new QLabel(u"服务器配置信息"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *note = new QLabel(u"客户端登陆到服务器必须要正确配置此信息。"_s, this);

    auto *server = new QGroupBox(u"登陆服务器"_s, this);
    m_local = new QRadioButton(u"登陆到本机"_s, server);
    m_local->setObjectName(u"btnLocal"_s);
    m_net = new QRadioButton(u"登陆到其它服务器"_s, server);
    m_net->setObjectName(u"btnNet"_s);
    m_ip = edit(server, u"edtIP"_s);
    m_port = edit(server, u"edtPort"_s);
    // The pattern admits up to five digits, empty included; letters cannot be typed. Only the
    // digits and their count are checked, so a value such as 99999 gets through here.
    m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,5}"_s), m_port));
    auto *how = new QHBoxLayout;
    how->addWidget(m_local);
    how->addWidget(m_net);
    how->addStretch();
    auto *sf = new QFormLayout(server);
    sf->addRow(u"登陆方式："_s, how);
    sf->addRow(u"服务器名或IP："_s, m_ip);
    sf->addRow(u"服务器端口号："_s, m_port);

    auto *database = new QGroupBox(u"登陆数据库"_s, this);
    m_name = edit(database, u"edtName"_s);
    // The placeholder shows the default role while the login field is empty.
    m_name->setPlaceholderText(sysset::DefaultLoginRole);
    m_pwd = edit(database, u"edtPwd"_s);
    m_pwd->setEchoMode(QLineEdit::Password);
    auto *df = new QFormLayout(database);
    df->addRow(u"数据库用户名："_s, m_name);
    df->addRow(u"用户密码："_s, m_pwd);
    // The login is the ordinary role that "mxstock-cli server init" creates, never the
    // server's superuser.
    auto *hint = new QLabel(
        u"默认用户名为 %1（由服务器端 mxstock-cli server init 建立）。"_s.arg(sysset::DefaultLoginRole), database);
    hint->setObjectName(u"lblHint"_s);
    hint->setWordWrap(true);
    df->addRow(hint);

    auto *yes = new QPushButton(u"保存(&Y)"_s, this);
    yes->setObjectName(u"btnYes"_s);
    auto *no = new QPushButton(u"取消(&C)"_s, this);
    no->setObjectName(u"btnNo"_s);
    connect(m_local, &QRadioButton::clicked, this, &TfrmNetConfig::btnLocalClick);
    connect(m_net, &QRadioButton::clicked, this, &TfrmNetConfig::btnNetClick);
    connect(yes, &QPushButton::clicked, this, &TfrmNetConfig::btnYesClick);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addWidget(server);
    layout->addWidget(database);
    layout->addLayout(buttons);
    // The dialog is at least 400 pixels wide, takes its height from the layout, and cannot be
    // resized.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
    // The fields are filled while the dialog is being built, before it is shown.
    FormShow();
}

void TfrmNetConfig::FormShow()
{
    QString problem;
    const netconfig::Values v = netconfig::read(m_appPath, &problem);
    (v.linkFlag == 1 ? m_local : m_net)->setChecked(true);
    m_ip->setText(v.address);
    m_port->setText(v.port);
    m_name->setText(v.login);
    m_pwd->setText(v.password);
    // A password file others can read is not used; saving writes a private one.
    if (!problem.isEmpty())
        ShowWarning(problem, this);
}

// Only the address changes; the port and login fields keep what they hold.
void TfrmNetConfig::btnLocalClick()
{
    m_ip->setText(u"127.0.0.1"_s);
}

void TfrmNetConfig::btnNetClick()
{
    m_ip->clear();
}

void TfrmNetConfig::btnYesClick()
{
    const Outcome o = netconfig::save(
        m_appPath, {m_local->isChecked() ? 1 : 2, m_ip->text(), m_port->text(), m_name->text(), m_pwd->text()});
    showOutcome(o, this);
    // On failure the dialog stays open, with focus on the child named by o.field when one exists.
    if (!o) {
        if (auto *w = findChild<QWidget *>(o.field))
            w->setFocus();
        return;
    }
    accept();
}

namespace {

// Nothing is written when the user answers No.
void switchEdition(QWidget *parent, const QString &appPath, int dbType)
{
    if (!AskYesNo(netconfig::switchQuestion(dbType), parent))
        return;
    showOutcome(netconfig::switchEdition(appPath, dbType), parent);
}

const DialogRegistrar registerNetConfig(u"TfrmNetConfig"_s, [](ClientContext &ctx, QWidget *parent, int) {
    TfrmNetConfig dlg(ctx.params.AppPath, parent);
    dlg.exec();
});
// 929 is the DBType that isNetwork tests for, and 326 the one standAlone accepts; N3 switches to
// the first, N4 to the second.
const DialogRegistrar registerN3(u"N3"_s, [](ClientContext &ctx, QWidget *parent, int) {
    switchEdition(parent, ctx.params.AppPath, 929);
});
const DialogRegistrar registerN4(u"N4"_s, [](ClientContext &ctx, QWidget *parent, int) {
    switchEdition(parent, ctx.params.AppPath, 326);
});

} // namespace

} // namespace mx
