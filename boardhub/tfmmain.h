#pragma once

#include "collector.h"
#include "coreLog.h"
#include "messageBoxPrompter.h"

#include <QMainWindow>
#include <QTimer>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class IniFile;

// The collector's main window: buttons, log and tray icon. Its handlers hand the work to the
// collector.
class Tfmmain : public QMainWindow
{
    Q_OBJECT
public:
    Tfmmain(const Clock &clock, Collector::Ports ports = Collector::Ports(), Prompter *prompter = nullptr);
    ~Tfmmain() override;

    bool FormCreate(const IniFile &ini);
    Collector &hub() { return *m_hub; }

    QFrame *Panel1;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8, *Button9;
    QPushButton *Button10, *Button11, *Button12, *Button13, *Button14, *Button15, *Button16;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    QPlainTextEdit *Memo1;
    QSystemTrayIcon *RzTrayIcon1;
    QMenu *PopupMenu1;
    QAction *N1, *N3;

    void Button3Click();
    void Button2Click();
    void Button5Click();
    void Button4Click();
    void Button1Click(); // 项目下载
    void Button8Click(); // 设置交换机IP
    // the door lamp of the board typed in Edit3, or of every board
    void Button10Click(); // 白色常亮
    void Button11Click(); // 绿色常亮
    void Button12Click(); // 绿色闪烁
    void Button13Click(); // 蓝色常亮
    void Button14Click(); // 红色常亮
    void Button16Click(); // 手动重置技师排位
    void Button6Click();
    void N1Click();
    void N3Click();

signals:
    void ending();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void guarded(const std::function<void()> &action);
    // Shows the collector's waiting log lines in Memo1, all at once.
    void showLog(const CoreLog::Batch &batch);
    void endProgram();

    MessageBoxPrompter m_boxes;
    Prompter *m_prompter;
    CoreLog m_log;
    std::unique_ptr<Collector> m_hub;
    QList<QWidget *> m_networkControls;
    bool m_hiddenByButton = false;
    bool m_restoreMaximized = false; // the state "打开主界面" brings the window back in
    bool m_ending = false;
};
