#pragma once

#include "barCounter.h"
#include "clock.h"
#include "coreLog.h"
#include "iniFile.h"
#include "outageNotice.h"

#include <QMainWindow>
#include <memory>

class Prompter;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QTableView;
class QTimer;

// The bar counter's window "水吧台语音": the goods requests of this floor and counter, the
// small-item requests and, on demand, all requests. Its handlers forward to BarCounter; what
// the bar drops without a message (a failed refresh, no sound) shows in its status bar.
class Tfmmain : public QMainWindow
{
    Q_OBJECT
public:
    // clock: the workstation's time when none is given.
    Tfmmain(Prompter &prompter, IniFile ini, std::unique_ptr<Voice> voice, const Clock *clock = nullptr,
            QWidget *parent = nullptr);
    ~Tfmmain() override;

    // Start-up (BarCounter::start), then the lists on the grids and the timer. False, after
    // telling the bar, when the program has to end.
    bool FormCreate();

    BarCounter *counter() { return m_counter.get(); }

    QTimer *Timer1;
    QGroupBox *Panel1;  // 商品请求
    QGroupBox *Panel2;  // 小项请求
    QGroupBox *Panel3;  // 全部请求
    QSplitter *Splitter1;  // the goods list above the all-requests panel
    QSplitter *Splitter2;  // 小项请求 above 商品请求
    QTableView *DBGrid1;
    QTableView *DBGrid2;
    QTableView *DBGrid3;
    QMenu *PopupMenu1;
    QAction *N1;
    QAction *N2;
    QStatusBar *StatusBar1;
    QLabel *StatusPane1;  // the latest line of the bar's log, or why the database is out of reach

public slots:
    void Timer1Timer();
    void DBGrid1DblClick(const QModelIndex &index);
    void DBGrid2DblClick(const QModelIndex &index);
    void DBGrid3DblClick(const QModelIndex &index);
    void N1Click();
    void N2Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showList(QTableView *grid, RequestList &list, bool firstWhenGone);
    void confirmRow(RequestList &list, const QModelIndex &index);
    void showError(const QString &text);
    void drainLog();
    // The status pane: while the database is out of reach the reason, otherwise the latest line.
    void showStatus();

    Prompter &m_prompter;
    const IniFile m_ini;
    std::unique_ptr<Voice> m_voice;  // until FormCreate hands it to the counter
    const SystemClock m_systemClock;
    const Clock &m_clock;
    CoreLog m_log;
    // The tick's clean-up fails every 3 seconds while the database is out of reach: one box.
    OutageNotice m_outage;
    QString m_lastLine;     // the latest line of the log, with its time
    QString m_outageSince;  // the time the outage began
    std::unique_ptr<BarCounter> m_counter;  // after m_log: its speech thread writes to the log
};
