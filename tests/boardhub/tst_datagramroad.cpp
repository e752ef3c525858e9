#include "boardProtocol.h"
#include "gbk.h"
#include "hubFixture.h"
#include "timeText.h"

#include <optional>


// The road of a board's datagram through a running collector, over real UDP on loopback.
class TestDatagramRoad : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void answeredToTheBoardPortAndJournalled();
    void repeatAnsweredFromTheJournal();
    void repeatedOrderIsBookedOnce();
    void duplicateWindow_data();
    void duplicateWindow();
    void quoteFilter();
    void unansweredCodes_data();
    void unansweredCodes();
    void failingHandlerAnswersItsErrorAndLeavesNoRow();
    void burstRequestThatFailsGoesAlone();
    void burstRepeatsAreCarriedOutOnce();
    void deadlockedBurstIsCarriedOutAgain();
    void deadlockedRequestIsCarriedOutAgain_data();
    void deadlockedRequestIsCarriedOutAgain();
    void lateRequestIsNotCarriedOutAgain_data();
    void lateRequestIsNotCarriedOutAgain();
    void lockedBoardWaitsAlone();
    void rowLockNotGrantedIsNotJournalled_data();
    void rowLockNotGrantedIsNotJournalled();
    void heldRowsLeaveNoBoardWaiting_data();
    void heldRowsLeaveNoBoardWaiting();
    void changesOutsideTheDatabaseWaitForTheCommit();
    void logLimit_data();
    void logLimit();
    void refusedJournalFailsTheRequest();
    void oversizedDatagramIsNotSeen();
};

namespace {
const QDateTime Noon(QDate(2026, 12, 12), QTime(12, 0, 0));
QByteArray code12Reply(const QByteArray &head)
{
    QString body;
    boardprotocol::BuildReply(QStringLiteral("f0"), {}, {}, {}, QStringLiteral("场内预约技师请直接下单"), body);
    return boardprotocol::replyFrame(head, body);
}
} // namespace

void TestDatagramRoad::answeredToTheBoardPortAndJournalled()
{
    HubFixture f;
    QVERIFY(f.started);
    f.setTime(Noon);
    f.log.clear();
    // from two different source ports: the answer always goes to the board's own port
    QCOMPARE(f.request("601#3#12#0#"), code12Reply("601#3#12#0#"));
    QCOMPARE(f.request("602#3#12#0#"), code12Reply("602#3#12#0#"));
    QCOMPARE(f.hub->context().settings.FBusyFlag, QStringLiteral("1"));
    const auto rows = f.t.db().textRows(QStringLiteral("select fjscode, ffscode, fip, fdatetime, fstate from zy_cmdata order by fid"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first(), (QStringList{QStringLiteral("601#3#12#0#"), gbk::decode(code12Reply("601#3#12#0#")),
                                        QStringLiteral("127.0.0.1"), QStringLiteral("2026-12-12 12:00:00"), QStringLiteral("发送成功")}));
    QCOMPARE(f.log.lines.size(), 4);
    QCOMPARE(f.log.lines.at(0), QStringLiteral("接收原始数据时间：2026-12-12 12:00:00"));
    QCOMPARE(f.log.lines.at(1), QStringLiteral("接收：601#3#12#0#-----发送：") + gbk::decode(code12Reply("601#3#12#0#"))
                                    + QStringLiteral("-----发送成功-----2026-12-12 12:00:00"));
}

void TestDatagramRoad::repeatAnsweredFromTheJournal()
{
    HubFixture f;
    f.setTime(Noon);
    const QByteArray first = f.request("601#3#12#0#");
    f.setTime(Noon.addSecs(59));
    f.log.clear();
    QCOMPARE(f.request("601#3#12#0#"), first);
    QCOMPARE(f.journalRows(), 1);
    QCOMPARE(f.log.lines, (QStringList{QStringLiteral("接收原始数据时间：2026-12-12 12:00:59"),
                                       QStringLiteral("接收重复数据601#3#12#0#发送重复命令") + gbk::decode(first)
                                           + QStringLiteral(":2026-12-12 12:00:59")}));
}

void TestDatagramRoad::repeatedOrderIsBookedOnce()
{
    HubFixture f;
    f.t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {QStringLiteral("1001"), QStringLiteral("101")});
    const QByteArray order("601#1#06#0#1000000801##2#102#");
    const QByteArray first = f.request(order);
    QVERIFY(gbk::decode(first).contains(QStringLiteral("下单成功")));
    f.setTime(f.t.clock().now().addSecs(40));
    QCOMPARE(f.request(order), first);
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_xfclient")), 1);
    // two minutes on, the same datagram is a new order
    f.setTime(f.t.clock().now().addSecs(120));
    f.request(order);
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_xfclient")), 2);
}

void TestDatagramRoad::duplicateWindow_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fromJournal");
    QTest::addColumn<int>("leftInSocketMs");
    QTest::newRow("previous minute, one second back") << "10:00:59" << "10:01:00" << "发送成功" << "127.0.0.1" << true << 0;
    QTest::newRow("119 seconds, one boundary") << "10:00:00" << "10:01:59" << "发送成功" << "127.0.0.1" << true << 0;
    QTest::newRow("two boundaries") << "10:00:59" << "10:02:00" << "发送成功" << "127.0.0.1" << false << 0;
    // the minutes are reckoned from when the datagram came: one that waited in the socket past
    // its board's wait reaches a minute further back; a shorter wait changes nothing
    QTest::newRow("two boundaries, waited in the socket") << "10:00:59" << "10:02:00" << "发送成功" << "127.0.0.1" << true << 3500;
    QTest::newRow("two boundaries, waited less than the board") << "10:00:59" << "10:02:00" << "发送成功" << "127.0.0.1" << false << 1500;
    QTest::newRow("stamped ahead of the server") << "10:03:00" << "10:01:00" << "发送成功" << "127.0.0.1" << true << 0;
    QTest::newRow("another board's address") << "10:01:00" << "10:01:00" << "发送成功" << "127.0.0.9" << false << 0;
    QTest::newRow("only a failure row") << "10:01:00" << "10:01:00" << "发送失败" << "127.0.0.1" << false << 0;
}

void TestDatagramRoad::duplicateWindow()
{
    QFETCH(QString, stamp);
    QFETCH(QString, server);
    QFETCH(QString, state);
    QFETCH(QString, address);
    QFETCH(bool, fromJournal);
    QFETCH(int, leftInSocketMs);
    HubFixture f;
    const QDate day(2026, 12, 12);
    f.t.db().ExecSql(QStringLiteral("insert into zy_cmdata(fjscode,ffscode,fip,fdatetime,fstate) values (?,?,?,?,?)"),
                     {QStringLiteral("601#3#12#0#"), QStringLiteral("STORED#"), address,
                      f.t.db().dialect().dateTimeValue(QDateTime(day, QTime::fromString(stamp))), state});
    f.setTime(QDateTime(day, QTime::fromString(server)));
    const QByteArray reply = f.request("601#3#12#0#", 0, leftInSocketMs);
    QCOMPARE(reply, fromJournal ? QByteArray("STORED#") : code12Reply("601#3#12#0#"));
    QCOMPARE(f.journalRows(), fromJournal ? 1 : 2);
}

void TestDatagramRoad::quoteFilter()
{
    HubFixture f;
    f.log.clear();
    f.hub->context().settings.FBusyFlag = QStringLiteral("0");
    QCOMPARE(f.request("601#3#12#0#it's#"), QByteArray());
    QCOMPARE(f.hub->context().settings.FBusyFlag, QStringLiteral("1"));
    QCOMPARE(f.log.lines.size(), 1);
    QVERIFY(f.log.lines.first().startsWith(QStringLiteral("接收原始数据时间：")));
    QCOMPARE(f.journalRows(), 0);
}

void TestDatagramRoad::unansweredCodes_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("30") << QByteArray("601#3#30#0#");
    QTest::newRow("31") << QByteArray("601#3#31#1#");
    QTest::newRow("unknown code") << QByteArray("601#3#77#0#");
    QTest::newRow("too short for a code") << QByteArray("601#3#");
}

void TestDatagramRoad::unansweredCodes()
{
    QFETCH(QByteArray, datagram);
    HubFixture f;
    f.log.clear();
    QCOMPARE(f.request(datagram), QByteArray());
    QCOMPARE(f.log.lines.size(), 1);
    QCOMPARE(f.journalRows(), 0);
}

void TestDatagramRoad::failingHandlerAnswersItsErrorAndLeavesNoRow()
{
    HubFixture f;
    // the seat call's second write is refused: its first must go too
    if (f.t.engine() == Engine::MariaDB)
        f.t.db().ExecSql(QStringLiteral("create trigger refuse_room before update on zy_room for each row "
                                        "signal sqlstate '45000' set message_text = 'room refused'"));
    else
        f.t.db().ExecSql(QStringLiteral("create trigger refuse_room before update on zy_room "
                                        "begin select raise(abort, 'room refused'); end"));
    QString body;
    boardprotocol::BuildReply(QStringLiteral("f0"), {}, {}, {}, QStringLiteral("２０号错误"), body);
    QCOMPARE(f.request("601#3#20#0#2#"), boardprotocol::replyFrame("601#3#20#0#", body));
    QCOMPARE(f.journalRows(QStringLiteral("发送成功")), 1);
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy")), 0);

    // a request's rows stand or fall together
    const QString count = QStringLiteral("select fid from zy_yycmd");
    QVERIFY_THROWS_EXCEPTION(ClubError, f.hub->context().inRequestUnit([&] {
        f.hub->db().ExecSql(QStringLiteral("insert into zy_yycmd (fcmd, flage) values (?, ?)"), {QStringLiteral("601#40#0#0#"), QStringLiteral("否")});
        throw ClubError(QStringLiteral("handler failed"));
    }));
    QCOMPARE(f.t.db().GetSqlCount(count), 0);
    f.hub->context().inRequestUnit([&] {
        f.hub->db().ExecSql(QStringLiteral("insert into zy_yycmd (fcmd, flage) values (?, ?)"), {QStringLiteral("601#40#0#0#"), QStringLiteral("否")});
    });
    QCOMPARE(f.t.db().GetSqlCount(count), 1);
}

// Datagrams already waiting are carried out in one transaction: the one whose handler fails
// loses its own rows only, and every board hears its own answer.
void TestDatagramRoad::burstRequestThatFailsGoesAlone()
{
    HubFixture f;
    if (f.t.engine() == Engine::MariaDB)
        f.t.db().ExecSql(QStringLiteral("create trigger refuse_room before update on zy_room for each row begin "
                                        "if new.froomname = '102' then signal sqlstate '45000' set message_text = 'room refused'; "
                                        "end if; end"));
    else
        f.t.db().ExecSql(QStringLiteral("create trigger refuse_room before update on zy_room when new.froomname = '102' "
                                        "begin select raise(abort, 'room refused'); end"));
    QSignalSpy handled(f.hub.get(), &Collector::datagramHandled);
    QUdpSocket sender;
    sender.bind(QHostAddress::LocalHost, 0);
    // sent before the collector's loop runs again, so all three wait in its socket together
    for (const char *room : {"601", "602", "603"})
        sender.writeDatagram(QByteArray(room) + "#3#20#0#1#", QHostAddress::LocalHost, f.hub->boundPort());
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 3, 5000);

    QString failed;
    boardprotocol::BuildReply(QStringLiteral("f0"), {}, {}, {}, QStringLiteral("２０号错误"), failed);
    QMap<QByteArray, QByteArray> replies;
    for (int i = 0; i < 3; ++i) {
        const QByteArray reply = f.takeReply();
        replies.insert(reply.left(3), reply);
    }
    QCOMPARE(replies.value("602"), boardprotocol::replyFrame("602#3#20#0#", failed));
    for (const QByteArray &room : {QByteArray("601"), QByteArray("603")})
        QVERIFY2(gbk::decode(replies.value(room)).contains(QStringLiteral("呼叫服务成功")), replies.value(room).constData());
    QCOMPARE(f.t.db().textRows(QStringLiteral("select froomname from zy_jshuiyy order by froomname")),
             (QList<QStringList>{{QStringLiteral("101")}, {QStringLiteral("103")}}));
    QCOMPARE(f.t.db().textRows(QStringLiteral("select froomname, ffzstate from zy_room where froomname in ('101', '102', '103') order by froomname")),
             (QList<QStringList>{{QStringLiteral("101"), QStringLiteral("服务")}, {QStringLiteral("102"), QString()}, {QStringLiteral("103"), QStringLiteral("服务")}}));
    QCOMPARE(f.journalRows(QStringLiteral("发送成功")), 3);
}

// A board that repeats itself within one burst, or repeats what an earlier burst carried out,
// hears the first answer again and books nothing twice.
void TestDatagramRoad::burstRepeatsAreCarriedOutOnce()
{
    HubFixture f;
    f.t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {QStringLiteral("1001"), QStringLiteral("101")});
    const QByteArray seatCall("602#3#20#0#1#");
    const QByteArray called = f.request(seatCall);
    QVERIFY(gbk::decode(called).contains(QStringLiteral("呼叫服务成功")));

    const QByteArray order("601#1#06#0#1000000801##2#102#");
    QSignalSpy handled(f.hub.get(), &Collector::datagramHandled);
    QUdpSocket sender;
    sender.bind(QHostAddress::LocalHost, 0);
    for (const QByteArray &d : {order, seatCall, order})
        sender.writeDatagram(d, QHostAddress::LocalHost, f.hub->boundPort());
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 3, 5000);
    const QByteArray first = f.takeReply();
    QVERIFY(gbk::decode(first).contains(QStringLiteral("下单成功")));
    QCOMPARE(f.takeReply(), called);
    QCOMPARE(f.takeReply(), first);
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_xfclient")), 1);
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy")), 1);
    QCOMPARE(f.journalRows(), 2);
}

namespace {

// Another program on the server that deadlocks with the collector's unit over a room: it holds
// the room's row until the collector waits for it, then asks for the room's bar requests, among
// them the one the collector's unit has just queued. Its own unit is the heavier one, so the
// server ends the collector's.
OtherWorkstation::Work deadlockOver(HubFixture &f, const QString &room)
{
    const QString collector = f.hub->db().GetSqlValue(QStringLiteral("select connection_id()"));
    return [collector, room](ClubDb &db, const std::function<void()> &holding) {
        db.ExecSql(QStringLiteral("insert into zy_lzqqyy (ftext, fpfstate) with recursive n (i) as (select 1 union all "
                                  "select i + 1 from n where i < 500) select 'other', '未播放' from n"));
        db.ExecSql(QStringLiteral("update zy_room set flc = flc where froomname = ?"), {room});
        holding();
        if (!comesTrue([&] { return waitsForLock(db, collector); }))
            throw ClubError(QStringLiteral("the collector never waited for room %1").arg(room));
        db.ExecSql(QStringLiteral("update zy_jshuiyy set fstate = fstate where froomname = ?"), {room});
    };
}

// Sends the datagrams at once, so that they wait in the collector's socket together, and gives
// back the replies the board got, by board code.
QMap<QByteArray, QByteArray> burst(HubFixture &f, const QList<QByteArray> &datagrams, int answered)
{
    QSignalSpy handled(f.hub.get(), &Collector::datagramHandled);
    QUdpSocket sender;
    sender.bind(QHostAddress::LocalHost, 0);
    for (const QByteArray &d : datagrams)
        sender.writeDatagram(d, QHostAddress::LocalHost, f.hub->boundPort());
    for (int i = 0; i < 300 && handled.count() < datagrams.size(); ++i)
        QTest::qWait(100);
    QMap<QByteArray, QByteArray> replies;
    for (int i = 0; i < answered; ++i) {
        const QByteArray reply = f.takeReply();
        replies.insert(reply.left(3), reply);
    }
    return replies;
}

} // namespace

// Another program on the server locks room 101 while the collector's burst has room 102's bar
// request and waits for 101. The server ends the collector's unit to break the deadlock: the
// burst is carried out again, and every board told "done" finds its rows.
void TestDatagramRoad::deadlockedBurstIsCarriedOutAgain()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server breaks a deadlock by ending one side");
    HubFixture f;
    f.hub->Timer1.stop();
    OtherWorkstation other(f, deadlockOver(f, QStringLiteral("101")));
    const QMap<QByteArray, QByteArray> replies = burst(f, {"602#3#20#0#1#", "601#3#20#0#1#"}, 2);
    QCOMPARE(other.finished(), QString());
    for (const QByteArray &board : {QByteArray("601"), QByteArray("602")})
        QVERIFY2(gbk::decode(replies.value(board)).contains(QStringLiteral("呼叫服务成功")), replies.value(board).constData());
    QCOMPARE(f.t.db().textRows(QStringLiteral("select froomname from zy_jshuiyy order by froomname")),
             (QList<QStringList>{{QStringLiteral("101")}, {QStringLiteral("102")}}));
    QCOMPARE(f.journalRows(ExchangeJournal::Sent), 2);
}

void TestDatagramRoad::deadlockedRequestIsCarriedOutAgain_data()
{
    // what the first request changes in the collector's memory (the code's turn, the waiting
    // checkout, the count of wrong passwords) happens once, with the commit of the unit
    // carried out again
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QString>("firstShows");
    QTest::newRow("a lone seat call") << QByteArray() << QString();
    QTest::newRow("a code request, then the seat call")
        << QByteArray("601#3#09#0#1000000801#13800138001#") << QStringLiteral("f1# 验证码已发送");
    QTest::newRow("a wrong password, then the seat call")
        << QByteArray("601#3#09#1#1000000801#9000000001##000000#") << QStringLiteral("f2# 会员卡密码不正确，操作失败");
}

// The seat call of board 602 deadlocks with another program. It is carried out once more, and
// the board's repeat finds its answer in the journal.
void TestDatagramRoad::deadlockedRequestIsCarriedOutAgain()
{
    QFETCH(QByteArray, first);
    QFETCH(QString, firstShows);
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server breaks a deadlock by ending one side");
    HubFixture f;
    f.hub->Timer1.stop();
    f.t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"),
                     {QStringLiteral("1001"), QStringLiteral("101"), QStringLiteral("未结账")});
    f.t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {QStringLiteral("1001"), QStringLiteral("101")});
    const QByteArray seatCall("602#3#20#0#1#");
    QList<QByteArray> datagrams{seatCall};
    if (!first.isEmpty())
        datagrams.prepend(first);

    OtherWorkstation other(f, deadlockOver(f, QStringLiteral("102")));
    const QMap<QByteArray, QByteArray> replies = burst(f, datagrams, datagrams.size());
    QCOMPARE(other.finished(), QString());
    QCOMPARE(shown(replies.value("602")), QStringLiteral("f1# 呼叫服务成功"));
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy where froomname = ?"), {QStringLiteral("102")}), 1);
    if (!first.isEmpty())
        QCOMPARE(shown(replies.value("601")), firstShows);
    QCOMPARE(f.journalRows(ExchangeJournal::Sent), f.journalRows());
    // the board's repeat is answered from the journal
    QCOMPARE(f.request(seatCall), replies.value("602"));
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy where froomname = ?"), {QStringLiteral("102")}), 1);

    if (first.contains("#09#0#")) {
        QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from sms_mess")), 1);
        // the code sent is the one the collector waits for
        const QString code = f.t.db().GetSqlValue(QStringLiteral("select fyzm from zy_zzjz"));
        const QByteArray entry = "601#3#09#1#1000000801##13800138001#" + code.toLatin1() + "##";
        QCOMPARE(shown(f.request(entry)).left(3), QStringLiteral("q1#"));
    } else if (first.contains("#09#1#")) {
        // counted once: three more wrong tries leave the card open to its right password
        for (const char *password : {"000001", "000002", "000003"})
            QCOMPARE(shown(f.request("601#3#09#1#1000000801#9000000001##" + QByteArray(password) + "#")), firstShows);
        QCOMPARE(shown(f.request("601#3#09#1#1000000801#9000000001##111111#")), QStringLiteral("f1# 结账请求已发送"));
    }
}

void TestDatagramRoad::lateRequestIsNotCarriedOutAgain_data()
{
    QTest::addColumn<int>("leftInSocketMs");
    QTest::newRow("the session would wait for the row past the board's wait") << 500;
    // the board waits from when it sent, not from when the collector read its datagram
    QTest::newRow("the board gave up while the datagram waited in the socket") << DatagramRoad::BoardWaitMs + 500;
}

// The collector's session would wait for a row another program holds past the board's wait (as
// the server's own wait does). The collector gives up on the link in time for the board's error
// reply, and books nothing; a board that gave up before its datagram was read is not waited for
// at all. (A request whose link is lost after its board stopped waiting is not carried out
// again: the board's repeat may have been booked by another collector meanwhile.)
void TestDatagramRoad::lateRequestIsNotCarriedOutAgain()
{
    QFETCH(int, leftInSocketMs);
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server ends a connection");
    HubFixture f;
    f.hub->Timer1.stop();
    auto other = ClubDb::open(f.t.connectString(), f.t.dir(), f.t.clock(), QStringLiteral("MariaDB"));
    Transaction held(*other);
    other->ExecSql(QStringLiteral("update zy_room set flc = flc where froomname = ?"), {QStringLiteral("101")});
    f.hub->db().ExecSql(QStringLiteral("set session innodb_lock_wait_timeout = 50"));
    QCOMPARE(shown(f.request("601#3#20#0#1#", 0, leftInSocketMs)), QStringLiteral("f0# ２０号错误"));
    held.commit();
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy")), 0);
    QCOMPARE(f.journalRows(ExchangeJournal::Sent), 0);
    // the connection serves the boards
    QCOMPARE(shown(f.request("602#3#20#0#1#")), QStringLiteral("f1# 呼叫服务成功"));
}

// Another collector holds the lock of board 127.0.0.1 while it and board 127.0.0.2 send
// together: 127.0.0.2 is answered first, 127.0.0.1 alone waits and hears that its request
// failed, and its repeat is carried out once the lock is free.
void TestDatagramRoad::lockedBoardWaitsAlone()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("boards' locks are taken on a database server");
    HubFixture f;
    f.hub->Timer1.stop();
    QUdpSocket secondBoard;
    QVERIFY(secondBoard.bind(QHostAddress(QStringLiteral("127.0.0.2")), f.board.localPort()));
    auto other = ClubDb::open(f.t.connectString(), f.t.dir(), f.t.clock(), QStringLiteral("MariaDB"));
    QCOMPARE(other->GetSqlValue(other->dialect().takeNamedLocks(1), {QStringLiteral("127.0.0.1"), 0}), QStringLiteral("1"));

    QSignalSpy handled(f.hub.get(), &Collector::datagramHandled);
    QUdpSocket first, second;
    QVERIFY(first.bind(QHostAddress::LocalHost, 0));
    QVERIFY(second.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    f.log.clear();
    first.writeDatagram("601#3#20#0#1#", QHostAddress::LocalHost, f.hub->boundPort());
    second.writeDatagram("602#3#20#0#1#", QHostAddress::LocalHost, f.hub->boundPort());
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 2, 30000);
    QCOMPARE(shown(f.takeReply()), QStringLiteral("f0# ２０号错误"));
    if (!secondBoard.hasPendingDatagrams())
        secondBoard.waitForReadyRead(500);
    QByteArray answer(static_cast<int>(secondBoard.pendingDatagramSize()), '\0');
    secondBoard.readDatagram(answer.data(), answer.size());
    QCOMPARE(shown(answer), QStringLiteral("f1# 呼叫服务成功"));

    const QString log = f.log.lines.join(QLatin1Char('\n'));
    const qsizetype answered = log.indexOf(QStringLiteral("接收：602#3#20#0#1#"));
    const qsizetype refused = log.indexOf(QStringLiteral("接收：601#3#20#0#1#"));
    QVERIFY2(answered >= 0 && refused > answered && log.contains(QStringLiteral("失败原因：另一台数据采集程序")), qPrintable(log));
    QCOMPARE(f.t.db().textRows(QStringLiteral("select froomname from zy_jshuiyy")), (QList<QStringList>{{QStringLiteral("102")}}));
    QCOMPARE(f.journalRows(ExchangeJournal::Sent), 1);

    other->ExecSql(other->dialect().releaseNamedLocks(1), {QStringLiteral("127.0.0.1")});
    QCOMPARE(shown(f.request("601#3#20#0#1#")), QStringLiteral("f1# 呼叫服务成功"));
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy")), 2);
}

void TestDatagramRoad::rowLockNotGrantedIsNotJournalled_data()
{
    QTest::addColumn<QList<QByteArray>>("datagrams");
    QTest::newRow("alone") << QList<QByteArray>{"601#3#20#0#1#"};
    QTest::newRow("in a burst") << QList<QByteArray>{"602#3#20#0#1#", "601#3#20#0#1#"};
}

// Another program holds room 101's row past the collector's lock wait: board 601 hears its
// error reply, which is not kept as its answer, and its repeat is carried out once the row is
// free.
void TestDatagramRoad::rowLockNotGrantedIsNotJournalled()
{
    QFETCH(QList<QByteArray>, datagrams);
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server gives up waiting for a row");
    HubFixture f;
    f.hub->Timer1.stop();
    f.hub->db().ExecSql(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
    auto other = ClubDb::open(f.t.connectString(), f.t.dir(), f.t.clock(), QStringLiteral("MariaDB"));
    std::optional<Transaction> held(std::in_place, *other);
    other->ExecSql(QStringLiteral("update zy_room set flc = flc where froomname = ?"), {QStringLiteral("101")});
    f.log.clear();
    const QMap<QByteArray, QByteArray> replies = burst(f, datagrams, datagrams.size());
    QCOMPARE(shown(replies.value("601")), QStringLiteral("f0# ２０号错误"));
    if (datagrams.size() > 1)
        QCOMPARE(shown(replies.value("602")), QStringLiteral("f1# 呼叫服务成功"));
    QVERIFY2(f.log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("失败原因：等待其他程序释放数据超时")),
             qPrintable(f.log.lines.join(QLatin1Char('\n'))));
    QCOMPARE(f.journalRows(ExchangeJournal::Sent), datagrams.size() - 1);
    held.reset();
    QCOMPARE(shown(f.request("601#3#20#0#1#")), QStringLiteral("f1# 呼叫服务成功"));
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy where froomname = ?"), {QStringLiteral("101")}), 1);
}

void TestDatagramRoad::heldRowsLeaveNoBoardWaiting_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("aCollector"); // the holder is a collector of its own (read committed)
    QTest::addColumn<QStringList>("holds");
    QTest::addColumn<QString>("board601");
    QTest::addColumn<QString>("others");
    const QString failed = QStringLiteral("f0# ２０号错误"), called = QStringLiteral("f1# 呼叫服务成功");
    QTest::newRow("another program holds room 101's row")
        << "mariadb" << false << QStringList{"update zy_room set flc = flc where froomname = '101'"} << failed << called;
    // the order of room 101 under way on a collector that has frozen: its own statements lock no
    // other room's rows
    QTest::newRow("a frozen collector's order of room 101")
        << "mariadb" << true
        << QStringList{"insert into zy_jshuiyy (froomname, fshuiname, fcount, ftext, fdatetime, fstate) "
                       "values ('101', '', '', '101号房需要服务', now(), '未确定')",
                       "update zy_jshuiyy set fstate = '已确定' where froomname = '101' and fstate = '未确定'"}
        << called << called;
    QTest::newRow("another program holds the file")
        << "sqlite" << false << QStringList{"insert into zy_yycmd (fcmd, flage) values ('import', '否')"} << failed << failed;
}

// Another program or collector holds rows (or the embedded file) while five boards send at
// once. Every board hears its answer, or its error reply, while the holder still holds: nobody
// waits for the holder to let go (it lets go on its own only after eight seconds, as a long
// import does).
void TestDatagramRoad::heldRowsLeaveNoBoardWaiting()
{
    QFETCH(QString, engine);
    QFETCH(bool, aCollector);
    QFETCH(QStringList, holds);
    QFETCH(QString, board601);
    QFETCH(QString, others);
    if (TestDb::engineName() != engine)
        QSKIP("held as this engine holds");
    HubFixture f;
    f.hub->Timer1.stop();
    std::atomic<bool> holding = false, answered = false;
    QString failed;
    std::thread holder([&] {
        try {
            ConnectionSpec spec = ConnectionSpec::parse(f.t.connectString(), f.t.dir(), QStringLiteral("MariaDB"));
            spec.readCommitted = aCollector;
            auto db = ClubDb::open(spec, f.t.clock());
            Transaction unit(*db);
            for (const QString &sql : holds)
                db->ExecSql(sql);
            holding = true;
            for (int i = 0; i < 80 && !answered; ++i)
                QThread::msleep(100);
            unit.commit();
        } catch (const std::exception &e) {
            failed = QString::fromUtf8(e.what());
        }
        holding = true;
    });
    while (!holding)
        QThread::msleep(10);
    const QMap<QByteArray, QByteArray> replies =
        burst(f, {"601#3#20#0#1#", "602#3#20#0#1#", "603#3#20#0#1#", "604#3#20#0#1#", "605#3#20#0#1#"}, 5);
    answered = true;
    holder.join();
    QCOMPARE(failed, QString());
    QCOMPARE(shown(replies.value("601")), board601);
    for (const QByteArray board : {"602", "603", "604", "605"})
        QCOMPARE(shown(replies.value(board)), others);
}

// What a request changes outside the database waits for its unit's commit, and goes with its
// rollback.
void TestDatagramRoad::changesOutsideTheDatabaseWaitForTheCommit()
{
    HubFixture f;
    HubContext &hub = f.hub->context();
    int changed = 0;
    QVERIFY_THROWS_EXCEPTION(ClubError, hub.inRequestUnit([&] {
        hub.whenCommitted([&] { ++changed; });
        throw ClubError(QStringLiteral("handler failed"));
    }));
    QCOMPARE(changed, 0);
    {
        Transaction burst(f.hub->db());
        hub.inRequestUnit([&] { hub.whenCommitted([&] { ++changed; }); });
        QCOMPARE(changed, 0);
        burst.commit();
        hub.applyCommitted();
    }
    QCOMPARE(changed, 1);
    hub.inRequestUnit([&] { hub.whenCommitted([&] { ++changed; }); });
    QCOMPARE(changed, 2);

    // what a request counts in memory, the later requests of its unit see at once; it goes back
    // with the request's rollback, and with the unit's when it runs once more
    const QString bill = QStringLiteral("1001");
    const QDateTime now = f.t.clock().now();
    auto takeTurn = [&] { hub.checkoutGuard.codeRequestSent(bill, now); };
    {
        Transaction burst(f.hub->db());
        hub.beginUnit();
        QVERIFY_THROWS_EXCEPTION(ClubError, hub.inRequestUnit([&] {
            takeTurn();
            throw ClubError(QStringLiteral("handler failed"));
        }));
        QVERIFY(hub.checkoutGuard.codeRequestAllowed(bill, now));
        hub.inRequestUnit(takeTurn);
        QVERIFY(!hub.checkoutGuard.codeRequestAllowed(bill, now));
        hub.beginUnit(); // the unit runs once more
        QVERIFY(hub.checkoutGuard.codeRequestAllowed(bill, now));
        hub.inRequestUnit(takeTurn);
        burst.commit();
        hub.applyCommitted();
    }
    QVERIFY(!hub.checkoutGuard.codeRequestAllowed(bill, now));
}

void TestDatagramRoad::logLimit_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("lines");
    // The window holds at most 5,000 lines: the line that would be the 5,001st starts it anew,
    // whatever the datagram was.
    QTest::newRow("answered: starts anew") << QByteArray("601#3#12#0#") << false << 1;
    QTest::newRow("duplicate: starts anew") << QByteArray("601#3#12#0#") << true << 1;
    QTest::newRow("dropped: up to the limit") << QByteArray("601#3#30#0#") << false << 5000;
}

void TestDatagramRoad::logLimit()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, repeat);
    QFETCH(int, lines);
    HubFixture f;
    if (repeat)
        f.request(datagram);
    f.log.clear();
    for (int i = 0; i < 4999; ++i)
        f.log.append(QStringLiteral("line"));
    f.request(datagram);
    QCOMPARE(f.log.lineCount(), lines);
}

void TestDatagramRoad::refusedJournalFailsTheRequest()
{
    HubFixture f;
    if (f.t.engine() == Engine::MariaDB)
        f.t.db().ExecSql(QStringLiteral("create trigger refuse_journal before insert on zy_cmdata for each row begin "
                                        "if new.fstate = '发送成功' then signal sqlstate '45000' set message_text = 'journal refused'; end if; end"));
    else
        f.t.db().ExecSql(QStringLiteral("create trigger refuse_journal before insert on zy_cmdata when new.fstate = '发送成功' "
                                        "begin select raise(abort, 'journal refused'); end"));
    f.log.clear();
    // The journal row is part of the request's unit: without it nothing is done, and the
    // board hears that its request failed.
    const QByteArray reply = f.request("601#3#12#0#");
    QCOMPARE(shown(reply), QStringLiteral("f0# １２号错误"));
    QCOMPARE(f.log.lines.size(), 3);
    QVERIFY(f.log.lines.at(1).endsWith(QStringLiteral("-----发送失败-----") + timetext::format(f.t.clock().now())));
    QVERIFY(f.log.lines.at(1).contains(gbk::decode(reply)));
    // and why
    QVERIFY2(f.log.lines.at(2).startsWith(QStringLiteral("失败原因：")) && f.log.lines.at(2).contains(QStringLiteral("journal refused")),
             qPrintable(f.log.lines.at(2)));
    QCOMPARE(f.journalRows(QStringLiteral("发送失败")), 1);
    // a failure row never answers a repeat: the request is carried out again
    f.t.db().ExecSql(QStringLiteral("drop trigger refuse_journal"));
    QCOMPARE(f.request("601#3#12#0#"), code12Reply("601#3#12#0#"));
    QCOMPARE(f.journalRows(QStringLiteral("发送成功")), 1);
}

void TestDatagramRoad::oversizedDatagramIsNotSeen()
{
    HubFixture f;
    f.log.clear();
    QUdpSocket sender;
    sender.writeDatagram(QByteArray("601#3#12#0#") + QByteArray(8200, 'x'), QHostAddress::LocalHost, f.hub->boundPort());
    QCOMPARE(f.request("602#3#12#0#"), code12Reply("602#3#12#0#"));
    QCOMPARE(f.log.lines.size(), 2); // the small one's lines only
    QCOMPARE(f.journalRows(), 1);
}

QTEST_GUILESS_MAIN(TestDatagramRoad)
#include "tst_datagramroad.moc"
