/*
 * Builds the fixed-width About dialog and registers it as the TfrmAbout dialog runner. It holds a
 * painted picture, the product title with the short version, the full version, a clickable web
 * link, support contacts, a legal note and an OK button.
 */
#include "client/shell/tfrmabout.h"

#include "client/shell/launcher.h"
#include "client/shell/moduleregistry.h"
#include "core/data/helpers.h"
#include "core/data/sysparams.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {
QPixmap aboutPicture()
{
    // Drawn in code at 96 by 96 pixels; the rounded tile leaves a 4-pixel transparent margin on
    // each side (4 + 88 + 4 = 96).
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 96, 96);
    g.setColorAt(0, QColor(30, 90, 160));
    g.setColorAt(1, QColor(90, 160, 220));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(4, 4, 88, 88, 14, 14);
    // Three stacked crates: the warehouse.
    p.setBrush(QColor(255, 220, 140));
    p.drawRect(22, 52, 24, 22);
    p.drawRect(50, 52, 24, 22);
    // The top crate is centred over the two below: 36 to 60 has the same middle, 48, as the 22 to
    // 74 span of the bottom pair.
    p.drawRect(36, 26, 24, 22);
    return pm;
}
} // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(u"frmAbout"_s);
    setWindowTitle(u"关于"_s);
    // Title and close button only, plus the fixed-size hint, so the dialog offers no minimise or
    // maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *image = new QLabel(this);
    image->setObjectName(u"Image1"_s);
    image->setPixmap(aboutPicture());
    auto *title = new QLabel(u"Morvix仓库管理软件 "_s + GetShortVersion(), this);
    title->setObjectName(u"lblTitle"_s);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    auto *versionCaption = new QLabel(u"详细版本号："_s, this);
    auto *version = new QLabel(GetFullVersion(), this);
    version->setObjectName(u"lblVersion"_s);
    // The same address serves as the link target and its text; a click goes through openAddress,
    // which warns in this dialog when no handler exists.
    auto *link = new QLabel(u"<a href=\"%1\">%1</a>"_s.arg(vendor::WebSite), this);
    link->setObjectName(u"lblWeb"_s);
    link->setCursor(Qt::PointingHandCursor);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(link, &QLabel::linkActivated, this, [this](const QString &url) { openAddress(QUrl(url), this); });
    auto *contacts = new QLabel(u"技术支持QQ："_s + vendor::SupportQQ1 + u"\n售后服务QQ："_s + vendor::SupportQQ2, this);
    contacts->setObjectName(u"lblContact"_s);
    auto *legal = new QLabel(u"本软件受著作权法保护。未经许可，不得复制、传播或用于商业再发行。"_s, this);
    legal->setObjectName(u"lblLegal"_s);
    legal->setWordWrap(true);
    auto *ok = new QPushButton(u"确定(&Y)"_s, this);
    ok->setObjectName(u"btnOK"_s);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *text = new QGridLayout;
    text->addWidget(title, 0, 0, 1, 2);
    text->addWidget(versionCaption, 1, 0);
    text->addWidget(version, 1, 1);
    text->addWidget(link, 2, 0, 1, 2);
    text->addWidget(contacts, 3, 0, 1, 2);
    auto *top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    // Stretch 1 gives the text column all extra width, keeping the picture at its own size.
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(legal);
    lay->addLayout(buttons);
    // The width is fixed at 420 and the legal note wraps, so the height follows the text.
    setFixedWidth(420);
}

namespace {
// The runner ignores the context and the kind argument and shows the dialog modally under the
// given parent.
const DialogRegistrar registerAbout(u"TfrmAbout"_s, [](ClientContext &, QWidget *parent, int) {
    TfrmAbout dlg(parent);
    dlg.exec();
});
} // namespace

} // namespace mx
