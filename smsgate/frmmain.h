#pragma once

#include "coreLog.h"
#include "smsGateEnvironment.h"

#include <QFrame>
#include <QMainWindow>
#include <QTimer>
#include <memory>

class GatewayClient;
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
class SmsPlatform;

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
// service and its settings. The window holds the controls and hands their events to the
// platform, which does the work; the data components carry their names here and live there.
class Tfmmain : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tfmmain(const SmsGateEnvironment &env, QWidget *parent = nullptr);
    ~Tfmmain() override;

    // The start of the program (the platform's), then the first state of the views.
    // ExitRunning when the window is to open; otherwise the program ends with that code (the
    // operator has been told why).
    int FormCreate();

    void BitBtn2Click();
    void BitBtn7Click();
    void BitBtn11Click();
    void Button1Click();
    void Panel1DblClick();
    void Timer1Timer();

    QString statusPanelText(int panel) const;
    SmsPlatform &platform() { return *m_platform; }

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
    GatewayClient *idhtp1 = nullptr; // once the start-up has made it

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildButtonBar();
    void buildEntryPanel();
    QWidget *buildRecipientPanel();
    void buildViews();
    void layoutViews();
    // The platform's log goes to the console: this window has no log view.
    static void printLog(const CoreLog::Batch &batch);

    CoreLog m_log;
    std::unique_ptr<SmsPlatform> m_platform;
};
