#include "gatewayRecorder.h"
#include "iniFile.h"
#include "testDb.h"
#include "timeText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// smsgate as the club runs it: its own folder with connect.ini, no display, the service started
// by fautosend; a checkout code queued in the database reaches the gateway without a click.
class TestSmsGateProcess : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void sendsQueuedCodeWithoutAClick();
};

void TestSmsGateProcess::sendsQueuedCodeWithoutAClick()
{
    TestDb t(true);
    GatewayRecorder gateway;
    gateway.defaultReply = GatewayRecorder::answer("1,20261212");
    QTemporaryDir station;
    const QString exe = station.filePath(QStringLiteral("smsgate"));
    QVERIFY(QFile::copy(QStringLiteral(SMSGATE_EXE), exe));
    const IniFile ini(station.filePath(QStringLiteral("connect.ini")));
    const QList<std::pair<QString, QString>> keys{
        {"connectstring", t.connectString()}, {"smsuser", "club01"}, {"smspwd", "pw9"}, {"smsid", "9001"},
        {"smsqm", "【泉舍】"}, {"fautosend", "1"}, {"smshost", "127.0.0.1"}, {"smsport", QString::number(gateway.port())}};
    for (const auto &[key, value] : keys)
        ini.write(QStringLiteral("connect"), key, value);

    t.db().ExecSql(QStringLiteral("insert into sms_mess (fphone, fmess, fdatetime, fstate, ftype) values (?, ?, ?, ?, ?)"),
                   {QStringLiteral("13900000001"), QStringLiteral("您的验证码：123456"),
                    timetext::format(t.clock().now()), QStringLiteral("等待发送"), QStringLiteral("会员验证")});

    QProcess smsgate;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), station.path()); // its own lock, apart from other runs
    smsgate.setProcessEnvironment(env);
    smsgate.setProcessChannelMode(QProcess::ForwardedChannels);
    smsgate.start(exe, {});
    QVERIFY(smsgate.waitForStarted(10000));

    QTRY_COMPARE_WITH_TIMEOUT(t.db().GetSqlValue(QStringLiteral("select fstate from sms_mess")), QStringLiteral("已发送"), 60000);
    QCOMPARE(gateway.requests.size(), 1);
    QCOMPARE(gateway.requests.first().target(),
             QByteArray("/sendXSms.do?username=club01&password=pw9&productid=&mobile=13900000001&content="
                        "%E6%82%A8%E7%9A%84%E9%AA%8C%E8%AF%81%E7%A0%81%EF%BC%9A123456%E3%80%90%E6%B3%89%E8%88%8D%E3%80%91"));
    QCOMPARE(t.db().GetSqlValue(QStringLiteral("select ftype from sms_mess")), QStringLiteral("1,20261212"));
    QCOMPARE(smsgate.state(), QProcess::Running);

    smsgate.kill();
    smsgate.waitForFinished(10000);
}

QTEST_MAIN(TestSmsGateProcess)
#include "tst_smsgate_process.moc"
