#include "asPlainUser.h"
#include "clubDb.h"
#include "frmmain.h"
#include "frmsendset.h"
#include "fullDisk.h"
#include "gatewayRecorder.h"
#include "iniFile.h"
#include "memoryLog.h"
#include "privateMariaDb.h"
#include "scriptedPrompter.h"
#include "sendService.h"
#include "sendSetup.h"
#include "smsPlatform.h"
#include "testDb.h"
#include "timeText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>

#include <csignal>
#include <optional>

namespace {

// A workstation folder for smsgate: its connect.ini, its lock, the club database and the
// gateway stand-in.
QByteArray bytesOf(const QString &path)
{
    // A file that cannot be opened yields an empty array, so a missing file and an empty one
    // compare equal; settingsCannotBeWritten relies on this when it compares the bytes before and
    // after a save.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The constructor body runs only after every member is built, so t and dir both exist when
// connectstring is written; each Workstation therefore starts with an ini that holds nothing but
// the connection string.
struct Workstation
{
    Workstation() { write(QStringLiteral("connectstring"), t.connectString()); }

    // Every write opens a fresh IniFile on the path, so the key is in the file at once and a
    // window or platform built afterwards from env() reads it.
    void write(const QString &key, const QString &value) const { IniFile(iniPath()).write(QStringLiteral("connect"), key, value); }
    void writeAccount(const QString &signature = QStringLiteral("【泉舍】")) const
    {
        write(QStringLiteral("smsuser"), QStringLiteral("club01"));
        write(QStringLiteral("smspwd"), QStringLiteral("pw9"));
        write(QStringLiteral("smsid"), QStringLiteral("9001"));
        write(QStringLiteral("smsqm"), signature);
        write(QStringLiteral("smshost"), QStringLiteral("127.0.0.1"));
        write(QStringLiteral("smsport"), QString::number(gateway.port()));
    }
    QString iniPath() const { return dir.filePath(QStringLiteral("connect.ini")); }

    // A message waiting to be sent; its key.
    qint64 queue()
    {
        // The row is queued as 等待发送, with its time taken from the test clock so that it falls on
        // the window's default date range.
        t.db().ExecSql(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fdatetime, fstate, fadg) values (?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("张三"), QStringLiteral("13812345678"), QStringLiteral("您好"),
                        timetext::format(t.clock().now()), QStringLiteral("等待发送"), QStringLiteral("411623")});
        // max(fid) is the new row's key only while nothing else inserts in between, which holds
        // inside a single test.
        return t.db().GetSqlValue(QStringLiteral("select max(fid) from sms_mess")).toLongLong();
    }
    // fstate and fcount of the row.
    QStringList row(qint64 fid)
    {
        // For a row that no longer exists, value(0) gives an empty list.
        return t.db().textRows(QStringLiteral("select fstate, fcount from sms_mess where fid = ?"), {fid}).value(0);
    }

    // gatewayTimeoutMs defaults to 2000; the tests that need a fast timeout copy the environment
    // and set 300. The clock is the test database's, so the window's dates come out as 2026-12-12.
    SmsGateEnvironment env()
    {
        SmsGateEnvironment e;
        e.iniPath = iniPath();
        e.lockPath = dir.filePath(QStringLiteral("smsgate.lock"));
        e.prompter = &prompter;
        e.clock = &t.clock();
        e.gatewayTimeoutMs = 2000;
        return e;
    }

    TestDb t{true};
    QTemporaryDir dir;
    GatewayRecorder gateway;
    ScriptedPrompter prompter;
};

// Walks the header in visual order and maps each position to its logical column, so the captions
// come out in the order shown on screen, with hidden columns left out.
QStringList visibleCaptions(const QTableView *view)
{
    QStringList captions;
    const QHeaderView *header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!view->isColumnHidden(logical))
            captions << view->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return captions;
}

} // namespace

class TestSmsGateWindow : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void startUp();
    void autoSendWithoutSignature();
    void gridsLaidOutWhenAStartStepFails();
    void secondCopyEnds();
    void noDatabase_data();
    void noDatabase();
    void gatewayNotSet_data();
    void gatewayNotSet();
    void gatewayTrouble_data();
    void gatewayTrouble();
    void testMessage_data();
    void testMessage();
    void settingsDialog();
    void settingsDialogLook();
    void frozenServer();
    void heldFile();
    void settingsCannotBeWritten_data();
    void settingsCannotBeWritten();
    void balance_data();
    void balance();
};

void TestSmsGateWindow::startUp()
{
    Workstation ws;
    ws.writeAccount();
    ws.write(QStringLiteral("fautosend"), QStringLiteral("1"));
    Tfmmain w(ws.env());
    // FormCreate runs the whole start-up and reports its outcome as an exit code; it has to come
    // before show() and before any check on panels or timers.
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    w.show();

    QVERIFY(ws.prompter.shown.isEmpty());
    QVERIFY(ws.prompter.errors.isEmpty());
    QCOMPARE(w.windowTitle(), QStringLiteral("信息发送平台"));
    QCOMPARE(w.statusPanelText(0), QStringLiteral("服务已启动"));
    // the counters are counted at once, not at the first tick
    QCOMPARE(w.statusPanelText(1), QStringLiteral("等待发送信息为：0"));
    QCOMPARE(w.statusPanelText(2), QStringLiteral("已发送信息为：0"));
    QCOMPARE(w.statusPanelText(3), QStringLiteral("发送失败信息为：0"));
    // Timer2 follows the send service: it runs while the service is started, and BitBtn7 stops it
    // further down. Timer1 drives the counter refresh.
    QVERIFY(w.Timer2->isActive());
    QVERIFY(w.Timer1->isActive());
    QVERIFY(!w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.TabSheet2)));
    QCOMPARE(w.DateTimePicker1->date(), QDate(2026, 12, 12));
    QCOMPARE(w.DateTimePicker2->date(), QDate(2026, 12, 12));
    QCOMPARE(w.ComboBox2->currentText(), QStringLiteral("全部"));
    // Button1, the test-message button, stays hidden until Panel1 is double-clicked; testMessage
    // covers that.
    QVERIFY(!w.Button1->isVisible());
    QCOMPARE(w.Edit2->objectName(), QStringLiteral("Edit2"));
    QCOMPARE(visibleCaptions(w.DBGrid1), (QStringList{"对象姓名", "电话号码", "发送内容", "发送时间", "发送状态"}));
    QCOMPARE(visibleCaptions(w.DBGrid3), (QStringList{"对象姓名", "电话号码", "对象类型", "发送内容", "发送时间", "发送状态"}));
    QCOMPARE(w.ADODataSet1->rowCount(), 0);

    // BitBtn7 is the stop button; afterwards panel 0 changes to 服务已经停止 and the send timer is off.
    w.BitBtn7->click();
    QCOMPARE(w.statusPanelText(0), QStringLiteral("服务已经停止"));
    QVERIFY(!w.Timer2->isActive());
}

void TestSmsGateWindow::autoSendWithoutSignature()
{
    Workstation ws;
    ws.writeAccount(QString());
    ws.write(QStringLiteral("fautosend"), QStringLiteral("1"));
    Tfmmain w(ws.env());
    // The failed signature check does not fail start-up: FormCreate still returns ExitRunning and
    // only the service stays off, leaving panel 0 at its idle text 发送服务.
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    QCOMPARE(ws.prompter.shown.size(), 1);
    QCOMPARE(ws.prompter.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(ws.prompter.shown.first().text, QStringLiteral("短信签名未设置，不能开启服务"));
    QCOMPARE(w.statusPanelText(0), QStringLiteral("发送服务"));
    QVERIFY(!w.Timer2->isActive());
    // The rest of the start-up still ran.
    QVERIFY(!w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.TabSheet2)));
}

// A start-up step that fails leaves the views unopened; their grids still show their columns
// under the Chinese captions, and the search fills the laid-out grid.
void TestSmsGateWindow::gridsLaidOutWhenAStartStepFails()
{
    Workstation ws;
    // Dropping sms_getmess makes one start-up step fail; that step reports exactly one entry in
    // errors, and start-up goes on.
    ws.t.db().ExecSql(QStringLiteral("drop table sms_getmess"));
    Tfmmain w(ws.env());
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    QCOMPARE(ws.prompter.errors.size(), 1);
    const QStringList search{"对象姓名", "电话号码", "对象类型", "发送内容", "发送时间", "发送状态"};
    QCOMPARE(visibleCaptions(w.DBGrid1), (QStringList{"对象姓名", "电话号码", "发送内容", "发送时间", "发送状态"}));
    QCOMPARE(visibleCaptions(w.DBGrid3), search);
    ws.queue();
    // The search on TabSheet3 runs through BitBtn1 and fills ADODataSet3 with the one queued row,
    // and the grid keeps its captions.
    w.PageControl1->setCurrentWidget(w.TabSheet3);
    w.BitBtn1->click();
    QCOMPARE(w.ADODataSet3->rowCount(), 1);
    QCOMPARE(visibleCaptions(w.DBGrid3), search);

    // On a screen 1024 pixels wide the message text keeps the room the other columns leave.
    w.resize(1024, 768);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The column is looked up by field name rather than by position, so the width check follows
    // fmess wherever it sits.
    const int text = w.ADODataSet3->fieldIndex(QStringLiteral("fmess"));
    // QTRY is needed because column widths are settled only after the window has been shown and
    // laid out.
    QTRY_VERIFY2(w.DBGrid3->columnWidth(text) >= 250, qPrintable(QString::number(w.DBGrid3->columnWidth(text))));
}

void TestSmsGateWindow::secondCopyEnds()
{
    Workstation ws;
    ws.writeAccount();
    ws.write(QStringLiteral("fautosend"), QStringLiteral("1"));
    Tfmmain first(ws.env());
    QCOMPARE(first.FormCreate(), int(ExitRunning));

    ScriptedPrompter secondPrompter;
    // The second copy shares the first's env, and with it the same lockPath, so it finds the lock
    // held; its own prompter keeps its box apart from the first's.
    SmsGateEnvironment env = ws.env();
    env.prompter = &secondPrompter;
    Tfmmain second(env);
    // The second copy stops before it creates a send service (sendService() is nullptr) and leaves
    // the first's timer running.
    QCOMPARE(second.FormCreate(), int(ExitAlreadyRunning));
    QCOMPARE(secondPrompter.shown.size(), 1);
    QCOMPARE(secondPrompter.shown.first().caption, QStringLiteral("信息"));
    QCOMPARE(secondPrompter.shown.first().text, QStringLiteral("泉舍足浴短信平台已经运行！请勿重复运行"));
    QCOMPARE(secondPrompter.shown.first().icon, Prompter::Icon::Information);
    QCOMPARE(secondPrompter.shown.first().buttons, Prompter::Buttons::Ok);
    QCOMPARE(second.platform().sendService(), nullptr);
    QVERIFY(first.Timer2->isActive());
}

void TestSmsGateWindow::noDatabase_data()
{
    // The value "absent" is a marker meaning delete connect.ini; any other value is written as
    // connectstring.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("reason"); // how the operator's reason begins
    QTest::newRow("no connect.ini") << QStringLiteral("absent") << QStringLiteral("找不到配置文件：");
    QTest::newRow("SQLite file missing") << QStringLiteral("Provider=SQLite;Data Source=gone.db")
                                         << QStringLiteral("数据库文件不存在：");
    QTest::newRow("unknown provider") << QStringLiteral("Provider=Paradox;Data Source=x")
                                      << QStringLiteral("不认识的数据库类型：Provider=Paradox");
}

void TestSmsGateWindow::noDatabase()
{
    QFETCH(QString, ini);
    QFETCH(QString, reason);
    Workstation ws;
    if (ini == QLatin1String("absent"))
        QVERIFY(QFile::remove(ws.iniPath()));
    else
        ws.write(QStringLiteral("connectstring"), ini);
    Tfmmain w(ws.env());
    QCOMPARE(w.FormCreate(), int(ExitNoDatabase));
    QCOMPARE(ws.prompter.shown.size(), 1);
    const Prompter::Message &m = ws.prompter.shown.first();
    QCOMPARE(m.caption, QStringLiteral("系统提示"));
    QCOMPARE(m.text, QStringLiteral("连接数据库失败，请检查连接配置！"));
    QCOMPARE(m.icon, Prompter::Icon::Critical);
    QCOMPARE(m.buttons, Prompter::Buttons::OkCancel);
    // The box text is the same for every cause; only detail says why, so only its beginning is
    // compared.
    QVERIFY2(m.detail.startsWith(reason), qPrintable(m.detail));
}

void TestSmsGateWindow::gatewayNotSet_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("autoSend"); // started by fautosend, else by 开启服务
    QTest::addColumn<QString>("reason");
    // The first row leaves smshost empty and starts through fautosend; the second has an "o" in
    // the port, "88o0", and starts through the 开启服务 button BitBtn2.
    QTest::newRow("no smshost, fautosend") << QString() << QString() << true
                                           << QStringLiteral("未设置短信网关地址（connect.ini 的 smshost）");
    QTest::newRow("smsport not a port, 开启服务") << QStringLiteral("127.0.0.1") << QStringLiteral("88o0") << false
                                                  << QStringLiteral("connect.ini 的短信网关端口（smsport）不是端口号");
}

// A service that can never send says so when it starts, once in a box and for as long as it runs
// in its panel; the messages wait, and the test message says why it failed.
void TestSmsGateWindow::gatewayNotSet()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, autoSend);
    QFETCH(QString, reason);
    Workstation ws;
    ws.writeAccount();
    ws.write(QStringLiteral("smshost"), host);
    ws.write(QStringLiteral("smsport"), port);
    ws.write(QStringLiteral("fautosend"), autoSend ? QStringLiteral("1") : QStringLiteral("0"));
    const qint64 fid = ws.queue();
    Tfmmain w(ws.env());
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    w.show();
    // With fautosend off no box appears until BitBtn2 starts the service; the warning comes at
    // start in both cases.
    if (!autoSend) {
        QVERIFY(ws.prompter.shown.isEmpty());
        w.BitBtn2->click();
    }

    // The same text goes into the single box and stays as the trouble text for as long as the
    // service runs.
    const QString cannotSend = reason + QStringLiteral("，信息无法发送");
    QCOMPARE(ws.prompter.shown.size(), 1);
    QCOMPARE(ws.prompter.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(ws.prompter.shown.first().text, cannotSend);
    QCOMPARE(ws.prompter.shown.first().icon, Prompter::Icon::Warning);
    QCOMPARE(w.statusPanelText(0), QStringLiteral("服务已启动"));
    QCOMPARE(w.serviceTroubleText(), cannotSend);
    QVERIFY(w.Timer2->isActive());

    QSignalSpy ticks(w.platform().sendService(), &SendService::tickFinished);
    // After at least two ticks there is still only one box and the row is untouched (等待发送, count
    // 0), showing that ticks neither send nor prompt again.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 10000);
    QCOMPARE(ws.prompter.shown.size(), 1);
    QCOMPARE(w.serviceTroubleText(), cannotSend);
    QCOMPARE(ws.row(fid), (QStringList{QStringLiteral("等待发送"), QStringLiteral("0")}));
    QVERIFY(ws.gateway.requests.isEmpty());

    // A double-click 5 pixels in from Panel1's top right corner reveals Button1; the test message
    // then fails with the same reason in its detail.
    QTest::mouseDClick(w.Panel1, Qt::LeftButton, {}, QPoint(w.Panel1->width() - 5, 5));
    w.Button1->click();
    QTRY_COMPARE_WITH_TIMEOUT(ws.prompter.shown.size(), 2, 10000);
    QCOMPARE(ws.prompter.shown.last().text, QStringLiteral("信息发送失败"));
    QCOMPARE(ws.prompter.shown.last().detail, reason);

    w.BitBtn7->click();
    QCOMPARE(w.statusPanelText(0), QStringLiteral("服务已经停止"));
    // Stopping the service clears the trouble text along with changing the state.
    QCOMPARE(w.serviceTroubleText(), QString());
}

void TestSmsGateWindow::gatewayTrouble_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("status"); // %1: the gateway's port
    QTest::newRow("refused connection") << QStringLiteral("refuse")
                                        << QStringLiteral("服务已启动：短信网关 127.0.0.1:%1 拒绝连接，信息等待重发");
    // a gateway that has the request and does not answer in time may have taken the message
    QTest::newRow("never answers") << QStringLiteral("silent")
                                   << QStringLiteral("服务已启动：短信网关回答太慢：0.3 秒内没有回答，已计为一次发送");
    QTest::newRow("answers too late") << QStringLiteral("late")
                                      << QStringLiteral("服务已启动：短信网关回答太慢：0.3 秒内没有回答，已计为一次发送");
    QTest::newRow("HTTP error status") << QStringLiteral("503")
                                       << QStringLiteral("服务已启动：短信网关出错（HTTP 状态 503），信息等待重发");
    QTest::newRow("message not taken") << QStringLiteral("-9,账户余额不足")
                                       << QStringLiteral("服务已启动：短信网关没有接受信息（回答：-9,账户余额不足）");
}

// A running service whose gateway refuses or does not answer says so beside its panel, without
// a box, until the gateway takes a message again; the counters keep their own panels.
void TestSmsGateWindow::gatewayTrouble()
{
    QFETCH(QString, gateway);
    QFETCH(QString, status);
    Workstation ws;
    ws.writeAccount();
    const qint64 fid = ws.queue();
    if (gateway == QLatin1String("refuse"))
        ws.gateway.refuse();
    else if (gateway == QLatin1String("silent"))
        ws.gateway.defaultReply = GatewayRecorder::silence();
    else if (gateway == QLatin1String("late"))
        ws.gateway.defaultReply = GatewayRecorder::late(1000);
    else if (gateway == QLatin1String("503"))
        ws.gateway.defaultReply = GatewayRecorder::answer("1,ok", 503);
    else
        ws.gateway.defaultReply = GatewayRecorder::answer(gateway.toUtf8());
    SmsGateEnvironment env = ws.env();
    // With a 300 ms timeout, the silent gateway and the one that answers after 1000 ms both run
    // out the wait; that is the "0.3 秒" in the expected text.
    env.gatewayTimeoutMs = 300;
    Tfmmain w(env);
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    w.show();
    w.BitBtn2->click();
    QCOMPARE(w.statusPanelText(0), QStringLiteral("服务已启动"));

    const QString expected = status.contains(QLatin1String("%1")) ? status.arg(ws.gateway.port()) : status;
    const QString state = QStringLiteral("服务已启动");
    // The trouble text is held apart from panel 0, so the state and its separator are cut off
    // first: "服务已启动" is 5 characters, plus 1 for the full-width colon, which leaves text starting
    // at "短信网关".
    QTRY_COMPARE_WITH_TIMEOUT(w.serviceTroubleText(), expected.mid(state.size() + 1), 10000);
    QCOMPARE(w.statusPanelText(0), state);
    // Timer1Timer is called directly so that the counters are refreshed without waiting for
    // Timer1.
    w.Timer1Timer();
    QCOMPARE(w.statusPanelText(1), QStringLiteral("等待发送信息为：1"));
    QVERIFY(ws.prompter.shown.isEmpty());
    QVERIFY(ws.prompter.errors.isEmpty());
    QCOMPARE(ws.row(fid).value(0), QStringLiteral("等待发送"));

    // The recovery half runs only for the rows other than refuse: once the gateway answers "1,ok"
    // the row is marked 已发送 and the trouble text is cleared.
    if (gateway != QLatin1String("refuse")) {
        ws.gateway.defaultReply = GatewayRecorder::answer("1,ok");
        QTRY_COMPARE_WITH_TIMEOUT(ws.row(fid).value(0), QStringLiteral("已发送"), 10000);
        QCOMPARE(w.statusPanelText(0), QStringLiteral("服务已启动"));
        QCOMPARE(w.serviceTroubleText(), QString());
    }
}

void TestSmsGateWindow::testMessage_data()
{
    QTest::addColumn<bool>("gatewayUp");
    QTest::newRow("answered") << true;
    QTest::newRow("gateway down") << false;
}

// The hidden button appears on a double-click of the bar; it sends the typed text without the
// signature, whether the service runs or not, and shows the gateway's answer.
void TestSmsGateWindow::testMessage()
{
    QFETCH(bool, gatewayUp);
    Workstation ws;
    ws.writeAccount();
    Tfmmain w(ws.env());
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    w.show();
    QVERIFY(!w.Button1->isVisible());
    // The same double-click on Panel1 as in gatewayNotSet; Button1 must be visible before it can
    // be clicked.
    QTest::mouseDClick(w.Panel1, Qt::LeftButton, {}, QPoint(w.Panel1->width() - 5, 5));
    QVERIFY(w.Button1->isVisible());

    if (gatewayUp)
        ws.gateway.defaultReply = GatewayRecorder::answer("1,测试成功");
    else
        ws.gateway.refuse();
    w.Edit4->setText(QStringLiteral("13900000009"));
    w.Edit3->setText(QStringLiteral("测试 a"));
    w.Button1->click();
    QTRY_COMPARE_WITH_TIMEOUT(ws.prompter.shown.size(), 1, 10000);

    const Prompter::Message &m = ws.prompter.shown.first();
    if (gatewayUp) {
        QCOMPARE(ws.gateway.requests.size(), 1);
        // The content is only the typed text, with no signature appended and the blank encoded as
        // "+"; productid is the smsid that was written, 9001.
        QCOMPARE(ws.gateway.requests.first().target(),
                 QByteArray("/sendXSms.do?username=club01&password=pw9&productid=9001&mobile=13900000009&content=%E6%B5%8B%E8%AF%95+a"));
        QCOMPARE(m.text, QStringLiteral("1,测试成功"));
        QCOMPARE(m.caption, QCoreApplication::applicationName());
    } else {
        QCOMPARE(m.caption, QStringLiteral("系统提示"));
        QCOMPARE(m.text, QStringLiteral("信息发送失败"));
        QCOMPARE(m.icon, Prompter::Icon::Information);
        // When the gateway is down, the box detail names host and port without the 信息等待重发 tail
        // that the service's status uses.
        QCOMPARE(m.detail, QStringLiteral("短信网关 127.0.0.1:%1 拒绝连接").arg(ws.gateway.port()));
    }
    // A test message never goes through the queue: sms_mess stays empty whichever way it ended.
    QCOMPARE(w.platform().database()->GetSqlCount(QStringLiteral("select fid from sms_mess")), 0);
}

void TestSmsGateWindow::settingsDialog()
{
    Workstation ws;
    ws.write(QStringLiteral("smspwd"), QStringLiteral("old"));
    ws.write(QStringLiteral("fautosend"), QStringLiteral("1"));
    // The file is given a mode that differs from a default, so the check after saving can tell
    // whether the mode was kept.
    QVERIFY(QFile::setPermissions(ws.iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
    Tfmmain w(ws.env());
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    ws.prompter.shown.clear();

    Tfmsendset dialog(w.platform(), &w);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("短信发送设置"));
    // With no smsuser saved, Edit1 shows "0", and saving writes that "0" back to smsuser.
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("0")); // no account saved yet
    QCOMPARE(dialog.Edit2->text(), QStringLiteral("old"));
    QCOMPARE(dialog.Edit2->echoMode(), QLineEdit::Password);
    QVERIFY(dialog.CheckBox1->isChecked());

    // The "&" is stored as typed, and the ini read-back further down expects it unchanged.
    dialog.Edit2->setText(QStringLiteral("n&w"));
    dialog.Edit3->setText(QStringLiteral("676766"));
    dialog.Edit4->setText(QStringLiteral("【泉舍足浴】"));
    dialog.CheckBox1->setChecked(false);
    dialog.show();
    dialog.Button1->click();
    QVERIFY(dialog.isVisible()); // the dialog stays open after saving

    QCOMPARE(ws.prompter.shown.size(), 1);
    QCOMPARE(ws.prompter.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(ws.prompter.shown.first().text, QStringLiteral("设置保存成功，请重启系统"));
    const IniFile ini(ws.iniPath());
    QCOMPARE(ini.read("connect", "smsuser"), QStringLiteral("0"));
    QCOMPARE(ini.read("connect", "smspwd"), QStringLiteral("n&w"));
    QCOMPARE(ini.read("connect", "smsid"), QStringLiteral("676766"));
    QCOMPARE(ini.read("connect", "smsqm"), QStringLiteral("【泉舍足浴】"));
    QCOMPARE(ini.read("connect", "fautosend"), QStringLiteral("0"));
    QCOMPARE(ini.read("connect", "connectstring"), ws.t.connectString());
    // the file keeps the mode its owner gave it, as every write of connect.ini does
    QCOMPARE(QFile::permissions(ws.iniPath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The running platform keeps what it read at start.
    QCOMPARE(w.platform().settings().account.password, QStringLiteral("old"));
}

// The password shows as stars, and the dialog stands in the middle of the screen, not over the
// window that opened it.
void TestSmsGateWindow::settingsDialogLook()
{
    Workstation ws;
    ws.write(QStringLiteral("smspwd"), QStringLiteral("old"));
    MemoryLog log;
    SmsPlatform platform(ws.env(), log);
    QWidget corner;
    // A small parent window in the corner of the screen: if the dialog centred on its parent it
    // would end up near 80,60 rather than at the screen's centre.
    corner.setGeometry(0, 0, 160, 120);
    corner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&corner));

    Tfmsendset dialog(platform, &corner);
    // "old" shows as three stars; after the new text is set it shows as four, one per character.
    QCOMPARE(dialog.Edit2->displayText(), QStringLiteral("***"));
    dialog.Edit2->setText(QStringLiteral("n&w5"));
    QCOMPARE(dialog.Edit2->displayText(), QStringLiteral("****"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint offCentre = dialog.frameGeometry().center() - dialog.screen()->geometry().center();
    // A tolerance of 2 pixels in Manhattan distance allows for rounding when centring the frame.
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
}

// The longest stretch the window's thread was held while it lives, printed for whoever compares
// (not a check: timings are measured, never asserted).
struct HoldMeter
{
    explicit HoldMeter(const char *what) : what(what)
    {
        // Each 50 ms beat records the time since the previous beat and restarts the clock. A beat
        // can only fire when the thread is free, so a thread blocked for 800 ms makes one gap of
        // about 800 ms, and longestMs keeps the largest gap.
        QObject::connect(&beat, &QTimer::timeout, [this] { longestMs = std::max(longestMs, sinceBeat.restart()); });
        sinceBeat.start();
        beat.start(50);
    }
    ~HoldMeter() { qInfo("the window was held %lld ms at the longest while %s", longestMs, what); }

    // Only the pointer is stored; callers pass string literals, which outlive the meter.
    const char *what;
    QElapsedTimer sinceBeat;
    qint64 longestMs = 0;
    QTimer beat;
};

// Keys typed while the database does not answer reach the name box.
void typedKeysArrive(Tfmmain &w)
{
    w.Edit1->clear();
    w.Edit1->setFocus();
    // Iterating QByteArray("abc") visits the three characters without the terminator; Key_A plus
    // the offset gives Key_A, Key_B and Key_C.
    for (const char key : QByteArray("abc"))
        QCoreApplication::postEvent(w.Edit1, new QKeyEvent(QEvent::KeyPress, Qt::Key_A + (key - 'a'), Qt::NoModifier,
                                                           QString(QLatin1Char(key))));
    QTRY_COMPARE_WITH_TIMEOUT(w.Edit1->text(), QStringLiteral("abc"), 10000);
}

// Keys typed while the database does not answer reach the name box, and the window closes.
void windowKeepsWorking(Tfmmain &w)
{
    typedKeysArrive(w);
    QSignalSpy closed(&w, &Tfmmain::closed);
    // close() is posted through the event loop at 0 ms so that the closed signal can be caught by
    // the spy's wait.
    QTimer::singleShot(0, &w, [&w] { w.close(); });
    QVERIFY(closed.wait(10000));
}

// The database server freezes (no answer, no reset) under a running window: the status bar tells
// the outage, and the window's own events (typed keys, closing) keep being handled meanwhile.
void TestSmsGateWindow::frozenServer()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server only");
    PrivateMariaDb server;
    QString why;
    if (!server.start(&why))
        QFAIL(qPrintable(why));
    ManualClock clock(QDateTime(QDate(2026, 12, 12), QTime(14, 0)));
    server.createClub(QStringLiteral("club"), false, clock);
    GatewayRecorder gateway;
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    writeSendingWorkstation(ini.path(), server.connectString(QStringLiteral("club")), gateway.port());
    ScriptedPrompter prompter;
    SmsGateEnvironment env{ini.path(), dir.filePath(QStringLiteral("smsgate.lock")), &prompter, &clock, 5000};
    Tfmmain w(env);
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    w.show();
    QCOMPARE(w.statusPanelText(0), QStringLiteral("服务已启动"));
    w.Timer1Timer();
    QCOMPARE(w.statusPanelText(1), QStringLiteral("等待发送信息为：0"));
    QCOMPARE(w.serviceTroubleText(), QString());

    const auto pid = static_cast<pid_t>(server.processId());
    // SIGSTOP freezes the server process so that its connections neither answer nor reset.
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    // The guard sends SIGCONT on every way out, including an early return from a failed QVERIFY,
    // so the server is never left frozen.
    const auto thaw = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
    HoldMeter meter("the server was frozen");
    QTRY_VERIFY2_WITH_TIMEOUT(w.serviceTroubleText().startsWith(QStringLiteral("数据库连接中断")),
                              qPrintable(w.serviceTroubleText()), 20000);
    // while the send ticks and refreshes go on failing
    w.Timer1->setInterval(1000);
    windowKeepsWorking(w);
    QVERIFY(w.serviceTroubleText().startsWith(QStringLiteral("数据库连接中断")));
    QVERIFY(prompter.errors.isEmpty());
}

// Another program holds the club file's write lock (a long import) while the service has a
// message to mark sent: the window keeps working, and the message is marked, once, when the
// file is free again.
void TestSmsGateWindow::heldFile()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("an embedded file only");
    Workstation ws;
    ws.writeAccount();
    ws.write(QStringLiteral("fautosend"), QStringLiteral("1"));
    // A second connection on the same file stands in for the other program.
    auto other = ClubDb::open(ws.t.connectString(), ws.t.dir(), ws.t.clock(), QStringLiteral("SQLOLEDB"));
    SmsGateEnvironment env = ws.env();
    Tfmmain w(env);
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    w.show();
    QCOMPARE(w.statusPanelText(0), QStringLiteral("服务已启动"));

    // begin immediate takes the file's write lock; the guard rolls it back if the test leaves
    // early.
    other->ExecSql(QStringLiteral("begin immediate"));
    auto release = qScopeGuard([&other] { other->ExecSql(QStringLiteral("rollback")); });
    // The message is committed so the service can see it, then the write lock is taken again at
    // once, so the service has to mark the row sent while the file is held.
    const qint64 fid = [&] {
        other->ExecSql(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fdatetime, fstate, fadg) values (?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("张三"), QStringLiteral("13812345678"), QStringLiteral("您好"),
                        timetext::format(ws.t.clock().now()), QStringLiteral("等待发送"), QStringLiteral("411623")});
        other->ExecSql(QStringLiteral("commit"));
        other->ExecSql(QStringLiteral("begin immediate"));
        return other->GetSqlValue(QStringLiteral("select max(fid) from sms_mess")).toLongLong();
    }();
    {
        HoldMeter meter("another program held the file");
        QTRY_COMPARE_WITH_TIMEOUT(ws.gateway.requests.size(), 1, 20000);
        w.Timer1->setInterval(1000);
        QSignalSpy ticks(w.platform().sendService(), &SendService::tickFinished);
        // Two finished ticks while the file is held show the service keeps ticking without marking
        // the row.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 30000);
        typedKeysArrive(w);
    }
    // The guard is dismissed because the rollback on the next line releases the lock itself.
    release.dismiss();
    other->ExecSql(QStringLiteral("rollback"));
    QTRY_COMPARE_WITH_TIMEOUT(ws.row(fid).value(0), QStringLiteral("已发送"), 20000);
    // One request in total: once the file is free the row is marked sent, not sent a second time.
    QCOMPARE(ws.gateway.requests.size(), 1);
    windowKeepsWorking(w);
}

void TestSmsGateWindow::settingsCannotBeWritten_data()
{
    QTest::addColumn<QString>("unwritable");
    QTest::addColumn<QString>("why"); // after the file's name
    QTest::newRow("a folder in its place") << QStringLiteral("folder") << QStringLiteral("写入出错，文件未改变");
    QTest::newRow("full disk") << QStringLiteral("full") << QStringLiteral("磁盘已满，文件未改变");
    QTest::newRow("full disk, written in place") << QStringLiteral("full in place") << QStringLiteral("磁盘已满，文件未改变");
}

// 保存 that cannot write connect.ini says which file and why, as the club's other settings
// writers do, and claims no success; the file stays as it was.
void TestSmsGateWindow::settingsCannotBeWritten()
{
    QFETCH(QString, unwritable);
    QFETCH(QString, why);
    Workstation ws;
    QTemporaryDir dir;
    FullDisk disk;
    SmsGateEnvironment env = ws.env();
    if (unwritable == QLatin1String("folder")) {
        // A directory at the ini path, so no file can be written there.
        env.iniPath = dir.path(); // a folder where connect.ini should be
    } else {
        if (!disk.isMounted())
            QSKIP("a full disk takes the superuser to mount");
        // nearly a page: the save needs another, which the disk does not have
        QByteArray text = bytesOf(ws.iniPath()) + "; ";
        text += QByteArray(4090 - text.size(), '-') + "\r\n";
        env.iniPath = disk.filePath(QStringLiteral("connect.ini"));
        QFile f(env.iniPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The disk is filled only after the ini is in place, so that only the save runs out of
        // space.
        QVERIFY(disk.fill());
    }
    // Taken after setup, so this is the content the failed save must leave exactly as it is.
    const QByteArray before = bytesOf(env.iniPath);
    MemoryLog log;
    SmsPlatform platform(env, log);
    Tfmsendset dialog(platform);
    dialog.Edit4->setText(QStringLiteral("【泉舍足浴新店】"));
    {
        // For the in-place row the click happens while an AsPlainUser on the ini path is held,
        // with holds() checked first; the scope ends it directly after the click.
        std::optional<AsPlainUser> plain;
        if (unwritable.endsWith(QLatin1String("in place"))) {
            plain.emplace(QStringList{env.iniPath});
            QVERIFY(plain->holds());
        }
        dialog.Button1->click();
    }
    QVERIFY(ws.prompter.shown.isEmpty());
    // Exactly one error, naming the file and the reason, and no box at all: no success is claimed.
    QCOMPARE(ws.prompter.errors,
             QStringList{QStringLiteral("短信发送设置未保存。无法写入配置文件 %1：%2").arg(env.iniPath, why)});
    // The log's first line is the English form that names the same path.
    QCOMPARE(log.lines.value(0), QStringLiteral("Unable to write to %1").arg(env.iniPath));
    QCOMPARE(bytesOf(env.iniPath), before);
}

void TestSmsGateWindow::balance_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("error"); // the program's error message; none when answered
    QTest::newRow("answered") << QStringLiteral("up") << QString();
    QTest::newRow("HTTP error status") << QStringLiteral("503") << QStringLiteral("余额查询失败：短信网关出错（HTTP 状态 503）");
    QTest::newRow("no gateway host") << QStringLiteral("unset")
                                     << QStringLiteral("余额查询失败：未设置短信网关地址（connect.ini 的 smshost）");
}

// The balance is asked with the values as typed in the dialog, not as saved; a failure is told
// in Chinese, without the password.
void TestSmsGateWindow::balance()
{
    QFETCH(QString, gateway);
    QFETCH(QString, error);
    Workstation ws;
    ws.writeAccount();
    if (gateway == QLatin1String("unset"))
        ws.write(QStringLiteral("smshost"), QString());
    // Every row except "up" answers 503; with smshost cleared, no request should reach the
    // recorder at all.
    ws.gateway.defaultReply = gateway == QLatin1String("up") ? GatewayRecorder::answer("1520") : GatewayRecorder::answer("no", 503);
    MemoryLog log;
    SmsPlatform platform(ws.env(), log);
    Tfmsendset dialog(platform);
    // The typed values differ from the saved club01, pw9 and 9001, so the request shows which
    // values were used.
    dialog.Edit1->setText(QStringLiteral("typed"));
    dialog.Edit2->setText(QStringLiteral("s3cret"));
    dialog.Edit3->setText(QStringLiteral("55"));
    // The balance query finishes later; balanceTold marks the moment the result has been told.
    QSignalSpy told(&dialog.setup(), &SendSetup::balanceTold);
    dialog.Button3->click();
    QVERIFY(told.wait(10000));

    // Exactly one message, either a box when answered or an error when it failed.
    QCOMPARE(ws.prompter.shown.size() + ws.prompter.errors.size(), 1);
    if (gateway != QLatin1String("unset")) {
        QCOMPARE(ws.gateway.requests.size(), 1);
        QCOMPARE(ws.gateway.requests.first().target(),
                 QByteArray("/balance.do?username=typed&password=s3cret&productid=55&mobile=13800000000"));
    }
    if (error.isEmpty()) {
        QCOMPARE(ws.prompter.shown.first().text, QStringLiteral("1520条"));
        QCOMPARE(ws.prompter.shown.first().caption, QCoreApplication::applicationName());
    } else {
        QCOMPARE(ws.prompter.errors.first(), error);
        // The typed password must not appear in any log line when a query fails.
        QVERIFY(!log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("s3cret")));
    }
}

QTEST_MAIN(TestSmsGateWindow)
#include "tst_smsgate_window.moc"
