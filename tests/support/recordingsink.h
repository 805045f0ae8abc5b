#pragma once

#include "client/shell/messages.h"

#include <QList>
#include <QStringList>

namespace mx::test {

// Records every message box instead of showing it, and answers questions and input boxes
// from a script. Installed for its lifetime.
class RecordingSink : public MessageSink {
public:
    struct Box {
        MessageKind kind;
        QString caption;
        QString text;
        bool defaultNo = false; // a question whose default answer is "否"
    };

    RecordingSink() { m_previous = setMessageSink(this); }
    ~RecordingSink() override { setMessageSink(m_previous); }

    void show(MessageKind kind, const QString &caption, const QString &text, QWidget *) override
    {
        boxes.append({kind, caption, text});
    }
    bool ask(const QString &caption, const QString &text, QWidget *, bool defaultNo) override
    {
        boxes.append({MessageKind::None, caption, text, defaultNo});
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    bool input(const QString &title, const QString &prompt, QString *text, QLineEdit::EchoMode,
               QWidget *) override
    {
        boxes.append({MessageKind::None, title, prompt});
        if (inputs.isEmpty()) {
            text->clear();
            return false;
        }
        *text = inputs.takeFirst();
        return true;
    }

    QString lastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &b : boxes)
            out << b.text;
        return out;
    }
    void clear() { boxes.clear(); }

    QList<Box> boxes;
    QList<bool> answers;     // for AskYesNo, in order; false when exhausted
    QStringList inputs;      // for InputBox, in order; cancelled when exhausted

private:
    MessageSink *m_previous = nullptr;
};

} // namespace mx::test
