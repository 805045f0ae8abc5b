#include "client/bills/typedchoice.h"

#include "client/shell/messages.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<const QKeyEvent *>(event);
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
           && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

TypedChoice::TypedChoice(ClientContext &ctx, masterdata::PickerKind kind, QLineEdit *edit)
    : QObject(edit), m_ctx(ctx), m_kind(kind), m_edit(edit)
{
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setMaxVisibleItems(10);
    m_edit->setCompleter(m_completer);
    // Our filter runs before the completer's own: Enter in the list takes the highlighted
    // row, or the first match when none is highlighted, and then walks on as in the field.
    m_completer->popup()->installEventFilter(this);
    m_edit->installEventFilter(this);
    connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this](const QModelIndex &index) { choose(resultOfPopupRow(index.row())); });
}

void TypedChoice::setValue(const QString &value)
{
    m_value = value.trimmed();
    m_edit->setText(m_value);
}

bool TypedChoice::typed() const
{
    return m_edit->text().trimmed() != m_value;
}

QString TypedChoice::resultOfPopupRow(int completionRow) const
{
    auto *proxy = qobject_cast<QAbstractProxyModel *>(m_completer->completionModel());
    const QModelIndex source = proxy ? proxy->mapToSource(proxy->index(completionRow, 0)) : QModelIndex();
    if (!source.isValid() || source.row() >= int(m_items.size()))
        return {};
    return m_items[size_t(source.row())].result;
}

void TypedChoice::choose(const QString &value)
{
    const bool changed = value.trimmed() != m_value;
    setValue(value);
    if (changed)
        emit chosen(m_value);
}

bool TypedChoice::takeTyped()
{
    if (!typed() || m_taking)
        return true;
    const QString text = m_edit->text().trimmed();
    // An emptied field chooses nothing: the picker is the way to another value.
    if (text.isEmpty()) {
        m_edit->setText(m_value);
        return true;
    }
    m_taking = true;
    QString result;
    masterdata::PickerService service(m_ctx.db(), m_kind);
    const Outcome o = service.resolve(text, &result);
    if (o) {
        choose(result);
    } else {
        m_edit->setText(m_value);
        showOutcome(o, m_edit->window());
    }
    m_taking = false;
    return bool(o);
}

void TypedChoice::reload()
{
    try {
        masterdata::PickerService service(m_ctx.db(), m_kind);
        m_items = service.completions();
    } catch (const DbError &) {
        return; // the list stays as it was; taking a typed text says what failed
    }
    QStringList shown;
    shown.reserve(qsizetype(m_items.size()));
    for (const auto &c : m_items)
        shown << c.shown;
    m_model->setStringList(shown);
}

bool TypedChoice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_completer->popup()) {
        if (isEnter(event)) {
            QAbstractItemView *popup = m_completer->popup();
            const QModelIndex current = popup->currentIndex();
            const int row = current.isValid() ? current.row() : 0;
            const QString result = m_completer->completionCount() > 0 ? resultOfPopupRow(row) : QString();
            popup->hide();
            if (!result.isEmpty())
                choose(result);
            // The field's own Enter walks on (or refuses a text that names nothing).
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(m_edit, &enter);
            return true;
        }
        return false;
    }
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn) {
            reload();
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving by Tab or the mouse takes the typed text as Enter would; a dialog or
            // list opened over the field leaves it as it is.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !m_taking)
                takeTyped();
        }
    }
    return false;
}

} // namespace mx
