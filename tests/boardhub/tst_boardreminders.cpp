/*
 * Tests the collector's 20-second tick and the door-lamp buttons against UDP sockets bound on
 * loopback addresses, one per board. A Floor builds a HubFixture, binds six sockets on the
 * fixture's board port, and its tick sets the clock, fires Timer2Timer directly and drains every
 * socket in board order behind a marker datagram. Free helpers write service rows and room states,
 * and read back the reminder marks and the command queue, so each test checks three things: the
 * datagrams heard, the rows marked and the log lines. One test builds a HubContext by hand with
 * RefusingBoards, so send failures come from a thrown ClubError rather than from the network.
 */
#include "clubRows.h"
#include "doorLamps.h"
#include "hubFixture.h"

#include <memory>
#include <vector>

// The collector's 20-second tick against boards listening on their loopback addresses: the
// reminders of ending services, the queued board commands and the door lamps; and the lamp
// buttons that queue lamp commands.
class TestBoardReminders : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void urgesFollowMinuteBoundaries();
    void lateLineGetsEveryDueUrgeAtOnce_data();
    void lateLineGetsEveryDueUrgeAtOnce();
    void badBoardAddressIsSkipped_data();
    void badBoardAddressIsSkipped();
    void failedSendIsLoggedAndMarked();
    void queuedCommandsLeaveOncePerTick();
    void lampsFollowRoomStates();
    void failingStatementEndsTheTick();
    void lampButtonsQueue_data();
    void lampButtonsQueue();
    void lampButtonCommandsReachTheBoards();
};

namespace {

// Reference instant; every tick time is built from its date by at(), so a test reads its clock as
// plain times of day.
const QDateTime Ten(QDate(2026, 12, 12), QTime(10, 0, 0));
QDateTime at(const char *time)
{
    // QTime::fromString with the default format parses "hh:mm:ss"; a malformed string gives an
    // invalid QTime and so an invalid QDateTime.
    return QDateTime(Ten.date(), QTime::fromString(QLatin1String(time)));
}

// Board 601 of room 101 listens on 127.0.0.11, ... board 606 of room 203 on 127.0.0.16.
QString boardAddress(int i)
{
    return QStringLiteral("127.0.0.%1").arg(11 + i);
}
constexpr int Boards = 6;

// A collector on the demo club with a listening board at every room's address, on the board
// port the collector sends to.
struct Floor
{
    // Tests that pass their own ini list repeat autocj=1. Up to five fresh fixtures are tried
    // until bindBoards fills boards.
    explicit Floor(const QStringList &ini = {QStringLiteral("autocj=1")})
    {
        // The board port is free on 127.0.0.1; another test may hold it on a board's address.
        for (int attempt = 0; attempt < 5 && boards.empty(); ++attempt) {
            // Each attempt replaces f, which destroys the previous fixture, and with it the port
            // that the boards must share.
            f = std::make_unique<HubFixture>(ini);
            bindBoards();
        }
        // The clock is set and startup log lines are cleared, so log comparisons see only what the
        // test's own ticks wrote.
        f->setTime(Ten);
        f->log.clear();
    }

    void bindBoards()
    {
        // All or nothing: on the first failed bind it returns, the partly bound sockets are
        // destroyed and boards stays empty, so the constructor retries.
        std::vector<std::unique_ptr<QUdpSocket>> bound;
        for (int i = 0; i < Boards; ++i) {
            auto s = std::make_unique<QUdpSocket>();
            if (!s->bind(QHostAddress(boardAddress(i)), f->board.localPort()))
                return;
            bound.push_back(std::move(s));
        }
        boards = std::move(bound);
    }

    // One tick at the time given; what every board heard, as "address datagram", board by
    // board. What reached this workstation's own address (127.0.0.1) is listed too.
    QByteArrayList tick(const QDateTime &when)
    {
        // The time must be set before the timer slot runs, because the tick decides what is due
        // from it.
        f->setTime(when);
        f->hub->Timer2Timer();
        QByteArrayList heard;
        for (int i = 0; i < Boards; ++i)
            heard += drain(*boards[i], boardAddress(i));
        heard += drain(f->board, QStringLiteral("127.0.0.1"));
        return heard;
    }

    // Everything a board socket holds, up to a marker sent after the tick: what the tick sent
    // has arrived before it.
    QByteArrayList drain(QUdpSocket &board, const QString &address)
    {
        // A fresh socket sends the marker to the board's own address and port after the tick
        // returns, so everything ahead of it belongs to this tick.
        QUdpSocket marker;
        marker.writeDatagram("(end)", board.localAddress(), board.localPort());
        QByteArrayList got;
        for (;;) {
            // Waits up to 2000 ms for each datagram; a missing marker adds "(marker lost)", which
            // makes the comparison fail rather than hang.
            if (!board.hasPendingDatagrams() && !board.waitForReadyRead(2000))
                return got << "(marker lost)";
            // The buffer is sized to the pending datagram, so one read takes exactly one datagram.
            QByteArray data(static_cast<int>(board.pendingDatagramSize()), '\0');
            board.readDatagram(data.data(), data.size());
            // The marker itself is consumed and not reported.
            if (data == "(end)")
                return got;
            got << address.toLatin1() + ' ' + data;
        }
    }

    TestDb &t() { return f->t; }
    // Settings are reachable between ticks, so a test can switch a setting such as fmp and see the
    // next tick follow it.
    HubSettings &settings() { return f->hub->context().settings; }

    std::unique_ptr<HubFixture> f;
    std::vector<std::unique_ptr<QUdpSocket>> boards;
};

// A technician's running service in a room, planned to end at `end`.
void serviceLine(TestDb &t, const QString &room, const QString &technician, const QDateTime &end)
{
    // Each call adds one more row, even for a technician already running elsewhere; only the room,
    // technician and planned end vary, and the end goes through the engine dialect's date format.
    t.db().ExecSql(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fsdstate, fedatetime, fstate) "
                                  "values (?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("1001"), room, technician, QStringLiteral("上点"), t.db().dialect().dateTimeValue(end),
                    QStringLiteral("正常消费")});
}

QStringList marks(TestDb &t)
{
    QStringList all;
    // One line per service in insertion (fid) order: technician, then the three mark columns, e.g.
    // "11 是 否 否".
    for (const QStringList &row : t.db().textRows(QStringLiteral("select fygid, fcz, fcz1, fcz2 from zy_xfclient order by fid")))
        all << row.join(QLatin1Char(' '));
    return all;
}

QStringList queue(TestDb &t)
{
    QStringList all;
    // One line per queued command in fid order: board, command text, sent flag.
    for (const QStringList &row : t.db().textRows(QStringLiteral("select fh, fcmd, flage from zy_yycmd order by fid")))
        all << row.join(QLatin1Char(' '));
    return all;
}

void setRoom(TestDb &t, const QString &room, const QString &state, const QString &call)
{
    // An empty QString for call clears ffzstate.
    t.db().ExecSql(QStringLiteral("update zy_room set fstate = ?, ffzstate = ? where froomname = ?"), {state, call, room});
}

// The boards' own sender, standing in for a network where one board's address refuses datagrams.
class RefusingBoards : public BoardSender
{
public:
    // No socket is involved: the refused address throws as a failed send would, and every other
    // datagram is recorded in the same "address datagram" form as Floor::drain.
    void sendToBoard(const QByteArray &datagram, const QString &address) override
    {
        if (address == refused)
            throw ClubError(QStringLiteral("Sending to %1 failed").arg(address));
        sent << address.toLatin1() + ' ' + datagram;
    }
    QString refused;
    QByteArrayList sent;
};

} // namespace

// Planned end 10:05:30. The first urge leaves at 10:00:05, before 10:00:30, and the end urge at
// 10:05:10, before the end itself, so due times are compared by whole minutes. A third urge leaves
// in the 10:07 minute, not at 10:06:50.
void TestBoardReminders::urgesFollowMinuteBoundaries()
{
    Floor floor;
    QVERIFY(floor.f->started);
    serviceLine(floor.t(), QStringLiteral("101"), QStringLiteral("11"), at("10:05:30"));

    QCOMPARE(floor.tick(at("09:59:55")), QByteArrayList());
    QCOMPARE(floor.tick(at("10:00:05")), QByteArrayList{"127.0.0.11 601#30#0#11#"});
    QCOMPARE(floor.tick(at("10:05:10")), QByteArrayList{"127.0.0.11 601#30#1#11#"});
    QCOMPARE(floor.tick(at("10:06:50")), QByteArrayList());
    QCOMPARE(floor.tick(at("10:07:05")), QByteArrayList{"127.0.0.11 601#30#1#11#"});
    QCOMPARE(floor.tick(at("10:20:00")), QByteArrayList());

    // All three mark columns are set after the three urges, and nothing more is sent at 10:20.
    QCOMPARE(marks(floor.t()), QStringList{QStringLiteral("11 是 是 是")});
    QCOMPARE(floor.f->log.lines,
             (QStringList{QStringLiteral("101房间-11技师5分钟催钟"), QStringLiteral("发送601#30#0#11#"),
                          QStringLiteral("101房间-11技师0分钟催钟"), QStringLiteral("发送601#30#1#11#"),
                          QStringLiteral("101房间-11技师0分钟催钟"), QStringLiteral("发送601#30#1#11#")}));
    // The ticks leave the collector's timer running.
    QVERIFY(floor.f->hub->Timer2.isActive());
}

void TestBoardReminders::lateLineGetsEveryDueUrgeAtOnce_data()
{
    QTest::addColumn<QString>("fcz1");
    QTest::addColumn<QString>("fcz2");
    QTest::addColumn<QByteArrayList>("heard");
    QTest::addColumn<QString>("marked");
    // A service that ended at 10:00 but is first seen at 10:10 gets every urge that is due in that
    // one tick; the settings fcz1 and fcz2 decide which urges are due.
    QTest::newRow("both reminders on") << "1" << "1"
                                       << QByteArrayList{"127.0.0.13 603#30#0#12#", "127.0.0.13 603#30#1#12#",
                                                         "127.0.0.13 603#30#1#12#"}
                                       << "12 是 是 是";
    // With both settings off, the overdue urge still goes out and only the last mark column is
    // set.
    QTest::newRow("both off: the overdue one still") << "0" << "0" << QByteArrayList{"127.0.0.13 603#30#1#12#"}
                                                     << "12 否 否 是";
    QTest::newRow("five-minute one off") << "0" << "1"
                                         << QByteArrayList{"127.0.0.13 603#30#1#12#", "127.0.0.13 603#30#1#12#"}
                                         << "12 否 是 是";
}

void TestBoardReminders::lateLineGetsEveryDueUrgeAtOnce()
{
    QFETCH(QString, fcz1);
    QFETCH(QString, fcz2);
    QFETCH(QByteArrayList, heard);
    QFETCH(QString, marked);
    Floor floor({QStringLiteral("autocj=1"), QStringLiteral("fcz1=") + fcz1, QStringLiteral("fcz2=") + fcz2});
    QVERIFY(floor.f->started);
    serviceLine(floor.t(), QStringLiteral("103"), QStringLiteral("12"), at("10:00:00"));

    QCOMPARE(floor.tick(at("10:10:00")), heard);
    QCOMPARE(marks(floor.t()), QStringList{marked});
    // Twenty seconds later nothing is repeated: the marks stop a second send.
    QCOMPARE(floor.tick(at("10:10:20")), QByteArrayList());
}

void TestBoardReminders::badBoardAddressIsSkipped_data()
{
    QTest::addColumn<QString>("fip");
    QTest::addColumn<QString>("logged");
    // Each row gives room 101 an unusable fip and the exact line logged when its urge is skipped.
    QTest::newRow("empty") << "" << QStringLiteral("未发送：101房间的房态板没有地址");
    QTest::newRow("octet out of range") << "192.168.1.300" << QStringLiteral("未发送：101房间的房态板地址“192.168.1.300”无效");
    QTest::newRow("three parts") << "127.0.11" << QStringLiteral("未发送：101房间的房态板地址“127.0.11”无效");
    QTest::newRow("a name") << "board601" << QStringLiteral("未发送：101房间的房态板地址“board601”无效");
    QTest::newRow("this workstation") << "0.0.0.0" << QStringLiteral("未发送：101房间的房态板地址“0.0.0.0”无效");
}

void TestBoardReminders::badBoardAddressIsSkipped()
{
    QFETCH(QString, fip);
    QFETCH(QString, logged);
    Floor floor;
    QVERIFY(floor.f->started);
    floor.t().db().ExecSql(QStringLiteral("update zy_room set fip = ? where froomname = ?"), {fip, QStringLiteral("101")});
    // 101 first: the rooms after it must not wait behind it; 103 has two services ending
    serviceLine(floor.t(), QStringLiteral("101"), QStringLiteral("11"), at("10:04:00"));
    serviceLine(floor.t(), QStringLiteral("103"), QStringLiteral("12"), at("10:04:00"));
    serviceLine(floor.t(), QStringLiteral("103"), QStringLiteral("21"), at("10:04:30"));
    clubrows::queueBoardCommand(floor.t().db(), QStringLiteral("601"), QStringLiteral("601#40#3#0#"), Ten);
    clubrows::queueBoardCommand(floor.t().db(), QStringLiteral("603"), QStringLiteral("603#40#3#0#"), Ten);

    // nothing reaches 127.0.0.1 either, where an address Qt cannot read would send it
    QCOMPARE(floor.tick(at("10:00:00")), QByteArrayList{"127.0.0.13 603#30#0#12#"});
    // Room 101's service is marked though nothing was delivered, so it is not retried on later
    // ticks.
    QCOMPARE(marks(floor.t()), (QStringList{QStringLiteral("11 是 否 否"), QStringLiteral("12 是 否 否"), QStringLiteral("21 否 否 否")}));
    QCOMPARE(floor.f->log.lines.mid(0, 3), (QStringList{QStringLiteral("101房间-11技师5分钟催钟"), QStringLiteral("发送601#30#0#11#"), logged}));
    // one queued command a tick: the unreachable board's was marked at the first, the next goes out now
    QCOMPARE(floor.tick(at("10:00:20")), (QByteArrayList{"127.0.0.13 603#30#0#21#", "127.0.0.13 603#40#3#0#"}));
    QCOMPARE(floor.tick(at("10:00:40")), QByteArrayList());
    // Both queued commands end up flagged, including the one for the unreachable board.
    QCOMPARE(queue(floor.t()), (QStringList{QStringLiteral("601 601#40#3#0# 是"), QStringLiteral("603 603#40#3#0# 是")}));
}

void TestBoardReminders::failedSendIsLoggedAndMarked()
{
    TestDb t;
    MemoryLog log;
    ScriptedPrompter prompter;
    RefusingBoards boards;
    boards.refused = QStringLiteral("127.0.0.12");
    HubContext hub(t.clock(), log, prompter, boards);
    hub.setDb(ClubDb::open(t.connectString(), t.dir(), t.clock()));
    // On MariaDB the session timestamp is pinned to Ten as well, so the server and the test clock
    // agree.
    if (t.engine() == Engine::MariaDB)
        hub.db().ExecSql(QStringLiteral("set timestamp = ?"), {Ten.toSecsSinceEpoch()});
    t.setServerTime(Ten);
    // All three settings are "1": both reminder kinds and the lamp push.
    hub.settings.fcz1 = hub.settings.fcz2 = hub.settings.fmp = QStringLiteral("1");
    BoardReminders tick(hub);
    for (const char *room : {"101", "102", "103"})
        serviceLine(t, QLatin1String(room), QStringLiteral("11"), at("10:04:00"));
    clubrows::queueBoardCommand(t.db(), QStringLiteral("602"), QStringLiteral("602#40#3#0#"), Ten);
    clubrows::queueBoardCommand(t.db(), QStringLiteral("603"), QStringLiteral("603#40#3#0#"), Ten);

    tick.run();
    // The refused room is still marked, and the failure costs neither the rooms after it nor the
    // tick.
    QCOMPARE(boards.sent, (QByteArrayList{"127.0.0.11 601#30#0#11#", "127.0.0.13 603#30#0#11#"}));
    QCOMPARE(marks(t), (QStringList{QStringLiteral("11 是 否 否"), QStringLiteral("11 是 否 否"), QStringLiteral("11 是 否 否")}));
    // The first tick also tried 602's queued command, which failed and was logged; 603's command
    // waits.
    QCOMPARE(log.lines.filter(QStringLiteral("发送失败")),
             (QStringList{QStringLiteral("发送失败：102房间的房态板（127.0.0.12）"), QStringLiteral("发送失败：房态板602（127.0.0.12）")}));

    boards.sent.clear();
    tick.run();
    // The second tick sends the next queued command; the failed one stays flagged and is not
    // resent.
    QCOMPARE(boards.sent, QByteArrayList{"127.0.0.13 603#40#3#0#"});
    QCOMPARE(queue(t), (QStringList{QStringLiteral("602 602#40#3#0# 是"), QStringLiteral("603 603#40#3#0# 是")}));

    // the lamps go on every quiet tick; the board that refuses them is logged once
    boards.sent.clear();
    log.clear();
    tick.run();
    tick.run();
    // Two quiet ticks push lamps to the same three boards each time; 602 refuses them.
    QCOMPARE(boards.sent, (QByteArrayList{"127.0.0.11 601#40#0#0#", "127.0.0.13 603#40#0#0#", "127.0.0.14 604#40#0#0#",
                                          "127.0.0.11 601#40#0#0#", "127.0.0.13 603#40#0#0#", "127.0.0.14 604#40#0#0#"}));
    // Two refused lamp pushes produce one log line.
    QCOMPARE(log.lines, QStringList{QStringLiteral("门灯发送失败：房态板602（127.0.0.12）")});
}

void TestBoardReminders::queuedCommandsLeaveOncePerTick()
{
    Floor floor({QStringLiteral("autocj=1"), QStringLiteral("fmp=1")});
    QVERIFY(floor.f->started);
    ClubDb &db = floor.t().db();
    clubrows::queueBoardCommand(db, QStringLiteral("601"), QStringLiteral("601#40#3#0#"), Ten);
    // a technician of the busy room 101 asked for by name at 602: the notice goes to the asking board
    clubrows::queueBoardCommand(db, QStringLiteral("602"), QStringLiteral("601#31#1#21#602#"), Ten);
    clubrows::queueBoardCommand(db, QStringLiteral("699"), QStringLiteral("699#40#0#0#"), Ten);
    clubrows::queueBoardCommand(db, QStringLiteral("603"), QStringLiteral("603#40#2#0#"), Ten);

    QCOMPARE(floor.tick(at("10:00:00")), QByteArrayList{"127.0.0.11 601#40#3#0#"});
    QCOMPARE(floor.tick(at("10:00:20")), QByteArrayList{"127.0.0.12 601#31#1#21#602#"});
    // The 699 command is logged as sent and then as not sent, and is flagged anyway.
    QCOMPARE(floor.tick(at("10:00:40")), QByteArrayList()); // 699 names no room
    QCOMPARE(floor.tick(at("10:01:00")), QByteArrayList{"127.0.0.13 603#40#2#0#"});
    // the queue is empty: the lamps of the rooms that show one (202 is being cleaned, 203 out of use)
    const QByteArrayList lamps{"127.0.0.11 601#40#0#0#", "127.0.0.12 602#40#0#0#", "127.0.0.13 603#40#0#0#",
                               "127.0.0.14 604#40#0#0#"};
    // Lamps go out on every tick that finds the queue empty, the same four each time.
    QCOMPARE(floor.tick(at("10:01:20")), lamps);
    QCOMPARE(floor.tick(at("10:01:40")), lamps);
    QCOMPARE(queue(floor.t()), (QStringList{QStringLiteral("601 601#40#3#0# 是"), QStringLiteral("602 601#31#1#21#602# 是"),
                                            QStringLiteral("699 699#40#0#0# 是"), QStringLiteral("603 603#40#2#0# 是")}));
    QCOMPARE(floor.f->log.lines, (QStringList{QStringLiteral("发送601#40#3#0#"), QStringLiteral("发送601#31#1#21#602#"),
                                              QStringLiteral("发送699#40#0#0#"), QStringLiteral("未发送：房态板699没有地址"),
                                              QStringLiteral("发送603#40#2#0#")}));
}

void TestBoardReminders::lampsFollowRoomStates()
{
    Floor floor({QStringLiteral("autocj=1"), QStringLiteral("fmp=1")});
    QVERIFY(floor.f->started);
    TestDb &t = floor.t();
    setRoom(t, QStringLiteral("101"), QStringLiteral("空闲"), QString());
    setRoom(t, QStringLiteral("102"), QStringLiteral("占用"), QStringLiteral("服务"));
    setRoom(t, QStringLiteral("103"), QStringLiteral("占用"), QString());
    setRoom(t, QStringLiteral("201"), QStringLiteral("下点"), QString());
    // Expected lamps by state: 空闲 gives #40#0#0#, 占用 with call 服务 gives #40#1#1#, 占用 alone gives
    // #40#1#0#, 下点 gives #40#2#0#.
    QCOMPARE(floor.tick(at("10:00:00")), (QByteArrayList{"127.0.0.11 601#40#0#0#", "127.0.0.12 602#40#1#1#",
                                                          "127.0.0.13 603#40#1#0#", "127.0.0.14 604#40#2#0#"}));

    // A call on an idle room also gives #40#1#1#; 超时 and 结账 both give #40#2#0#.
    setRoom(t, QStringLiteral("101"), QStringLiteral("空闲"), QStringLiteral("服务"));
    setRoom(t, QStringLiteral("102"), QStringLiteral("占用"), QString()); // the service was reported done
    setRoom(t, QStringLiteral("103"), QStringLiteral("超时"), QString());
    setRoom(t, QStringLiteral("201"), QStringLiteral("结账"), QString());
    QCOMPARE(floor.tick(at("10:00:20")), (QByteArrayList{"127.0.0.11 601#40#1#1#", "127.0.0.12 602#40#1#0#",
                                                          "127.0.0.13 603#40#2#0#", "127.0.0.14 604#40#2#0#"}));

    // a service about to end holds the lamps back for this tick
    serviceLine(t, QStringLiteral("103"), QStringLiteral("12"), at("10:05:00"));
    // In this tick only the urge is heard; 103's lamp and the other rooms' lamps wait.
    QCOMPARE(floor.tick(at("10:00:40")), QByteArrayList{"127.0.0.13 603#30#0#12#"});

    // fmp is read on every tick: switching it off stops the lamps at once and leaves no lamp
    // command in the log.
    floor.settings().fmp = QStringLiteral("0");
    QCOMPARE(floor.tick(at("10:01:00")), QByteArrayList());
    QVERIFY(floor.f->log.lines.filter(QStringLiteral("#40#")).isEmpty());
}

void TestBoardReminders::failingStatementEndsTheTick()
{
    Floor floor({QStringLiteral("autocj=1"), QStringLiteral("fmp=1")});
    QVERIFY(floor.f->started);
    // Without the queue table, the statement that reads the queue fails on every tick.
    floor.t().db().ExecSql(QStringLiteral("drop table zy_yycmd"));

    // the queue cannot be read: the tick ends before the lamps, quietly, and the timer goes on
    QCOMPARE(floor.tick(at("10:00:00")), QByteArrayList());
    QVERIFY(floor.f->hub->Timer2.isActive());
    // The failure reaches no prompt.
    QVERIFY(floor.f->prompter.errors.isEmpty());

    // what was sent and marked before the failing statement stays so
    serviceLine(floor.t(), QStringLiteral("101"), QStringLiteral("11"), at("10:04:00"));
    // Urges come before the queue read in a tick, so this urge is still sent and marked although
    // the tick then fails.
    QCOMPARE(floor.tick(at("10:00:20")), QByteArrayList{"127.0.0.11 601#30#0#11#"});
    QCOMPARE(marks(floor.t()), QStringList{QStringLiteral("11 是 否 否")});
    QCOMPARE(floor.tick(at("10:00:40")), QByteArrayList());
    QVERIFY(floor.f->hub->Timer2.isActive());
}

using LampButton = int (*)(HubContext &, const QString &);
// Registering the function pointer type lets a QTest data column carry the button under test.
Q_DECLARE_METATYPE(LampButton)

void TestBoardReminders::lampButtonsQueue_data()
{
    QTest::addColumn<LampButton>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("queued");
    const QStringList everyBoard{"601", "602", "603", "604", "605", "606"};
    // copies rounds of all six boards, each row "board board+lamp", e.g. rounds("#40#0#0#", 2)
    // gives 12 rows, 601..606 twice.
    auto rounds = [&](const QString &lamp, int copies) {
        QStringList rows;
        for (int round = 0; round < copies; ++round)
            for (const QString &board : everyBoard)
                rows << board + QLatin1Char(' ') + board + lamp;
        return rows;
    };
    QTest::newRow("白色常亮, every board") << LampButton(doorlamps::Button10Click) << "" << rounds("#40#0#0#", 2);
    QTest::newRow("绿色常亮, every board") << LampButton(doorlamps::Button11Click) << "" << rounds("#40#1#0#", 2);
    // The buttons differ in how many rounds they queue: three here and for 蓝色常亮, two for the
    // others.
    QTest::newRow("绿色闪烁, every board") << LampButton(doorlamps::Button12Click) << "" << rounds("#40#1#1#", 3);
    QTest::newRow("蓝色常亮, every board") << LampButton(doorlamps::Button13Click) << "" << rounds("#40#2#0#", 3);
    QTest::newRow("红色常亮, every board") << LampButton(doorlamps::Button14Click) << "" << rounds("#40#3#0#", 2);
    // A typed board gets only that board's rows, with the same round count seen here: two.
    QTest::newRow("白色常亮, one board") << LampButton(doorlamps::Button10Click) << "603"
                                      << QStringList{"603 603#40#0#0#", "603 603#40#0#0#"};
    QTest::newRow("绿色闪烁, one board") << LampButton(doorlamps::Button12Click) << "605"
                                      << QStringList{"605 605#40#1#1#", "605 605#40#1#1#"};
    QTest::newRow("蓝色常亮, one board") << LampButton(doorlamps::Button13Click) << "601"
                                      << QStringList{"601 601#40#2#0#", "601 601#40#2#0#"};
    // The typed text is used unchanged in both fh and the command, so the row holds two spaces:
    // the trailing one and the separator.
    QTest::newRow("typed as it is") << LampButton(doorlamps::Button14Click) << "6'0 "
                                    << QStringList{"6'0  6'0 #40#3#0#", "6'0  6'0 #40#3#0#"};
}

void TestBoardReminders::lampButtonsQueue()
{
    QFETCH(LampButton, button);
    QFETCH(QString, typed);
    QFETCH(QStringList, queued);
    HubFixture f;
    QVERIFY(f.started);
    f.setTime(Ten);
    // The button returns the number of rows it queued, e.g. 12 for two rounds on every board.
    QCOMPARE(button(f.hub->context(), typed), queued.size());
    QStringList rows;
    for (const QStringList &row : f.t.db().textRows(QStringLiteral("select fh, fcmd, flage, fdatetime from zy_yycmd order by fid"))) {
        // Every row is unsent, stamped with the clock time, and no datagram is logged.
        QCOMPARE(row.at(2), QStringLiteral("否"));
        QCOMPARE(row.at(3), QStringLiteral("2026-12-12 10:00:00"));
        rows << row.at(0) + QLatin1Char(' ') + row.at(1);
    }
    QCOMPARE(rows, queued);
    QVERIFY(f.log.lines.filter(QStringLiteral("#40#")).isEmpty()); // the buttons only queue
}

void TestBoardReminders::lampButtonCommandsReachTheBoards()
{
    Floor floor({QStringLiteral("autocj=1"), QStringLiteral("fmp=1")});
    QVERIFY(floor.f->started);
    HubContext &hub = floor.f->hub->context();
    QCOMPARE(doorlamps::Button14Click(hub, QStringLiteral("603")), 2);
    QCOMPARE(doorlamps::Button10Click(hub, QStringLiteral("699")), 2);
    // An empty entry means every board: 3 rounds × 6 boards = 18 rows.
    QCOMPARE(doorlamps::Button12Click(hub, QString()), 18);

    QCOMPARE(floor.tick(at("10:00:00")), QByteArrayList{"127.0.0.13 603#40#3#0#"});
    QCOMPARE(floor.tick(at("10:00:20")), QByteArrayList{"127.0.0.13 603#40#3#0#"});
    // The two 699 rows are used up in two ticks that reach no socket.
    QCOMPARE(floor.tick(at("10:00:40")), QByteArrayList());
    QCOMPARE(floor.tick(at("10:01:00")), QByteArrayList());
    // one command a tick, every board in turn, three rounds; the lamp push waits for the queue
    QDateTime when = at("10:01:20");
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < Boards; ++i) {
            const QByteArray board = QByteArray::number(601 + i);
            // Each of the 18 ticks sends exactly one queued command, in board order, round after
            // round.
            QCOMPARE(floor.tick(when), QByteArrayList{boardAddress(i).toLatin1() + ' ' + board + "#40#1#1#"});
            when = when.addSecs(20);
        }
    }
    // Only once the queue is empty do the lamps of the room states go out.
    QCOMPARE(floor.tick(when), (QByteArrayList{"127.0.0.11 601#40#0#0#", "127.0.0.12 602#40#0#0#", "127.0.0.13 603#40#0#0#",
                                               "127.0.0.14 604#40#0#0#"}));
}

QTEST_GUILESS_MAIN(TestBoardReminders)
#include "tst_boardreminders.moc"
