#pragma once

#include "coreLog.h"
#include "gridExport.h"
#include "smsGateEnvironment.h"

#include <QFrame>
#include <QMainWindow>
#include <QTimer>
#include <memory>

class GatewayClient;
class RefillComboBox;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QKeyEvent;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QPushButton;
class QTabWidget;
class QTableView;
class ResultSet;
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

    void BitBtn2Click();  // 开启服务
    void BitBtn7Click();  // 停止服务
    void BitBtn10Click(); // 复位
    void BitBtn8Click();  // 新增发送
    void BitBtn4Click();  // 修改
    void BitBtn3Click();  // 删除
    void BitBtn1Click();  // 查找
    void BitBtn5Click();  // 导出
    void BitBtn9Click();  // 导入
    void BitBtn11Click(); // 发送设置
    void Button1Click();  // 测试信息
    void Button2Click();  // 全选
    void Button3Click();  // 全不选
    void N1Click();       // 添加到发送列表
    void N5Click();       // 详细信息
    void N4Click();       // 修改对象
    void N6Click();       // 重发
    // The type boxes' lists are read afresh when the operator opens them.
    void ComboBox1Enter();
    void ComboBox3Enter();
    void ComboBox3Change();
    void Edit5Change();
    void DBGrid1CellClick(const QModelIndex &index);
    // A right-click in the queue grid: 重发's menu, over a row only (the press has chosen it).
    void DBGrid1ContextPopup(const QPoint &pos);
    void Panel1DblClick();
    void Timer1Timer();

    QString statusPanelText(int panel) const;
    // Why messages are not going out or the views not refreshed ("" while all is well), beside
    // status panel 0.
    QString serviceTroubleText() const;
    SmsPlatform &platform() { return *m_platform; }

    // Button bar
    ButtonBar *Panel1;
    QPushButton *BitBtn2, *BitBtn7, *BitBtn10, *BitBtn8, *BitBtn4, *BitBtn3, *BitBtn1, *BitBtn5, *BitBtn9,
        *BitBtn11, *Button1;
    // Entry panel
    QFrame *Panel5;
    QLabel *Label3; // 发送内容：
    QLineEdit *Edit1, *Edit4, *Edit2, *Edit3, *Edit6;
    RefillComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    // Recipients
    QPushButton *Button2, *Button3;
    RefillComboBox *ComboBox3;
    QLineEdit *Edit5;
    QListView *CheckListBox1;
    QAction *N1, *N5, *N4;
    // Views
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    QTableView *DBGrid1, *DBGrid2, *DBGrid3;
    QMenu *PopupMenu1;
    QAction *N6;
    ResultSet *ADODataSet1, *ADODataSet2, *ADODataSet3;
    // 0 the service's state, 1 to 3 the counters; the reason the service is not sending has a
    // label of its own between them, so a long reason never runs into the counters.
    QLabel *StatusBar1[4];
    QLabel *StatusReason;
    QTimer *Timer1, *Timer2;
    GatewayClient *idhtp1 = nullptr; // once the start-up has made it
    // How 导出 puts the workbook on the screen.
    WorkbookOpener openWorkbook = openOnDesktop;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Keys in the phone box; a right-click on the queue grid.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildButtonBar();
    void buildEntryPanel();
    QWidget *buildRecipientPanel();
    void buildViews();
    void layoutViews();
    // After the start-up: the platform's work behind the controls.
    void wireWork();
    // The range boxes as they stand, for the queue view, shown at once.
    void pushRange();
    // The queue view and the counters refreshed now (after the operator's own work).
    void showQueue();
    // False before the start-up has opened the database: the controls then do nothing.
    bool ready() const;
    // Keys in the phone box: digits and backspace, at most 11 digits.
    bool Edit4KeyPress(QKeyEvent *event);
    // The recipient the operator has highlighted (not the checked ones); -1 for none.
    int highlightedRecipient() const;
    void openContact(bool change);
    // The platform's log goes to the console: this window has no log view.
    static void printLog(const CoreLog::Batch &batch);

    CoreLog m_log;
    std::unique_ptr<SmsPlatform> m_platform;
};
