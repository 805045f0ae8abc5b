/*
 * Routes every message box, question and input box through one replaceable MessageSink, which by
 * default is BoxSink building real Qt dialogs with Chinese button texts. Each Show and Ask
 * function first calls TfrmProcess::hideAll, then hands kind, caption and parent to the current
 * sink. showOutcome maps an Outcome's kind onto those functions, and fitMessageBox shapes each box
 * BoxSink shows.
 */
#include "client/shell/messages.h"

#include "client/shell/tfrmprocess.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

class BoxSink : public MessageSink {
public:
    void show(MessageKind kind, const QString &caption, const QString &text, QWidget *parent) override
    {
        // The login dialog's own refusals ("提示") carry the warning icon; the others none.
        const QMessageBox::Icon icon = kind == MessageKind::Error ? QMessageBox::Critical
                                       : (kind == MessageKind::Warning && caption == u"提示"_s)
                                           ? QMessageBox::Warning
                                           : QMessageBox::NoIcon;
        // A null parent falls back to the active window, which may itself be null.
        QMessageBox box(icon, caption, text, QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
        box.button(QMessageBox::Ok)->setText(u"确定"_s);
        fitMessageBox(&box);
        box.exec();
    }
    bool ask(const QString &caption, const QString &text, QWidget *parent, bool defaultNo) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                        parent ? parent : QApplication::activeWindow());
        box.button(QMessageBox::Yes)->setText(u"是(&Y)"_s);
        box.button(QMessageBox::No)->setText(u"否(&N)"_s);
        // Escape always answers No, whichever button Enter selects, so closing the box never
        // counts as a yes.
        box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        fitMessageBox(&box);
        return box.exec() == QMessageBox::Yes;
    }
    bool input(const QString &title, const QString &prompt, QString *text, QLineEdit::EchoMode echo,
               QWidget *parent) override
    {
        bool ok = false;
        const QString v = QInputDialog::getText(parent ? parent : QApplication::activeWindow(), title,
                                                prompt, echo, *text, &ok);
        *text = ok ? v : QString();
        return ok;
    }
};

// The real sink lives for the whole process; g_sink points at it unless a test installs another.
BoxSink g_boxes;
MessageSink *g_sink = &g_boxes;

} // namespace

MessageSink *setMessageSink(MessageSink *sink)
{
    MessageSink *old = g_sink;
    // Null restores the real boxes, so g_sink is never null and messageSink() can always
    // dereference it.
    g_sink = sink ? sink : &g_boxes;
    return old;
}

MessageSink &messageSink()
{
    return *g_sink;
}

void ShowInfo(const QString &text, QWidget *parent, const QString &caption)
{
    TfrmProcess::hideAll();
    g_sink->show(MessageKind::Info, caption, text, parent);
}

void ShowWarning(const QString &text, QWidget *parent, const QString &caption)
{
    TfrmProcess::hideAll();
    g_sink->show(MessageKind::Warning, caption, text, parent);
}

void ShowError(const QString &text, QWidget *parent, const QString &caption)
{
    TfrmProcess::hideAll();
    g_sink->show(MessageKind::Error, caption, text, parent);
}

bool AskYesNo(const QString &text, QWidget *parent, const QString &caption)
{
    TfrmProcess::hideAll();
    return g_sink->ask(caption, text, parent, false);
}

bool AskNoYes(const QString &text, QWidget *parent, const QString &caption)
{
    TfrmProcess::hideAll();
    return g_sink->ask(caption, text, parent, true);
}

void fitMessageBox(QMessageBox *box)
{
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A window manager cuts a title wider than its window ("系…告"): the box is made at
    // least as wide as the title with room for the frame's close button.
    const int title = box->fontMetrics().horizontalAdvance(box->windowTitle()) * 3 / 2 + 120;
    // A zero-height spacer spanning every column in a new last row holds the width inside the
    // layout too; if the layout is not a grid, only the minimum width below applies.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(title, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    box->setMinimumWidth(title);
}

void ShowNotice(const QString &text, QWidget *parent, const QString &caption)
{
    TfrmProcess::hideAll();
    g_sink->show(MessageKind::Notice, caption, text, parent);
}

QString InputBox(const QString &title, const QString &prompt, const QString &def, QWidget *parent,
                 QLineEdit::EchoMode echo)
{
    QString text = def;
    // The sink's return value is not needed: a cancelled input has already cleared the text.
    g_sink->input(title, prompt, &text, echo, parent);
    return text;
}

void showOutcome(const Outcome &o, QWidget *parent)
{
    // An empty text is a silent success and shows nothing, whatever its kind.
    if (o.text.isEmpty())
        return;
    switch (o.kind) {
    // A None outcome that carries a text is shown as information.
    case MessageKind::None:
    case MessageKind::Info:
        ShowInfo(o.text, parent);
        break;
    case MessageKind::Warning:
        ShowWarning(o.text, parent);
        break;
    case MessageKind::Error:
        ShowError(o.text, parent);
        break;
    case MessageKind::Notice:
        ShowNotice(o.text, parent);
        break;
    }
}

} // namespace mx
