#pragma once

#include "core/data/outcome.h"

#include <QLineEdit>
#include <QString>

class QMessageBox;
class QWidget;

namespace mx {

// Every message box of the program goes through one sink: the real one shows modal boxes,
// the tests' one records each box and answers questions from a script.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(MessageKind kind, const QString &caption, const QString &text, QWidget *parent) = 0;
    // A yes/no question; `defaultNo` puts the default (Enter) on "否", for questions whose
    // "是" gives something up.
    virtual bool ask(const QString &caption, const QString &text, QWidget *parent, bool defaultNo) = 0;
    // An input box; returns false when cancelled (the text is then empty).
    virtual bool input(const QString &title, const QString &prompt, QString *text,
                       QLineEdit::EchoMode echo, QWidget *parent) = 0;
};

// Installs a sink (nullptr restores the real boxes); returns the previous one.
MessageSink *setMessageSink(MessageSink *sink);
MessageSink &messageSink();

void ShowInfo(const QString &text, QWidget *parent = nullptr, const QString &caption = QStringLiteral("友情提示"));
void ShowWarning(const QString &text, QWidget *parent = nullptr, const QString &caption = QStringLiteral("系统警告"));
void ShowError(const QString &text, QWidget *parent = nullptr, const QString &caption = QStringLiteral("错误提示"));
bool AskYesNo(const QString &text, QWidget *parent = nullptr, const QString &caption = QStringLiteral("系统询问"));
// The same question with "否" as the default answer.
bool AskNoYes(const QString &text, QWidget *parent = nullptr, const QString &caption = QStringLiteral("系统询问"));
void ShowNotice(const QString &text, QWidget *parent = nullptr, const QString &caption = QStringLiteral("友情提示"));
// Cancel gives the empty text, as the input boxes of the program expect.
QString InputBox(const QString &title, const QString &prompt, const QString &def = {},
                 QWidget *parent = nullptr, QLineEdit::EchoMode echo = QLineEdit::Normal);

// A message box as the program shows it: dialog buttons only (no minimise or maximise) and
// wide enough for its whole title. The sink's boxes are made here.
void fitMessageBox(QMessageBox *box);

// Shows a service's outcome with the box its kind names; nothing for a silent success.
void showOutcome(const Outcome &o, QWidget *parent = nullptr);

} // namespace mx
