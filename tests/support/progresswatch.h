#pragma once
// Watches the progress window of long work (client/shell/workprogress.h) while a test drives
// the windows: how often the event loop ran while it was up (a window frozen by work on its
// thread runs it never), its title and the steps it showed.
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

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

} // namespace mx::test
