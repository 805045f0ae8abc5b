#pragma once

#include "updater/core/updatesession.h"

#include <functional>

class QWidget;

namespace mx::update {

// The updater's message boxes. Tests install a recorder instead of showing
// them.
using BoxRecorder = std::function<void(MessageKind kind, const QString &caption, const QString &text)>;
void setBoxRecorder(BoxRecorder recorder);
void showVerdict(QWidget *parent, const Verdict &verdict);

} // namespace mx::update
