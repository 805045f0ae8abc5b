/*
 * Builds the feedback dialog, checks and trims its fields into one mail, sends it on a worker
 * thread, and closes once the send has ended. The click handler lets mail::checkFeedback refuse
 * the fields and focus the field it names. It then reads the mail configuration from the
 * application path, composes the message and hands it to a QThread. While that thread runs,
 * m_sending is set, both buttons are disabled, and closeEvent and reject refuse to close, so the
 * finished handler is the only way out.
 */
#include "client/admin/tfrmsendmail.h"

#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "core/admin/feedbackmail.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace mx {

TfrmSendMail::TfrmSendMail(const QString &appPath, QWidget *parent) : TfrmBase(parent), m_appPath(appPath)
{
    setObjectName(u"frmSendMail"_s);
    setWindowTitle(u"Morvix软件科技邮件发送程序"_s);

    auto *form = new QFormLayout;
    // Each edit gets an object name so that findChild can reach it when a failed check names a
    // field.
    auto edit = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(label, e);
        return e;
    };
    m_email = edit("edtEmail", u"您的电子邮箱地址："_s);
    m_im = edit("edtIM", u"QQ/MSN/旺旺号："_s);
    m_name = edit("edtName", u"公司名称："_s);
    m_phone = edit("edtPhone", u"联系电话："_s);
    m_down = edit("edtDown", u"您从那里下载到本软件："_s);
    m_fax = edit("edtFax", u"传真号码："_s);
    m_soft = edit("edtSoft", u"您目前最想要一款什么软件："_s);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"mmText"_s);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form->addRow(u"请留下您的问题： "_s, m_text);

    m_state = new QLabel(u"就绪："_s, this);
    m_state->setObjectName(u"Label2"_s);
    m_send = new QPushButton(u"发送(&S)"_s, this);
    m_send->setObjectName(u"BitBtn1"_s);
    // Neither button is auto-default, so pressing Enter in a field neither sends nor closes.
    m_send->setAutoDefault(false);
    m_close = new QPushButton(u"关闭(&C)"_s, this);
    m_close->setObjectName(u"BitBtn2"_s);
    m_close->setAutoDefault(false);
    connect(m_send, &QPushButton::clicked, this, &TfrmSendMail::BitBtn1Click);
    // Close goes through the overridden reject, which does nothing while a send runs.
    connect(m_close, &QPushButton::clicked, this, &TfrmSendMail::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_state, 1);
    buttons->addWidget(m_send);
    buttons->addWidget(m_close);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);
    // Each widget is chained to the next, so Tab runs down the form and then to the two buttons.
    const QList<QWidget *> order{m_email, m_im, m_name, m_phone, m_down, m_fax, m_soft, m_text, m_send, m_close};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_email->setFocus();
    resize(460, 420);
}

void TfrmSendMail::BitBtn1Click()
{
    // A second click during a send is ignored.
    if (m_sending)
        return;
    mail::Feedback f{m_email->text().trimmed(), m_im->text().trimmed(),         m_name->text().trimmed(),
                     m_phone->text().trimmed(), m_down->text().trimmed(),       m_fax->text().trimmed(),
                     m_soft->text().trimmed(),  m_text->toPlainText().trimmed()};
    // The warning is always shown; focus moves only if a child carries the object name in o.field.
    if (const Outcome o = mail::checkFeedback(f); !o) {
        ShowWarning(o.text, this);
        if (QWidget *w = findChild<QWidget *>(o.field))
            w->setFocus();
        return;
    }
    mail::MailConfig config;
    // Without a usable mail configuration nothing is sent, and the dialog closes after the error.
    if (!mail::readMailConfig(m_appPath, &config)) {
        ShowError(mail::failureText(config, mail::notConfiguredError()), this);
        accept();
        return;
    }
    const QByteArray message = mail::composeMessage(config, mail::feedbackBody(f));
    m_sending = true;
    m_send->setEnabled(false);
    m_close->setEnabled(false);
    m_state->setText(u"正在发送......"_s);
    // The exchange may take a while; the dialog keeps painting meanwhile.
    auto result = std::make_shared<Outcome>();
    QThread *worker = QThread::create([config, message, result] { *result = mail::sendMessage(config, message); });
    // The handler runs in the dialog's thread because this is its context object; it clears
    // m_sending before accept, since reject and closeEvent are blocked while it is set.
    connect(worker, &QThread::finished, this, [this, worker, result, config] {
        worker->deleteLater();
        m_sending = false;
        if (result->ok) {
            m_state->setText(u"发送完毕。"_s);
            ShowInfo(mail::successText(), this);
        } else {
            m_state->setText(u"就绪："_s);
            ShowError(mail::failureText(config, result->text), this);
        }
        accept();
    });
    worker->start();
}

void TfrmSendMail::closeEvent(QCloseEvent *event)
{
    if (m_sending)
        event->ignore();
    else
        TfrmBase::closeEvent(event);
}

void TfrmSendMail::reject()
{
    if (!m_sending)
        TfrmBase::reject();
}

namespace {
const DialogRegistrar registerSendMail(u"TfrmSendMail"_s, [](ClientContext &ctx, QWidget *parent, int) {
    TfrmSendMail dlg(ctx.params.AppPath, parent);
    dlg.exec();
});
} // namespace

} // namespace mx
