/*
 * Shows a goods item's packing units in a table and edits them through a small dialog.
 * PacksPanel::load sets the goods code and base unit, and reload reads the packs into m_packs and
 * the grid. The add and edit buttons open TfrmEditPack, and the delete button deletes through the
 * packs service; each reloads the grid afterwards. TfrmEditPack builds a PackInput from its
 * fields, hands it to savePack and records the stored id, which tells the panel whether to reload.
 */
#include "client/masterdata/packspanel.h"

#include "client/masterdata/inputs.h"
#include "client/masterdata/modal.h"
#include "client/shell/messages.h"
#include "core/masterdata/barcodes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

QString priceText(const std::optional<Money> &m)
{
    // An absent price shows as an empty cell or field, not as zero.
    return m ? m->toPlainString() : QString();
}

QLineEdit *addInput(QFormLayout *form, QWidget *parent, const QString &name, const QString &label)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(160);
    form->addRow(label, e);
    return e;
}

} // namespace

TfrmEditPack::TfrmEditPack(ClientContext &ctx, const masterdata::Pack &pack, const QString &baseDw, QWidget *parent)
    : TfrmBase(parent), m_ctx(ctx), m_pack(pack)
{
    setObjectName(u"frmEditPack"_s);
    setWindowTitle(u"包装单位"_s);
    auto *form = new QFormLayout;
    edtPackDw = addInput(form, this, u"edtPackDw"_s, u"包装单位"_s);
    edtPackRate = addInput(form, this, u"edtPackRate"_s,
                           u"换算数量（每包装含%1）"_s.arg(baseDw.isEmpty() ? u"基本单位"_s : baseDw));
    edtPackSN = addInput(form, this, u"edtPackSN"_s, u"包装条码"_s);
    edtPackPrice = addInput(form, this, u"edtPackPrice"_s, u"包装入库价"_s);
    edtPackOutPrice = addInput(form, this, u"edtPackOutPrice"_s, u"包装出库价"_s);
    for (QLineEdit *e : {edtPackRate, edtPackPrice, edtPackOutPrice})
        makeNumeric(e);
    // A mistyped EAN/UPC number is said at once, as in the goods dialog.
    connect(edtPackSN, &QLineEdit::editingFinished, this, [this] {
        if (const QString w = masterdata::barcodeEntryWarning(edtPackSN->text()); !w.isEmpty())
            ShowWarning(w, this);
    });
    btnSave = new QPushButton(u"保存"_s, this);
    btnSave->setObjectName(u"btnSave"_s);
    btnClose = new QPushButton(u"关闭"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    btnSave->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditPack::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    edtPackDw->setText(pack.PackDw);
    // A pack without an ID starts with an empty factor field rather than the factor's default
    // text.
    edtPackRate->setText(pack.ID ? pack.PackRate.toPlainString() : QString());
    edtPackSN->setText(pack.PackSN);
    edtPackPrice->setText(priceText(pack.PackPrice));
    edtPackOutPrice->setText(priceText(pack.PackOutPrice));
}

void TfrmEditPack::save()
{
    // The raw texts go to savePack, whose failed Outcome may name the refusing field.
    const masterdata::PackInput in{m_pack.ID,           m_pack.SpCode,          edtPackDw->text(), edtPackRate->text(),
                                   edtPackSN->text(),   edtPackPrice->text(),   edtPackOutPrice->text()};
    int id = 0;
    const Outcome o = masterdata::savePack(m_ctx.db(), in, &id);
    if (!o) {
        showOutcome(o, this);
        // o.field is matched against the object names set in the constructor, such as edtPackRate,
        // so that edit gets focus with its text selected; a name matching no edit only shows the
        // message.
        if (QLineEdit *e = findChild<QLineEdit *>(o.field)) {
            e->setFocus();
            e->selectAll();
        }
        return;
    }
    // m_stored stays 0 on a refused or cancelled save, which PacksPanel::edit reads as nothing to
    // reload.
    m_stored = id;
    accept();
}

PacksPanel::PacksPanel(ClientContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(u"pnlPacks"_s);
    // Five read-only columns, one row per entry of m_packs, so a grid row is also an index into
    // m_packs.
    grdPacks = new QTableWidget(0, 5, this);
    grdPacks->setObjectName(u"grdPacks"_s);
    grdPacks->setHorizontalHeaderLabels({u"包装单位"_s, u"换算数量"_s, u"包装条码"_s, u"包装入库价"_s, u"包装出库价"_s});
    grdPacks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPacks->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPacks->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPacks->verticalHeader()->hide();
    grdPacks->horizontalHeader()->setStretchLastSection(true);
    grdPacks->setMinimumHeight(90);
    grdPacks->setMaximumHeight(130);
    btnPackAdd = new QPushButton(u"添加包装"_s, this);
    btnPackAdd->setObjectName(u"btnPackAdd"_s);
    btnPackEdit = new QPushButton(u"修改包装"_s, this);
    btnPackEdit->setObjectName(u"btnPackEdit"_s);
    btnPackDel = new QPushButton(u"删除包装"_s, this);
    btnPackDel->setObjectName(u"btnPackDel"_s);
    lblPackHint = new QLabel(this);
    lblPackHint->setObjectName(u"lblPackHint"_s);
    for (QPushButton *b : {btnPackAdd, btnPackEdit, btnPackDel})
        b->setAutoDefault(false);
    connect(btnPackAdd, &QPushButton::clicked, this, [this] {
        masterdata::Pack p;
        p.SpCode = m_spCode;
        edit(p);
    });
    connect(btnPackEdit, &QPushButton::clicked, this, [this] {
        if (const masterdata::Pack *p = packAt(grdPacks->currentRow()))
            edit(*p);
    });
    connect(grdPacks, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const masterdata::Pack *p = packAt(row); p && m_editable)
            edit(*p);
    });
    connect(btnPackDel, &QPushButton::clicked, this, &PacksPanel::removeCurrent);
    // Keeps the edit and delete buttons in step with whether a row is current.
    connect(grdPacks, &QTableWidget::currentCellChanged, this, &PacksPanel::updateButtons);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblPackHint, 1);
    buttons->addWidget(btnPackAdd);
    buttons->addWidget(btnPackEdit);
    buttons->addWidget(btnPackDel);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(u"包装单位（如 1箱 = 24瓶，录入单据时可按包装录入，库存仍按计量单位）"_s, this);
    v->addWidget(title);
    v->addWidget(grdPacks);
    v->addLayout(buttons);
    updateButtons();
}

void PacksPanel::load(const QString &spCode, const QString &baseDw, bool editable)
{
    // Trimmed, so a code of blanks counts as a goods item not yet stored: no packs are read and
    // the panel stays read-only.
    m_spCode = spCode.trimmed();
    m_baseDw = baseDw.trimmed();
    // Example: load("A01", "瓶", false) shows A01's packs with every button disabled, and load("",
    // "瓶", true) stays read-only and shows the hint.
    m_editable = editable && !m_spCode.isEmpty();
    lblPackHint->setText(m_spCode.isEmpty() ? u"保存商品资料后可添加包装单位。"_s : QString());
    reload();
}

const masterdata::Pack *PacksPanel::packAt(int row) const
{
    return row >= 0 && row < m_packs.size() ? &m_packs[row] : nullptr;
}

void PacksPanel::reload()
{
    // Cleared before reading, so a failed read shows an empty grid rather than the previous item's
    // packs.
    m_packs.clear();
    if (!m_spCode.isEmpty()) {
        try {
            m_packs = masterdata::packsOf(m_ctx.db(), m_spCode);
        } catch (const DbError &e) {
            ShowError(e.message(), this);
        }
    }
    grdPacks->setRowCount(int(m_packs.size()));
    for (int r = 0; r < m_packs.size(); ++r) {
        const masterdata::Pack &p = m_packs[r];
        // The factor cell appends the base unit; for example, factor 24 with base unit 瓶 shows
        // 24瓶.
        const QStringList cells{p.PackDw, p.PackRate.toPlainString() + m_baseDw, p.PackSN, priceText(p.PackPrice),
                                priceText(p.PackOutPrice)};
        for (int c = 0; c < cells.size(); ++c)
            grdPacks->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (!m_packs.isEmpty())
        grdPacks->setCurrentCell(0, 0);
    updateButtons();
}

void PacksPanel::updateButtons()
{
    const bool row = packAt(grdPacks->currentRow()) != nullptr;
    btnPackAdd->setEnabled(m_editable);
    btnPackEdit->setEnabled(m_editable && row);
    btnPackDel->setEnabled(m_editable && row);
}

void PacksPanel::edit(const masterdata::Pack &pack)
{
    // Checked here too, because the add and edit buttons' handlers call this without testing the
    // flag.
    if (!m_editable)
        return;
    // The dialog keeps its own copy of the pack, so a pack taken from m_packs stays valid inside
    // it.
    TfrmEditPack dlg(m_ctx, pack, m_baseDw, this);
    runModal(&dlg);
    // Reloads only when the dialog stored something, so closing without saving leaves the grid and
    // its current row as they were.
    if (dlg.storedId())
        reload();
}

void PacksPanel::removeCurrent()
{
    const masterdata::Pack *p = packAt(grdPacks->currentRow());
    if (!m_editable || !p)
        return;
    if (!AskYesNo(u"是否真的要删除包装单位“%1”？"_s.arg(p->PackDw), this))
        return;
    const Outcome o = masterdata::deletePack(m_ctx.db(), p->ID);
    showOutcome(o, this);
    reload();
}

} // namespace mx
