#include "gbk.h"
#include "iniFile.h"
#include "roadSupport.h"
#include "testDb.h"

// Two collectors on one club database (two workstations, say) both get a board's datagram: the
// request is carried out once, and the second collector answers it from the exchange journal.
class TestTwoHubs : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void oneDatagramIsBookedOnce();
};

namespace {

// A boardhub process in a folder of its own beside the club database, collecting on a free port
// and answering to the board's port.
struct HubProcess
{
    HubProcess(const TestDb &t, const QString &name, quint16 boardPort) : port(road::freeUdpPort())
    {
        const QString dir = QDir(t.dir()).filePath(name);
        QDir().mkpath(dir);
        IniFile ini(dir + QStringLiteral("/connect.ini"));
        ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), t.connectString());
        ini.write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("BOARDHUB_LISTEN_PORT"), QString::number(port));
        env.insert(QStringLiteral("BOARDHUB_BOARD_PORT"), QString::number(boardPort));
        process.setProcessEnvironment(env);
        process.start(road::install(road::buildDir() + QStringLiteral("/boardhub/boardhub"), dir), {});
    }
    ~HubProcess()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    quint16 port;
    QProcess process;
};

} // namespace

void TestTwoHubs::oneDatagramIsBookedOnce()
{
    TestDb t(true);
    t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"),
                   {QStringLiteral("1001"), QStringLiteral("101"), QStringLiteral("未结账")});
    t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {QStringLiteral("1001"), QStringLiteral("101")});
    QUdpSocket board;
    QVERIFY(board.bind(QHostAddress::LocalHost, 0));
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    auto nextReply = [&](int waitMs) {
        if (!board.hasPendingDatagrams() && !board.waitForReadyRead(waitMs))
            return QString();
        QByteArray reply(static_cast<int>(board.pendingDatagramSize()), '\0');
        board.readDatagram(reply.data(), reply.size());
        return gbk::decode(reply);
    };

    HubProcess a(t, QStringLiteral("a"), board.localPort());
    HubProcess b(t, QStringLiteral("b"), board.localPort());
    // each until it listens (its repeats are answered from the journal), the other one quiet
    for (HubProcess *hub : {&a, &b}) {
        QVERIFY(hub->process.waitForStarted());
        bool answered = false;
        for (int attempt = 0; attempt < 75 && !answered; ++attempt) {
            sender.writeDatagram("602#3#20#0#1#", QHostAddress::LocalHost, hub->port);
            answered = !nextReply(200).isEmpty();
        }
        QVERIFY2(answered, qPrintable(QString::fromLocal8Bit(hub->process.readAllStandardError())));
        while (!nextReply(300).isEmpty()) {
        }
    }

    // the same order reaches both at once, round after round (each round another count)
    const int rounds = 20;
    for (int round = 1; round <= rounds; ++round) {
        const QByteArray order = "601#1#06#0#1000000801##" + QByteArray::number(round) + "#102#";
        sender.writeDatagram(order, QHostAddress::LocalHost, a.port);
        sender.writeDatagram(order, QHostAddress::LocalHost, b.port);
        for (int heard = 0; heard < 2; ++heard) {
            const QString reply = nextReply(20000);
            QVERIFY2(reply.contains(QStringLiteral("下单成功")), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(reply)));
        }
    }
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_xfclient where fxfdid = ?"), {QStringLiteral("1001")}), rounds);
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select distinct fcount from zy_xfclient where fxfdid = ?"), {QStringLiteral("1001")}), rounds);
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_cmdata where fjscode like ? and fstate = ?"),
                                {QStringLiteral("601#1#06#%"), QStringLiteral("发送成功")}),
             rounds);
}

QTEST_MAIN(TestTwoHubs)
#include "tst_twohubs.moc"
