#pragma once
// Watches the progress window of long work (client/shell/workprogress.h) while a test drives
// the windows: how often the event loop ran while it was up (a window frozen by work on its
// thread runs it never), its title and the steps it showed. StepHold stops the work at one
// of its steps while the test acts on the windows.
#include "client/shell/workprogress.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace mx::test {

struct ProgressWatch {
    QTimer timer;
    int ticks = 0;
    QString title;
    QStringList steps;
    ProgressWatch()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QStringLiteral("frmWorkProgress") || !w->isVisible())
                    continue;
                ++ticks;
                title = w->windowTitle();
                const QString step = w->findChild<QLabel *>(QStringLiteral("lblStep"))->text();
                if (steps.isEmpty() || steps.last() != step)
                    steps << step;
            }
        });
        timer.start(5);
    }
};

// Holds the work at its first step that `when` accepts and runs `act` on the window's thread
// meanwhile, with the progress window showing that step; the work goes on once `act` has
// returned. A moment inside the work without any timing: `act` can click "取消", change
// the windows, look at files half written. That `act` runs at all shows that the windows
// answer while the work is under way. `reached` tells whether the work came there.
struct StepHold {
    std::function<bool(const mx::WorkStep &)> when;
    std::function<void(QWidget *progressWindow)> act;
    bool reached = false;

    StepHold(std::function<bool(const mx::WorkStep &)> w, std::function<void(QWidget *)> a)
        : when(std::move(w)), act(std::move(a))
    {
        mx::setWorkStepObserver([this](const mx::WorkStep &step) {
            if (reached || !when(step))
                return;
            reached = true;
            QSemaphore done;
            // Queued after the step the window was sent, so the window shows it by then.
            QMetaObject::invokeMethod(
                qApp,
                [this, &done] {
                    QWidget *window = nullptr;
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (w->objectName() == QStringLiteral("frmWorkProgress") && w->isVisible())
                            window = w;
                    act(window);
                    done.release();
                },
                Qt::QueuedConnection);
            done.acquire();
        });
    }
    StepHold(const QString &text, std::function<void(QWidget *)> a)
        : StepHold([text](const mx::WorkStep &step) { return step.text == text; }, std::move(a))
    {}
    ~StepHold() { mx::setWorkStepObserver({}); }
    StepHold(const StepHold &) = delete;
    StepHold &operator=(const StepHold &) = delete;
};

inline QString shownStep(QWidget *progressWindow)
{
    return progressWindow ? progressWindow->findChild<QLabel *>(QStringLiteral("lblStep"))->text() : QString();
}

inline QPushButton *cancelButton(QWidget *progressWindow)
{
    return progressWindow ? progressWindow->findChild<QPushButton *>(QStringLiteral("btnCancel")) : nullptr;
}

} // namespace mx::test
