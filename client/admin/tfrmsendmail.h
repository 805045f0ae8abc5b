#pragma once

#include "client/shell/tfrmbase.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mx {

// The feedback mail: the user's question and contact data, sent to the maker's
// mailbox in the background; the dialog closes after the send, whatever its
// outcome.
class TfrmSendMail : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSendMail(const QString &appPath, QWidget *parent = nullptr);

    void BitBtn1Click();
    bool sending() const { return m_sending; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QString m_appPath;
    QLineEdit *m_email, *m_im, *m_name, *m_phone, *m_down, *m_fax, *m_soft;
    QPlainTextEdit *m_text;
    QLabel *m_state;
    QPushButton *m_send;
    QPushButton *m_close;
    bool m_sending = false;
};

} // namespace mx
