#pragma once

#include "client/masterdata/tfrmbasebaseinfomanager.h"
#include "core/masterdata/registerservice.h"

namespace mx {

// The list window of every register (TfrmZlSp, TfrmZlCustom, TfrmZlEmployee with their
// class tree and search bar; TfrmZlCKInfo, TfrmZlFeeClass, TfrmZlBank without): columns,
// texts, checks and rights come from the register's row of the register table.
class TfrmRegisterList : public TfrmBaseBaseInfoManager {
    Q_OBJECT
public:
    TfrmRegisterList(ClientContext &ctx, const masterdata::RegisterDef &def, QWidget *parent = nullptr);

    const masterdata::RegisterDef &def() const { return m_def; }
    const masterdata::Filter &currentFilter() const { return m_filter; }

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const masterdata::Filter &AWhere) override;
    void PrintRecord() override;
    void FillComboBoxField() override;
    void SearchRecord(const QString &field, const QString &key, bool exact) override;
    // The goods list: labels for the selected goods, and internal bar codes for those of
    // them without one.
    void PrintLabels();
    void GenerateBarcodes();

protected:
    void FormShow() override;
    void reloadClasses() override;
    void classChosen() override;
    void applyRights() override;

private:
    bool warnIfEmpty(const QString &text);
    QStringList selectedKeys() const;
    QVariant currentKey() const;
    // Re-lists under the current filter and moves to the row of the key.
    void showStored(const QVariantList &keys);
    template <typename F> void runDialog(F &&action);

    const masterdata::RegisterDef &m_def;
    masterdata::RegisterService m_svc;
    masterdata::Filter m_filter;
};

} // namespace mx
