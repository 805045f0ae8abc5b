/*
 * Shows a check or update verdict as a message box, or passes it to a recorder when one is set.
 */
#include "updater/gui/boxes.h"

#include <QMessageBox>

namespace mx::update {

namespace {
BoxRecorder &recorder()
{
    // One recorder serves the whole process; an empty function means real boxes are shown.
    static BoxRecorder r;
    return r;
}
} // namespace

void setBoxRecorder(BoxRecorder r)
{
    recorder() = std::move(r);
}

void showVerdict(QWidget *parent, const Verdict &v)
{
    // A verdict with no kind is shown as information.
    const MessageKind kind = v.outcome.kind == MessageKind::None ? MessageKind::Info : v.outcome.kind;
    if (recorder()) {
        recorder()(kind, v.caption, v.outcome.text);
        return;
    }
    if (kind == MessageKind::Error || kind == MessageKind::Warning)
        QMessageBox::warning(parent, v.caption, v.outcome.text);
    else
        QMessageBox::information(parent, v.caption, v.outcome.text);
}

} // namespace mx::update
