#pragma once

#include "client/masterdata/tfrmbasebaseinfoinput.h"
#include "core/masterdata/registerservice.h"

#include <QHash>

class QLabel;

namespace mx {

class PacksPanel;

// The edit dialog of every register (TfrmEditSp, TfrmEditCustom, TfrmEditEmployee,
// TfrmEditCKInfo, TfrmEditFeeClass, TfrmEditBank): its inputs, labels and checks come
// from the register's row in the register table; the checks and the storing are the
// register service's.
class TfrmEditRegister : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    TfrmEditRegister(ClientContext &ctx, const masterdata::RegisterDef &def, QWidget *parent = nullptr);

    const masterdata::RegisterDef &def() const { return m_def; }

    bool InsertRecord() override;
    bool UpdateRecord() override;
    bool CheckInput() override;
    // Each prepares its mode and shows the dialog modally (through runModal).
    void AddRecord() override;
    void EditRecord(const QVariant &ACode) override;
    void ViewRecord(const QVariant &ACode) override;

    // The input control of a column, and the inputs as a record.
    QWidget *control(const QString &field) const { return m_controls.value(field); }
    masterdata::Record collect() const;
    void fill(const masterdata::Record &record);
    // Keys of the records stored while the dialog was open (the list shows them).
    const QVariantList &storedKeys() const { return m_stored; }
    // The goods dialog's packing units (nullptr in the other registers).
    PacksPanel *packs() const { return m_packs; }

private:
    void buildInputs();
    void setDefaults();
    void focusField(const QString &field, bool selectAll);
    void showRefusal(const Outcome &o);
    bool loadInto(const QVariant &key);

    const masterdata::RegisterDef &m_def;
    masterdata::RegisterService m_svc;
    QHash<QString, QWidget *> m_controls;
    QVariant m_key;
    qint64 m_version = 0; // the record's version when loaded or last saved here
    QVariantList m_stored;
    PacksPanel *m_packs = nullptr;
};

// The dialog of a register, by window class, with its object name set; nullptr when the
// class is unknown.
TfrmEditRegister *createEditDialog(ClientContext &ctx, masterdata::RegisterId id, QWidget *parent);

} // namespace mx
