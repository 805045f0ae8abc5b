#pragma once

#include <QWidget>

namespace mx {

// The please-wait strip shown around long database work: borderless, light yellow,
// centred on the desktop or on its parent, never taking the keyboard from the window under
// it. Showing it lets the pending paint events run so the strip is drawn before the work
// blocks the event loop.
class TfrmProcess : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProcess(
        QWidget *parent = nullptr,
        const QString &text = QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！ "));
    // Centres, shows and paints the strip at once.
    void showNow();
    // Hides every strip shown: a message box never opens under one (the work it stood for
    // has ended by the time anything is said about it).
    static void hideAll();
};

// Shows the strip for the lifetime of a scope: `BusyStrip busy; longWork();`.
class BusyStrip {
public:
    explicit BusyStrip(QWidget *parent = nullptr);
    ~BusyStrip();
    BusyStrip(const BusyStrip &) = delete;
    BusyStrip &operator=(const BusyStrip &) = delete;

private:
    TfrmProcess *m_strip;
};

} // namespace mx
