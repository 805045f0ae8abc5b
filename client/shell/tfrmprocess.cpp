#include "client/shell/tfrmprocess.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

TfrmProcess::TfrmProcess(QWidget *parent, const QString &text)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // The strip never takes the keyboard: as an ordinary window it became the active one
    // while rows loaded, and when it went the window under it was left inactive, so the
    // page's keys and shortcuts went nowhere until the user clicked it again.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(u"frmProcess"_s);
    setWindowTitle(u"下载数据"_s);
    setFixedSize(423, 39);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // 13565951 as a Windows colour value: red 255, green 255, blue 206.
    pal.setColor(QPalette::Window, QColor(255, 255, 206));
    setPalette(pal);
    auto *label = new QLabel(text, this);
    label->setObjectName(u"Label1"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 2, 6, 2);
    lay->addWidget(label);
}

void TfrmProcess::showNow()
{
    const QWidget *p = parentWidget();
    const QRect area = p ? p->window()->frameGeometry()
                         : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                             : QRect(0, 0, 800, 600));
    move(area.center() - rect().center());
    show();
    raise();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmProcess::hideAll()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmProcess *>(w) && w->isVisible())
            w->hide();
}

BusyStrip::BusyStrip(QWidget *parent) : m_strip(new TfrmProcess(parent))
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_strip->showNow();
}

BusyStrip::~BusyStrip()
{
    QApplication::restoreOverrideCursor();
    delete m_strip;
}

} // namespace mx
