/*
 * Runs a dialog through exec(), or, when a scope has installed one, through a global runner that
 * drives the shown dialog and leaves its result to be read.
 */
#include "client/masterdata/modal.h"

#include <QDialog>

namespace mx {

namespace {
ModalRunner g_runner;
}

int runModal(QDialog *dialog)
{
    if (!g_runner)
        return dialog->exec();
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    ModalRunner runner = g_runner; // the runner may open nested dialogs
    runner(dialog);
    dialog->hide();
    return dialog->result();
}

ModalRunnerScope::ModalRunnerScope(ModalRunner runner) : m_previous(std::move(g_runner))
{
    g_runner = std::move(runner);
}

ModalRunnerScope::~ModalRunnerScope()
{
    g_runner = std::move(m_previous);
}

} // namespace mx
