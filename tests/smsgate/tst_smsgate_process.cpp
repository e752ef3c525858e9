#include "gatewayClient.h"
#include "gatewayRecorder.h"
#include "iniFile.h"
#include "memoryLog.h"
#include "scriptedPrompter.h"
#include "sendService.h"
#include "testDb.h"
#include "timeText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// smsgate as the club runs it: its own folder with connect.ini, no display, the service started
// by fautosend; a checkout code queued in the database reaches the gateway without a click.
class TestSmsGateProcess : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void sendsQueuedCodeWithoutAClick();
    void killedServiceLetsAnotherSend();
};

namespace {

// smsgate started from a folder of its own beside the club, with fautosend on.
struct Station
{
    Station(const QString &connectString, quint16 gatewayPort)
    {
        QFile::copy(QStringLiteral(SMSGATE_EXE), exe);
        writeSendingWorkstation(dir.filePath(QStringLiteral("connect.ini")), connectString, gatewayPort);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), dir.path()); // its own lock, apart from other runs
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    ~Station()
    {
        process.kill();
        process.waitForFinished(10000);
    }

    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("smsgate"));
    QProcess process;
};

void queueCode(TestDb &t, const QString &phone)
{
    t.db().ExecSql(QStringLiteral("insert into sms_mess (fphone, fmess, fdatetime, fstate, ftype) values (?, ?, ?, ?, ?)"),
                   {phone, QStringLiteral("您的验证码：123456"), timetext::format(t.clock().now()),
                    QStringLiteral("等待发送"), QStringLiteral("会员验证")});
}

} // namespace

void TestSmsGateProcess::sendsQueuedCodeWithoutAClick()
{
    TestDb t(true);
    GatewayRecorder gateway;
    gateway.defaultReply = GatewayRecorder::answer("1,20261212");
    Station station(t.connectString(), gateway.port());
    queueCode(t, QStringLiteral("13900000001"));
    station.process.start(station.exe, {});
    QVERIFY(station.process.waitForStarted(10000));

    QTRY_COMPARE_WITH_TIMEOUT(t.db().GetSqlValue(QStringLiteral("select fstate from sms_mess")), QStringLiteral("已发送"), 60000);
    QCOMPARE(gateway.requests.size(), 1);
    QCOMPARE(gateway.requests.first().target(),
             QByteArray("/sendXSms.do?username=club01&password=pw9&productid=&mobile=13900000001&content="
                        "%E6%82%A8%E7%9A%84%E9%AA%8C%E8%AF%81%E7%A0%81%EF%BC%9A123456%E3%80%90%E6%B3%89%E8%88%8D%E3%80%91"));
    QCOMPARE(t.db().GetSqlValue(QStringLiteral("select ftype from sms_mess")), QStringLiteral("1,20261212"));
    QCOMPARE(station.process.state(), QProcess::Running);
}

// A workstation's smsgate sends for the club; another service waits. The first is killed (no
// chance to let go of anything): the claim goes with its process, and the other sends from then
// on, each text once.
void TestSmsGateProcess::killedServiceLetsAnotherSend()
{
    TestDb t(true);
    GatewayRecorder gateway;
    Station station(t.connectString(), gateway.port());
    queueCode(t, QStringLiteral("13900000001"));
    station.process.start(station.exe, {});
    QVERIFY(station.process.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(gateway.requests.size(), 1, 60000);

    ScriptedPrompter prompter;
    MemoryLog log;
    QTimer timer;
    timer.setInterval(50);
    GatewayClient client({QStringLiteral("127.0.0.1"), gateway.port()}, 5000);
    SendService other(t.db(), prompter, log, client,
                      {QStringLiteral("club01"), QStringLiteral("pw9"), QStringLiteral("9001"), QStringLiteral("【泉舍】")}, timer);
    other.startService();
    QTRY_COMPARE_WITH_TIMEOUT(other.troubleText(), QStringLiteral("另一个短信发送服务正在发送，本机不重复发送，待它停止后接替"), 20000);

    station.process.kill();
    QVERIFY(station.process.waitForFinished(10000));
    queueCode(t, QStringLiteral("13900000002"));
    QTRY_COMPARE_WITH_TIMEOUT(t.db().GetSqlCount(QStringLiteral("select fid from sms_mess where fstate = ?"),
                                                 {QStringLiteral("已发送")}),
                              2, 60000);
    QTest::qWait(300);
    QCOMPARE(gateway.requests.size(), 2);
    QVERIFY(gateway.requests.at(1).target().contains("mobile=13900000002"));
    QCOMPARE(other.troubleText(), QString());
}

QTEST_MAIN(TestSmsGateProcess)
#include "tst_smsgate_process.moc"
