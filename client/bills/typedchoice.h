#pragma once

#include "client/shell/context.h"
#include "core/masterdata/pickers.h"

#include <QObject>
#include <QString>
#include <vector>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace mx {

// A bill header field that takes a typed code or name as well as a picker's choice (the
// partner, the person in charge). The field shows the chosen value; typing offers the
// records whose code or name contains the text, and a typed text counts only once it names
// a record: Enter (or leaving the field) takes the highlighted or first match, and a text
// that names nothing is refused with the picker's warning and the field goes back to the
// value chosen before.
class TypedChoice : public QObject {
    Q_OBJECT
public:
    TypedChoice(ClientContext &ctx, masterdata::PickerKind kind, QLineEdit *edit);

    // The chosen value (a picker's result text), what the bill stores.
    QString value() const { return m_value; }
    // Chooses a value without asking (a picker's result, a stored bill, a new bill).
    void setValue(const QString &value);
    // Whether the field holds typed text not yet taken.
    bool typed() const;
    // Takes the typed text: true when it named a record (or nothing was typed); otherwise
    // says so and shows the value chosen before.
    bool takeTyped();
    QCompleter *completer() const { return m_completer; }

signals:
    // The user chose another value by typing.
    void chosen(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void choose(const QString &value);
    QString resultOfPopupRow(int completionRow) const;

    ClientContext &m_ctx;
    masterdata::PickerKind m_kind;
    QLineEdit *m_edit;
    QCompleter *m_completer;
    QStringListModel *m_model;
    std::vector<masterdata::Completion> m_items;
    QString m_value;
    bool m_taking = false;
};

} // namespace mx
