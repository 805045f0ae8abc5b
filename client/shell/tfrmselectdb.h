#pragma once

#include "client/shell/context.h"
#include "client/shell/tfrmbase.h"
#include "core/data/accountsetlist.h"

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

namespace mx {

// The account-set dialog of the start: pick the account set to work in; in the stand-alone
// edition also create, delete and re-password account sets. It has its own connection to
// the list database, closed with the dialog.
class TfrmSelectDB : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSelectDB(ClientContext &ctx, QWidget *parent = nullptr);
    ~TfrmSelectDB() override;

    bool CanLogin() const { return m_canLogin; }
    // The list database could not be opened or read: the message was shown, the start ends.
    bool openFailed() const { return m_openFailed; }
    QString sDBPath() const;

    Outcome LoadMultiDB();
    void btnInClick();
    void btnNewClick();
    void btnDelClick();
    void btnModClick();
    void btnCloseClick();
    // Selects the row of an account set by name (tests, and after creating one).
    bool selectName(const QString &name);
    int rowCount() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    QString selectedName() const;

    ClientContext &m_ctx;
    std::unique_ptr<AccountSetList> m_list;
    bool m_canLogin = false;
    bool m_openFailed = false;
    QTableWidget *DBGrid1;
    QPushButton *btnIn;
    QPushButton *btnNew;
    QPushButton *btnDel;
    QPushButton *btnMod;
    QPushButton *btnClose;
};

} // namespace mx
