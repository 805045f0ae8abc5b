/*
 * Serves the home page: a QTextBrowser that shows nav/index.html and passes every link click to
 * UIWebBeforeNavigate2. That method tests the address against markerTable in order. A marker
 * naming a menu item chooses that item through the main window when the operator's rights allow
 * it; a special marker opens a fixed web address or starts a program configured in SysSet.ini. An
 * address that no marker claims is followed by navigate, inside the browser or through
 * openAddress. On every show, showFirstSteps splices a numbered setup list from admin::firstSteps
 * into the home page HTML. The page refuses close events and done, so it stays open.
 */
#include "client/shell/tfrmui.h"

#include "client/shell/launcher.h"
#include "client/shell/messages.h"
#include "client/shell/tfrmmain.h"
#include "core/admin/firststeps.h"
#include "core/data/inifile.h"
#include "core/data/settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// The action of a marker that names no menu item; markers that do name one carry None.
enum class Special { None, Online, Video, WebSite, WebShop, Notepad, Calculator };

struct Marker {
    QString text;
    QString item; // the menu item it clicks, or empty
    Special special;
};

// The markers in the order they are tested: the first contained in the address decides,
// so "$zlcustomclass$" must stay before "$zlcustom$" and "$mx" catches every "$mx...".
const std::vector<Marker> &markerTable()
{
    // A function-local static, built once on first use and shared by markers and
    // UIWebBeforeNavigate2.
    static const std::vector<Marker> t{
        {u"$ckdb$"_s, u"mmCKDB"_s, Special::None},
        {u"$online$"_s, {}, Special::Online},
        {u"$video$"_s, {}, Special::Video},
        {u"$out$"_s, u"mmOut"_s, Special::None},
        {u"$zlbank$"_s, u"mmBank"_s, Special::None},
        {u"$zlpinpai$"_s, u"mmPinPai"_s, Special::None},
        {u"$zlkg$"_s, u"mmkg"_s, Special::None},
        {u"$zlcolor$"_s, u"mmColor"_s, Special::None},
        {u"$zlemployeeclass$"_s, u"mmEmpClass"_s, Special::None},
        {u"$zlcustomclass$"_s, u"mmCustomClass"_s, Special::None},
        {u"$zlspclass$"_s, u"mmSpClass"_s, Special::None},
        {u"$zlfeeclass$"_s, u"mmFeeClass"_s, Special::None},
        {u"$zlckinfo$"_s, u"mmCkInfo"_s, Special::None},
        {u"$zlemployee$"_s, u"mmEmp"_s, Special::None},
        {u"$zlcustom$"_s, u"mmCustom"_s, Special::None},
        {u"$zlspinfo$"_s, u"mmSpInfo"_s, Special::None},
        {u"$ckjh$"_s, u"mmCKJH"_s, Special::None},
        {u"$ckth$"_s, u"mmCKTH"_s, Special::None},
        {u"$sxch$"_s, u"mmSXCH"_s, Special::None},
        {u"$sxth$"_s, u"mmSXTH"_s, Special::None},
        {u"$sprk$"_s, u"mmRKDJ"_s, Special::None},
        {u"$spck$"_s, u"mmCKDJ"_s, Special::None},
        {u"$kcpd$"_s, u"mmKCPD"_s, Special::None},
        {u"$viewstock$"_s, u"mmViewStock"_s, Special::None},
        {u"$srdj$"_s, u"mmSRDJ"_s, Special::None},
        {u"$zcdj$"_s, u"mmZCDJ"_s, Special::None},
        {u"$jhfk$"_s, u"mmCKFK"_s, Special::None},
        {u"$sxsk$"_s, u"mmSXSK"_s, Special::None},
        {u"$operMan$"_s, u"mmOperMan"_s, Special::None},
        {u"$sysset$"_s, u"mmSysSet"_s, Special::None},
        {u"$redb$"_s, u"mmRest"_s, Special::None},
        {u"$bakdb$"_s, u"mmBackup"_s, Special::None},
        {u"$ysmoney$"_s, u"mmYSCount"_s, Special::None},
        {u"$yfmoney$"_s, u"mmYfCount"_s, Special::None},
        {u"$spinout$"_s, u"mmInOutDetail"_s, Special::None},
        {u"$overview$"_s, u"mmOverview"_s, Special::None},
        {u"sub7.html"_s, u"mmOut"_s, Special::None},
        {u"$mx"_s, {}, Special::WebSite},
        {u"$taobao$"_s, {}, Special::WebShop},
        {u"$linkmx$"_s, u"N26"_s, Special::None}, // the mail dialog under its menu item's rights
        {u"$notedpad$"_s, {}, Special::Notepad},
        {u"$cale$"_s, {}, Special::Calculator},
        {u"$scrk$"_s, u"mmSCRK"_s, Special::None},
        {u"$lrrk$"_s, u"mmLRRK"_s, Special::None},
        {u"$jhrk$"_s, u"mmJHRK"_s, Special::None},
        {u"$jchr$"_s, u"mmJCRK"_s, Special::None},
        {u"$gyghsum$"_s, u"mmGYSum"_s, Special::None},
        {u"$gyghdetail$"_s, u"mmGYDetail"_s, Special::None},
        {u"$spcksum$"_s, u"mmSPSum"_s, Special::None},
        {u"$spckdetail$"_s, u"mmSPDetail"_s, Special::None},
        {u"$deptscrksum$"_s, u"mmDeptSCSum"_s, Special::None},
        {u"$deptscrkdetail$"_s, u"mmDeptSCDetail"_s, Special::None},
        {u"$lrrksum$"_s, u"mmSPLRSum"_s, Special::None},
        {u"$lrrkdetail$"_s, u"mmSpLRDetail"_s, Special::None},
        {u"$lrch$"_s, u"mmLRCH"_s, Special::None},
        {u"$jhch$"_s, u"mmJHCK"_s, Special::None},
        {u"$jrhc$"_s, u"mmJRHC"_s, Special::None},
        {u"$khsxsum$"_s, u"mmKhSXSum"_s, Special::None},
        {u"$khsxdetail$"_s, u"mmKhSXDetail"_s, Special::None},
        {u"$spsxsum$"_s, u"mmSPSXSum"_s, Special::None},
        {u"$spsxdetail$"_s, u"mmSPSXDetail"_s, Special::None},
        {u"$deptlrsum$"_s, u"mmDeptLrCKSum"_s, Special::None},
        {u"$deptlrdetail$"_s, u"mmDeptLrCKDetail"_s, Special::None},
        {u"$splrsum$"_s, u"mmSpLrcksum"_s, Special::None},
        {u"$splrdetail$"_s, u"mmSpLrCKDetail"_s, Special::None},
        {u"$gythsum$"_s, u"mmGYTHSum"_s, Special::None},
        {u"$gythdetail$"_s, u"mmGYTHDetail"_s, Special::None},
        {u"$khstsum$"_s, u"mmKHSTSum"_s, Special::None},
        {u"$spstsum$"_s, u"mmSPSTSum"_s, Special::None},
        {u"$spscrksum$"_s, u"mmSpSCSum"_s, Special::None},
    };
    return t;
}

} // namespace

QStringList TfrmUI::markers()
{
    // The texts come out in table order, which is the order in which they are tested.
    QStringList out;
    for (const Marker &m : markerTable())
        out << m.text;
    return out;
}

// m_main may be null; clickItem then refuses every menu link with a warning.
TfrmUI::TfrmUI(ClientContext &ctx, TfrmMain *main) : TfrmBase(nullptr), m_ctx(ctx), m_main(main)
{
    setObjectName(u"frmUI"_s);
    setWindowTitle(u"软件首页"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    UIWeb = new QTextBrowser(this);
    UIWeb->setObjectName(u"UIWeb"_s);
    UIWeb->setFrameShape(QFrame::NoFrame);
    // Every link comes to us first; we decide whether it is followed.
    UIWeb->setOpenLinks(false);
    UIWeb->setOpenExternalLinks(false);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(UIWeb);
    // Only a link that no marker claims is followed, through navigate.
    connect(UIWeb, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (!UIWebBeforeNavigate2(url))
            navigate(url);
    });
}

void TfrmUI::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // m_loaded makes the home page load once, on the first show. If the home address itself
    // contains a marker, that marker's action runs instead, the browser stays empty, and
    // showFirstSteps is skipped on that show.
    if (!m_loaded) {
        m_loaded = true;
        const QUrl home = QUrl::fromLocalFile(m_ctx.params.programDir() + u"nav/index.html"_s);
        if (UIWebBeforeNavigate2(home))
            return;
        UIWeb->setSource(home);
    }
    // Later shows refresh the steps, so a step finished in the meantime gets its mark.
    showFirstSteps();
}

namespace {

// The place of the "开始使用" list in nav/index.html.
const QString StepsPlace = u"<!--firststeps-->"_s;

QString firstStepsHtml(const std::vector<admin::FirstStep> &steps)
{
    // No steps give an empty block, which replaces the placeholder with nothing.
    if (steps.empty())
        return {};
    QString html = u"<table width=\"100%\" cellspacing=\"8\" cellpadding=\"0\"><tr><td>"
                   u"<table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\" border=\"0\" bgcolor=\"#fff7e8\">"
                   u"<tr><td class=\"head\" bgcolor=\"#c8781e\">开始使用</td></tr><tr><td class=\"links\">"
                   u"这个账套还没有仓库或货品。按下面的顺序做好准备，就可以开始录入单据：<br>"_s;
    // Steps are numbered from 1 in the order given. The caption is HTML-escaped, while the link is
    // inserted as it stands.
    int n = 0;
    for (const admin::FirstStep &s : steps) {
        html += QString::number(++n) + u". <a href=\""_s + s.link + u"\">"_s + s.caption.toHtmlEscaped() + u"</a>"_s;
        if (s.done)
            html += u" <font color=\"#2e8b57\">✓ 已完成</font>"_s;
        html += u"<br>"_s;
    }
    return html + u"</td></tr></table></td></tr></table>"_s;
}

} // namespace

void TfrmUI::showFirstSteps()
{
    const QUrl home = QUrl::fromLocalFile(m_ctx.params.programDir() + u"nav/index.html"_s);
    // This works only while the browser's source is the home page; after a link has been followed,
    // the shown page is left alone.
    if (UIWeb->source() != home)
        return;
    std::vector<admin::FirstStep> steps;
    try {
        // A DbError leaves steps empty, so the block is empty as well.
        steps = admin::firstSteps(m_ctx.db());
    } catch (const DbError &) {
        // The guide is a help, not the data: the page shows without it.
    }
    const QString block = firstStepsHtml(steps);
    // An unchanged block skips rereading the file and resetting the browser. m_stepsShown starts
    // empty, so an empty block on the first show also skips, and the page as loaded by setSource
    // stays.
    if (block == m_stepsShown)
        return;
    QFile file(home.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The file is read fresh each time and the placeholder is replaced in the unchanged text, so
    // an older block never lingers.
    QString html = QString::fromUtf8(file.readAll());
    // Without the placeholder nothing changes and m_stepsShown keeps its old value, so the next
    // show tries again.
    if (!html.contains(StepsPlace))
        return;
    m_stepsShown = block;
    html.replace(StepsPlace, block);
    // The source stays the home page: its links and pictures resolve as before.
    UIWeb->setHtml(html);
}

void TfrmUI::navigate(const QUrl &url)
{
    // Relative links resolve against the current page: "sub.html" clicked on nav/index.html
    // becomes nav/sub.html and stays in the browser. A target with another scheme, such as http,
    // goes to openAddress.
    const QUrl target = UIWeb->source().resolved(url);
    if (target.isLocalFile() || target.scheme().isEmpty())
        UIWeb->setSource(target);
    else
        openAddress(target, this);
}

void TfrmUI::closeEvent(QCloseEvent *event)
{
    // The close request is refused and never reaches TfrmBase.
    event->ignore();
}

// accept and reject end in done, so with this empty body they leave the page shown too.
void TfrmUI::done(int)
{
    // Escape and the like never close the home page.
}

void TfrmUI::clickItem(const QString &itemName)
{
    // Only the rights decide: the registers whose menu items are hidden (fee items, bank
    // accounts) are reached through their links, as the finance bills need them.
    if (m_main && m_main->itemAllowed(itemName))
        m_main->chooseMenuItem(itemName);
    else
        ShowWarning(u"没有分配此权限。"_s, this);
}

void TfrmUI::startConfiguredProgram(const QString &key, const QString &fallback)
{
    // The programs to start are settings, not fixed paths: [Programs] in SysSet.ini.
    IniFile ini(sysset::path(m_ctx.params.AppPath));
    // The value is trimmed; if it ends up empty, or startProgram fails, the warning names the key
    // to set.
    ini.load();
    const QString program = ini.readString(u"Programs"_s, key, fallback).trimmed();
    if (program.isEmpty() || !startProgram(program))
        ShowWarning(u"无法启动程序“"_s + program + u"”，请在 SysSet.ini 的 [Programs] 中设置 "_s + key + u"。"_s, this);
}

bool TfrmUI::UIWebBeforeNavigate2(const QUrl &url)
{
    // Both the raw and the percent-decoded address are tested, so a marker matches whether or not
    // it arrives encoded; "%24ckdb%24" decodes to "$ckdb$".
    const QString raw = url.toString();
    const QString address = QUrl::fromPercentEncoding(raw.toUtf8());
    for (const Marker &m : markerTable()) {
        if (!address.contains(m.text) && !raw.contains(m.text))
            continue;
        // A menu item takes precedence over the special. true is returned even when the rights
        // refuse it, so the browser never follows a marker link.
        if (!m.item.isEmpty()) {
            clickItem(m.item);
            return true;
        }
        // Web markers open addresses through openAddress. Notepad and Calculator start the program
        // set under their key, falling back to the named GNOME program.
        switch (m.special) {
        case Special::Online:
            openAddress(qqChatAddress(vendor::SupportQQ1), this);
            break;
        case Special::Video:
            openAddress(QUrl(vendor::TutorialPage), this);
            break;
        case Special::WebSite:
            openAddress(QUrl(vendor::WebSite), this);
            break;
        case Special::WebShop:
            openAddress(QUrl(vendor::WebShop), this);
            break;
        case Special::Notepad:
            startConfiguredProgram(u"Notepad"_s, u"gnome-text-editor"_s);
            break;
        case Special::Calculator:
            startConfiguredProgram(u"Calculator"_s, u"gnome-calculator"_s);
            break;
        case Special::None:
            break;
        }
        // Every matched marker returns true, None included, so the caller does not navigate.
        return true;
    }
    // No marker matched: the caller loads the address itself.
    return false;
}

} // namespace mx
