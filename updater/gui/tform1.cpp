/*
 * Builds the updater's window and drives an UpdateSession from its buttons: check fills the file
 * list, update downloads and installs, and close quits. The session's signals update the status
 * line, the list rows and both progress bars while its calls run on the GUI thread. m_busy is set
 * around each session call, so closing is refused until the call returns. A successful update
 * closes the window and starts the client from the session's program folder.
 */
#include "updater/gui/tform1.h"

#include "updater/core/updatesession.h"
#include "updater/gui/boxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace mx::update {

namespace {
// The picture on the left: a download arrow over a box.
QPixmap sidePicture()
{
    // A 120 by 240 picture drawn in code: a rounded gradient panel, a white shaft and arrowhead
    // pointing down, and a bar below for the box.
    QPixmap pm(120, 240);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 240);
    g.setColorAt(0, QColor(40, 100, 170));
    g.setColorAt(1, QColor(110, 170, 225));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(4, 4, 112, 232, 12, 12);
    p.setBrush(Qt::white);
    p.drawRect(50, 60, 20, 50);
    p.drawPolygon(QPolygon({QPoint(35, 110), QPoint(85, 110), QPoint(60, 140)}));
    p.drawRect(30, 160, 60, 8);
    return pm;
}

// Shown in KiB so that large files stay within the bar's range.
void showProgress(QProgressBar *bar, qint64 received, qint64 total)
{
    // There are three cases. Received 0 of total 0 resets the bar, which downloadAll sends after
    // each file. An unknown total with bytes received shows a busy bar (range 0 to 0). Otherwise
    // both values are shown in KiB.
    if (total <= 0 && received == 0) {
        bar->setRange(0, 100);
        bar->setValue(0);
    } else if (total <= 0) {
        bar->setRange(0, 0);
    } else {
        // The +1 keeps the range above 0 for files under 1 KiB, which would otherwise make the bar
        // busy. For example, 3,000,000 bytes gives a range of 0 to 2930, and 1,500,000 bytes
        // received shows 1464.
        bar->setRange(0, int(total / 1024) + 1);
        bar->setValue(int(received / 1024));
    }
}
} // namespace

TForm1::TForm1(UpdateSession *session, QWidget *parent) : QMainWindow(parent), m_session(session)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Morvix软件智能在线升级程序"_s);
    // The window has a title and a close button only, at a size fixed below.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xBB, 0xC7, 0xE6)); // 15124411 as BGR
    setPalette(pal);
    setAutoFillBackground(true);

    auto *central = new QWidget(this);
    auto *image = new QLabel(central);
    image->setObjectName(u"Image1"_s);
    image->setPixmap(sidePicture());
    auto *listLabel = new QLabel(u"升级文件列表："_s, central);
    m_list = new QTreeWidget(central);
    m_list->setObjectName(u"ListView1"_s);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHeaderLabels({u"文件名"_s, u"所在服务器"_s, u"状态"_s});
    m_list->setColumnWidth(0, 150);
    m_list->setColumnWidth(1, 180);
    m_list->setColumnWidth(2, 70);
    auto *currentLabel = new QLabel(u"当前下载进度："_s, central);
    m_current = new QProgressBar(central);
    m_current->setObjectName(u"ProgressBar1"_s);
    m_current->setValue(0);
    auto *overallLabel = new QLabel(u"总体下载进度："_s, central);
    m_overall = new QProgressBar(central);
    m_overall->setObjectName(u"ProgressBar2"_s);
    m_overall->setValue(0);
    m_check = new QPushButton(u"检测更新(&C)"_s, central);
    m_check->setObjectName(u"Button1"_s);
    m_update = new QPushButton(u"开始更新(&D)"_s, central);
    m_update->setObjectName(u"Button2"_s);
    // Stays disabled until a check finds a newer version.
    m_update->setEnabled(false);
    m_close = new QPushButton(u"关闭(&X)"_s, central);
    m_close->setObjectName(u"Button3"_s);

    auto *grid = new QGridLayout(central);
    grid->addWidget(image, 0, 0, 7, 1, Qt::AlignTop);
    grid->addWidget(listLabel, 0, 1, 1, 3);
    grid->addWidget(m_list, 1, 1, 1, 3);
    grid->addWidget(currentLabel, 2, 1, 1, 3);
    grid->addWidget(m_current, 3, 1, 1, 3);
    grid->addWidget(overallLabel, 4, 1, 1, 3);
    grid->addWidget(m_overall, 5, 1, 1, 3);
    grid->addWidget(m_check, 6, 1);
    grid->addWidget(m_update, 6, 2);
    grid->addWidget(m_close, 6, 3);
    setCentralWidget(central);

    m_status = new QLabel(u"就绪..."_s, this);
    m_status->setObjectName(u"StatusBar1"_s);
    statusBar()->addWidget(m_status, 1);
    statusBar()->setSizeGripEnabled(false);

    connect(m_check, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(m_update, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(m_close, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(m_session, &UpdateSession::statusChanged, this, &TForm1::setStatus);
    connect(m_session, &UpdateSession::rowsChanged, this, &TForm1::fillList);
    // Only the state column is rewritten; the item index is the session's row index, and a missing
    // item is skipped.
    connect(m_session, &UpdateSession::rowChanged, this, [this](int row) {
        if (QTreeWidgetItem *item = m_list->topLevelItem(row))
            item->setText(2, m_session->rows().at(row).state);
    });
    connect(m_session, &UpdateSession::fileProgress, this,
            [this](qint64 got, qint64 total) { showProgress(m_current, got, total); });
    connect(m_session, &UpdateSession::overallProgress, this, [this](int done, int total) {
        // The range follows the number of files, so this bar counts files done rather than bytes.
        m_overall->setRange(0, total);
        m_overall->setValue(done);
    });
    // The window is fixed at the layout's size hint, but never smaller than 560 by 360.
    setFixedSize(sizeHint().expandedTo(QSize(560, 360)));
}

void TForm1::setStatus(const QString &text)
{
    m_status->setText(text);
    // The session's work blocks the GUI thread, so events are pumped here to paint the new text;
    // leaving out user input keeps clicks from starting another call meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::fillList()
{
    // The list is rebuilt in the session's row order each time the rows are replaced, so
    // rowChanged indexes match the items.
    m_list->clear();
    for (const FileRow &r : m_session->rows())
        m_list->addTopLevelItem(new QTreeWidgetItem({r.name, r.server, r.state}));
}

void TForm1::Button1Click()
{
    m_check->setEnabled(false);
    // Set around the call so that closing during a check is ignored.
    m_busy = true;
    const Verdict v = m_session->check();
    m_busy = false;
    m_check->setEnabled(true);
    // Update is enabled only for a plain success; errors and the info for an already current
    // version both leave it disabled.
    m_update->setEnabled(v.outcome.ok && v.outcome.kind == MessageKind::None);
    // Outcomes that carry no text show no box.
    if (!v.outcome.text.isEmpty())
        showVerdict(this, v);
}

void TForm1::Button2Click()
{
    // Without rows, update() refuses at once, so its notice is shown and no button is disabled.
    if (m_session->rows().isEmpty()) {
        showVerdict(this, m_session->update());
        return;
    }
    m_check->setEnabled(false);
    m_update->setEnabled(false);
    m_busy = true;
    const Verdict v = m_session->update();
    m_busy = false;
    showVerdict(this, v);
    if (!v.outcome) {
        // The whole update can be started again; checking waits for a restart.
        m_update->setEnabled(true);
        return;
    }
    // The window closes first, which closeEvent accepts because m_busy is clear. The client is
    // then started from the program folder, which may differ from the data folder.
    close();
    UpdateSession::startClient(m_session->programPath());
}

void TForm1::Button3Click()
{
    // Goes through closeEvent, so it does nothing while a session call is running.
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Files are being replaced: closing now would leave the work half done.
    if (m_busy)
        event->ignore();
    else
        event->accept();
}

} // namespace mx::update
