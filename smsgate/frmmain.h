#pragma once

#include "smsGateEnvironment.h"
#include "smsSettings.h"

#include <QFrame>
#include <QMainWindow>
#include <memory>

class ClubDb;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QTimer;
class SendService;
class SingleInstance;

// The button bar; a double-click on its free area shows the test message button.
class ButtonBar : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The operator's window of the SMS platform: the queue, the entry of new messages, the send
// service and its settings. The window holds the controls and hands their events to the core.
class Tfmmain : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tfmmain(const SmsGateEnvironment &env, QWidget *parent = nullptr);
    ~Tfmmain() override;

    // The start of the program. ExitRunning when the window is to open; otherwise the program
    // ends with that code (the operator has been told why).
    int FormCreate();

    void BitBtn2Click();
    void BitBtn7Click();
    void BitBtn11Click();
    void Button1Click();
    void Panel1DblClick();
    void Timer1Timer();

    QString statusPanelText(int panel) const;
    SendService *sendService() const { return m_send; }
    ClubDb *database() const { return m_db.get(); }
    const SmsSettings &settings() const { return m_settings; }

    // Button bar
    ButtonBar *Panel1;
    QPushButton *BitBtn2, *BitBtn7, *BitBtn10, *BitBtn8, *BitBtn4, *BitBtn3, *BitBtn1, *BitBtn5, *BitBtn9,
        *BitBtn11, *Button1;
    // Entry panel
    QFrame *Panel5;
    QLineEdit *Edit1, *Edit4, *Edit2, *Edit3, *Edit6;
    QComboBox *ComboBox1, *ComboBox2;
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    // Recipients
    QPushButton *Button2, *Button3;
    QComboBox *ComboBox3;
    QLineEdit *Edit5;
    QListWidget *CheckListBox1;
    QAction *N1, *N5, *N4;
    // Views
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    QTableView *DBGrid1, *DBGrid2, *DBGrid3;
    QAction *N6;
    QSqlQueryModel *ADODataSet1, *ADODataSet2, *ADODataSet3;
    QLabel *StatusBar1[4];
    QTimer *Timer1, *Timer2;
    GatewayClient *idhtp1 = nullptr;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildButtonBar();
    void buildEntryPanel();
    QWidget *buildRecipientPanel();
    void buildViews();
    void openViews();
    void toLog(const QString &text);

    SmsGateEnvironment m_env;
    SmsSettings m_settings;
    std::unique_ptr<SingleInstance> m_lock;
    std::unique_ptr<ClubDb> m_db;
    SendService *m_send = nullptr;
};
