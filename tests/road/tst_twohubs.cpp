#include "gbk.h"
#include "iniFile.h"
#include "roadSupport.h"
#include "testDb.h"

#include <QElapsedTimer>
#include <optional>

#include <csignal>
#include <sys/types.h>

// Two collectors on one club database (two workstations, say) both get a board's datagram: the
// request is carried out once, and the second collector answers it from the exchange journal.
class TestTwoHubs : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void oneDatagramIsBookedOnce();
    void lateRerunIsNotBookedTwice();
    void orderThatWaitedInTheSocketIsNotBookedTwice();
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

// Room 101 with its open bill 1001, a board socket both collectors answer to, and both
// collectors listening.
struct TwoHubs
{
    explicit TwoHubs(TestDb &t_) : t(t_)
    {
        t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"),
                       {QStringLiteral("1001"), QStringLiteral("101"), QStringLiteral("未结账")});
        t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {QStringLiteral("1001"), QStringLiteral("101")});
        board.bind(QHostAddress::LocalHost, 0);
        sender.bind(QHostAddress::LocalHost, 0);
        a = std::make_unique<HubProcess>(t, QStringLiteral("a"), board.localPort());
        b = std::make_unique<HubProcess>(t, QStringLiteral("b"), board.localPort());
    }

    QString nextReply(int waitMs)
    {
        if (!board.hasPendingDatagrams() && !board.waitForReadyRead(waitMs))
            return QString();
        QByteArray reply(static_cast<int>(board.pendingDatagramSize()), '\0');
        board.readDatagram(reply.data(), reply.size());
        return gbk::decode(reply);
    }

    // Each until it listens (its repeats are answered from the journal), the other one quiet;
    // what went wrong, or "".
    QString started()
    {
        for (HubProcess *hub : {a.get(), b.get()}) {
            if (!hub->process.waitForStarted())
                return QStringLiteral("not started");
            bool answered = false;
            for (int attempt = 0; attempt < 75 && !answered; ++attempt) {
                sender.writeDatagram("602#3#20#0#1#", QHostAddress::LocalHost, hub->port);
                answered = !nextReply(200).isEmpty();
            }
            if (!answered)
                return QString::fromLocal8Bit(hub->process.readAllStandardError());
            while (!nextReply(300).isEmpty()) {
            }
        }
        return {};
    }

    TestDb &t;
    QUdpSocket board;
    QUdpSocket sender;
    std::unique_ptr<HubProcess> a, b;
};

} // namespace

void TestTwoHubs::oneDatagramIsBookedOnce()
{
    TestDb t(true);
    TwoHubs hubs(t);
    const QString notStarted = hubs.started();
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));

    // the same order reaches both at once, round after round (each round another count)
    const int rounds = 20;
    for (int round = 1; round <= rounds; ++round) {
        const QByteArray order = "601#1#06#0#1000000801##" + QByteArray::number(round) + "#102#";
        hubs.sender.writeDatagram(order, QHostAddress::LocalHost, hubs.a->port);
        hubs.sender.writeDatagram(order, QHostAddress::LocalHost, hubs.b->port);
        for (int heard = 0; heard < 2; ++heard) {
            const QString reply = hubs.nextReply(20000);
            QVERIFY2(reply.contains(QStringLiteral("下单成功")), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(reply)));
        }
    }
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_xfclient where fxfdid = ?"), {QStringLiteral("1001")}), rounds);
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select distinct fcount from zy_xfclient where fxfdid = ?"), {QStringLiteral("1001")}), rounds);
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_cmdata where fjscode like ? and fstate = ?"),
                                {QStringLiteral("601#1#06#%"), QStringLiteral("发送成功")}),
             rounds);
}

// Collector a stops inside the unit of an order (frozen while it waits for a row another
// program holds) and the server ends its connection; the board's repeat goes through b and is
// booked. When a comes back, minutes later by the journal, it reconnects and does not book the
// order again: the board stopped waiting for it long ago.
void TestTwoHubs::lateRerunIsNotBookedTwice()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server ends a connection");
    TestDb t(true);
    TwoHubs hubs(t);
    const QString notStarted = hubs.started();
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));

    // another program holds the end of the bill lines: a's order waits to add its line
    auto other = ClubDb::open(t.connectString(), t.dir(), t.clock(), QStringLiteral("MariaDB"));
    std::optional<Transaction> held(std::in_place, *other);
    other->rows(QStringLiteral("select fid from zy_xfclient where fid >= ? for update"), {0});
    const QByteArray order("601#1#06#0#1000000801##7#102#");
    QElapsedTimer sent;
    sent.start();
    hubs.sender.writeDatagram(order, QHostAddress::LocalHost, hubs.a->port);
    QString stalled;
    for (int i = 0; i < 300 && stalled.isEmpty(); ++i) {
        QTest::qWait(50);
        stalled = t.db().GetSqlValue(QStringLiteral("select id from information_schema.processlist where info like ?"),
                                     {QStringLiteral("insert into zy_xfclient%")});
    }
    QVERIFY(!stalled.isEmpty());
    QCOMPARE(::kill(static_cast<pid_t>(hubs.a->process.processId()), SIGSTOP), 0);
    t.db().ExecSql(QStringLiteral("kill ?"), {stalled.toLongLong()});
    held.reset();

    hubs.sender.writeDatagram(order, QHostAddress::LocalHost, hubs.b->port);
    QVERIFY(hubs.nextReply(20000).contains(QStringLiteral("下单成功")));
    // a comes back minutes later by the journal's clock, long after the board stopped waiting
    t.db().ExecSql(QStringLiteral("update zy_cmdata set fdatetime = ? where fjscode = ?"),
                   {t.db().dialect().dateTimeValue(QDateTime::currentDateTime().addSecs(-180)), QString::fromLatin1(order)});
    while (sent.elapsed() < 4000)
        QTest::qWait(100);
    QCOMPARE(::kill(static_cast<pid_t>(hubs.a->process.processId()), SIGCONT), 0);

    // a answers what comes next, so it is done with the order
    hubs.sender.writeDatagram("603#3#20#0#1#", QHostAddress::LocalHost, hubs.a->port);
    QVERIFY(hubs.nextReply(30000).startsWith(QStringLiteral("603")));
    QCOMPARE(hubs.nextReply(300), QString());
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_xfclient where fxfdid = ? and fcount = ?"),
                                {QStringLiteral("1001"), 7}),
             1);
}

// Collector a is frozen while idle and a board's order waits in its socket; the board gives up
// and its repeat goes through b, which books it. When a comes back more than a minute later, it
// reads the order and answers it from the journal as b did.
void TestTwoHubs::orderThatWaitedInTheSocketIsNotBookedTwice()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("two workstations share a database server");
    TestDb t(true);
    TwoHubs hubs(t);
    const QString notStarted = hubs.started();
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));

    QCOMPARE(::kill(static_cast<pid_t>(hubs.a->process.processId()), SIGSTOP), 0);
    const QByteArray order("601#1#06#0#1000000801##9#102#");
    QElapsedTimer sent;
    sent.start();
    hubs.sender.writeDatagram(order, QHostAddress::LocalHost, hubs.a->port);
    hubs.sender.writeDatagram(order, QHostAddress::LocalHost, hubs.b->port);
    const QString booked = hubs.nextReply(20000);
    QVERIFY2(booked.contains(QStringLiteral("下单成功")), qPrintable(booked));
    // A minute more by the journal's clock: b's row is out of this and the last minute when a
    // reads the order, wherever in its minute it was written. How long the order waited in a's
    // socket is the kernel's to tell, so that minute is really waited.
    t.db().ExecSql(QStringLiteral("update zy_cmdata set fdatetime = ? where fjscode = ?"),
                   {t.db().dialect().dateTimeValue(QDateTime::currentDateTime().addSecs(-60)), QString::fromLatin1(order)});
    while (sent.elapsed() < 62000)
        QTest::qWait(500);
    QCOMPARE(::kill(static_cast<pid_t>(hubs.a->process.processId()), SIGCONT), 0);

    QCOMPARE(hubs.nextReply(30000), booked);
    QCOMPARE(hubs.nextReply(300), QString());
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_xfclient where fxfdid = ? and fcount = ?"),
                                {QStringLiteral("1001"), 9}),
             1);
}

QTEST_MAIN(TestTwoHubs)
#include "tst_twohubs.moc"
