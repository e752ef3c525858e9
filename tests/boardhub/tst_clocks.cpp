/*
 * Drives a board hub through the four clock requests a room board sends (start 00, clock-off 01,
 * added clock 11 and tip 13) and checks both the reply and the database after each. Every test
 * builds a fresh ClockFixture, seeds zy_xfclient and related tables with the SQL that line, tipOf
 * and techState build, may move the workstation clock with setTime, then sends a '#'-separated
 * datagram through request or ask. Refusals are proved by taking a snapshot of every table a
 * request may write with everything() before and after, and requiring the two to be equal. The
 * last test plants a refusing trigger to show that a request's earlier writes are undone with it.
 */
#include "hubFixture.h"

// A technician's service clock at the board of room 101 (board 601) on the demo club: the start
// (00), the clock-off (01), added clocks (11) and tips (13). Technician 11 (李娜, card
// 1000000011) serves; 801 is floor staff.
class TestClocks : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before every data row of every test function, and each test builds its own
    // ClockFixture, so no row sees rows left by another.
    void init() { CLUB_REQUIRE_ENGINE(); }
    // Each _data slot fills columns that QtTest hands, row by row, to the slot of the same name
    // without the suffix, which reads them with QFETCH.
    void startClock_data();
    void startClock();
    void startClockAnswers_data();
    void startClockAnswers();
    void endClockEarlyAllowance_data();
    void endClockEarlyAllowance();
    void endClockAnswers_data();
    void endClockAnswers();
    void endClockSendsOnOrFrees_data();
    void endClockSendsOnOrFrees();
    void addClock_data();
    void addClock();
    void addClockAnswers_data();
    void addClockAnswers();
    // These two take no data: each is a sequence of two requests whose second depends on the state
    // the first left behind.
    void addClockAskedThenConfirmed();
    void clockOffAfterAddedClockEndsBoth();
    void inputTip_data();
    void inputTip();
    void inputTipAnswers_data();
    void inputTipAnswers();
    void failingStatementLeavesNothing_data();
    void failingStatementLeavesNothing();
};

namespace {

// Every seeded time and every expected timestamp lies on this day, and line() and the expectations
// spell it out as literal text, so a new day means changing those strings too.
const QDate Day(2026, 12, 12);

QDateTime at(const char *time)
{
    // Only the HH:mm:ss form parses; any other text gives an invalid QTime and so an invalid
    // QDateTime.
    return QDateTime(Day, QTime::fromString(QLatin1String(time), QStringLiteral("HH:mm:ss")));
}

// A line of a technician on a bill as the other requests leave it, with the item's name and
// price. Times are "HH:mm:ss" of the day, or empty for none.
QString line(const QString &bill, const QString &room, const QString &tech, const QString &item, const QString &state,
             const QString &start = {}, const QString &end = {}, const QString &kind = QStringLiteral("轮单"),
             const QString &ordered = QStringLiteral("12:00:00"))
{
    // Empty values become the SQL keyword null rather than '', so a line without a state reads
    // back as null and not as an empty string.
    auto text = [](const QString &v) { return v.isEmpty() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(v); };
    // The fixed day is put before the time, so '13:00:00' is stored as '2026-12-12 13:00:00'.
    auto time = [](const QString &v) { return v.isEmpty() ? QStringLiteral("null") : QStringLiteral("'2026-12-12 %1'").arg(v); };
    // The row is copied out of zy_sp by item id, so the name and price come from the seeded item,
    // and fjg fills price, amount and total alike; an item id missing from zy_sp inserts no row at
    // all. Values are spliced in with arg, so they must hold no quote.
    return QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fxfje, ftotal, fld, fsdstate,"
                          " fdatetime, fedatetime, fddtime, fstate) select '%1', '%2', '%3', fspid, fspname, fjg, fjg, fjg, '%4', %5, %6, %7, %8,"
                          " '正常消费' from zy_sp where fspid = '%9'")
        .arg(bill, room, tech, kind, text(state), time(start), time(end), time(ordered), item);
}

QString tipOf(const QString &tech)
{
    // A tip line fixed to bill 1001 and room 101, item '0', price 20 and count 1, with no service
    // state or times; tests put it ahead of a service line to show that a tip is not taken as his
    // service.
    return QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fcount, fxfje, ftotal, fld, fstate)"
                          " values ('1001', '101', '%1', '0', '小费', 20, 1, 20, 20, '点单', '正常消费')")
        .arg(tech);
}

QString techState(const QString &tech, const QString &state)
{
    // Sets one staff row's fstate, such as busy, so a clock-off can be shown to free him, or the
    // rotation can find the other technician occupied.
    return QStringLiteral("update zy_yg set fstate = '%2' where fygid = '%1'").arg(tech, state);
}

// The three fsdstate values a service line passes through; expectations compare them against the
// text the hub writes.
const QString Waiting = QStringLiteral("等待上点");
const QString Serving = QStringLiteral("上点");
const QString Ended = QStringLiteral("已下点");

// The whole frame a board gets: the request head, the reply code and its fields, the fixed
// field, and the text widened with full-width blanks to 200 bytes.
QByteArray frame(const QByteArray &head, const QByteArray &fields, const QString &text)
{
    // Encoding to GBK first makes the padding count bytes, not characters; each pad adds two
    // bytes, so a text of odd length ends at 201 bytes, not 200.
    QByteArray t = gbk::encode(text);
    while (t.size() < 200)
        t += "\xA1\xA1";
    // The reply is compared byte for byte, so the head, this fixed field and both '#' separators
    // must match exactly.
    return head + fields + "10101010101010101010#" + t + "#";
}

// A collector on the demo club with room 101 (board 601) open on bill 1001 and room 102 on
// bill 1002. Its own 5-second tick is kept out of the way.
struct ClockFixture : HubFixture
{
    ClockFixture()
    {
        // Stopping the timer keeps its periodic work from writing between a test's before and
        // after snapshots.
        hub->Timer1.stop();
        // Both bills are written unsettled in zy_xfmain and tied to their room in zy_xfdroombed;
        // the data rows rely on board 603 finding a room with no open bill and board 699 finding
        // no room.
        for (const auto &[bill, room] : {std::pair{"1001", "101"}, std::pair{"1002", "102"}}) {
            t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"),
                           {bill, room, QStringLiteral("未结账")});
            t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {bill, room});
        }
    }
    // A reference to the hub's live settings, so a test changes ftqxd, fjz or autolp before its
    // request and the hub reads the new value.
    HubSettings &settings() { return hub->context().settings; }
    // Statements run in the order given, through the test's own t.db() connection rather than the
    // hub's.
    void run(const QStringList &statements)
    {
        for (const QString &s : statements)
            t.db().ExecSql(s);
    }
    // ask compares the reply as shown text, while request returns the raw frame for byte
    // comparisons against frame().
    QString ask(const QByteArray &datagram) { return shown(request(datagram)); }
    QList<QStringList> rows(const QString &sql) { return t.db().textRows(sql); }
    QString value(const QString &sql) { return t.db().GetSqlValue(sql); }
    // Everything a clock request may write.
    QList<QStringList> everything()
    {
        // All four tables' rows are appended into one list, so a single QCOMPARE proves that none
        // of them changed.
        QList<QStringList> all;
        // zy_yg is cut down to id, state and fsdtime so unrelated staff columns never enter the
        // comparison; ordering by fid keeps the row order stable between the two snapshots.
        for (const char *sql : {"select * from zy_xfclient order by fid", "select fygid, fstate, fsdtime from zy_yg order by fid",
                                "select * from zy_jsyy order by fid", "select * from zy_lzqqyy order by fid"})
            all += rows(QLatin1String(sql));
        return all;
    }
    // A statement of the collector refused by the database.
    void refuse(const char *when, const char *table)
    {
        // The trigger is named refused in both dialects, so a fixture can plant only one; MariaDB
        // aborts with SIGNAL SQLSTATE '45000', the other engine with RAISE(ABORT).
        if (t.engine() == Engine::MariaDB)
            t.db().ExecSql(QStringLiteral("create trigger refused %1 on %2 for each row signal sqlstate '45000' set message_text = 'refused'")
                               .arg(QLatin1String(when), QLatin1String(table)));
        else
            t.db().ExecSql(QStringLiteral("create trigger refused %1 on %2 begin select raise(abort, 'refused'); end")
                               .arg(QLatin1String(when), QLatin1String(table)));
    }
};

} // namespace

// The planned end is the workstation's 14:00 plus the item's minutes: item 001 gives 15:00, so 60
// minutes, and 003 gives 15:30, so 90.
void TestClocks::startClock_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("plannedEnd");

    QTest::newRow("the waiting line starts")
        << QStringList{line("1001", "101", "11", "001", Waiting)}
        << frame("601#3#00#0#", "f3#11#", QStringLiteral("足疗起钟成功")) << QStringLiteral("2026-12-12 15:00:00");
    // the item of the line that starts times it, not a tip or a service before it
    QTest::newRow("after a tip and an earlier service")
        << QStringList{tipOf("11"), line("1001", "101", "11", "001", Ended, "11:00:00", "12:00:00"), line("1001", "101", "11", "003", Waiting)}
        << frame("601#3#00#0#", "f3#11#", QStringLiteral("精油开背起钟成功")) << QStringLiteral("2026-12-12 15:30:00");
}

void TestClocks::startClock()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, reply);
    QFETCH(QString, plannedEnd);
    ClockFixture f;
    f.run(setup);
    // Two unconfirmed calls for him, in 101 and 102; the start must confirm the 101 calls,
    // stateless one included, and leave 102's untouched.
    f.run({"insert into zy_jsyy (froomname, fygid, ftext, fstate) values ('101', '11', '11号,足疗,101房', '未确定')",
           "insert into zy_jsyy (froomname, fygid, ftext, fstate) values ('102', '11', '11号,足疗,102房', '未确定')",
           // a call written without a state by the front desk is answered by his coming too
           "insert into zy_jsyy (froomname, fygid, ftext) values ('101', '11', '11号,足疗,101房')"});
    const QString start = QStringLiteral("2026-12-12 14:00:00");
    // Only MariaDB gets a server-side timestamp; on the other engine both start and planned end
    // come from the workstation's time.
    if (f.t.engine() == Engine::MariaDB) {
        // the start is the server's clock, the planned end the workstation's
        f.hub->db().ExecSql(QStringLiteral("set timestamp = ?"), {at("13:59:30").toSecsSinceEpoch()});
    }
    // On MariaDB the stored start is therefore 13:59:30 while the planned end stays 15:00, counted
    // from the workstation's 14:00.
    const QString serverStart = f.t.engine() == Engine::MariaDB ? QStringLiteral("2026-12-12 13:59:30") : start;

    QCOMPARE(f.request("601#3#00#0#1000000011#"), reply);
    // Exactly one serving line may exist, so if the earlier ended service in the second row became
    // serving again, the comparison fails.
    QCOMPARE(f.rows("select fsdstate, fdatetime, fedatetime from zy_xfclient where fsdstate = '上点'"),
             (QList<QStringList>{{Serving, serverStart, plannedEnd}}));
    QCOMPARE(f.rows("select froomname, fstate from zy_jsyy order by fid"),
             (QList<QStringList>{{"101", QStringLiteral("已确定")}, {"102", QStringLiteral("未确定")}, {"101", QStringLiteral("已确定")}}));

    // a second swipe later changes nothing
    const auto before = f.everything();
    // The snapshot now holds the serving line and the confirmed calls; a second swipe five minutes
    // later must write nothing at all.
    f.setTime(at("14:05:00"));
    QCOMPARE(f.ask("601#3#00#0#1000000011#"), QStringLiteral("f3#11# 已起钟，上钟成功"));
    QCOMPARE(f.everything(), before);
}

// Each row expects a refusal or an already-started reply, and startClockAnswers requires every
// table to be unchanged afterwards.
void TestClocks::startClockAnswers_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("answer");

    const QByteArray start = "601#3#00#0#1000000011#";
    const QString waitingHere = line("1001", "101", "11", "001", Waiting);
    QTest::newRow("unknown card") << QStringList{waitingHere} << QByteArray("601#3#00#0#nosuch#") << QStringLiteral("f2# 技师不存在，上钟失败");
    // A floor staff card gets the unknown-technician answer, so only a technician's card can start
    // a clock.
    QTest::newRow("floor staff's card") << QStringList{line("1001", "101", "801", "001", Waiting)} << QByteArray("601#3#00#0#1000000801#")
                                        << QStringLiteral("f2# 技师不存在，上钟失败");
    QTest::newRow("board without a room") << QStringList{waitingHere} << QByteArray("699#3#00#0#1000000011#") << QStringLiteral("f2# 房间不存在，上钟失败");
    QTest::newRow("room without a bill") << QStringList{waitingHere} << QByteArray("603#3#00#0#1000000011#") << QStringLiteral("f2# 未开房，上钟失败");
    // Serving in 102 blocks the start in 101 even though 101 waits; room numbers come back in
    // full-width digits.
    QTest::newRow("still serving elsewhere") << QStringList{waitingHere, line("1002", "102", "11", "001", Serving, "13:00:00", "14:30:00")}
                                             << start << QStringLiteral("f4#11# １０２房未下钟不能起钟");
    QTest::newRow("awaited elsewhere") << QStringList{line("1002", "102", "11", "001", Waiting)} << start
                                       << QStringLiteral("f4#11# 请到１０２房起钟，起钟失败");
    QTest::newRow("sent nowhere") << QStringList() << start << QStringLiteral("f4#11# 未被派工，上钟失败");
    // a line of an earlier party in the same room is not this bill's
    QTest::newRow("waiting on another bill of the room")
        << QStringList{line("1001", "101", "11", "001", Ended, "11:00:00", "12:00:00"), line("900", "101", "11", "001", Waiting)} << start
        << QStringLiteral("f3#11# 已起钟，上钟成功");
    // The item's minutes are nulled or made negative after the line is seeded; both rows expect
    // the text (none) and an unchanged database.
    QTest::newRow("item without minutes") << QStringList{line("1001", "101", "11", "004", Waiting), "update zy_sp set ftimelong = null where fspid = '004'"}
                                          << start << QStringLiteral("(none)");
    QTest::newRow("item with negative minutes") << QStringList{waitingHere, "update zy_sp set ftimelong = -5 where fspid = '001'"} << start
                                                << QStringLiteral("(none)");
}

void TestClocks::startClockAnswers()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, answer);
    ClockFixture f;
    f.run(setup);
    // Every row carries an unconfirmed call in 101, so the snapshot also proves that a refused
    // start leaves calls unconfirmed.
    f.run({"insert into zy_jsyy (froomname, fygid, ftext, fstate) values ('101', '11', '11号,足疗,101房', '未确定')"});
    const auto before = f.everything();
    QCOMPARE(f.ask(datagram), answer);
    QCOMPARE(f.everything(), before);
}

// Planned end 14:00:00; the clock may end ftqxd minutes before it.
void TestClocks::endClockEarlyAllowance_data()
{
    // With ftqxd 5 the earliest end is 13:55:00, and that instant itself is still refused. The
    // minutes told are whole minutes to the planned 14:00 with the fraction dropped: 13:12:30
    // leaves 47.5, told as 47; 13:59:59 leaves one second, told as 0.
    QTest::addColumn<QString>("ftqxd");
    QTest::addColumn<QString>("serverTime");
    QTest::addColumn<QString>("answer");

    QTest::newRow("5: at the allowed end") << "5" << "13:55:00" << QStringLiteral("f4#11# 还有５分钟下钟，下钟失败");
    QTest::newRow("5: a second later") << "5" << "13:55:01" << QStringLiteral("f3#11# 下钟成功");
    QTest::newRow("5: long before") << "5" << "13:12:30" << QStringLiteral("f4#11# 还有４７分钟下钟，下钟失败");
    QTest::newRow("0: a second before") << "0" << "13:59:59" << QStringLiteral("f4#11# 还有０分钟下钟，下钟失败");
    QTest::newRow("0: a second after") << "0" << "14:00:01" << QStringLiteral("f3#11# 下钟成功");
    // An empty ftqxd counts as 0: at 13:59 one minute remains to 14:00, so the clock-off is
    // refused.
    QTest::newRow("empty is 0") << "" << "13:59:00" << QStringLiteral("f4#11# 还有１分钟下钟，下钟失败");
    // 120 minutes puts the earliest end at 12:00:00, so 12:00:01 passes.
    QTest::newRow("120") << "120" << "12:00:01" << QStringLiteral("f3#11# 下钟成功");
    // Only plain unsigned digits are read: a plus sign, a minus sign or words make the clock-off
    // fail with the 01 error, whatever the time.
    QTest::newRow("with a sign") << "+5" << "13:58:00" << QStringLiteral("f0# ０１号错误");
    QTest::newRow("negative") << "-5" << "14:30:00" << QStringLiteral("f0# ０１号错误");
    QTest::newRow("not a number") << "five" << "14:30:00" << QStringLiteral("f0# ０１号错误");
}

void TestClocks::endClockEarlyAllowance()
{
    QFETCH(QString, ftqxd);
    QFETCH(QString, serverTime);
    QFETCH(QString, answer);
    ClockFixture f;
    f.settings().ftqxd = ftqxd;
    // Serving 13:00 to 14:00 and marked busy, so a successful clock-off can be seen to free him.
    f.run({line("1001", "101", "11", "001", Serving, "13:00:00", "14:00:00"), techState("11", QStringLiteral("占用"))});
    f.setTime(at(qPrintable(serverTime)));
    const auto before = f.everything();
    QCOMPARE(f.ask("601#3#01#0#1000000011#"), answer);
    // On success the line ends at the request time and he becomes free; on any other answer not a
    // single row may change.
    if (answer.startsWith(QLatin1String("f3"))) {
        QCOMPARE(f.rows("select fsdstate, fedatetime from zy_xfclient"), (QList<QStringList>{{Ended, QStringLiteral("2026-12-12 ") + serverTime}}));
        QCOMPARE(f.value("select fstate from zy_yg where fygid = '11'"), QStringLiteral("空闲"));
    } else {
        QCOMPARE(f.everything(), before);
    }
}

void TestClocks::endClockAnswers_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("answer");

    const QByteArray end = "601#3#01#0#1000000011#";
    const QString servingHere = line("1001", "101", "11", "001", Serving, "13:00:00", "14:00:00");
    QTest::newRow("unknown card") << QStringList{servingHere} << QByteArray("601#3#01#0#nosuch#") << QStringLiteral("f2# 技师不存在，下钟失败");
    QTest::newRow("floor staff's card") << QStringList{line("1001", "101", "801", "001", Serving, "13:00:00", "14:00:00")}
                                        << QByteArray("601#3#01#0#1000000801#") << QStringLiteral("f2# 技师不存在，下钟失败");
    QTest::newRow("board without a room") << QStringList{servingHere} << QByteArray("699#3#01#0#1000000011#") << QStringLiteral("f2# 房间不存在");
    QTest::newRow("room without a bill") << QStringList{servingHere} << QByteArray("603#3#01#0#1000000011#") << QStringLiteral("f2# 未开房，下钟失败");
    // His only serving line is in 102, so board 601 finds no line of his on bill 1001.
    QTest::newRow("no line here") << QStringList{line("1002", "102", "11", "001", Serving, "13:00:00", "14:00:00")} << end
                                  << QStringLiteral("f4#11# 未在该房间起钟，落钟失败");
    QTest::newRow("not started") << QStringList{line("1001", "101", "11", "001", Waiting)} << end << QStringLiteral("f4#11# 请先上钟，下钟失败");
    // An ended line gets the repeated-clock-off answer and is not ended a second time.
    QTest::newRow("ended already") << QStringList{line("1001", "101", "11", "001", Ended, "13:00:00", "13:50:00")} << end
                                   << QStringLiteral("f4#11# 重复下钟");
    // the board goes by his first line on the bill
    QTest::newRow("a tip booked first") << QStringList{tipOf("11"), servingHere} << end << QStringLiteral("f4#11# 未在该房间起钟，落钟失败");
    // The first line holds a paused state no board writes; the reply reads as a repeated clock-off
    // with success, yet the snapshot must still match, so nothing is written.
    QTest::newRow("a state no board writes") << QStringList{line("1001", "101", "11", "001", QStringLiteral("暂停"), "13:00:00", "14:00:00"), servingHere}
                                             << end << QStringLiteral("f3#11# 重复下钟，下钟成功");
    QTest::newRow("item without minutes") << QStringList{line("1001", "101", "11", "004", Serving, "13:00:00", "14:00:00"),
                                                         "update zy_sp set ftimelong = null where fspid = '004'"}
                                          << end << QStringLiteral("(none)");
    // With a null stored end the request fails with the 01 error and writes nothing.
    QTest::newRow("stored end unreadable") << QStringList{servingHere, "update zy_xfclient set fedatetime = null"} << end
                                           << QStringLiteral("f0# ０１号错误");
}

void TestClocks::endClockAnswers()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, answer);
    ClockFixture f;
    f.run(setup);
    f.run({techState("11", QStringLiteral("占用"))});
    // 14:10 is past the planned 14:00, so the early allowance never causes the refusals these rows
    // expect.
    f.setTime(at("14:10:00"));
    const auto before = f.everything();
    QCOMPARE(f.ask(datagram), answer);
    QCOMPARE(f.everything(), before);
}

// After the clock-off: the room that waited longest for him, or free, and then perhaps a room
// that waits for a rotation technician at once.
void TestClocks::endClockSendsOnOrFrees_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("autolp");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("stateAfter");
    QTest::addColumn<QList<QStringList>>("awaited"); // his waiting lines elsewhere: room, order time
    QTest::addColumn<QList<QStringList>>("calls");   // the voice caller's rows: room, text

    const QByteArray head = "601#3#01#0#";
    // 13:30 is older than 13:40, so he is sent to 102; he stays busy and both waiting lines keep
    // their order times.
    QTest::newRow("awaited in two rooms: the older order")
        << QStringList{line("1002", "102", "11", "002", Waiting, {}, {}, QStringLiteral("点单"), "13:30:00"),
                       line("1003", "103", "11", "001", Waiting, {}, {}, QStringLiteral("CALL钟"), "13:40:00")}
        << "1" << frame(head, "f5#11#102#", QStringLiteral("下钟成功，１０２房，点单，全身按摩")) << QStringLiteral("占用")
        << QList<QStringList>{{"102", "2026-12-12 13:30:00"}, {"103", "2026-12-12 13:40:00"}} << QList<QStringList>();
    // With equal order times, 103 wins because it was inserted first; autolp is empty here, so
    // sending on to an awaiting room does not depend on it.
    QTest::newRow("equal order times: the first booked")
        << QStringList{line("1003", "103", "11", "001", Waiting, {}, {}, QStringLiteral("CALL钟"), "13:30:00"),
                       line("1002", "102", "11", "002", Waiting, {}, {}, QStringLiteral("点单"), "13:30:00")}
        << "" << frame(head, "f5#11#103#", QStringLiteral("下钟成功，１０３房，CALL钟，足疗")) << QStringLiteral("占用")
        << QList<QStringList>{{"103", "2026-12-12 13:30:00"}, {"102", "2026-12-12 13:30:00"}} << QList<QStringList>();
    QTest::newRow("awaited nowhere") << QStringList() << "" << frame(head, "f3#11#", QStringLiteral("下钟成功")) << QStringLiteral("空闲")
                                     << QList<QStringList>() << QList<QStringList>();
    // 12, the other woman, is busy: the room waiting for a woman takes 11 as soon as she is free
    const QString roomWaits = QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fld, fsdstate, fsex, fddtime)"
                                             " values ('1002', '102', '', '', '001', '足疗', 98, '轮单', '等待上点', '女', '2026-12-12 13:00:00')");
    QTest::newRow("a room waits for a rotation technician")
        << QStringList{roomWaits, techState("12", QStringLiteral("占用"))} << "1"
        << frame(head, "f5#11#102#", QStringLiteral("下钟成功，１０２房，轮单，足疗")) << QStringLiteral("占用")
        << QList<QStringList>{{"102", "2026-12-12 14:10:00"}}
        << QList<QStringList>{{"102", QStringLiteral("11号,足疗,系统轮钟,102房")}};
    // With autolp empty the same room keeps waiting, no call is written and he goes free.
    QTest::newRow("rotation assignment off") << QStringList{roomWaits, techState("12", QStringLiteral("占用"))} << ""
                                             << frame(head, "f3#11#", QStringLiteral("下钟成功")) << QStringLiteral("空闲") << QList<QStringList>()
                                             << QList<QStringList>();
}

void TestClocks::endClockSendsOnOrFrees()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, autolp);
    QFETCH(QByteArray, reply);
    QFETCH(QString, stateAfter);
    QFETCH(QList<QStringList>, awaited);
    QFETCH(QList<QStringList>, calls);
    ClockFixture f;
    f.settings().autolp = autolp;
    f.run(setup);
    // his service here, an added clock after it and a tip: all of them end
    f.run({line("1001", "101", "11", "001", Ended, "13:00:00", "14:00:00"), tipOf("11"),
           line("1001", "101", "11", "001", Serving, "14:00:00", "14:05:00", QStringLiteral("加点")),
           line("1001", "101", "21", "001", Serving, "13:00:00", "14:00:00"), techState("11", QStringLiteral("占用"))});
    f.setTime(at("14:10:00"));
    QCOMPARE(f.request("601#3#01#0#1000000011#"), reply);
    // All three of his lines in 101, the ended service, the tip and the added clock, end at 14:10,
    // so the earlier 14:00 end is overwritten.
    QCOMPARE(f.rows("select fsdstate, fedatetime from zy_xfclient where froomname = '101' and fygid = '11'"),
             QList<QStringList>(3, {Ended, "2026-12-12 14:10:00"}));
    QCOMPARE(f.value("select fsdstate from zy_xfclient where fygid = '21'"), Serving);
    QCOMPARE(f.value("select fstate from zy_yg where fygid = '11'"), stateAfter);
    QCOMPARE(f.rows("select froomname, fddtime from zy_xfclient where fygid = '11' and fsdstate = '等待上点' order by fid"), awaited);
    QCOMPARE(f.rows("select froomname, ftext from zy_jsyy"), calls);
    // Each assignment must appear in the log exactly once, counted by the text its call row
    // carries.
    QStringList told;
    for (const QString &l : std::as_const(f.log.lines))
        if (l.contains(QStringLiteral("系统轮钟")))
            told.append(l);
    QCOMPARE(told.size(), calls.size());
}

// Technician 11 serves 足疗 in 101 from 13:00 to 14:00 and is free at the board (an added
// clock makes him busy); 足疗 adds clocks of 45 minutes at 80.
void TestClocks::addClock_data()
{
    // Added clocks start at the running line's planned end 14:00, not at the request's 13:50: two
    // clocks of 45 minutes end at 15:30 and cost 160, and 1.5 clocks last 67.5 minutes, ending at
    // 15:07:30 for 120.
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("added"); // item, name, price, count, amount, end

    QTest::newRow("two clocks") << QByteArray("601#3#11#0#1000000011#2##") << QStringList{"001", "足疗", "80", "2", "160", "2026-12-12 15:30:00"};
    QTest::newRow("one and a half") << QByteArray("601#3#11#0#1000000011#1.5##")
                                    << QStringList{"001", "足疗", "80", "1.5", "120", "2026-12-12 15:07:30"};
    // A keyed item uses its own add price and minutes, 99 and 45 per clock by the expected row,
    // not those of the running line's item.
    QTest::newRow("another item keyed") << QByteArray("601#3#11#0#1000000011#1#003#")
                                        << QStringList{"003", "精油开背", "99", "1", "99", "2026-12-12 14:45:00"};
    // the card of anyone on the staff adds for himself
    QTest::newRow("floor staff's card") << QByteArray("601#3#11#0#1000000801#1##") << QStringList();
}

void TestClocks::addClock()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, added);
    ClockFixture f;
    // fjz "1" turns added clocks on; addClockAnswers shows "0" refusing them.
    f.settings().fjz = QStringLiteral("1");
    // Item 001 gets add price 80 and 45 minutes, and both 11 and 801 serve in 101, so either card
    // has a line to extend.
    f.run({"update zy_sp set fjzjg = 80, fjztimelong = 45 where fspid = '001'", line("1001", "101", "11", "001", Serving, "13:00:00", "14:00:00"),
           line("1001", "101", "801", "001", Serving, "13:00:00", "14:00:00")});
    f.setTime(at("13:50:00"));
    // An empty expectation marks the staff row; its expected line is filled in here with one clock
    // of 001.
    const bool staff = added.isEmpty();
    if (staff)
        added = QStringList{"001", "足疗", "80", "1", "80", "2026-12-12 14:45:00"};
    const QString tech = staff ? QStringLiteral("801") : QStringLiteral("11");
    const QString name = staff ? QStringLiteral("周婷") : QStringLiteral("李娜");

    QCOMPARE(f.request(datagram), frame("601#3#11#0#", "f1#", QStringLiteral("加钟成功")));
    // His earlier line becomes ended but keeps its 14:00 end; the new line runs from 14:00 to the
    // computed end.
    QCOMPARE(f.rows(QStringLiteral("select fsdstate, fdatetime, fedatetime from zy_xfclient where fygid = '%1' order by fid").arg(tech)),
             (QList<QStringList>{{Ended, "2026-12-12 13:00:00", "2026-12-12 14:00:00"}, {Serving, "2026-12-12 14:00:00", added.at(5)}}));
    // fcount holds the count, fxfje and ftotal both hold price times count, fddtime is the request
    // time, and fxdid and ftxygid both hold the card holder's id.
    QCOMPARE(f.rows(QStringLiteral("select fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fcount, fxfje, ftotal, fld, fsex, fddtime,"
                                   " fxdid, ftxygid, fstate, fnote from zy_xfclient where fld = '加点'")),
             (QList<QStringList>{{"1001", "101", tech, name, added.at(0), added.at(1), added.at(2), added.at(3), added.at(4), added.at(4),
                                  QStringLiteral("加点"), QStringLiteral("女"), "2026-12-12 13:50:00", tech, tech, QStringLiteral("正常消费"),
                                  QStringLiteral("加点")}}));
    QCOMPARE(f.value(QStringLiteral("select fstate from zy_yg where fygid = '%1'").arg(tech)), QStringLiteral("占用"));
    // One unplayed announcement row names the room and the id, stamped with the request time.
    QCOMPARE(f.rows("select ftext, fdatetime, fpfstate from zy_lzqqyy"),
             (QList<QStringList>{{QStringLiteral("101房%1号加钟").arg(tech), "2026-12-12 13:50:00", QStringLiteral("未播放")}}));
}

void TestClocks::addClockAnswers_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("answer");

    const QByteArray add = "601#3#11#0#1000000011#1##";
    const QString servingHere = line("1001", "101", "11", "001", Serving, "13:00:00", "14:00:00");
    const QString error = QStringLiteral("f0# １１号错误");
    // fjz=0 is a settings change, not SQL; even an unknown card gets the switched-off answer, so
    // the setting is checked before the card.
    QTest::newRow("added clocks switched off") << QStringList{servingHere, "fjz=0"} << QByteArray("601#3#11#0#nosuch#1##")
                                               << QStringLiteral("f2# 不能在房间内加钟，加点失败");
    QTest::newRow("unknown card") << QStringList{servingHere} << QByteArray("601#3#11#0#nosuch#1##") << QStringLiteral("f2# 技师不存在，加点失败");
    QTest::newRow("board without a room") << QStringList{servingHere} << QByteArray("699#3#11#0#1000000011#1##") << QStringLiteral("f2# 房间不存在，加点失败");
    QTest::newRow("room without a bill") << QStringList{servingHere} << QByteArray("603#3#11#0#1000000011#1##") << QStringLiteral("f2# 未开房，加钟失败");
    // A settled bill is refused even though his serving line is still there.
    QTest::newRow("settled bill") << QStringList{servingHere, "update zy_xfmain set fstate = '已结账' where fxfdid = '1001'"} << add
                                  << QStringLiteral("f2# 房间已结账，加钟失败");
    QTest::newRow("no line here") << QStringList{line("1002", "102", "11", "001", Serving, "13:00:00", "14:00:00")} << add
                                  << QStringLiteral("f2# 无头钟，加点失败");
    QTest::newRow("not started") << QStringList{line("1001", "101", "11", "001", Waiting)} << add << QStringLiteral("f2# 请先上钟后再加钟");
    // Items 005 and 101 are refused as not taking added clocks, and 004 for lacking an add price,
    // each as seeded in zy_sp.
    QTest::newRow("item only called") << QStringList{servingHere} << QByteArray("601#3#11#0#1000000011#1#005#")
                                      << QStringLiteral("f2# 该项目不支持加钟，加钟失败");
    QTest::newRow("goods are no item") << QStringList{servingHere} << QByteArray("601#3#11#0#1000000011#1#101#")
                                       << QStringLiteral("f2# 该项目不支持加钟，加钟失败");
    QTest::newRow("no clock price") << QStringList{servingHere} << QByteArray("601#3#11#0#1000000011#1#004#")
                                    << QStringLiteral("f2# 未设置加钟价格，加钟失败");
    // the newest order that waits for him
    QTest::newRow("awaited elsewhere")
        << QStringList{servingHere, line("1002", "102", "11", "001", Waiting, {}, {}, QStringLiteral("点单"), "13:10:00"),
                       line("1003", "103", "11", "001", Waiting, {}, {}, QStringLiteral("点单"), "13:20:00")}
        << add << QStringLiteral("q0# １０３房有等待上点，请确认加钟");
    QTest::newRow("no clock minutes") << QStringList{servingHere, "update zy_sp set fjztimelong = null where fspid = '001'"} << add
                                      << QStringLiteral("f2# 未设置项目加钟时长，加钟失败");
    // An empty count, zero, a negative, words and eleven digits all give the 11 error and write
    // nothing.
    QTest::newRow("no count") << QStringList{servingHere} << QByteArray("601#3#11#0#1000000011##") << error;
    QTest::newRow("count 0") << QStringList{servingHere} << QByteArray("601#3#11#0#1000000011#0##") << error;
    QTest::newRow("negative count") << QStringList{servingHere} << QByteArray("601#3#11#0#1000000011#-1##") << error;
    QTest::newRow("count not a number") << QStringList{servingHere} << QByteArray("601#3#11#0#1000000011#two##") << error;
    QTest::newRow("count beyond the column") << QStringList{servingHere} << QByteArray("601#3#11#0#1000000011#99999999999##") << error;
    // 30 minutes x 1.001 is not whole seconds
    QTest::newRow("added time in fractions of a second") << QStringList{servingHere} << QByteArray("601#3#11#0#1000000011#1.001##") << error;
}

void TestClocks::addClockAnswers()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, answer);
    ClockFixture f;
    f.settings().fjz = QStringLiteral("1");
    // Entries starting with fjz= change the setting; every other entry runs as SQL, in the order
    // listed.
    for (const QString &s : setup) {
        if (s.startsWith(QLatin1String("fjz=")))
            f.settings().fjz = s.mid(4);
        else
            f.run({s});
    }
    const auto before = f.everything();
    QCOMPARE(f.ask(datagram), answer);
    QCOMPARE(f.everything(), before);
}

void TestClocks::addClockAskedThenConfirmed()
{
    ClockFixture f;
    f.settings().fjz = QStringLiteral("1");
    // He serves in 101 while a line in 102 waits for him at the default order time of 12:00.
    f.run({line("1001", "101", "11", "001", Serving, "13:00:00", "14:00:00"), line("1002", "102", "11", "002", Waiting)});
    // asked with another item keyed
    QCOMPARE(f.request("601#3#11#0#1000000011#2#003#"), frame("601#3#11#0#", "q0#", QStringLiteral("１０２房有等待上点，请确认加钟")));
    // the board confirms: the line's own item is added
    QCOMPARE(f.ask("601#3#11#0#1000000011#2#q#"), QStringLiteral("f1# 加钟成功"));
    QCOMPARE(f.rows("select fspid, fcount, ftotal, fdatetime, fedatetime from zy_xfclient where fld = '加点'"),
             (QList<QStringList>{{"001", "2", "98", "2026-12-12 14:00:00", "2026-12-12 15:00:00"}}));
}

void TestClocks::clockOffAfterAddedClockEndsBoth()
{
    ClockFixture f;
    f.settings().fjz = QStringLiteral("1");
    f.run({line("1001", "101", "11", "001", Serving, "13:00:00", "14:00:00")});
    // At 13:55 one added clock runs from 14:00 to 14:30; the clock-off at 14:31 is past it, so the
    // early allowance does not refuse it.
    f.setTime(at("13:55:00"));
    QCOMPARE(f.ask("601#3#11#0#1000000011#1##"), QStringLiteral("f1# 加钟成功"));
    f.setTime(at("14:31:00"));
    QCOMPARE(f.ask("601#3#01#0#1000000011#"), QStringLiteral("f3#11# 下钟成功"));
    // Both lines end at 14:31, the first losing its planned 14:00 end.
    QCOMPARE(f.rows("select fsdstate, fdatetime, fedatetime from zy_xfclient order by fid"),
             (QList<QStringList>{{Ended, "2026-12-12 13:00:00", "2026-12-12 14:31:00"}, {Ended, "2026-12-12 14:00:00", "2026-12-12 14:31:00"}}));
    QCOMPARE(f.value("select fstate from zy_yg where fygid = '11'"), QStringLiteral("空闲"));
}

void TestClocks::inputTip_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("tip"); // fygid, fygname, amount as stored

    // Amounts are stored as sent, cents and zero included, and a floor staff card can take a tip
    // too.
    QTest::newRow("technician") << QByteArray("601#3#13#0#1000000011#50#") << QStringList{"11", "李娜", "50"};
    QTest::newRow("with cents") << QByteArray("601#3#13#0#1000000011#12.5#") << QStringList{"11", "李娜", "12.5"};
    QTest::newRow("nothing") << QByteArray("601#3#13#0#1000000011#0#") << QStringList{"11", "李娜", "0"};
    QTest::newRow("floor staff") << QByteArray("601#3#13#0#1000000801#20#") << QStringList{"801", "周婷", "20"};
}

void TestClocks::inputTip()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, tip);
    ClockFixture f;
    // For tips f0 is the success code, while in replies of the other requests it marks an error.
    QCOMPARE(f.request(datagram), frame("601#3#13#0#", "f0#", QStringLiteral("输入成功")));
    const QString amount = tip.at(2);
    // The tip takes the bill and room of board 601, item '0', count 1 and the amount as price,
    // amount and total; fddtime is the workstation's 14:00.
    QCOMPARE(f.rows("select fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fcount, fxfje, ftotal, fld, fddtime, ftxygid, fstate,"
                    " fsdstate, fdatetime, fedatetime, fxdid, fnote from zy_xfclient"),
             (QList<QStringList>{{"1001", "101", tip.at(0), tip.at(1), "0", QStringLiteral("小费"), amount, "1", amount, amount,
                                  QStringLiteral("点单"), "2026-12-12 14:00:00", "", QStringLiteral("正常消费"), "", "", "", "", ""}}));
    // Checks that state, start and fxdid are stored as null and not as empty text, which the rows
    // above cannot tell apart.
    QCOMPARE(f.value("select count(*) from zy_xfclient where fsdstate is null and fdatetime is null and fxdid is null"), QStringLiteral("1"));
}

void TestClocks::inputTipAnswers_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("answer");

    const QString error = QStringLiteral("f0# １３号错误");
    QTest::newRow("unknown card") << QStringList() << QByteArray("601#3#13#0#nosuch#50#") << QStringLiteral("f2# 技师不存在，输入失败");
    QTest::newRow("board without a room") << QStringList() << QByteArray("699#3#13#0#1000000011#50#") << QStringLiteral("f2# 房间不存在，输入失败");
    QTest::newRow("room without a bill") << QStringList() << QByteArray("603#3#13#0#1000000011#50#") << QStringLiteral("f2# 未开房，输入失败");
    QTest::newRow("settled bill") << QStringList{"update zy_xfmain set fstate = '已结账' where fxfdid = '1001'"} << QByteArray("601#3#13#0#1000000011#50#")
                                  << QStringLiteral("f2# 房间已结账，输入失败");
    QTest::newRow("no amount") << QStringList() << QByteArray("601#3#13#0#1000000011##") << error;
    QTest::newRow("amount not a number") << QStringList() << QByteArray("601#3#13#0#1000000011#fifty#") << error;
    QTest::newRow("negative amount") << QStringList() << QByteArray("601#3#13#0#1000000011#-50#") << error;
    // Ten billion is beyond what the amount column takes, so it fails like the malformed amounts.
    QTest::newRow("beyond the column") << QStringList() << QByteArray("601#3#13#0#1000000011#10000000000#") << error;
}

void TestClocks::inputTipAnswers()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, answer);
    ClockFixture f;
    f.run(setup);
    QCOMPARE(f.ask(datagram), answer);
    // Every refusal leaves zy_xfclient with no line at all.
    QCOMPARE(f.value("select count(*) from zy_xfclient"), QStringLiteral("0"));
}

// A statement refused half-way through a request: the board gets the code's error and the
// writes before it are gone.
void TestClocks::failingStatementLeavesNothing_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("when");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("answer");

    // Refusing the update of the calls makes the whole start fail with the 00 error, and the
    // snapshot shows its other writes undone.
    QTest::newRow("start: the calls answered") << QStringList{line("1001", "101", "11", "001", Waiting)} << QByteArray("before update")
                                               << QByteArray("zy_jsyy") << QByteArray("601#3#00#0#1000000011#") << QStringLiteral("f0# ００号错误");
    // he serves in 101 and a room waits for a woman while 12, the other, is busy
    const QStringList roomWaits{line("1001", "101", "11", "001", Serving, "13:00:00", "14:00:00"), techState("11", QStringLiteral("占用")),
                                techState("12", QStringLiteral("占用")),
                                "insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fld, fsdstate, fsex, fddtime)"
                                " values ('1002', '102', '', '', '001', '足疗', 98, '轮单', '等待上点', '女', '2026-12-12 13:00:00')"};
    // the room waiting for a woman cannot be told: the clock stays on and he stays busy
    QTest::newRow("end: the assignment at once")
        << roomWaits
        << QByteArray("before insert") << QByteArray("zy_jsyy") << QByteArray("601#3#01#0#1000000011#") << QStringLiteral("f0# ０１号错误");
    // the room was given the technician, then the exchange could not be journalled: the
    // assignment goes with the rest, and the log does not tell of it
    QTest::newRow("end: the journal after the assignment")
        << roomWaits
        << QByteArray("before insert") << QByteArray("zy_cmdata") << QByteArray("601#3#01#0#1000000011#") << QStringLiteral("f0# ０１号错误");
    // The added clock fails when its announcement cannot be queued, taking the added line and the
    // state change with it.
    QTest::newRow("add: the announcement") << QStringList{line("1001", "101", "11", "001", Serving, "13:00:00", "14:00:00")}
                                           << QByteArray("before insert") << QByteArray("zy_lzqqyy") << QByteArray("601#3#11#0#1000000011#1##")
                                           << QStringLiteral("f0# １１号错误");
    // The only write of a tip is its line, so refusing that insert must leave nothing.
    QTest::newRow("tip: the line") << QStringList() << QByteArray("before insert") << QByteArray("zy_xfclient")
                                   << QByteArray("601#3#13#0#1000000011#50#") << QStringLiteral("f0# １３号错误");
}

void TestClocks::failingStatementLeavesNothing()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, when);
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, answer);
    ClockFixture f;
    // Both fjz and autolp are on, so every request reaches the step whose table is refused.
    f.settings().fjz = QStringLiteral("1");
    f.settings().autolp = QStringLiteral("1");
    f.run(setup);
    f.run({"insert into zy_jsyy (froomname, fygid, ftext, fstate) values ('101', '11', '11号,足疗,101房', '未确定')"});
    f.setTime(at("14:10:00"));
    // The trigger is planted after seeding; otherwise the seed inserts into zy_xfclient would
    // themselves be refused.
    f.refuse(when.constData(), table.constData());
    const auto before = f.everything();
    QCOMPARE(f.ask(datagram), answer);
    QCOMPARE(f.everything(), before);
    // No log line may tell of a rotation assignment that the failure undid.
    for (const QString &l : std::as_const(f.log.lines))
        QVERIFY2(!l.contains(QStringLiteral("系统轮钟")), qPrintable(l));
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestClocks)
#include "tst_clocks.moc"
