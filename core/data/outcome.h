#pragma once

#include <QString>

namespace mx {

// How a message box shows a result: the five boxes of the message layer.
enum class MessageKind { None, Info, Warning, Error, Notice };

// The result of a core service: success (perhaps with a note for the user) or a refusal
// or error with the program's own text. Windows show it through the message layer, the
// command-line companion prints it. `field` names the input a refused check concerns, so
// the window can put the focus there.
struct Outcome {
    bool ok = true;
    MessageKind kind = MessageKind::None;
    QString text;
    QString field;

    static Outcome success(MessageKind kind = MessageKind::None, const QString &text = {})
    {
        return {true, kind, text, {}};
    }
    static Outcome info(const QString &text) { return {true, MessageKind::Info, text, {}}; }
    static Outcome notice(const QString &text) { return {true, MessageKind::Notice, text, {}}; }
    static Outcome warning(const QString &text, const QString &field = {})
    {
        return {false, MessageKind::Warning, text, field};
    }
    static Outcome error(const QString &text, const QString &field = {})
    {
        return {false, MessageKind::Error, text, field};
    }
    // A refusal the spec shows with the notice box (class trees, operators, import).
    static Outcome refusedNotice(const QString &text) { return {false, MessageKind::Notice, text, {}}; }

    explicit operator bool() const { return ok; }
};

} // namespace mx
