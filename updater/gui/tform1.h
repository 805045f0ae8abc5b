#pragma once

#include <QMainWindow>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace mx::update {

class UpdateSession;

// The updater's window: check the server, list the files of the new version,
// update, then start the client and close.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(UpdateSession *session, QWidget *parent = nullptr);

    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillList();
    void setStatus(const QString &text);

    UpdateSession *m_session;
    QTreeWidget *m_list;
    QProgressBar *m_current;
    QProgressBar *m_overall;
    QPushButton *m_check;
    QPushButton *m_update;
    QPushButton *m_close;
    QLabel *m_status;
    bool m_busy = false;
};

} // namespace mx::update
