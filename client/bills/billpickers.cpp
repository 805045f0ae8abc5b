#include "client/bills/billpickers.h"

#include <QDialog>

namespace mx {

namespace {
BillModalRunner &modalRunner()
{
    static BillModalRunner runner;
    return runner;
}
} // namespace

BillPickers &billPickers()
{
    static BillPickers pickers;
    return pickers;
}

int runBillModal(QDialog *dialog)
{
    if (const BillModalRunner &r = modalRunner()) {
        r(dialog);
        return dialog->result();
    }
    return dialog->exec();
}

BillModalScope::BillModalScope(BillModalRunner runner) : m_previous(std::move(modalRunner()))
{
    modalRunner() = std::move(runner);
}

BillModalScope::~BillModalScope()
{
    modalRunner() = std::move(m_previous);
}

} // namespace mx
