#pragma once

#include "callAlert.h"
#include "callAlertView.h"
#include "coreLog.h"
#include "iniFile.h"
#include "lineBoxDevice.h"
#include "messageBoxPrompter.h"

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <memory>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

// "会员来电提醒": the window at the desk that answers the club's telephone. It shows what the line
// box reports and, when a call brings a member's number, that member's name, card type and
// consumption habits in front of everything else.
class TfrmCallAlert : public QMainWindow, public CallAlertView
{
    Q_OBJECT
public:
    // Without a box, the workstation's line box; without a prompter, message boxes.
    explicit TfrmCallAlert(std::unique_ptr<LineBoxDevice> device = nullptr, Prompter *prompter = nullptr,
                           QWidget *parent = nullptr);
    ~TfrmCallAlert() override;

    // Start-up; false when the program must end.
    bool FormCreate(const IniFile &ini = IniFile::besideExecutable());
    CallAlert &core() { return m_core; }

    void showStatus(const QString &text) override;
    void showCallerNumber(const QString &number) override;
    void showMember(const Member &member) override;
    void showLookupFailure(const QString &number, const QString &why) override;
    void showLookupPending(const QString &number) override;
    void showErrorBox(const QString &text) override;
    void bringToFront() override;
    void hideWindow() override;

    QFrame *RzPanel1;
    QPushButton *btnOpen;
    QPushButton *btnClose;
    QPushButton *btnExit;
    QFrame *RzPanel2;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QLabel *Label3;
    QLineEdit *Edit3;
    QGroupBox *GroupBox1;
    QPlainTextEdit *Memo1;
    QStatusBar *RzStatusBar1;
    QLabel *RzStatusPane1;
    QLabel *RzStatusPane2;
    QLabel *RzStatusPane3;  // the latest line of the alert's log, at the right
    QSystemTrayIcon *RzTrayIcon1;
    QMenu *PopupMenu1;
    QAction *N1;
    QAction *N4;
    QAction *N2;
    QAction *N3;

public slots:
    void btnOpenClick();
    void btnCloseClick();
    void btnExitClick();
    void N1Click();
    void N3Click();
    void N4Click();
    void Edit1Change(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    void drainLog();

    std::unique_ptr<LineBoxDevice> m_device;
    MessageBoxPrompter m_boxes;
    Prompter &m_prompter;
    CoreLog m_log;
    CallAlert m_core;
    QMessageBox *m_errorBox = nullptr;
};
