/*
 * Builds the three-page system settings dialog and moves each page's values between its widgets
 * and the syssettings store. The company page uses the database; the decimals and switches pages
 * use storage under the application path. A page is known by its tab caption: MainPageChange and
 * btnSaveClick compare activeCaption with the page constants, so a page loads when it becomes
 * current and only the current page is saved. Saving the switches also copies the switches that
 * take effect at once into the context's SysParams, and adds a restart note when a start-up switch
 * changed.
 */
#include "client/admin/tfrmsysset.h"

#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "core/admin/systemsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// These captions name the tabs and also identify them in MainPageChange and btnSaveClick, so the
// tab text and the comparisons always stay equal.
const QString PageCompany = u"企业信息设置"_s;
const QString PageFloat = u"小数点设置"_s;
const QString PageSwitches = u"系统参数"_s;
// The note begins with a comma because it is appended to a success text.
const QString RestartNote = u"，重新启动程序后生效。"_s;

// A combo of "0" to "8" that can only be picked from, never typed into.
QComboBox *decimalsCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    // Item i shows the number i, so the current index is the number of decimals: index 3 shows "3"
    // and is saved as 3.
    for (int i = 0; i <= 8; ++i)
        c->addItem(QString::number(i));
    return c;
}

} // namespace

TfrmSysSet::TfrmSysSet(ClientContext &ctx, QWidget *parent) : TfrmBase(parent), m_ctx(ctx)
{
    setObjectName(u"frmSysSet"_s);
    setWindowTitle(u"系统设置"_s);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"MainPage"_s);

    auto *company = new QWidget;
    company->setObjectName(u"tbCompany"_s);
    auto *cf = new QFormLayout(company);
    // m_company is filled by position and read and saved by the same index, so this order must
    // match the element order of syssettings::Company.
    const std::array<std::pair<const char *, QString>, 9> edits{{{"edtName", u"企业名称"_s},
                                                                 {"edtAddr", u"联系地址"_s},
                                                                 {"edtMan", u"联系人"_s},
                                                                 {"edtPhone", u"联系电话"_s},
                                                                 {"edtFax", u"传真"_s},
                                                                 {"edtEmail", u"电子邮箱"_s},
                                                                 {"edtYB", u"邮政编码"_s},
                                                                 {"edtURL", u"企业网址"_s},
                                                                 {"edtNote", u"企业描述"_s}}};
    for (size_t i = 0; i < edits.size(); ++i) {
        m_company[i] = new QLineEdit(company);
        m_company[i]->setObjectName(QString::fromLatin1(edits[i].first));
        cf->addRow(edits[i].second, m_company[i]);
    }
    m_pages->addTab(company, PageCompany);

    auto *floats = new QWidget;
    floats->setObjectName(u"tbFloat"_s);
    auto *ff = new QFormLayout(floats);
    m_price = decimalsCombo(floats, "cbbPrice");
    m_count = decimalsCombo(floats, "cbbCnt");
    m_money = decimalsCombo(floats, "cbbMoney");
    ff->addRow(u"单价小数位数 "_s, m_price);
    ff->addRow(u"数量小数位数 "_s, m_count);
    ff->addRow(u"金额小数位数 "_s, m_money);
    ff->addRow(new QLabel(
        u"提示：建议在系统正式开帐前设置好小数位数，使用过程中设置小数点\n位数会影响已录入单据的小数点位数。"_s,
        floats));
    m_pages->addTab(floats, PageFloat);

    auto *switches = new QWidget;
    switches->setObjectName(u"tbSysSet"_s);
    auto *sl = new QVBoxLayout(switches);
    // In the order of syssettings::SwitchKeys.
    const std::array<std::pair<const char *, QString>, 7> boxes{{{"btnOutTip", u"退出系统时不显示提示信息框"_s},
                                                                 {"btnZero", u"不允许负库存"_s},
                                                                 {"btnIfOut", u"当商品库存小于等于零时不允许出库"_s},
                                                                 {"btnWarning", u"启动商品库存警报"_s},
                                                                 {"btnUpUser", u"记住上次登陆的用户名"_s},
                                                                 {"btnAutoBackup", u"退出系统时自动备份当前账套"_s},
                                                                 {"btnShowZero", u"不显示库存数量为0的记录"_s}}};
    // The check boxes are indexed like the switches read and saved, so boxes[i] must stay in step
    // with element i of syssettings::Switches.
    for (size_t i = 0; i < boxes.size(); ++i) {
        m_switches[i] = new QCheckBox(boxes[i].second, switches);
        m_switches[i]->setObjectName(QString::fromLatin1(boxes[i].first));
        sl->addWidget(m_switches[i]);
    }
    auto *capitalsRow = new QFormLayout;
    m_capitals = new QComboBox(switches);
    m_capitals->setObjectName(u"cbbCapitals"_s);
    m_capitals->setEditable(false);
    // Item i is CapitalsForm(i), so the combo index converts straight to and from the stored form.
    for (int i = 0; i < CapitalsFormCount; ++i)
        m_capitals->addItem(capitalsFormName(CapitalsForm(i)));
    capitalsRow->addRow(syssettings::CapitalsCaption, m_capitals);
    sl->addLayout(capitalsRow);
    sl->addStretch();
    m_pages->addTab(switches, PageSwitches);

    auto *save = new QPushButton(u"保存(&S)"_s, this);
    save->setObjectName(u"btnSave"_s);
    auto *close = new QPushButton(u"关闭(&C)"_s, this);
    close->setObjectName(u"btnClose"_s);
    connect(save, &QPushButton::clicked, this, &TfrmSysSet::btnSaveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    // The size is fixed at the layout's hint, but never smaller than 460 by 380.
    setFixedSize(sizeHint().expandedTo(QSize(460, 380)));

    // The first page is loaded by hand, and the signal is connected afterwards, so the initial
    // load runs exactly once.
    m_pages->setCurrentIndex(0);
    MainPageChange();
    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmSysSet::MainPageChange);
}

QString TfrmSysSet::activeCaption() const
{
    // The caption is trimmed before it is compared with the page constants.
    return m_pages->tabText(m_pages->currentIndex()).trimmed();
}

void TfrmSysSet::MainPageChange()
{
    const QString page = activeCaption();
    // A caption that matches no constant loads nothing.
    if (page == PageCompany) {
        const syssettings::Company c = syssettings::readCompany(m_ctx.db());
        for (size_t i = 0; i < c.size(); ++i)
            m_company[i]->setText(c[i]);
    } else if (page == PageFloat) {
        const syssettings::Decimals d = syssettings::readDecimals(m_ctx.params.AppPath);
        m_price->setCurrentIndex(d.price);
        m_count->setCurrentIndex(d.count);
        m_money->setCurrentIndex(d.money);
    } else if (page == PageSwitches) {
        const syssettings::Switches s = syssettings::readSwitches(m_ctx.params.AppPath);
        for (size_t i = 0; i < s.size(); ++i)
            m_switches[i]->setChecked(s[i]);
        m_capitals->setCurrentIndex(int(syssettings::readCapitalsForm(m_ctx.params.AppPath)));
    }
}

void TfrmSysSet::btnSaveClick()
{
    const QString page = activeCaption();
    // Only the active page is written; other pages keep whatever they held before, even if they
    // were edited.
    Outcome o;
    if (page == PageCompany) {
        syssettings::Company c;
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = m_company[i]->text().trimmed();
        o = syssettings::saveCompany(m_ctx.db(), c);
    } else if (page == PageFloat) {
        // The open windows keep the formats they were built with.
        o = syssettings::saveDecimals(m_ctx.params.AppPath,
                                      {m_price->currentIndex(), m_count->currentIndex(), m_money->currentIndex()});
        // The restart note is added only after a successful save.
        if (o)
            o.text += RestartNote;
    } else if (page == PageSwitches) {
        syssettings::Switches s{};
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = m_switches[i]->isChecked();
        // The stored switches are read before saving so that a change to a start-up switch can be
        // detected.
        const syssettings::Switches before = syssettings::readSwitches(m_ctx.params.AppPath);
        o = syssettings::saveSwitches(m_ctx.params.AppPath, s, CapitalsForm(m_capitals->currentIndex()));
        if (o) {
            // The stock blocks, the exit question, the backup at exit and the stock view's
            // zero rows hold at once; the stock warning and the remembered login name belong
            // to the start.
            SysParams &p = m_ctx.params;
            // The capitals form changes no stored data: printing and the designer's
            // preview use it at once.
            p.CapitalsForm = m_capitals->currentIndex();
            // One entry per switch index, in SwitchKeys order; null marks the stock warning and
            // the remembered login name, which are only applied live by the start. For example,
            // ticking 不允许负库存 sets IfZeroStock to 1 at once with no note, while turning on 启动商品库存警报
            // when it was stored off (s[3] true, before[3] false) sets atStart and adds the
            // restart note.
            int *const values[] = {&p.OutIfTip, &p.IfZeroStock, &p.NoOutStock, nullptr, nullptr, &p.AutoBackup,
                                   &p.ShowZero};
            bool atStart = false;
            for (size_t i = 0; i < s.size(); ++i) {
                if (values[i])
                    *values[i] = s[i] ? 1 : 0;
                else if (s[i] != before[i])
                    atStart = true;
            }
            if (atStart)
                o.text += RestartNote;
        }
    }
    showOutcome(o, this);
    // Focus moves to the widget that the outcome names, if there is one.
    if (!o.field.isEmpty())
        if (auto *w = findChild<QWidget *>(o.field))
            w->setFocus();
}

namespace {
const DialogRegistrar registerSysSet(u"TfrmSysSet"_s, [](ClientContext &ctx, QWidget *parent, int) {
    TfrmSysSet dlg(ctx, parent);
    dlg.exec();
});
} // namespace

} // namespace mx
