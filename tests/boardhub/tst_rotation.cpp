/*
 * Tests asking for technicians by rotation (04) on the demo club: the order in which free
 * technicians are sent, the refusals, the texts about technicians still owed, the queue mode for
 * the front desk, and rollback on failure. RotationFixture stops the collector's timer, sets the
 * rotation rule and seeds bill 1001 on room 101. Requests are built from Request04 and encoded
 * before sending. pickOrder checks the same order twice, once for a request and once for a
 * StaffStates run that fills lines already waiting. Each test finishes by reading back
 * zy_xfclient, zy_yg and the call and queue tables.
 */
#include "hubFixture.h"
#include "staffStates.h"

// Technicians asked for by rotation (04) on the demo club: who is sent, in which order, what the
// board is told, and the queue for the front desk.
class TestRotation : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void pickOrder_data();
    void pickOrder();
    void refusals_data();
    void refusals();
    void assignAtOnce();
    void waitTexts_data();
    void waitTexts();
    void queueMode();
    void failingStatementLeavesNothing();
};

namespace {

// After the staff card come the number of women, the number of men and the item id, filled in by
// ask.
const QString Request04 = QStringLiteral("601#3#04#0#1000000801#%1#%2#%3#");

// A collector on the demo club with room 101 (board 601) open on bill 1001. Its own 5-second
// tick is kept out of the way: the tests run the tick themselves.
struct RotationFixture : HubFixture
{
    explicit RotationFixture(const QString &rule = QStringLiteral("大轮牌"))
    {
        // With the timer stopped, a tick cannot assign or change rows while a test is checking
        // them. pickOrder runs the tick itself.
        hub->Timer1.stop();
        // Rotation rule used by requests and ticks. The tests use 大轮牌 and 定位牌, and 随机 as a rule
        // with no order.
        hub->context().settings.flzgz = rule;
        // Bill 1001 is unpaid and linked to room 101, so board 601 has an open room.
        t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"),
                       {"1001", "101", QStringLiteral("未结账")});
        t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {"1001", "101"});
    }
    QString ask(const QString &women, const QString &men, const QString &item = QStringLiteral("001"))
    {
        // The request text is encoded with gbk::encode before it is sent, and the reply is turned
        // into the shown text.
        return shown(request(gbk::encode(Request04.arg(women, men, item))));
    }
    // Runs setup statements in order, with no bound parameters.
    void run(const QStringList &statements)
    {
        for (const QString &s : statements)
            t.db().ExecSql(s);
    }
    // Returns the first column of every row, in query order.
    QStringList column(const QString &sql)
    {
        QStringList values;
        for (const QStringList &row : t.db().textRows(sql))
            values.append(row.first());
        return values;
    }
    int count(const char *table) { return t.db().GetSqlValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(); }
};

} // namespace

// The one rotation order, as a rotation request sends technicians and as the collector's tick
// gives them to waiting rooms (one room after the other, oldest first).
void TestRotation::pickOrder_data()
{
    // setup holds SQL run before asking. byRequest is the expected order of technicians sent by a
    // request, and byTick is the order a tick gives to lines that are already waiting.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<QStringList>("byRequest");
    QTest::addColumn<QStringList>("byTick");

    const QString big = QStringLiteral("大轮牌");
    const QString fixed = QStringLiteral("定位牌");
    const QString women = QStringLiteral("女");
    const QString men = QStringLiteral("男");
    // Three women are asked for but only 11 and 12 are free, so one line is left with no
    // technician. The test counts such lines as wanted minus sent.
    QTest::newRow("earliest rotation time first; off duty left out") << big << QStringList() << women << 3 << QStringList{"11", "12"} << QStringList{"11", "12"};
    QTest::newRow("men apart; reserved left out") << big << QStringList() << men << 3 << QStringList{"21", "22"} << QStringList{"21", "22"};
    QTest::newRow("sent longest ago comes first")
        << big << QStringList{"update zy_yg set fsdtime = '2025-01-01 09:00:00' where fygid = '12'"} << women << 2
        << QStringList{"12", "11"} << QStringList{"12", "11"};
    QTest::newRow("never sent comes first") << big << QStringList{"update zy_yg set fsdtime = null where fygid = '12'"} << women << 2
                                            << QStringList{"12", "11"} << QStringList{"12", "11"};
    QTest::newRow("equal times go by id")
        << big << QStringList{"update zy_yg set fsdtime = '2025-01-01 09:00:00' where fygid in ('21', '22')"} << men << 2
        << QStringList{"21", "22"} << QStringList{"21", "22"};
    // A kept-away row for room 101 removes 11 from this room's choice only. The next row shows
    // that a row for 102 has no effect here.
    QTest::newRow("kept away from this room") << big << QStringList{"insert into zy_hjs (froomname, fygid) values ('101', '11')"} << women << 2
                                              << QStringList{"12"} << QStringList{"12"};
    QTest::newRow("kept away from another room only") << big << QStringList{"insert into zy_hjs (froomname, fygid) values ('102', '11')"}
                                                      << women << 2 << QStringList{"11", "12"} << QStringList{"11", "12"};
    QTest::newRow("busy is not free") << big << QStringList{"update zy_yg set fstate = '占用' where fygid = '11'"} << women << 2
                                      << QStringList{"12"} << QStringList{"12"};
    QTest::newRow("circled is not free") << big << QStringList{"update zy_yg set fstate = '圈牌' where fygid = '12'"} << women << 2
                                         << QStringList{"11"} << QStringList{"11"};
    QTest::newRow("on leave is not free") << big << QStringList{"update zy_yg set fstate = '休假' where fygid = '21'"} << men << 2
                                          << QStringList{"22"} << QStringList{"22"};
    QTest::newRow("by place") << fixed << QStringList() << women << 2 << QStringList{"11", "12"} << QStringList{"11", "12"};
    // Under the fixed rule fewer turns come first, and fjl adds to the count, so 11 with one turn
    // goes after 12.
    QTest::newRow("fewest turns first, fjl counted") << fixed << QStringList{"update zy_yg set fjl = 1 where fygid = '11'"} << women << 2
                                                     << QStringList{"12", "11"} << QStringList{"12", "11"};
    QTest::newRow("place breaks equal turns") << fixed << QStringList{"update zy_yg set fxh = 9 where fygid = '21'"} << men << 2
                                              << QStringList{"22", "21"} << QStringList{"22", "21"};
    QTest::newRow("equal turns and places go by id") << fixed << QStringList{"update zy_yg set fxh = 1 where fygid in ('11', '12')"}
                                                     << women << 2 << QStringList{"11", "12"} << QStringList{"11", "12"};
    // 21 is kept away from 101 and 22 is reserved, so neither the request nor the tick sends
    // anyone.
    QTest::newRow("fixed rule keeps away and skips the busy")
        << fixed << QStringList{"insert into zy_hjs (froomname, fygid) values ('101', '21')", "update zy_yg set fstate = '预约' where fygid = '22'"}
        << men << 2 << QStringList() << QStringList();
    // two turns of 11 today: the request counts them anew, the tick goes by the counts as stored
    QTest::newRow("turns counted anew by the request only")
        << fixed
        << QStringList{"insert into zy_xfclient (fxfdid, froomname, fygid, fspname, fld, fsdstate, fsex, fddtime) "
                       "values ('900', '102', '11', '足疗', '轮单', '已下点', '女', '2026-12-12 09:00:00')",
                       "insert into zy_xfclient (fxfdid, froomname, fygid, fspname, fld, fsdstate, fsex, fddtime) "
                       "values ('900', '102', '11', '足疗', '轮单', '已下点', '女', '2026-12-12 10:00:00')"}
        << women << 2 << QStringList{"12", "11"} << QStringList{"11", "12"};
}

void TestRotation::pickOrder()
{
    QFETCH(QString, rule);
    QFETCH(QStringList, setup);
    QFETCH(QString, sex);
    QFETCH(int, wanted);
    QFETCH(QStringList, byRequest);
    QFETCH(QStringList, byTick);
    const bool asksWomen = sex == QStringLiteral("女");

    {
        RotationFixture f(rule);
        f.run(setup);
        const QString n = QString::number(wanted);
        // Only one sex is asked for, and the other count is "0".
        QVERIFY(f.ask(asksWomen ? n : QStringLiteral("0"), asksWomen ? QStringLiteral("0") : n).startsWith(QStringLiteral("f1# 已轮出")));
        QCOMPARE(f.column(QStringLiteral("select fygid from zy_xfclient where fxfdid = '1001' and fygid <> '' order by fid")), byRequest);
        // Lines with an empty fygid are those the request wrote without anyone to send.
        QCOMPARE(f.column(QStringLiteral("select fid from zy_xfclient where fxfdid = '1001' and fygid = ''")).size(), wanted - byRequest.size());
    }
    {
        RotationFixture f(rule);
        f.run(setup);
        // The waiting lines are stamped one second apart, so the tick fills them in fid order.
        for (int i = 0; i < wanted; ++i)
            f.t.db().ExecSql(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fld, fsdstate, fsex, fddtime) "
                                            "values ('1001', '101', '', '', '001', '足疗', '轮单', '等待上点', ?, ?)"),
                             {sex, f.t.db().dialect().dateTimeValue(QDateTime(QDate(2026, 12, 12), QTime(13, 0, i)))});
        // The tick is asked to assign technicians automatically, then run once.
        f.hub->context().settings.autolp = QStringLiteral("1");
        StaffStates(f.hub->context()).run();
        QStringList expected = byTick;
        // Lines the tick could not fill stay empty, so the expected list is padded to the number
        // of waiting lines.
        while (expected.size() < wanted)
            expected.append(QString()); // the rest still wait
        QCOMPARE(f.column(QStringLiteral("select fygid from zy_xfclient where fxfdid = '1001' order by fid")), expected);
    }
}

void TestRotation::refusals_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("answer");

    const QString big = QStringLiteral("大轮牌");
    // With fautolz set to 否, requests are queued for the front desk instead of sending
    // technicians.
    const QString queue = QStringLiteral("update zy_dm set fautolz = '否'");
    const QString error = QStringLiteral("f0# ０４号错误");
    const QString limit = QStringLiteral("f2# 男女技师一起最多只能轮十位，轮钟失败");
    QTest::newRow("unknown staff card") << big << QStringList() << QByteArray("601#3#04#0#nosuch#1#0#001#") << QStringLiteral("f2# 权限卡不存在，轮单失败");
    QTest::newRow("card without a holder") << big << QStringList() << QByteArray("601#3#04#0#1000000899#1#0#001#") << QStringLiteral("f2# 权限卡不存在，轮单失败");
    QTest::newRow("board without a room") << big << QStringList() << QByteArray("699#3#04#0#1000000801#1#0#001#") << QStringLiteral("f2# 未开房，轮单失败");
    QTest::newRow("room without a bill") << big << QStringList() << QByteArray("602#3#04#0#1000000801#1#0#001#") << QStringLiteral("f2# 未开房，轮单失败");
    QTest::newRow("settled bill") << big << QStringList{"update zy_xfmain set fstate = '已结账'"} << QByteArray("601#3#04#0#1000000801#1#0#001#")
                                  << QStringLiteral("f2# 房间已结账，轮单失败");
    QTest::newRow("item only called") << big << QStringList() << QByteArray("601#3#04#0#1000000801#1#0#005#") << QStringLiteral("f2# 该项目不支持轮单，轮单失败");
    QTest::newRow("goods are no item") << big << QStringList() << QByteArray("601#3#04#0#1000000801#1#0#101#") << QStringLiteral("f2# 该项目不支持轮单，轮单失败");
    // The limit counts women and men together: 5 + 6 = 11 is over ten.
    QTest::newRow("eleven together") << big << QStringList() << QByteArray("601#3#04#0#1000000801#5#6#001#") << limit;
    QTest::newRow("eleven women") << big << QStringList() << QByteArray("601#3#04#0#1000000801#11#0#001#") << limit;
    // A count too large for an integer is still refused by the limit rather than by an error.
    QTest::newRow("huge count") << big << QStringList() << QByteArray("601#3#04#0#1000000801#9223372036854775807#1#001#") << limit;
    // -1 + 11 = 10 would pass the limit, but the negative count makes the request fail with the 04
    // error instead.
    QTest::newRow("negative count to pass the limit") << big << QStringList() << QByteArray("601#3#04#0#1000000801#-1#11#001#") << error;
    QTest::newRow("fraction") << big << QStringList() << QByteArray("601#3#04#0#1000000801#1.5#0#001#") << error;
    QTest::newRow("text") << big << QStringList() << QByteArray("601#3#04#0#1000000801#a#0#001#") << error;
    QTest::newRow("empty count") << big << QStringList() << QByteArray("601#3#04#0#1000000801##1#001#") << error;
    QTest::newRow("queued: negative count") << big << QStringList{queue} << QByteArray("601#3#04#0#1000000801#-1#0#001#") << error;
    QTest::newRow("queued: fraction") << big << QStringList{queue} << QByteArray("601#3#04#0#1000000801#0#0.5#001#") << error;
    QTest::newRow("queued: text") << big << QStringList{queue} << QByteArray("601#3#04#0#1000000801#x#0#001#") << error;
    // In queue mode a count too large for the queue table's column fails with the error.
    QTest::newRow("queued: beyond the column") << big << QStringList{queue} << QByteArray("601#3#04#0#1000000801#0#99999999999#001#") << error;
    // 随机 gives no order, so asking for one technician fails, while asking for nobody succeeds with
    // zero counts.
    QTest::newRow("no rule: nobody can be picked") << QStringLiteral("随机") << QStringList() << QByteArray("601#3#04#0#1000000801#0#1#001#") << error;
    QTest::newRow("no rule, nobody asked for") << QStringLiteral("随机") << QStringList() << QByteArray("601#3#04#0#1000000801#0#0#001#")
                                               << QStringLiteral("f1# 已轮出女０人，男０人");
}

void TestRotation::refusals()
{
    QFETCH(QString, rule);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, answer);
    RotationFixture f(rule);
    f.run(setup);
    QCOMPARE(shown(f.request(datagram)), answer);
    // Whatever the answer, a refused or failed request leaves no lines, calls, queue rows or queue
    // voice rows, and makes no technician busy.
    for (const char *table : {"zy_xfclient", "zy_jsyy", "zy_lzqq", "zy_lzqqyy"})
        QCOMPARE(f.count(table), 0);
    QCOMPARE(f.column(QStringLiteral("select fygid from zy_yg where fstate = '占用'")), QStringList());
}

void TestRotation::assignAtOnce()
{
    RotationFixture f;
    // Counts are shown in full-width digits. Men's lines are written before women's, as the
    // expected rows below show.
    QCOMPARE(f.ask("1", "2"), QStringLiteral("f1# 已轮出女１人，男２人"));
    const QString at = QStringLiteral("2026-12-12 14:00:00");
    // Builds the expected line of one technician in the column order of the query below: item 001
    // at 98, waiting (等待上点), stamped at the request time by staff 801.
    auto line = [&](const QString &id, const QString &name, const QString &sex) {
        return QStringList{"1001", id, name, "101", "001", QStringLiteral("足疗"), "98", "98", "98", QStringLiteral("轮单"),
                           QStringLiteral("等待上点"), sex, at, "801", "801", QStringLiteral("正常消费"), "1", ""};
    };
    QCOMPARE(f.t.db().textRows(QStringLiteral("select fxfdid, fygid, fygname, froomname, fspid, fspname, fjg, fxfje, ftotal, fld, "
                                              "fsdstate, fsex, fddtime, fxdid, ftxygid, fstate, fcount, fdatetime from zy_xfclient order by fid")),
             (QList<QStringList>{line("21", QStringLiteral("刘强"), QStringLiteral("男")), line("22", QStringLiteral("陈伟"), QStringLiteral("男")),
                                 line("11", QStringLiteral("李娜"), QStringLiteral("女"))}));
    // The first voice call goes to 21, with a text naming the technician, the item and the room.
    QCOMPARE(f.t.db().textRows(QStringLiteral("select froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate from zy_jsyy order by fid")).first(),
             (QStringList{"101", "21", QStringLiteral("刘强"), QStringLiteral("足疗"), QStringLiteral("21号,足疗,101房,轮钟"), at,
                          QStringLiteral("未确定"), QStringLiteral("未播放")}));
    QCOMPARE(f.column(QStringLiteral("select ftext from zy_jsyy order by fid")),
             (QStringList{QStringLiteral("21号,足疗,101房,轮钟"), QStringLiteral("22号,足疗,101房,轮钟"), QStringLiteral("11号,足疗,101房,轮钟")}));
    // to the back of the rotation one second apart, each sex from the server's time; the time
    // they had kept for a change of technician
    QCOMPARE(f.t.db().textRows(QStringLiteral("select fygid, fstate, flztime, fsdtime from zy_yg where fygid in ('11', '21', '22') order by fygid")),
             (QList<QStringList>{{"11", QStringLiteral("占用"), "2025-01-01 10:00:01", at},
                                 {"21", QStringLiteral("占用"), "2025-01-01 10:00:02", at},
                                 {"22", QStringLiteral("占用"), "2025-01-01 10:00:04", "2026-12-12 14:00:01"}}));
}

// Each row asks with the given counts after its setup and checks the whole answer, including the
// text about technicians still owed.
void TestRotation::waitTexts_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("women");
    QTest::addColumn<QString>("men");
    QTest::addColumn<QString>("answer");

    const QString busyMen = QStringLiteral("update zy_yg set fstate = '占用' where fygid in ('21', '22')");
    const QString busyWomen = QStringLiteral("update zy_yg set fstate = '占用' where fygid in ('11', '12')");
    // Adds a running service line in room 102 that ends at the given time. The wait for that sex
    // is counted from this end time.
    auto running = [](const char *tech, const char *sex, const char *end) {
        return QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspname, fld, fsdstate, fsex, fedatetime) "
                              "values ('900', '102', '%1', '足疗', '轮单', '上点', '%2', '2026-12-12 %3')")
            .arg(QLatin1String(tech), QString::fromUtf8(sex), QLatin1String(end));
    };
    // 21 is sent and awaited; of the men only 22 could come, and the room is first in line for one
    QTest::newRow("short of a whole round") << QStringList{"update zy_yg set fstate = '占用' where fygid = '22'"} << "0" << "2"
                                            << QStringLiteral("f1# 已轮出女０人，男２人，男缺１人缺一轮男技师，");
    // The service ends at 14:20:00 and the request is at 14:00:00, so the wait is 20 minutes,
    // shown as ２０.
    QTest::newRow("minutes until a man's service ends") << QStringList{busyMen, running("22", "男", "14:20:00")} << "0" << "1"
                                                        << QStringLiteral("f1# 已轮出女０人，男１人，男缺１人等男技师至少２０分钟，");
    // An end at 13:50:00 has already passed, so the wait is minus 10 minutes.
    QTest::newRow("overdue service") << QStringList{busyMen, running("22", "男", "13:50:00")} << "0" << "1"
                                     << QStringLiteral("f1# 已轮出女０人，男１人，男缺１人等男技师至少－１０分钟，");
    // With no running service for men the figure is empty, yet the wait text is still given.
    QTest::newRow("no service running: no figure for men") << QStringList{busyMen} << "0" << "1"
                                                           << QStringLiteral("f1# 已轮出女０人，男１人，男缺１人等男技师至少分钟，");
    // An end at 14:05:30 gives 5 minutes: the half minute is dropped.
    QTest::newRow("minutes until a woman's service ends") << QStringList{busyWomen, running("12", "女", "14:05:30")} << "1" << "0"
                                                          << QStringLiteral("f1# 已轮出女１人，男０人，女缺１人等女技师至少５分钟");
    // Women with no running service get no wait text at all, unlike men above.
    QTest::newRow("no service running: nothing said of women") << QStringList{busyWomen} << "1" << "0"
                                                               << QStringLiteral("f1# 已轮出女１人，男０人，女缺１人");
    // 11 and 21 are sent and awaited; 12 and 22 alone could come, and the room is first in line
    QTest::newRow("both short of a whole round") << QStringList{"update zy_yg set fstate = '占用' where fygid in ('12', '22')"} << "2" << "2"
                                                 << QStringLiteral("f1# 已轮出女２人，男２人，男缺１人，女缺１人缺一轮男技师，缺一轮女技师");
    // With fautolz null no wait text is added, even though a man is owed.
    QTest::newRow("no wait told without the club's way") << QStringList{"update zy_dm set fautolz = null", busyMen} << "0" << "1"
                                                         << QStringLiteral("f1# 已轮出女０人，男１人，男缺１人");
}

void TestRotation::waitTexts()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, women);
    QFETCH(QString, men);
    QFETCH(QString, answer);
    RotationFixture f;
    f.run(setup);
    QCOMPARE(f.ask(women, men), answer);
}

void TestRotation::queueMode()
{
    RotationFixture f;
    // Queue mode: each request writes a zy_lzqq row and a voice row for the front desk instead of
    // sending anyone.
    f.t.db().ExecSql(QStringLiteral("update zy_dm set fautolz = ?"), {QStringLiteral("否")});
    const QString at = QStringLiteral("2026-12-12 14:00:00");
    // nobody queued ahead, and women do the item: no wait to tell
    QCOMPARE(f.ask("1", "0"), QStringLiteral("f1# 轮钟请求发送成功"));
    // one woman owed ahead: the second request is third in line, and only two women could come
    QCOMPARE(f.ask("2", "0"), QStringLiteral("f1# 轮钟请求发送成功缺一轮女技师"));
    // an empty count is recorded as 0, yet the women still owed are told
    QCOMPARE(f.ask("", "1"), QStringLiteral("f1# 轮钟请求发送成功缺一轮女技师"));
    // The counts asked for go to fnvjs and fnanjs. The sent counts fpnvjs and fpnanjs start at 0.
    QCOMPARE(f.t.db().textRows(QStringLiteral("select froomname, fxfdid, fspid, fspname, fnvjs, fnanjs, fpnvjs, fpnanjs, fstate, fdatetime, fuser "
                                              "from zy_lzqq order by fid")),
             (QList<QStringList>{{"101", "1001", "001", QStringLiteral("足疗"), "1", "0", "0", "0", QStringLiteral("未确定"), at, "801"},
                                 {"101", "1001", "001", QStringLiteral("足疗"), "2", "0", "0", "0", QStringLiteral("未确定"), at, "801"},
                                 {"101", "1001", "001", QStringLiteral("足疗"), "0", "1", "0", "0", QStringLiteral("未确定"), at, "801"}}));
    QCOMPARE(f.t.db().textRows(QStringLiteral("select ftext, fdatetime, fpfstate from zy_lzqqyy order by fid")).first(),
             (QStringList{QStringLiteral("101房有轮钟请求"), at, QStringLiteral("未播放")}));
    // Each of the three queued requests wrote one voice row.
    QCOMPARE(f.count("zy_lzqqyy"), 3);
    // women sent by the front desk and requests it has dealt with are no longer owed
    f.t.db().ExecSql(QStringLiteral("update zy_lzqq set fpnvjs = fnvjs"));
    // With every earlier woman marked as sent, nothing is owed, and the answer adds no shortfall.
    QCOMPARE(f.ask("3", "0"), QStringLiteral("f1# 轮钟请求发送成功"));
    // the queue sends nobody itself
    QCOMPARE(f.count("zy_xfclient"), 0);
    QCOMPARE(f.column(QStringLiteral("select fygid from zy_yg where fstate = '占用'")), QStringList());
}

void TestRotation::failingStatementLeavesNothing()
{
    RotationFixture f;
    // With 22 busy, asking for two men sends 21 and leaves one waiting line.
    f.t.db().ExecSql(QStringLiteral("update zy_yg set fstate = '占用' where fygid = '22'"));
    // the voice caller's table is gone: the waiting line and 21's line are written before his call fails
    f.t.db().ExecSql(QStringLiteral("drop table zy_jsyy"));
    // The failure answers with the 04 error, and every earlier write of the request is rolled
    // back.
    QCOMPARE(f.ask("0", "2"), QStringLiteral("f0# ０４号错误"));
    QCOMPARE(f.count("zy_xfclient"), 0);
    // 21 is back to free with the fsdtime seeded by the demo club, so the change of his state was
    // undone too.
    QCOMPARE(f.t.db().textRows(QStringLiteral("select fstate, fsdtime from zy_yg where fygid = '21'")).first(),
             (QStringList{QStringLiteral("空闲"), "2025-01-01 10:00:02"}));
}

QTEST_GUILESS_MAIN(TestRotation)
#include "tst_rotation.moc"
