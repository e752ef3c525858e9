/*
 * Plays a member's self-checkout end to end with two real program processes. boardhub and smsgate
 * share one test database, each runs in its own folder with its own connect.ini, and a recording
 * HTTP gateway stands in for the SMS service. The Board struct acts as the room's board over UDP.
 * The test asks for a code, waits for smsgate to send it through the gateway, pulls the six-digit
 * code out of the recorded request, and sends it back with a card choice. Finally it checks the
 * checkout row the cashier gets.
 */
#include "boardProtocol.h"
#include "gatewayRecorder.h"
#include "gbk.h"
#include "iniFile.h"
#include "roadSupport.h"
#include "testDb.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

// A member checks out at the room's board: boardhub queues the code, smsgate sends it through
// the gateway, the member keys it in, picks a card, and the cashier gets the checkout.
class TestCheckoutRoad : public QObject
{
    Q_OBJECT
private slots:
    void memberChecksOutWithTheTextedCode();
};

namespace {

// The room's board. It sends requests to boardhub's listen port and takes replies on its own board
// port, which boardhub was told about through BOARDHUB_BOARD_PORT.
struct Board
{
    Board(quint16 hub, quint16 port) : hubPort(hub) { socket.bind(QHostAddress::LocalHost, port); }

    // The answer to a request; sent again while the collector is still starting.
    QByteArray ask(const QByteArray &datagram, int attempts = 1)
    {
        for (int i = 0; i < attempts; ++i) {
            socket.writeDatagram(datagram, QHostAddress::LocalHost, hubPort);
            // Every attempt but the last waits 300 ms, so a collector that is still starting gets
            // the request again. The last attempt waits 5 s.
            if (socket.waitForReadyRead(i + 1 < attempts ? 300 : 5000)) {
                // One datagram is one reply, read whole at its pending size.
                QByteArray reply(static_cast<int>(socket.pendingDatagramSize()), '\0');
                socket.readDatagram(reply.data(), reply.size());
                return reply;
            }
        }
        return {};
    }

    quint16 hubPort;
    QUdpSocket socket;
};

QString shown(const QByteArray &reply)
{
    // Replies are GBK. Full-width spaces (U+3000) are dropped so the comparisons below ignore
    // padding.
    return gbk::decode(reply).remove(QChar(0x3000));
}

QProcess *startProgram(const QString &built, const QString &dir, const QProcessEnvironment &env, QObject *parent)
{
    auto *p = new QProcess(parent);
    p->setProcessEnvironment(env);
    p->start(road::install(built, dir), {});
    return p;
}

} // namespace

void TestCheckoutRoad::memberChecksOutWithTheTextedCode()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("played on the embedded database");
    TestDb t(true);
    // Seeds bill 1001 for room 101, with a bed and a client of 120, so the board can check it out.
    t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values ('1001', '101', '未结账')"));
    t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('1001', '101')"));
    t.db().ExecSql(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, ftotal, fxfje) values ('1001', '101', 120, 120)"));

    GatewayRecorder gateway;
    gateway.defaultReply = GatewayRecorder::answer("1,20261212");

    QTemporaryDir hubDir, smsDir;
    const IniFile hubIni(hubDir.filePath(QStringLiteral("connect.ini")));
    hubIni.write(QStringLiteral("connect"), QStringLiteral("connectstring"), t.connectString());
    hubIni.write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));
    const IniFile smsIni(smsDir.filePath(QStringLiteral("connect.ini")));
    const QList<std::pair<QString, QString>> keys{
        {"connectstring", t.connectString()}, {"smsuser", "club01"}, {"smspwd", "pw9"}, {"smsid", "9001"},
        {"smsqm", "【泉舍】"}, {"fautosend", "1"}, {"smshost", "127.0.0.1"}, {"smsport", QString::number(gateway.port())}};
    for (const auto &[key, value] : keys)
        smsIni.write(QStringLiteral("connect"), key, value);

    const quint16 hubPort = road::freeUdpPort();
    const quint16 boardPort = road::freeUdpPort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("BOARDHUB_LISTEN_PORT"), QString::number(hubPort));
    env.insert(QStringLiteral("BOARDHUB_BOARD_PORT"), QString::number(boardPort));
    QProcess *boardhub = startProgram(road::buildDir() + QStringLiteral("/boardhub/boardhub"), hubDir.path(), env, this);
    // The environment was copied into boardhub when it started, so only smsgate gets this TMPDIR.
    env.insert(QStringLiteral("TMPDIR"), smsDir.path());
    QProcess *smsgate = startProgram(road::buildDir() + QStringLiteral("/smsgate/smsgate"), smsDir.path(), env, this);
    QVERIFY(boardhub->waitForStarted() && smsgate->waitForStarted());
    // Kills both programs when the test leaves this scope, including early returns from failed
    // checks.
    struct Stop
    {
        QList<QProcess *> programs;
        ~Stop()
        {
            for (QProcess *p : programs) {
                p->kill();
                p->waitForFinished();
            }
        }
    } stop{{boardhub, smsgate}};

    Board board(hubPort, boardPort);
    // Up to 30 tries, since boardhub may not listen yet when the first request goes out.
    QCOMPARE(shown(board.ask("601#3#09#0#1000000801#13800138001#", 30)),
             QStringLiteral("601#3#09#0#f1#10101010101010101010#验证码已发送#"));

    // smsgate sends the code at one of its next ticks
    QTRY_COMPARE_WITH_TIMEOUT(gateway.requests.size(), 1, 30000);
    // After the gateway's reply, smsgate marks the message row as sent.
    QTRY_COMPARE_WITH_TIMEOUT(t.db().GetSqlValue(QStringLiteral("select fstate from sms_mess")), QStringLiteral("已发送"), 10000);
    const QByteArray target = gateway.requests.first().target();
    QVERIFY(target.contains("mobile=13800138001&content="));
    // 8 is the length of "content=". The rest of the target is the percent-encoded message text.
    const QString content = QUrl::fromPercentEncoding(target.mid(target.indexOf("content=") + 8));
    // The code is the six digits just before the signature, which ends the message.
    const auto m = QRegularExpression(QStringLiteral("结账验证码为：([0-9]{6})【泉舍】$")).match(content);
    QVERIFY2(m.hasMatch(), qPrintable(content));
    const QByteArray code = m.captured(1).toLatin1();

    // The code, with no card chosen yet, gets a card list that must start with the q1 header and
    // contain card 880001 in full width.
    const QByteArray list = board.ask("601#3#09#1#1000000801##13800138001#" + code + "##");
    QVERIFY2(shown(list).startsWith(QStringLiteral("601#3#09#1#q1#10101010101010101010#")), qPrintable(shown(list)));
    QVERIFY2(shown(list).contains(boardprotocol::ToFullWidth(QStringLiteral("880001"))), qPrintable(shown(list)));
    // The same request with card choice 1 completes the checkout.
    QCOMPARE(shown(board.ask("601#3#09#1#1000000801##13800138001#" + code + "#1#")),
             QStringLiteral("601#3#09#1#f1#10101010101010101010#自助结账成功#"));
    QCOMPARE(t.db().GetSqlValue(QStringLiteral("select fjzstate from zy_zzjz")), QStringLiteral("等待结账"));
}

QTEST_GUILESS_MAIN(TestCheckoutRoad)
#include "tst_checkoutroad.moc"
