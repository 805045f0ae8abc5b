/*
 * Builds and runs the edit dialog of any register from its RegisterDef. buildInputs creates one
 * control per input field, lays them out two to a grid row and records each one in m_controls by
 * column name. collect and fill move values between those controls and a Record, while the
 * RegisterService m_svc checks, loads and stores. AddRecord, EditRecord and ViewRecord set the
 * base mode, then default or load the inputs and show the dialog modally. InsertRecord and
 * UpdateRecord store the collected inputs and append the key to m_stored. The goods register also
 * gets a PacksPanel for its packing units.
 */
#include "client/masterdata/tfrmeditregister.h"

#include "core/masterdata/barcodes.h"

#include "client/masterdata/inputs.h"
#include "client/masterdata/modal.h"
#include "client/masterdata/packspanel.h"
#include "client/masterdata/pickerwindows.h"
#include "client/masterdata/tfrmclassselect.h"
#include "client/masterdata/tfrmgroup.h"
#include "client/shell/messages.h"
#include "core/data/schema.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;

namespace mx {

namespace {

// The goods dialog's combo boxes that open a pick list when dropped down.
int pickListOf(const QString &control)
{
    // The nonzero result is the kind passed to TfrmGroup::load; 0 means the control opens no pick
    // list.
    if (control == u"cbbColor"_s)
        return 1;
    if (control == u"cbbPinPai"_s)
        return 2;
    if (control == u"edtKg"_s)
        return 3;
    return 0;
}

// The warehouse dialog's inputs filled from the employee picker.
bool picksEmployee(const QString &control)
{
    return control == u"edtCKMan"_s || control == u"edtLinkMan"_s;
}

// Drops a leading 'T', so the window class "TfrmEditSp" becomes the object name "frmEditSp".
QString objectNameOf(const QString &windowClass)
{
    return windowClass.startsWith(u'T') ? windowClass.mid(1) : windowClass;
}

} // namespace

TfrmEditRegister::TfrmEditRegister(ClientContext &ctx, const RegisterDef &def, QWidget *parent)
    : TfrmBaseBaseInfoInput(ctx, parent), m_def(def), m_svc(ctx.db(), def)
{
    setObjectName(objectNameOf(def.dialogClass));
    setWindowTitle(def.dialogCaption);
    buildInputs();
}

void TfrmEditRegister::buildInputs()
{
    QGridLayout *grid = inputLayout();
    QStringList required;
    for (const auto &r : m_def.required)
        required << r.field;
    // Two inputs per row, label before input; the memo takes a row of its own.
    int row = 0, col = 0;
    QWidget *previous = nullptr;
    for (const InputField &in : m_def.inputs) {
        QLabel *label = nullptr;
        QWidget *control = nullptr;
        QWidget *cell = nullptr;
        // The code input already exists in the base dialog (lblCode, edtCode). It is reused with
        // only its label text set, and it skips the control building below, keeping its own object
        // name.
        if (in.control == u"edtCode"_s) {
            label = lblCode;
            label->setText(in.label);
            control = edtCode;
        } else {
            label = new QLabel(in.label, this);
            label->setObjectName(u"lbl"_s + in.field);
        }
        if (!control) {
            // A ChoiceBox is used when the definition lists choices, and also when the control
            // opens a pick list even with no choices.
            if (!in.choices.isEmpty() || pickListOf(in.control)) {
                auto *box = new ChoiceBox(this);
                box->addItems(in.choices);
                if (const int kind = pickListOf(in.control)) {
                    // The drop opens TfrmGroup for the kind, but only runs it when load succeeds.
                    // The box text changes only when FClassName is non-empty, so a cancelled pick
                    // keeps the shown text.
                    box->setDropHandler([this, box, kind] {
                        TfrmGroup dlg(m_ctx, this);
                        if (dlg.load(kind))
                            runModal(&dlg);
                        if (!dlg.FClassName.isEmpty())
                            box->setShownText(dlg.FClassName);
                    });
                }
                control = box;
            } else if (in.kind == FieldKind::Date) {
                auto *date = new QDateEdit(this);
                date->setDisplayFormat(u"yyyy-MM-dd"_s);
                date->setCalendarPopup(true);
                date->setDate(QDate::currentDate());
                control = date;
            } else if (in.control.startsWith(u"mm"_s)) {
                auto *memo = new QPlainTextEdit(this);
                memo->setTabChangesFocus(true);
                memo->setFixedHeight(60);
                control = memo;
            } else {
                auto *edit = new QLineEdit(this);
                if (in.numeric)
                    makeNumeric(edit);
                if (in.kind == FieldKind::Class)
                    edit->setReadOnly(true); // filled by the class selection only
                if (in.field == u"SpSN"_s) {
                    // A mistyped EAN/UPC number is said at once; it may still be saved (a
                    // supplier's code is what it is), but no scanner would read it back.
                    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
                        // Read-only inputs (the view mode) get no barcode warning.
                        if (edit->isReadOnly())
                            return;
                        if (const QString w = masterdata::barcodeEntryWarning(edit->text()); !w.isEmpty())
                            ShowWarning(w, this);
                    });
                }
                control = edit;
            }
            control->setObjectName(in.control);
        }
        // Labels of required fields are shown in red.
        if (required.contains(in.field))
            label->setStyleSheet(u"color: red;"_s);
        // ">>" beside the class input and the warehouse's keeper and contact
        QPushButton *more = nullptr;
        if (in.kind == FieldKind::Class) {
            more = new QPushButton(u">>"_s, this);
            more->setObjectName(u"btnAddCls"_s);
            // The chosen class replaces the text unchanged, so closing the selection dialog
            // empties the input.
            connect(more, &QPushButton::clicked, this, [this, control] {
                static_cast<QLineEdit *>(control)->setText(chooseClass(m_ctx, m_def.classTable, this));
            });
        } else if (picksEmployee(in.control)) {
            more = new QPushButton(u">>"_s, this);
            more->setObjectName(in.control == u"edtCKMan"_s ? u"btnCKMan"_s : u"btnLinkMan"_s);
            // The employee picker overwrites the input only when it returns a name.
            connect(more, &QPushButton::clicked, this, [this, control] {
                const QString name = pickEmployeeName(m_ctx, this);
                if (!name.isEmpty())
                    static_cast<QLineEdit *>(control)->setText(name);
            });
        }
        if (more) {
            more->setAutoDefault(false);
            more->setFixedWidth(32);
            auto *box = new QWidget(this);
            auto *h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(2);
            // Reparenting the control into the box lets one grid cell hold both the control and
            // its ">>" button.
            control->setParent(box);
            h->addWidget(control);
            h->addWidget(more);
            cell = box;
        } else {
            cell = control;
        }
        control->setMinimumWidth(160);
        // A memo, or the only input of a register, spans three grid columns and takes a row of its
        // own. For example, with inputs A, B, memo M and C: A goes to (0,0); B goes to (0,2); M
        // goes to row 1 spanning columns 1–3; C starts row 2.
        const bool wide = qobject_cast<QPlainTextEdit *>(control) || m_def.inputs.size() == 1;
        if (wide && col != 0) {
            ++row;
            col = 0;
        }
        grid->addWidget(label, row, col * 2);
        grid->addWidget(cell, row, col * 2 + 1, 1, wide ? 3 : 1);
        if (wide || col == 1) {
            ++row;
            col = 0;
        } else {
            col = 1;
        }
        // Tab order follows the order of creation.
        if (previous)
            setTabOrder(previous, control);
        previous = control;
        // collect, fill and focusField find controls by field name through this map.
        m_controls.insert(in.field, control);
    }
    // The panel starts on a fresh row when the last row is half filled, and spans all four grid
    // columns.
    if (m_def.id == RegisterId::Goods) {
        // A goods item's packing units, kept apart from its own inputs and stored as they
        // are edited (each is a row of its own).
        if (col != 0)
            ++row;
        m_packs = new PacksPanel(m_ctx, this);
        grid->addWidget(m_packs, row, 0, 1, 4);
        if (previous)
            setTabOrder(previous, m_packs->grdPacks);
        // Tab continues from the panel's delete button to Save.
        previous = m_packs->btnPackDel;
    }
    if (previous)
        setTabOrder(previous, btnSave);
}

// Reads each input by widget type. A ChoiceBox matches QComboBox here and gives its currentText. A
// field without a control matches no branch and is left out of the record.
Record TfrmEditRegister::collect() const
{
    Record r;
    for (const InputField &in : m_def.inputs) {
        QWidget *w = m_controls.value(in.field);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            r.insert(in.field, e->text());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            r.insert(in.field, c->currentText());
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            r.insert(in.field, d->date());
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            r.insert(in.field, m->toPlainText());
    }
    return r;
}

// Text values are trimmed. An invalid or missing date shows today's date.
void TfrmEditRegister::fill(const Record &record)
{
    for (const InputField &in : m_def.inputs) {
        QWidget *w = m_controls.value(in.field);
        const QVariant v = record.value(in.field);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(v.toString().trimmed());
        else if (auto *c = qobject_cast<ChoiceBox *>(w))
            c->setShownText(v.toString().trimmed());
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            d->setDate(v.toDate().isValid() ? v.toDate() : QDate::currentDate());
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setPlainText(v.toString().trimmed());
    }
}

// Only inputs with choices are touched; each shows its definition's emptyValue.
void TfrmEditRegister::setDefaults()
{
    for (const InputField &in : m_def.inputs)
        if (!in.choices.isEmpty())
            if (auto *c = qobject_cast<ChoiceBox *>(m_controls.value(in.field)))
                c->setShownText(in.emptyValue);
}

// A combo opens its popup to prompt a pick. A line edit selects all of its text only when asked.
void TfrmEditRegister::focusField(const QString &field, bool selectAll)
{
    QWidget *w = m_controls.value(field);
    if (!w)
        return;
    w->setFocus();
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        c->showPopup();
    } else if (auto *e = qobject_cast<QLineEdit *>(w); e && selectAll) {
        e->selectAll();
    }
}

// Focuses the field the refusal names. The code field also gets its text selected, so retyping
// replaces it.
void TfrmEditRegister::showRefusal(const Outcome &o)
{
    showOutcome(o, this);
    if (!o.field.isEmpty())
        focusField(o.field, o.field == m_def.codeField);
}

bool TfrmEditRegister::CheckInput()
{
    Record r = collect();
    // FOpt 0 checks as an add and any other value as a modify. Empty numeric inputs are then given
    // the value r holds for them, before the refusal test, so this also happens when the check
    // refuses.
    const Outcome o = m_svc.check(r, FOpt == 0 ? EditMode::Add : EditMode::Modify);
    // empty numeric inputs show the value they are stored with
    for (const InputField &in : m_def.inputs)
        if (in.numeric)
            if (auto *e = qobject_cast<QLineEdit *>(m_controls.value(in.field)); e && e->text().trimmed().isEmpty())
                e->setText(r.value(in.field).toString());
    if (!o) {
        showRefusal(o);
        return false;
    }
    // A non-empty stop question needs a Yes; No cancels the save.
    const QString question = m_svc.stopQuestion(r);
    if (!question.isEmpty() && !AskYesNo(question, this))
        return false;
    return true;
}

bool TfrmEditRegister::InsertRecord()
{
    QVariant key;
    // insert fills key, which is appended to m_stored for the list.
    const Outcome o = m_svc.insert(collect(), m_ctx.params.CurUserName, &key);
    if (!o) {
        showRefusal(o);
        return false;
    }
    m_stored << key;
    return true;
}

bool TfrmEditRegister::UpdateRecord()
{
    // A register that can't be modified refuses silently.
    if (!m_def.canModify)
        return false;
    Record r = collect();
    // The version loaded or last saved here goes along with the record. After a successful update
    // it is incremented, so it stays the version last saved from this dialog.
    r.insert(schema::VersionColumn, m_version);
    const Outcome o = m_svc.update(m_key, r, m_ctx.params.CurUserName);
    if (!o) {
        showRefusal(o);
        return false;
    }
    ++m_version;
    m_stored << m_key;
    return true;
}

void TfrmEditRegister::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    setDefaults();
    // The packing panel is emptied for a new record.
    if (m_packs)
        m_packs->load({}, {}, false);
    // Focus goes to the definition's first input when it exists and is enabled, otherwise to the
    // code input if that is enabled.
    if (QWidget *first = findChild<QWidget *>(m_def.firstInput); first && first->isEnabled())
        first->setFocus();
    else if (edtCode->isEnabled())
        edtCode->setFocus();
    runModal(this);
}

bool TfrmEditRegister::loadInto(const QVariant &key)
{
    try {
        const Record r = m_svc.load(key);
        // An empty record means nothing was found: the definition's emptyText is shown and the
        // dialog is not run.
        if (r.isEmpty()) {
            ShowWarning(m_def.emptyText, this);
            return false;
        }
        m_key = key;
        // The version comes from the version column; a missing value becomes 0.
        m_version = r.value(schema::VersionColumn).toLongLong();
        fill(r);
        if (m_packs)
            m_packs->load(r.value(m_def.keyField).toString(), r.value(u"SpDw"_s).toString(), FOpt == 1);
        return true;
    } catch (const DbError &e) {
        ShowError(e.message(), this);
        return false;
    }
}

void TfrmEditRegister::EditRecord(const QVariant &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    // a warehouse's name and a bank account's number may change
    edtCode->setEnabled(!m_def.codeLockedOnModify);
    if (!loadInto(ACode))
        return;
    // Focus goes to the name input when the register has one, otherwise to the code.
    if (QWidget *name = findChild<QWidget *>(u"edtName"_s))
        name->setFocus();
    else
        edtCode->setFocus();
    runModal(this);
}

void TfrmEditRegister::ViewRecord(const QVariant &ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    if (!loadInto(ACode))
        return;
    btnClose->setFocus();
    runModal(this);
}

// The dialog is created with parent as its QObject parent, so a non-null parent deletes it.
TfrmEditRegister *createEditDialog(ClientContext &ctx, RegisterId id, QWidget *parent)
{
    return new TfrmEditRegister(ctx, registerDef(id), parent);
}

} // namespace mx
