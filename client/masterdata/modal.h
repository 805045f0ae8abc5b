#pragma once

#include <functional>

class QDialog;

namespace mx {

// Every modal dialog of the master-data windows is run through here. Tests install a
// runner that drives the dialog in place of the event loop of exec() (typing, clicking,
// closing) and returns; the dialog's result is then read as after exec().
using ModalRunner = std::function<void(QDialog *dialog)>;
int runModal(QDialog *dialog);

// Installs a runner for its lifetime (tests).
class ModalRunnerScope {
public:
    explicit ModalRunnerScope(ModalRunner runner);
    ~ModalRunnerScope();
    ModalRunnerScope(const ModalRunnerScope &) = delete;
    ModalRunnerScope &operator=(const ModalRunnerScope &) = delete;

private:
    ModalRunner m_previous;
};

} // namespace mx
