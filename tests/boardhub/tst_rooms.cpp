/*
 * Tests for opening a room (02), asking for and finishing its cleaning (08), moving a party to
 * another room and changing its number of guests, all on the demo club. Each test builds a fresh
 * HubFixture and seeds rows with the small SQL helpers below. It then sends a board datagram
 * through request(), or calls a roomchanges function inside hub.inRequestUnit. Finally it compares
 * the text a board would show and the rows left in the club tables. Each data-driven test has a
 * _data function whose columns are fetched by name, in the same order, in the test of the same
 * name.
 */
#include "boardProtocol.h"
#include "hubContext.h"
#include "hubFixture.h"
#include "roomChanges.h"
#include "timeText.h"

#include <QSqlDriver>
#include <atomic>
#include <sqlite3.h>

// Opening rooms (02), cleaning them (08), and moving a party to another room or changing its
// number of guests, on the demo club.
class TestRooms : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before every test function and before each data row, so the engine
    // requirement is checked for every case.
    void init() { CLUB_REQUIRE_ENGINE(); }
    void openRoom_data();
    void openRoom();
    void openRoomRefusals_data();
    void openRoomRefusals();
    void failingOpeningLeavesNothing();
    void twoOpeningsNeverShareANumber();
    void cleanRoomRefusals_data();
    void cleanRoomRefusals();
    void cleaningAskedAndDone();
    void cleaningDoneNamesTheNextRoomOfTheFloor();
    void changeRoom();
    void changeRoomRefusals_data();
    void changeRoomRefusals();
    void changeGuestCount_data();
    void changeGuestCount();
};

namespace {

// A fixed clock time for setTime, so the stamps the hub writes can be compared with
// timetext::format(Ten) or Ten.addSecs(...).
const QDateTime Ten(QDate(2026, 12, 12), QTime(10, 0, 0));

// Returns the first value of a query as text, with optional bound parameters. Most checks below
// compare that text, so counts come back as strings like "1".
QString value(TestDb &t, const QString &sql, const QVariantList &binds = {})
{
    return t.db().GetSqlValue(sql, binds);
}

// The table name is spliced into the SQL text because a table name cannot be a bound parameter.
// Only literal names from this file are passed.
int count(TestDb &t, const char *table)
{
    return value(t, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

// Every row comes back as a list of strings, so expected rows can be written as nested string
// lists. The checks below expect empty text where the code under test leaves a column unset.
QList<QStringList> rows(TestDb &t, const QString &sql)
{
    return t.db().textRows(sql);
}

// Seeds only a bill's id, room, card and state in zy_xfmain. The other columns keep their table
// defaults.
void addBill(TestDb &t, const QString &bill, const QString &room, const QString &card, const QString &state)
{
    t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, ffkh, fstate) values (?, ?, ?, ?)"),
                   {bill, room, card, state});
}

// Links a bill to a room in zy_xfdroombed. An opening writes such a row, and asking for cleaning
// removes it, as cleaningAskedAndDone checks.
void link(TestDb &t, const QString &bill, const QString &room)
{
    t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {bill, room});
}

// Adds a charged line for technician 11 on item 001 at 98, taken by rotation (轮单), with the given
// service state in fsdstate. Cleaning and room changes look at that state.
void addLine(TestDb &t, const QString &bill, const QString &room, const QString &serviceState)
{
    t.db().ExecSql(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fxfje, ftotal, fld, fsdstate, fstate) "
                                  "values (?, ?, '11', '001', '足疗', 98, 98, 98, '轮单', ?, '正常消费')"),
                   {bill, room, serviceState});
}

// Adds a zy_hjs row for a room and technician. Opening and cleaning delete only the rows of their
// own room, and rotation skips the technician only for that room.
void keepAway(TestDb &t, const QString &room, const QString &tech)
{
    t.db().ExecSql(QStringLiteral("insert into zy_hjs (froomname, fygid) values (?, ?)"), {room, tech});
}

QString roomState(TestDb &t, const QString &room)
{
    return value(t, QStringLiteral("select fstate from zy_room where froomname = ?"), {room});
}

// Installs a trigger that aborts every insert into the table, in MariaDB or SQLite syntax. The
// trigger name refuse_<table> lets a test drop it afterwards, as failingOpeningLeavesNothing does.
void refuse(TestDb &t, const char *table)
{
    const QString name = QStringLiteral("refuse_") + QLatin1String(table);
    if (t.engine() == Engine::MariaDB)
        t.db().ExecSql(QStringLiteral("create trigger %1 before insert on %2 for each row "
                                      "signal sqlstate '45000' set message_text = 'refused'")
                           .arg(name, QLatin1String(table)));
    else
        t.db().ExecSql(QStringLiteral("create trigger %1 before insert on %2 begin select raise(abort, 'refused'); end")
                           .arg(name, QLatin1String(table)));
}

// What a board shows for a reply body built by a helper called directly.
QString shownBody(const QString &body)
{
    // Wraps a reply body in the same frame a request answer gets, with a fixed header. This way
    // bodies from direct roomchanges calls compare against the same shown text as datagram
    // answers.
    return shown(boardprotocol::replyFrame("601#1#10#3#", body));
}

// The answer for a successful opening, shared by the tests that expect one.
const QString Opened = QStringLiteral("f1# 开房成功");

} // namespace

// fkfsb is the setting under test, guests is the raw guest field of the datagram, frs is the guest
// count expected in the bill, and barNote is the expected note text, or empty when no note may be
// written.
void TestRooms::openRoom_data()
{
    QTest::addColumn<QString>("fkfsb");
    QTest::addColumn<QByteArray>("guests");
    QTest::addColumn<QString>("frs");
    QTest::addColumn<QString>("barNote");

    QTest::newRow("bar note") << "1" << QByteArray("3") << "3" << QStringLiteral("201房开房,人数3人");
    // With "12" only the first character counts, so the bill stores 1 guest and the note says 1.
    QTest::newRow("two digits: the first is the count") << "1" << QByteArray("12") << "1" << QStringLiteral("201房开房,人数1人");
    // With the setting "0" the opening writes no note at all, while the bill still stores the
    // guests.
    QTest::newRow("bar note off") << "0" << QByteArray("3") << "3" << QString();
}

void TestRooms::openRoom()
{
    QFETCH(QString, fkfsb);
    QFETCH(QByteArray, guests);
    QFETCH(QString, frs);
    QFETCH(QString, barNote);
    HubFixture f;
    f.setTime(Ten);
    // The setting is changed on the live context before the request, so this opening reads it.
    f.hub->context().settings.fkfsb = fkfsb;
    // besides the tea seat: a service item, an item no longer sold, and goods whose id is also
    // a service item's id (全身按摩 002)
    f.t.db().ExecSql(QStringLiteral("insert into zy_roomxf (froomname, fspname) values ('201', '足疗'), ('201', '不再出售'), ('201', '毛巾')"));
    // Gives goods id 002 a price of 3. The opening then charges 毛巾 as item 002 at 3, and charges
    // nothing for 不再出售, which has no zy_spxf row.
    f.t.db().ExecSql(QStringLiteral("insert into zy_spxf (fspid, fspname, fsptype, fjg) values ('002', '毛巾', '杂项', 3)"));
    // Two kept-away rows: opening 201 must delete only 201's row and leave 101's, as checked
    // below.
    keepAway(f.t, QStringLiteral("201"), QStringLiteral("11"));
    keepAway(f.t, QStringLiteral("101"), QStringLiteral("12"));

    // Board 604 opens room 201, and staff card 1000000801 is stored as fkduser 801.
    QCOMPARE(shown(f.request("604#1#02#0#1000000801#5000000002#" + guests + "#")), Opened);

    const QString stamp = timetext::format(Ten);
    // The bill counter starts at 1000, so the first opening moves it to 1001 and the bill takes
    // that number.
    QCOMPARE(value(f.t, QStringLiteral("select fmaxxfdid from zy_maxxfd")), QStringLiteral("1001"));
    QCOMPARE(rows(f.t, QStringLiteral("select fxfdid, froomname, fdatetime, fkduser, ffkh, frs, fstate from zy_xfmain")),
             (QList<QStringList>{{"1001", "201", stamp, "801", "5000000002", frs, QStringLiteral("未结账")}}));
    QCOMPARE(rows(f.t, QStringLiteral("select fxfdid, froomname from zy_xfdroombed")), (QList<QStringList>{{"1001", "201"}}));
    QCOMPARE(roomState(f.t, QStringLiteral("201")), QStringLiteral("占用"));
    QCOMPARE(rows(f.t, QStringLiteral("select froomname, fygid from zy_hjs")), (QList<QStringList>{{"101", "12"}}));

    const auto notes = rows(f.t, QStringLiteral("select froomname, fshuiname, fcount, ftext, fdatetime, fstate, fpfstate from zy_jshuiyy"));
    // With the note setting off, no row at all may appear in zy_jshuiyy.
    if (barNote.isEmpty()) {
        QVERIFY(notes.isEmpty());
    } else {
        QCOMPARE(notes, (QList<QStringList>{{"201", QStringLiteral("开房"), "1", barNote, stamp, QStringLiteral("未确定"), QStringLiteral("未播放")}}));
        // The opening's note carries no sender.
        QCOMPARE(value(f.t, QStringLiteral("select count(*) from zy_jshuiyy where fsender is null")), QStringLiteral("1"));
    }

    // charged, not served: no technician, kind or service state
    const QString normal = QStringLiteral("正常消费");
    QCOMPARE(rows(f.t, QStringLiteral("select fxfdid, froomname, fdatetime, fspid, fspname, fjg, fcount, ftotal, fxfje, fxdid, fstate, fygid "
                                      "from zy_xfclient order by fid")),
             (QList<QStringList>{{"1001", "201", stamp, "107", QStringLiteral("茶位费"), "20", "1", "20", "20", "801", normal, ""},
                                 {"1001", "201", stamp, "001", QStringLiteral("足疗"), "98", "1", "98", "98", "801", normal, ""},
                                 {"1001", "201", stamp, "002", QStringLiteral("毛巾"), "3", "1", "3", "3", "801", normal, ""}}));
    // None of the three lines gets a rotation kind, service state or service time.
    QCOMPARE(value(f.t, QStringLiteral("select count(*) from zy_xfclient where fld is null and fsdstate is null and fddtime is null")),
             QStringLiteral("3"));
}

void TestRooms::openRoomRefusals_data()
{
    // The first datagram field is the board, which selects the room.
    QTest::addColumn<QByteArray>("payload"); // board, staff card, room card
    QTest::addColumn<QString>("state101");
    QTest::addColumn<QString>("answer");

    // 102 has an unpaid bill and is occupied; 103 has an unpaid bill on card 5000000003 and a
    // settled one on card 5000000005. Each row also fails every later check it can.
    QTest::newRow("no room") << QByteArray("699#1#02#0#nosuch#nosuch#2#") << QStringLiteral("超时") << QStringLiteral("f2# 房间不存在，开房失败");
    QTest::newRow("no staff card") << QByteArray("602#1#02#0#nosuch#nosuch#2#") << QStringLiteral("超时") << QStringLiteral("f2# 权限卡不存在，开房失败");
    // Card 1000000899 exists as a login card but has no holder, and it is refused like an unknown
    // card.
    QTest::newRow("login card without holder") << QByteArray("602#1#02#0#1000000899#nosuch#2#") << QStringLiteral("超时")
                                               << QStringLiteral("f2# 权限卡不存在，开房失败");
    QTest::newRow("no room card") << QByteArray("602#1#02#0#1000000801#nosuch#2#") << QStringLiteral("超时") << QStringLiteral("f2# 房卡不存在，开房失败");
    // Board 602 is room 102, which has an unpaid bill. Room 103's unpaid bill holds card
    // 5000000003 too, but the room's own bill is checked before the card.
    QTest::newRow("unpaid bill in the room") << QByteArray("602#1#02#0#1000000801#5000000003#2#") << QStringLiteral("超时")
                                             << QStringLiteral("f2# 该房间有未结账账单，不能开房");
    // Board 601 is room 101, which has no bill, so the card check is reached: 5000000003 sits on
    // room 103's unpaid bill.
    QTest::newRow("card on another room's unpaid bill") << QByteArray("601#1#02#0#1000000801#5000000003#2#") << QStringLiteral("超时")
                                                        << QStringLiteral("f2# 房卡已被使用，开房失败");
    const QByteArray room101 = "601#1#02#0#1000000801#5000000004#2#";
    QTest::newRow("occupied") << room101 << QStringLiteral("占用") << QStringLiteral("f2# 房间处于开房状态，开房失败");
    QTest::newRow("service over") << room101 << QStringLiteral("下点") << QStringLiteral("f2# 房间处于开房状态，开房失败");
    QTest::newRow("overtime") << room101 << QStringLiteral("超时") << QStringLiteral("f2# 房间处于开房状态，开房失败");
    QTest::newRow("being cleaned") << room101 << QStringLiteral("清洁") << QStringLiteral("f2# 清洁房间中，请先清洁完成再开房，开房失败");
    // This answer carries two spaces after "f2#".
    QTest::newRow("out of use, with its blank") << room101 << QStringLiteral("停用") << QStringLiteral("f2#  房间已停用，开房失败");
    QTest::newRow("settled") << room101 << QStringLiteral("结账") << QStringLiteral("f2# 请先清洁完成再开房，开房失败");
    QTest::newRow("free opens") << room101 << QStringLiteral("空闲") << Opened;
    // An empty state opens, as does any state not in the list above, such as 维修.
    QTest::newRow("empty state opens") << room101 << QString() << Opened;
    QTest::newRow("another word opens") << room101 << QStringLiteral("维修") << Opened;
    // A card blocks only while its bill is unpaid: 5000000005 is on a settled bill of 103.
    QTest::newRow("card of a settled bill elsewhere opens") << QByteArray("601#1#02#0#1000000801#5000000005#2#") << QStringLiteral("空闲") << Opened;
}

void TestRooms::openRoomRefusals()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, state101);
    QFETCH(QString, answer);
    HubFixture f;
    const QString unpaid = QStringLiteral("未结账");
    addBill(f.t, QStringLiteral("2001"), QStringLiteral("102"), QStringLiteral("5000000001"), unpaid);
    addBill(f.t, QStringLiteral("2002"), QStringLiteral("103"), QStringLiteral("5000000003"), unpaid);
    addBill(f.t, QStringLiteral("2003"), QStringLiteral("103"), QStringLiteral("5000000005"), QStringLiteral("已结账"));
    f.t.db().ExecSql(QStringLiteral("update zy_room set fstate = ? where froomname = '102'"), {QStringLiteral("占用")});
    // The row's state for 101 is written after the fixed seeding, so every row starts from the
    // same bills.
    f.t.db().ExecSql(QStringLiteral("update zy_room set fstate = ? where froomname = '101'"), {state101});

    QCOMPARE(shown(f.request(payload)), answer);
    // A successful opening gets bill 1001, links it to 101 and marks the room occupied. The
    // refusal checks below do not apply to it.
    if (answer == Opened) {
        QCOMPARE(value(f.t, QStringLiteral("select fxfdid from zy_xfdroombed where froomname = '101'")), QStringLiteral("1001"));
        QCOMPARE(roomState(f.t, QStringLiteral("101")), QStringLiteral("占用"));
        return;
    }
    // A refusal uses no bill number, adds no bill, link or note, and leaves 101's state as seeded.
    QCOMPARE(value(f.t, QStringLiteral("select fmaxxfdid from zy_maxxfd")), QStringLiteral("1000"));
    QCOMPARE(count(f.t, "zy_xfmain"), 3);
    QCOMPARE(count(f.t, "zy_xfdroombed"), 0);
    QCOMPARE(count(f.t, "zy_jshuiyy"), 0);
    QCOMPARE(roomState(f.t, QStringLiteral("101")), state101);
}

void TestRooms::failingOpeningLeavesNothing()
{
    HubFixture f;
    keepAway(f.t, QStringLiteral("201"), QStringLiteral("11"));
    // the tea seat, the last thing an opening writes, is refused
    refuse(f.t, "zy_xfclient");
    // A failed opening answers with the f0 error for command 02 rather than an f2 refusal.
    QCOMPARE(shown(f.request("604#1#02#0#1000000801#5000000002#2#")), QStringLiteral("f0# ０２号错误"));
    QCOMPARE(value(f.t, QStringLiteral("select fmaxxfdid from zy_maxxfd")), QStringLiteral("1000"));
    QCOMPARE(count(f.t, "zy_xfmain"), 0);
    QCOMPARE(count(f.t, "zy_xfdroombed"), 0);
    QCOMPARE(count(f.t, "zy_jshuiyy"), 0);
    // The kept-away row of 201 is still there, because its deletion was rolled back too.
    QCOMPARE(count(f.t, "zy_hjs"), 1);
    QCOMPARE(roomState(f.t, QStringLiteral("201")), QStringLiteral("空闲"));

    // the number was not used up: the next opening takes it
    f.t.db().ExecSql(QStringLiteral("drop trigger refuse_zy_xfclient"));
    f.setTime(f.t.clock().now().addSecs(180)); // past the journal's repeat window
    QCOMPARE(shown(f.request("604#1#02#0#1000000801#5000000002#2#")), Opened);
    // Bill number 1001 again proves that the failed opening did not consume the counter.
    QCOMPARE(value(f.t, QStringLiteral("select fxfdid from zy_xfdroombed where froomname = '201'")), QStringLiteral("1001"));
}

void TestRooms::twoOpeningsNeverShareANumber()
{
    HubFixture f;
    // The other workstation holds its transaction until the collector's opening waits for it:
    // the server shows the collector's connection waiting for a lock; on the embedded file the
    // collector's connection waits in its busy handler, which tells.
    std::atomic<bool> collectorWaits = false;
    QString collector;
    if (f.t.engine() == Engine::SQLite) {
        const QVariant handle = f.hub->db().connection().driver()->handle();
        // The driver handle holds the collector's sqlite3 pointer. The handler marks the wait,
        // sleeps 10 ms and retries up to 1500 times, about 15 seconds, before returning 0. A
        // return of 0 makes SQLite report the database as busy.
        sqlite3_busy_handler(*static_cast<sqlite3 *const *>(handle.data()), [](void *waits, int tries) {
            static_cast<std::atomic<bool> *>(waits)->store(true);
            sqlite3_sleep(10);
            return tries < 1500 ? 1 : 0;
        }, &collectorWaits);
    } else {
        // On the server, the collector's connection id is kept so waitsForLock can look for that
        // connection among the lock waits.
        collector = f.hub->db().GetSqlValue(QStringLiteral("select connection_id()"));
    }
    // Another workstation's opening has counted the bill number up and not yet committed.
    OtherWorkstation other(f, [&](ClubDb &db, const std::function<void()> &holding) {
        // The other workstation raises the bill counter inside its own transaction, from 1000 to
        // 1001, and keeps the transaction open.
        db.ExecSql(QStringLiteral("update zy_maxxfd set fmaxxfdid = fmaxxfdid + 1"));
        holding();
        // comesTrue polls until the collector is seen waiting. If it never waits, the other side
        // throws, and finished() then reports that error.
        const bool waited = comesTrue([&] {
            return db.engine() == Engine::SQLite ? collectorWaits.load() : waitsForLock(db, collector);
        });
        if (!waited)
            throw ClubError(QStringLiteral("the collector's opening never waited for the other one"));
    });
    const QString answer = shown(f.request("601#1#02#0#1000000801#5000000001#2#"));
    // An empty result from finished() means the other workstation's body completed without an
    // error.
    QCOMPARE(other.finished(), QString());
    QCOMPARE(answer, Opened);
    // The collector read the counter only after the other commit, so it took 1002 and not the 1001
    // already counted by the other workstation.
    QCOMPARE(value(f.t, QStringLiteral("select fxfdid from zy_xfmain")), QStringLiteral("1002"));
    QCOMPARE(value(f.t, QStringLiteral("select fmaxxfdid from zy_maxxfd")), QStringLiteral("1002"));
}

void TestRooms::cleanRoomRefusals_data()
{
    QTest::addColumn<QByteArray>("datagram");
    // Each flag adds one blocking condition, and the rows switch them off in turn, so each answer
    // shows which check is made first.
    QTest::addColumn<bool>("inService"); // a line "上点" in the room, on an old bill
    QTest::addColumn<bool>("unpaid");    // an unpaid bill of the room
    QTest::addColumn<bool>("waiting");   // a line "等待上点" on the room's settled bill
    QTest::addColumn<QString>("answer");

    // The "08#0" field after the command asks for cleaning. Board 699 has no room, yet the staff
    // card is checked first here.
    QTest::newRow("no staff card") << QByteArray("699#1#08#0#nosuch#") << true << true << true << QStringLiteral("f2# 权限卡不存在，清洁失败");
    QTest::newRow("login card without holder") << QByteArray("601#1#08#0#1000000899#") << true << true << true
                                               << QStringLiteral("f2# 权限卡不存在，清洁失败");
    QTest::newRow("no room") << QByteArray("699#1#08#0#1000000801#") << true << true << true << QStringLiteral("f2# 房间不存在");
    // The service line is on bill 2999, which has no zy_xfmain row, so the check looks at the
    // room's lines whatever bill they are on.
    QTest::newRow("technician in service, any bill") << QByteArray("601#1#08#0#1000000801#") << true << true << true
                                                     << QStringLiteral("f2# 该房间还有未下点的技师，请下点后清洁");
    QTest::newRow("unpaid bill") << QByteArray("601#1#08#0#1000000801#") << false << true << true
                                 << QStringLiteral("f2# 该房间没有结账，不能清洁房间！");
    QTest::newRow("technician waiting") << QByteArray("601#1#08#0#1000000801#") << false << false << true
                                        << QStringLiteral("f2# 该房间还有等待上点的技师，请下点后清洁");
    // With "08#1", cleaning done, the same refusals come before any change.
    QTest::newRow("cleaning done: the same checks") << QByteArray("601#1#08#1#1000000801#") << false << true << false
                                                    << QStringLiteral("f2# 该房间没有结账，不能清洁房间！");
    QTest::newRow("other flag: refusals still answered") << QByteArray("601#1#08#2#nosuch#") << false << false << false
                                                         << QStringLiteral("f2# 权限卡不存在，清洁失败");
    // A flag other than 0 or 1 still answers refusals but gives no answer when every check passes,
    // and changes nothing.
    QTest::newRow("other flag: no answer") << QByteArray("601#1#08#2#1000000801#") << false << false << false << QStringLiteral("(none)");
}

void TestRooms::cleanRoomRefusals()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, inService);
    QFETCH(bool, unpaid);
    QFETCH(bool, waiting);
    QFETCH(QString, answer);
    HubFixture f;
    // 101 after its guests paid: settled, still linked, a seat call open, a technician kept away
    f.t.db().ExecSql(QStringLiteral("update zy_room set fstate = ?, ffzstate = ? where froomname = '101'"),
                     {QStringLiteral("结账"), QStringLiteral("服务")});
    addBill(f.t, QStringLiteral("3001"), QStringLiteral("101"), QStringLiteral("5000000001"), QStringLiteral("已结账"));
    link(f.t, QStringLiteral("3001"), QStringLiteral("101"));
    keepAway(f.t, QStringLiteral("101"), QStringLiteral("11"));
    // Bill 2999 exists only in this line, matching the "old bill" of the column comment.
    if (inService)
        addLine(f.t, QStringLiteral("2999"), QStringLiteral("101"), QStringLiteral("上点"));
    if (unpaid)
        addBill(f.t, QStringLiteral("3002"), QStringLiteral("101"), QStringLiteral("5000000002"), QStringLiteral("未结账"));
    if (waiting)
        addLine(f.t, QStringLiteral("3001"), QStringLiteral("101"), QStringLiteral("等待上点"));

    QCOMPARE(shown(f.request(datagram)), answer);
    // The checks below show that no refusal or silent flag writes a cleaning row, changes the
    // room, unlinks the bill or deletes the kept-away row.
    QCOMPARE(count(f.t, "zy_cleanyy"), 0);
    QCOMPARE(rows(f.t, QStringLiteral("select fstate, ffzstate from zy_room where froomname = '101'")),
             (QList<QStringList>{{QStringLiteral("结账"), QStringLiteral("服务")}}));
    QCOMPARE(count(f.t, "zy_xfdroombed"), 1);
    QCOMPARE(count(f.t, "zy_hjs"), 1);
}

void TestRooms::cleaningAskedAndDone()
{
    HubFixture f;
    f.setTime(Ten);
    f.t.db().ExecSql(QStringLiteral("update zy_room set fstate = ?, ffzstate = ? where froomname = '101'"),
                     {QStringLiteral("结账"), QStringLiteral("服务")});
    addBill(f.t, QStringLiteral("3001"), QStringLiteral("101"), QStringLiteral("5000000001"), QStringLiteral("已结账"));
    link(f.t, QStringLiteral("3001"), QStringLiteral("101"));
    // A finished line (已下点) does not block cleaning, unlike 上点 and 等待上点.
    addLine(f.t, QStringLiteral("3001"), QStringLiteral("101"), QStringLiteral("已下点"));
    keepAway(f.t, QStringLiteral("101"), QStringLiteral("11"));
    keepAway(f.t, QStringLiteral("102"), QStringLiteral("12"));
    const QString asked = timetext::format(Ten);
    const QString keptAway = QStringLiteral("select froomname, fygid from zy_hjs order by fid");

    // Asking for cleaning writes a cleaning call with the asker's id and name and the asking time.
    // It also sets the room to 清洁, clears ffzstate, removes the room's links and deletes its
    // kept-away rows.
    QCOMPARE(shown(f.request("601#1#08#0#1000000801#")), QStringLiteral("f1# 清洁请求发送成功"));
    const QString cleanRow = QStringLiteral("select froomname, fsygid, fsygname, frygid, frygname, fbdatetime, fedatetime, ftext, fstate, fpfstate "
                                            "from zy_cleanyy");
    QCOMPARE(rows(f.t, cleanRow), (QList<QStringList>{{"101", "801", QStringLiteral("周婷"), "", "", asked, "",
                                                         QStringLiteral("请到101房间清洁卫生"), QStringLiteral("未确定"), QStringLiteral("未播放")}}));
    QCOMPARE(rows(f.t, QStringLiteral("select fstate, ffzstate from zy_room where froomname = '101'")),
             (QList<QStringList>{{QStringLiteral("清洁"), ""}}));
    QCOMPARE(count(f.t, "zy_xfdroombed"), 0);
    // Only 102's kept-away row is left after asking to clean 101.
    QCOMPARE(rows(f.t, keptAway), (QList<QStringList>{{"102", "12"}}));

    // kept away again meanwhile; the cleaning done clears that too, for this room only
    keepAway(f.t, QStringLiteral("101"), QStringLiteral("21"));
    // Ten minutes later, so the end time differs from the asking time in the cleaning row.
    f.setTime(Ten.addSecs(600));
    // A different staff card, 802, finishes the cleaning and is recorded as the one who confirmed
    // it.
    QCOMPARE(shown(f.request("601#1#08#1#1000000802#")), QStringLiteral("f1# 清房成功"));
    // The same cleaning row is completed in place: the receiver, the end time and 已确定 are filled
    // in, while the asker and the start time stay.
    QCOMPARE(rows(f.t, cleanRow), (QList<QStringList>{{"101", "801", QStringLiteral("周婷"), "802", QStringLiteral("吴刚"), asked,
                                                         timetext::format(Ten.addSecs(600)), QStringLiteral("请到101房间清洁卫生"),
                                                         QStringLiteral("已确定"), QStringLiteral("未播放")}}));
    QCOMPARE(roomState(f.t, QStringLiteral("101")), QStringLiteral("空闲"));
    QCOMPARE(rows(f.t, keptAway), (QList<QStringList>{{"102", "12"}}));
}

void TestRooms::cleaningDoneNamesTheNextRoomOfTheFloor()
{
    HubFixture f;
    // floor 1: 102, then 103, then 101 wait; 201 waits on floor 2
    for (const char *board : {"602", "604", "603", "601"})
        QCOMPARE(shown(f.request(QByteArray(board) + "#1#08#0#1000000801#")), QStringLiteral("f1# 清洁请求发送成功"));
    keepAway(f.t, QStringLiteral("101"), QStringLiteral("11"));
    keepAway(f.t, QStringLiteral("102"), QStringLiteral("12"));

    // After 101 is done, the oldest room still waiting on floor 1 is 102, and its number is sent
    // in full-width digits.
    QCOMPARE(shown(f.request("601#1#08#1#1000000801#")),
             QStringLiteral("f1# 清房成功下个房间") + boardprotocol::ToFullWidth(QStringLiteral("102")));
    // Finishing 101's cleaning deleted only 101's kept-away row.
    QCOMPARE(rows(f.t, QStringLiteral("select froomname from zy_hjs")), (QList<QStringList>{{"102"}}));
    QCOMPARE(shown(f.request("602#1#08#1#1000000801#")), QStringLiteral("f1# 清房成功下个房间１０３"));
    // After 103 only 201 still waits, and it is on another floor, so no next room is named.
    QCOMPARE(shown(f.request("603#1#08#1#1000000801#")), QStringLiteral("f1# 清房成功"));
    // The one call still open is 201's.
    QCOMPARE(value(f.t, QStringLiteral("select count(*) from zy_cleanyy where fstate = ?"), {QStringLiteral("未确定")}), QStringLiteral("1"));
}

void TestRooms::changeRoom()
{
    HubFixture f;
    f.setTime(Ten);
    QCOMPARE(shown(f.request("601#1#02#0#1000000801#5000000001#2#")), Opened);
    // One finished line and one waiting line on the open bill, both in 101. The change of room
    // must move them to 102.
    addLine(f.t, QStringLiteral("1001"), QStringLiteral("101"), QStringLiteral("已下点"));
    addLine(f.t, QStringLiteral("1001"), QStringLiteral("101"), QStringLiteral("等待上点"));
    f.t.db().ExecSql(QStringLiteral("update zy_room set ffzstate = ? where froomname = '101'"), {QStringLiteral("服务")});
    keepAway(f.t, QStringLiteral("101"), QStringLiteral("11"));
    f.setTime(Ten.addSecs(60));

    HubContext &hub = f.hub->context();
    QString body;
    // a login card without a holder passes the check by key
    hub.inRequestUnit([&] { roomchanges::ChangeRoom(hub, QStringLiteral("1000000899"), QStringLiteral("601"), QStringLiteral("602"), body); });
    QCOMPARE(shownBody(body), QStringLiteral("f1# 换房成功"));

    const QString stamp = timetext::format(Ten.addSecs(60));
    QCOMPARE(rows(f.t, QStringLiteral("select fxfdid, froomname from zy_xfdroombed")), (QList<QStringList>{{"1001", "102"}}));
    QCOMPARE(rows(f.t, QStringLiteral("select fxfdid, froomname from zy_xfmain")), (QList<QStringList>{{"1001", "102"}}));
    QCOMPARE(rows(f.t, QStringLiteral("select froomname, fsdstate from zy_xfclient order by fid")),
             (QList<QStringList>{{"102", QStringLiteral("已下点")}, {"102", QStringLiteral("等待上点")}}));
    // 101 becomes 空闲 but keeps its ffzstate 服务. 102 becomes 占用 with an empty ffzstate.
    QCOMPARE(rows(f.t, QStringLiteral("select froomname, fstate, ffzstate from zy_room where froomname in ('101', '102') order by froomname")),
             (QList<QStringList>{{"101", QStringLiteral("空闲"), QStringLiteral("服务")}, {"102", QStringLiteral("占用"), ""}}));
    // The kept-away row is not moved or deleted by a change of room.
    QCOMPARE(count(f.t, "zy_hjs"), 1);
    // One voice call for technicians is written on the old room, with no technician named.
    QCOMPARE(rows(f.t, QStringLiteral("select froomname, fygid, fygname, ftext, fdatetime, fstate from zy_jsyy")),
             (QList<QStringList>{{"101", "", "", QStringLiteral("101房技师换到102房"), stamp, QStringLiteral("未确定")}}));
    // Rows are sorted newest first and the first one is taken, because the opening wrote its own
    // note before this one.
    QCOMPARE(rows(f.t, QStringLiteral("select froomname, fshuiname, fcount, ftext, fdatetime, fstate from zy_jshuiyy order by fid desc")).first(),
             (QStringList{"102", QStringLiteral("101换到102"), "1", QStringLiteral("101换到102"), stamp, QStringLiteral("未确定")}));
}

void TestRooms::changeRoomRefusals_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("answer");

    // 101 is open; 102 is free and has no bill; 202 waits for cleaning
    const QString byKey = QStringLiteral("1000000899");
    // The checks run in the order of these rows: card, own board, new board, own room open, new
    // room free. Each row passes the earlier checks and fails only its own.
    QTest::newRow("unknown card") << "nosuch" << "699" << "699" << QStringLiteral("f2# 权限卡不存在，换房失败。");
    QTest::newRow("own board names no room") << byKey << "699" << "699" << QStringLiteral("f2# 请配置好正确的房间号，换房失败");
    QTest::newRow("new board names no room") << byKey << "602" << "699" << QStringLiteral("f2# 请输入正确的房间号，换房失败");
    // Board 602 is room 102, which has no open bill.
    QTest::newRow("own room not open") << byKey << "602" << "605" << QStringLiteral("f2# 房间未开房，换房失败");
    // Board 605 is room 202, which waits for cleaning.
    QTest::newRow("new room being cleaned") << byKey << "601" << "605" << QStringLiteral("f2# 新房间不处于空闲状态，换房失败");
    // The party's own room is occupied, so it is refused as not free.
    QTest::newRow("new room is the room itself") << byKey << "601" << "601" << QStringLiteral("f2# 新房间不处于空闲状态，换房失败");
}

void TestRooms::changeRoomRefusals()
{
    QFETCH(QString, card);
    QFETCH(QString, own);
    QFETCH(QString, target);
    QFETCH(QString, answer);
    HubFixture f;
    QCOMPARE(shown(f.request("601#1#02#0#1000000801#5000000001#2#")), Opened);
    HubContext &hub = f.hub->context();
    QString body;
    hub.inRequestUnit([&] { roomchanges::ChangeRoom(hub, card, own, target, body); });
    QCOMPARE(shownBody(body), answer);
    // After any refusal the bill stays linked to 101, the three rooms keep their states, and no
    // voice call or note is added.
    QCOMPARE(rows(f.t, QStringLiteral("select froomname from zy_xfdroombed")), (QList<QStringList>{{"101"}}));
    QCOMPARE(rows(f.t, QStringLiteral("select froomname, fstate from zy_room where froomname in ('101', '102', '202') order by froomname")),
             (QList<QStringList>{{"101", QStringLiteral("占用")}, {"102", QStringLiteral("空闲")}, {"202", QStringLiteral("清洁")}}));
    QCOMPARE(count(f.t, "zy_jsyy"), 0);
    QCOMPARE(count(f.t, "zy_jshuiyy"), 1); // the opening's note only
}

void TestRooms::changeGuestCount_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("frs");

    // Unlike an opening, which keeps only the first character, a change of guest count stores the
    // whole field "12".
    QTest::newRow("the whole field") << "1000000899" << "601" << QStringLiteral("f1# 换人数成功") << "12";
    QTest::newRow("unknown card") << "nosuch" << "699" << QStringLiteral("f2# 权限卡不存在，换人数失败") << "2";
    QTest::newRow("no room") << "1000000899" << "699" << QStringLiteral("f2# 房间不存在，换人数失败") << "2";
    // Board 602 is room 102, which has no open bill. Every refusal leaves the opening's count of
    // 2.
    QTest::newRow("not open") << "1000000899" << "602" << QStringLiteral("f2# 未开房，换人数失败") << "2";
}

void TestRooms::changeGuestCount()
{
    QFETCH(QString, card);
    QFETCH(QString, board);
    QFETCH(QString, answer);
    QFETCH(QString, frs);
    HubFixture f;
    QCOMPARE(shown(f.request("601#1#02#0#1000000801#5000000001#2#")), Opened);
    HubContext &hub = f.hub->context();
    QString body;
    // The guest count "12" is passed in every row. Only the card and the board change.
    hub.inRequestUnit([&] { roomchanges::ChangeGuestCount(hub, card, QStringLiteral("12"), board, body); });
    QCOMPARE(shownBody(body), answer);
    QCOMPARE(value(f.t, QStringLiteral("select frs from zy_xfmain where fxfdid = '1001'")), frs);
}

QTEST_GUILESS_MAIN(TestRooms)
#include "tst_rooms.moc"
