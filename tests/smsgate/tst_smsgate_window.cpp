#include "clubDb.h"
#include "frmmain.h"
#include "frmsendset.h"
#include "gatewayRecorder.h"
#include "iniFile.h"
#include "scriptedPrompter.h"
#include "sendService.h"
#include "testDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A workstation folder for smsgate: its connect.ini, its lock, the club database and the
// gateway stand-in.
struct Workstation
{
    Workstation() { write(QStringLiteral("connectstring"), t.connectString()); }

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

    SmsGateEnvironment env()
    {
        SmsGateEnvironment e;
        e.iniPath = iniPath();
        e.exeDir = dir.path();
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
    void secondCopyEnds();
    void noDatabase_data();
    void noDatabase();
    void testMessage_data();
    void testMessage();
    void settingsDialog();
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
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    w.show();

    QVERIFY(ws.prompter.shown.isEmpty());
    QVERIFY(ws.prompter.errors.isEmpty());
    QCOMPARE(w.windowTitle(), QStringLiteral("信息发送平台"));
    QCOMPARE(w.statusPanelText(0), QStringLiteral("服务已启动"));
    QCOMPARE(w.statusPanelText(1), QStringLiteral("等待发送数："));
    QCOMPARE(w.statusPanelText(2), QStringLiteral("已发送条数"));
    QCOMPARE(w.statusPanelText(3), QStringLiteral("发送失败数"));
    QVERIFY(w.Timer2->isActive());
    QVERIFY(w.Timer1->isActive());
    QVERIFY(!w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.TabSheet2)));
    QCOMPARE(w.DateTimePicker1->date(), QDate(2026, 12, 12));
    QCOMPARE(w.DateTimePicker2->date(), QDate(2026, 12, 12));
    QCOMPARE(w.ComboBox2->currentText(), QStringLiteral("全部"));
    QVERIFY(!w.Button1->isVisible());
    QCOMPARE(w.Edit2->objectName(), QStringLiteral("Edit2"));
    QCOMPARE(visibleCaptions(w.DBGrid1), (QStringList{"对象姓名", "电话号码", "发送内容", "发送时间", "发送状态"}));
    QCOMPARE(visibleCaptions(w.DBGrid3), (QStringList{"对象姓名", "电话号码", "对象类型", "发送内容", "发送时间", "发送状态"}));
    QCOMPARE(w.ADODataSet1->rowCount(), 0);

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
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    QCOMPARE(ws.prompter.shown.size(), 1);
    QCOMPARE(ws.prompter.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(ws.prompter.shown.first().text, QStringLiteral("短信签名未设置，不能开启服务"));
    QCOMPARE(w.statusPanelText(0), QStringLiteral("发送服务"));
    QVERIFY(!w.Timer2->isActive());
    // The rest of the start-up still ran.
    QVERIFY(!w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.TabSheet2)));
}

void TestSmsGateWindow::secondCopyEnds()
{
    Workstation ws;
    ws.writeAccount();
    ws.write(QStringLiteral("fautosend"), QStringLiteral("1"));
    Tfmmain first(ws.env());
    QCOMPARE(first.FormCreate(), int(ExitRunning));

    ScriptedPrompter secondPrompter;
    SmsGateEnvironment env = ws.env();
    env.prompter = &secondPrompter;
    Tfmmain second(env);
    QCOMPARE(second.FormCreate(), int(ExitAlreadyRunning));
    QCOMPARE(secondPrompter.shown.size(), 1);
    QCOMPARE(secondPrompter.shown.first().caption, QStringLiteral("信息"));
    QCOMPARE(secondPrompter.shown.first().text, QStringLiteral("泉舍足浴短信平台已经运行！请勿重复运行"));
    QCOMPARE(secondPrompter.shown.first().icon, Prompter::Icon::Information);
    QCOMPARE(secondPrompter.shown.first().buttons, Prompter::Buttons::Ok);
    QCOMPARE(second.sendService(), nullptr);
    QVERIFY(first.Timer2->isActive());
}

void TestSmsGateWindow::noDatabase_data()
{
    QTest::addColumn<QString>("ini");
    QTest::newRow("no connect.ini") << QStringLiteral("absent");
    QTest::newRow("SQLite file missing") << QStringLiteral("Provider=SQLite;Data Source=gone.db");
    QTest::newRow("unknown provider") << QStringLiteral("Provider=Paradox;Data Source=x");
}

void TestSmsGateWindow::noDatabase()
{
    QFETCH(QString, ini);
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
        QCOMPARE(ws.gateway.requests.first().target(),
                 QByteArray("/sendXSms.do?username=club01&password=pw9&productid=9001&mobile=13900000009&content=%E6%B5%8B%E8%AF%95+a"));
        QCOMPARE(m.text, QStringLiteral("1,测试成功"));
        QCOMPARE(m.caption, QCoreApplication::applicationName());
    } else {
        QCOMPARE(m.caption, QStringLiteral("系统提示"));
        QCOMPARE(m.text, QStringLiteral("信息发送失败"));
        QCOMPARE(m.icon, Prompter::Icon::Information);
    }
    QCOMPARE(w.database()->GetSqlCount(QStringLiteral("select fid from sms_mess")), 0);
}

void TestSmsGateWindow::settingsDialog()
{
    Workstation ws;
    ws.write(QStringLiteral("smspwd"), QStringLiteral("old"));
    ws.write(QStringLiteral("fautosend"), QStringLiteral("1"));
    QVERIFY(QFile::setPermissions(ws.iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
    Tfmmain w(ws.env());
    QCOMPARE(w.FormCreate(), int(ExitRunning));
    ws.prompter.shown.clear();

    Tfmsendset dialog(ws.iniPath(), ws.prompter, 2000, &w);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("短信发送设置"));
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("0")); // no account saved yet
    QCOMPARE(dialog.Edit2->text(), QStringLiteral("old"));
    QCOMPARE(dialog.Edit2->echoMode(), QLineEdit::Password);
    QVERIFY(dialog.CheckBox1->isChecked());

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
    QCOMPARE(QFile::permissions(ws.iniPath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The running platform keeps what it read at start.
    QCOMPARE(w.settings().password, QStringLiteral("old"));
}

void TestSmsGateWindow::settingsCannotBeWritten()
{
    Workstation ws;
    QTemporaryDir dir;
    const QString notAFile = dir.path(); // a folder where connect.ini should be
    Tfmsendset dialog(notAFile, ws.prompter, 2000);
    dialog.Button1->click();
    QVERIFY(ws.prompter.shown.isEmpty());
    QCOMPARE(ws.prompter.errors.size(), 1);
    QVERIFY(ws.prompter.errors.first().startsWith(QStringLiteral("Unable to write to")));
}

void TestSmsGateWindow::balance_data()
{
    QTest::addColumn<bool>("gatewayUp");
    QTest::newRow("answered") << true;
    QTest::newRow("HTTP error status") << false;
}

// The balance is asked with the values as typed in the dialog, not as saved.
void TestSmsGateWindow::balance()
{
    QFETCH(bool, gatewayUp);
    Workstation ws;
    ws.writeAccount();
    ws.gateway.defaultReply = gatewayUp ? GatewayRecorder::answer("1520") : GatewayRecorder::answer("no", 503);
    Tfmsendset dialog(ws.iniPath(), ws.prompter, 2000);
    dialog.Edit1->setText(QStringLiteral("typed"));
    dialog.Edit2->setText(QStringLiteral("s3cret"));
    dialog.Edit3->setText(QStringLiteral("55"));
    dialog.Button3->click();
    QTRY_COMPARE_WITH_TIMEOUT(ws.prompter.shown.size() + ws.prompter.errors.size(), 1, 10000);

    QCOMPARE(ws.gateway.requests.size(), 1);
    QCOMPARE(ws.gateway.requests.first().target(),
             QByteArray("/balance.do?username=typed&password=s3cret&productid=55&mobile=13800000000"));
    if (gatewayUp) {
        QCOMPARE(ws.prompter.shown.first().text, QStringLiteral("1520条"));
        QCOMPARE(ws.prompter.shown.first().caption, QCoreApplication::applicationName());
    } else {
        const QString error = ws.prompter.errors.first();
        QCOMPARE(error, QStringLiteral("The SMS gateway answered with HTTP status 503"));
        QVERIFY(!error.contains(QStringLiteral("s3cret")));
    }
}

QTEST_MAIN(TestSmsGateWindow)
#include "tst_smsgate_window.moc"
