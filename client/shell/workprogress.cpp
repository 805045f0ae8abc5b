/*
 * Runs a function on a worker thread while a modal progress window on the calling thread shows the
 * steps the function reports. The caller waits in a nested event loop until the worker's thread
 * finishes, so the windows keep painting meanwhile. Each report is queued to the window, and its
 * return value tells the work whether to go on: false once the user asked to stop.
 * runOnOwnConnection wraps this with a uniquely named connection opened on the worker thread and
 * an interrupter that the stop request fires. A test hook can watch every step from the worker
 * thread.
 */
#include "client/shell/workprogress.h"

#include "core/data/interrupter.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Shared by every run; set or cleared through setWorkStepObserver.
std::function<void(const WorkStep &)> stepObserver;

// The progress window: its only ways out are the work's end or a request to stop it.
class WorkProgressWindow : public QDialog {
public:
    WorkProgressWindow(QWidget *parent, const QString &title, const std::function<void()> &onStop)
        : QDialog(parent), m_onStop(onStop)
    {
        setObjectName(u"frmWorkProgress"_s);
        setWindowTitle(title);
        setWindowModality(Qt::ApplicationModal);
        auto *box = new QVBoxLayout(this);
        m_text = new QLabel(u"请稍候……"_s, this);
        m_text->setObjectName(u"lblStep"_s);
        m_text->setMinimumWidth(360);
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(u"pbStep"_s);
        m_bar->setRange(0, 0);
        m_cancel = new QPushButton(u"取消"_s, this);
        m_cancel->setObjectName(u"btnCancel"_s);
        box->addWidget(m_text);
        box->addWidget(m_bar);
        box->addWidget(m_cancel, 0, Qt::AlignRight);
        connect(m_cancel, &QPushButton::clicked, this, [this] { askToStop(); });
    }

    void showStep(const WorkStep &step)
    {
        // Once a stop is asked, cancellable steps no longer overwrite the "正在取消……" text; a step
        // that can't be cancelled is still shown.
        if (m_stopAsked && step.cancellable)
            return; // the work is about to stop: keep saying so
        m_text->setText(step.text);
        // A total of zero or less gives the range 0..0, which Qt draws as a busy bar without a
        // value.
        m_bar->setRange(0, step.total > 0 ? step.total : 0);
        if (step.total > 0)
            m_bar->setValue(qBound(0, step.done, step.total));
        m_cancel->setEnabled(step.cancellable && !m_stopAsked);
    }

    // Written on the window's thread and read by the worker in the progress callback, hence
    // atomic.
    std::atomic<bool> stop{false};

protected:
    // Escape reaches reject, so it asks to stop instead of closing the window.
    void reject() override { askToStop(); }
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        askToStop();
    }

private:
    void askToStop()
    {
        // The button's enabled state is the gate: while the step can't be stopped, or a stop was
        // already asked, Escape and closing do nothing either.
        if (!m_cancel->isEnabled())
            return;
        m_stopAsked = true;
        stop = true;
        m_cancel->setEnabled(false);
        m_text->setText(u"正在取消……"_s);
        if (m_onStop)
            m_onStop();
    }

    QLabel *m_text;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    bool m_stopAsked = false;
    std::function<void()> m_onStop;
};

} // namespace

Outcome runWithProgress(QWidget *parent, const QString &title, const std::function<Outcome(const WorkProgress &)> &work,
                        const std::function<void()> &onStop)
{
    WorkProgressWindow window(parent, title, onStop);
    Outcome result;
    const WorkProgress progress = [&window](const WorkStep &step) {
        // Queued to the window's thread; the window outlives the worker, which is waited for.
        QMetaObject::invokeMethod(
            &window, [&window, step] { window.showStep(step); }, Qt::QueuedConnection);
        if (stepObserver)
            stepObserver(step);
        return !window.stop;
    };
    // The worker writes result; it is read only after wait below.
    std::unique_ptr<QThread> worker(QThread::create([&] { result = work(progress); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    window.show();
    worker->start();
    // Quit by the worker's finished signal; until then every window keeps answering.
    loop.exec();
    worker->wait();
    window.hide();
    return result;
}

Outcome runOnOwnConnection(QWidget *parent, const QString &title, const Database &db, const QString &openFailed,
                           const std::function<Outcome(Database &, const WorkProgress &)> &work)
{
    const ConnectionTarget target = targetOf(db);
    auto interrupter = std::make_shared<StatementInterrupter>();
    // Gives each run its own connection name, e.g. mxstock-work-1 and then mxstock-work-2.
    static std::atomic<int> runs{0};
    const QString name = u"mxstock-work-%1"_s.arg(++runs);
    return runWithProgress(
        parent, title,
        [&](const WorkProgress &progress) {
            Database own(name);
            QString error;
            if (!openTarget(own, target, &error))
                return Outcome::warning(openFailed + error);
            interrupter->attach(own);
            const Outcome result =
                work(own, [&](const WorkStep &step) { return progress(step) && !interrupter->interrupted(); });
            interrupter->detach();
            return result;
        },
        [interrupter] { interrupter->interrupt(); });
}

void setWorkStepObserver(std::function<void(const WorkStep &)> observer)
{
    stepObserver = std::move(observer);
}

} // namespace mx
