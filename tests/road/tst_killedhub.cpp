/*
 * Shows that boardhub commits what a request writes before it answers the board. It seeds 240
 * rooms with board codes 700 to 939 and starts boardhub on the embedded database. The first room's
 * seat call is repeated until boardhub answers. After that, bursts of calls are sent, replies are
 * collected, and boardhub is killed in the middle of a burst. Every room whose call was answered
 * must then have its voice text, its room state and its command row in the database, and the file
 * must pass SQLite's integrity check.
 */
#include "gbk.h"
#include "iniFile.h"
#include "roadSupport.h"
#include "testDb.h"

#include <QSet>

// boardhub answers a board only once what its request wrote is committed: killed in the middle
// of a burst, it leaves every request it answered in the file.
class TestKilledHub : public QObject
{
    Q_OBJECT
private slots:
    void answeredRequestsOutliveAKill();
};

namespace {
constexpr int Rooms = 240;
// Codes run from 700 for i = 0 to 939 for i = 239. All are three digits, which is why the first 3
// bytes of a reply identify its room.
QByteArray boardCode(int i)
{
    return QByteArray::number(700 + i);
}
QByteArray seatCall(int i)
{
    return boardCode(i) + "#3#20#0#1#";
}
} // namespace

void TestKilledHub::answeredRequestsOutliveAKill()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("played on the embedded database");
    TestDb t(true);
    {
        // One transaction for all 240 inserts, so seeding is a single commit.
        Transaction unit(t.db());
        for (int i = 0; i < Rooms; ++i)
            t.db().ExecSql(QStringLiteral("insert into zy_room (froomname, fh, fip, flc, fstate, ffzstate) values (?, ?, ?, ?, ?, ?)"),
                           {QStringLiteral("R%1").arg(i), QString::fromLatin1(boardCode(i)), QStringLiteral("127.0.0.1"),
                            QStringLiteral("1"), QStringLiteral("空闲"), QString()});
        unit.commit();
    }
    const QString dir = t.dir();
    IniFile ini(dir + QStringLiteral("/connect.ini"));
    // The data source is relative, and it points to the database in the test's own folder, where
    // boardhub is installed beside this ini.
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), QStringLiteral("Provider=SQLite;Data Source=club.db"));
    ini.write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));

    const quint16 hubPort = road::freeUdpPort();
    QUdpSocket board;
    QVERIFY(board.bind(QHostAddress::LocalHost, 0));
    QProcess boardhub;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("BOARDHUB_LISTEN_PORT"), QString::number(hubPort));
    env.insert(QStringLiteral("BOARDHUB_BOARD_PORT"), QString::number(board.localPort()));
    boardhub.setProcessEnvironment(env);
    boardhub.start(road::install(road::buildDir() + QStringLiteral("/boardhub/boardhub"), dir), {});
    QVERIFY(boardhub.waitForStarted());

    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    QSet<QByteArray> answered; // board codes told "done"
    // Drains every datagram waiting on the board socket, then waits up to waitMs for more. Each
    // success reply adds its room's board code.
    auto takeReplies = [&](int waitMs) {
        while (board.hasPendingDatagrams() || board.waitForReadyRead(waitMs)) {
            QByteArray reply(static_cast<int>(board.pendingDatagramSize()), '\0');
            board.readDatagram(reply.data(), reply.size());
            if (gbk::decode(reply).contains(QStringLiteral("呼叫服务成功")))
                answered.insert(reply.left(3));
        }
    };
    // the first room's call until boardhub listens (a repeat is answered from its journal)
    for (int attempt = 0; attempt < 75 && answered.isEmpty(); ++attempt) {
        sender.writeDatagram(seatCall(0), QHostAddress::LocalHost, hubPort);
        takeReplies(200);
    }
    QVERIFY2(!answered.isEmpty(), qPrintable(QStringLiteral("boardhub never answered: ") + QString::fromLocal8Bit(boardhub.readAllStandardError())));

    // bursts that wait in its socket together, the last one cut off by the kill
    const int burst = 24;
    for (int i = 1; i < Rooms; i += burst) {
        for (int j = i; j < std::min(i + burst, Rooms); ++j)
            sender.writeDatagram(seatCall(j), QHostAddress::LocalHost, hubPort);
        // 240 - 48 = 192, so the kill comes at the burst starting at i = 169. That burst sends
        // rooms 169 to 192 and is cut off, and rooms 193 to 239 are never sent.
        if (i + burst >= Rooms - 2 * burst) {
            // A 1 ms pause lets boardhub take part of the last burst before it is killed.
            QTest::qWait(1);
            boardhub.kill();
            break;
        }
        takeReplies(20);
    }
    QVERIFY(boardhub.waitForFinished(5000));
    // Collects replies that were sent before the kill but not read yet.
    takeReplies(100);
    // More answers than one burst shows that several bursts went through before the kill.
    QVERIFY2(answered.size() > burst, qPrintable(QString::number(answered.size())));

    for (int i = 0; i < Rooms; ++i) {
        // Rooms without an answer are skipped, since a killed hub may or may not have written
        // them.
        if (!answered.contains(boardCode(i)))
            continue;
        const QString room = QStringLiteral("R%1").arg(i);
        QCOMPARE(t.db().GetSqlValue(QStringLiteral("select ftext from zy_jshuiyy where froomname = ?"), {room}),
                 QStringLiteral("%1号房，第1号座位需要服务").arg(room));
        QCOMPARE(t.db().GetSqlValue(QStringLiteral("select ffzstate from zy_room where froomname = ?"), {room}), QStringLiteral("服务"));
        QCOMPARE(t.db().GetSqlValue(QStringLiteral("select fstate from zy_cmdata where fjscode = ?"), {QString::fromLatin1(seatCall(i))}),
                 QStringLiteral("发送成功"));
    }
    QCOMPARE(t.db().GetSqlValue(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
}

QTEST_MAIN(TestKilledHub)
#include "tst_killedhub.moc"
