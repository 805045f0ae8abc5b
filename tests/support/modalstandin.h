#pragma once

#include "client/masterdata/modal.h"

#include <QDialog>
#include <QTest>
#include <source_location>

namespace mx::test {

// Stands in for the modal dialogs opened during its lifetime (see ModalRunnerScope). The
// test fails when no dialog reached it, so checks written inside it never pass unrun.
class ModalStandIn {
public:
    explicit ModalStandIn(ModalRunner runner, std::source_location where = std::source_location::current())
        : m_where(where), m_runner(std::move(runner)), m_scope([this](QDialog *d) {
              ++m_calls;
              m_runner(d);
          })
    {}
    ~ModalStandIn()
    {
        if (m_calls == 0 && !QTest::currentTestFailed())
            QTest::qFail("no modal dialog reached the stand-in", m_where.file_name(), int(m_where.line()));
    }
    ModalStandIn(const ModalStandIn &) = delete;
    ModalStandIn &operator=(const ModalStandIn &) = delete;

    int calls() const { return m_calls; }

private:
    std::source_location m_where;
    ModalRunner m_runner;
    int m_calls = 0;
    ModalRunnerScope m_scope;
};

} // namespace mx::test
