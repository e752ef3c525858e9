/*
 * Drives the staff-state tick against a fresh demo club database and checks what each tick leaves
 * in zy_yg, zy_xfclient, zy_jsyy and the log. Each test builds a Tick, which opens its own ClubDb
 * connection, reads connect.ini's start keys and holds a HubContext whose StaffStates runs once
 * for each call to at(). A test typically sets keys with configure(), changes rows with run() or
 * waitingLine(), calls at() with a time of day on Day, and then reads the tables back with
 * column() or textRows(). Data-driven slots give settings as key=value lines and the staff ids
 * expected, so each row is one tick at one clock time.
 */
#include "clubDb.h"
#include "hubContext.h"
#include "iniFile.h"
#include "memoryLog.h"
#include "scriptedPrompter.h"
#include "staffStates.h"
#include "testDb.h"

#include <QTest>

// The collector's 5-second tick on the demo club and the workstation's clock: staff move by
// their shifts, and rooms waiting for a rotation technician get the next free one.
class TestStaffStates : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void onDutyMark_data();
    void onDutyMark();
    void clockOut_data();
    void clockOut();
    void idleLaterGoesAtTheNextTick();
    void unusableTimeReportedOnce();
    void circleWindows_data();
    void circleWindows();
    void assignsOldestWaitingLineFirst();
    void assignment_data();
    void assignment();
    void failingStatementLeavesTechnicianFreeAndLineWaiting();
    void insideARequestUnit();
};

namespace {

// Every tick and every stamp() falls on this one date, so rows differ only in the time of day.
const QDate Day(2026, 12, 12);

// Board sender for the tick: any attempt to send to a board throws ClubError instead of sending
// anything.
struct NoBoards : BoardSender
{
    void sendToBoard(const QByteArray &, const QString &) override { throw ClubError(QStringLiteral("no boards here")); }
};

// The tick on its own connection to a fresh demo club, as the collector runs it.
struct Tick
{
    Tick()
    {
        hub.setDb(ClubDb::open(t.connectString(), t.dir(), t.clock()));
        // a connect.ini without the shift keys: their defaults
        hub.settings.readStartKeys(IniFile(t.dir() + QStringLiteral("/connect.ini")));
        // Set after the file is read, so it overrides whatever the file or its default gives;
        // assignment_data shows that 随机 leaves rooms waiting, while this value and 定位牌 send
        // technicians.
        hub.settings.flzgz = QStringLiteral("大轮牌");
    }
    // Settings as "key=value", as connect.ini would give them.
    void configure(const QStringList &settings)
    {
        HubSettings &s = hub.settings;
        // Maps each key a test may set to its HubSettings field; a key missing from this table
        // stops the run with qFatal instead of being ignored, so a mistyped key cannot pass
        // unnoticed.
        QHash<QString, QString *> fields{{"fautoxb", &s.fautoxb},     {"gdbxbtime", &s.gdbxbtime},   {"zbxbtime", &s.zbxbtime},
                                         {"zhbxbtime", &s.zhbxbtime}, {"zbqpflag", &s.zbqpflag},     {"zbbqptime", &s.zbbqptime},
                                         {"zbeqptime", &s.zbeqptime}, {"zhbqpflag", &s.zhbqpflag},   {"zhbbqptime", &s.zhbbqptime},
                                         {"zhbeqptime", &s.zhbeqptime}, {"wbqpflag", &s.wbqpflag},   {"wbbqptime", &s.wbbqptime},
                                         {"wbeqptime", &s.wbeqptime}, {"autolp", &s.autolp},         {"flzgz", &s.flzgz}};
        for (const QString &line : settings) {
            // section() splits at the first '=': "zbxbtime=" gives key zbxbtime and an empty
            // value, and a value that itself holds '=' keeps everything after the first one.
            const QString key = line.section(QLatin1Char('='), 0, 0);
            if (QString *field = fields.value(key))
                *field = line.section(QLatin1Char('='), 1);
            else
                qFatal("no setting %s in this test", qPrintable(key));
        }
    }
    // One tick at a time of the day (the workstation's and the server's clock).
    void at(const QString &time)
    {
        // The moment is built from Day and an exact HH:mm:ss string; a string in any other form
        // gives an invalid QTime.
        const QDateTime when(Day, QTime::fromString(time, QStringLiteral("HH:mm:ss")));
        t.setServerTime(when);
        // On MariaDB the session timestamp is pinned to the same second, so SQL that reads the
        // server's current time agrees with the clock set just above.
        if (t.engine() == Engine::MariaDB)
            hub.db().ExecSql(QStringLiteral("set timestamp = ?"), {when.toSecsSinceEpoch()});
        // One pass of StaffStates per call; calls five seconds apart stand for consecutive
        // collector ticks.
        states.run();
    }
    void run(const QStringList &statements)
    {
        for (const QString &s : statements)
            t.db().ExecSql(s);
    }
    // Returns the first column of each row as text, in the query's order.
    QStringList column(const QString &sql)
    {
        QStringList values;
        for (const QStringList &row : t.db().textRows(sql))
            values.append(row.first());
        return values;
    }
    // A rotation line of room `room` waiting for a technician, ordered at `ordered`.
    void waitingLine(const QString &room, const QString &sex, const QVariant &ordered, const QString &item = QStringLiteral("足疗"))
    {
        // Every waiting line belongs to bill 1001 with item 001, has no technician yet (empty
        // fygid and fygname), fld 轮单 and fsdstate 等待上点; only room, item name, requested sex and
        // order time vary.
        t.db().ExecSql(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fld, fsdstate, fsex, fddtime) "
                                      "values ('1001', ?, '', '', '001', ?, '轮单', '等待上点', ?, ?)"),
                       {room, item, sex, ordered});
    }
    // Converts a time on Day into the value the current dialect stores for a date-time, so fddtime
    // is written in a form either engine compares correctly.
    QVariant stamp(const QString &time) { return t.db().dialect().dateTimeValue(QDateTime(Day, QTime::fromString(time, QStringLiteral("HH:mm:ss")))); }

    TestDb t;
    MemoryLog log;
    ScriptedPrompter prompter;
    NoBoards boards;
    // hub is built from the log, prompter and board sender declared above it, and states from hub;
    // members are initialized in declaration order, so this order must stay.
    HubContext hub{t.clock(), log, prompter, boards};
    StaffStates states{hub};
};

// Raises on every change of a bill line, on the engine at hand.
QString refuseLineChanges(Engine engine)
{
    // The trigger fires before any update of any zy_xfclient row; MariaDB raises with SIGNAL and
    // SQLite with RAISE(ABORT), and in both the updating statement fails.
    if (engine == Engine::MariaDB)
        return QStringLiteral("create trigger refuse_lines before update on zy_xfclient for each row "
                              "signal sqlstate '45000' set message_text = 'bill lines are locked'");
    return QStringLiteral("create trigger refuse_lines before update on zy_xfclient begin select raise(abort, 'bill lines are locked'); end");
}

} // namespace

void TestStaffStates::onDutyMark_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("marked");
    // Each edge of the window is pinned a second apart: 10:59:59 against 11:00:00, and 12:10:59
    // against 12:11:00.
    QTest::newRow("10:59:59 not yet") << "10:59:59" << 0;
    QTest::newRow("11:00:00") << "11:00:00" << 10;
    QTest::newRow("12:10:59 still") << "12:10:59" << 10;
    QTest::newRow("12:11:00 no more") << "12:11:00" << 0;
}

void TestStaffStates::onDutyMark()
{
    QFETCH(QString, time);
    QFETCH(int, marked);
    Tick k;
    // Every staff row gets an empty fdb and 11 a null one; the rows expect 10 marked 上班 inside the
    // window and none outside it.
    k.run({"update zy_yg set fdb = ''", "update zy_yg set fdb = null where fygid = '11'"});
    k.at(time);
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_yg where fdb = '上班'")).size(), marked);
}

void TestStaffStates::clockOut_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QStringList>("offDuty"); // who the tick moved to 下班

    // idle and on duty: morning 11, middle 12 and 803, evening 22 and 802, fixed 804; 21
    // (morning) is busy, 801 (morning) not on duty, 23 (fixed) reserved
    const QStringList ends{"fautoxb=1", "zbxbtime=22:00:00", "zhbxbtime=22:30:00", "gdbxbtime=23:00:00"};
    const QStringList morning{"11"};
    const QStringList morningMiddle{"11", "12", "803"};
    const QStringList allThree{"11", "12", "803", "804"};
    QTest::newRow("before every end") << ends << "21:59:59" << QStringList();
    QTest::newRow("morning end") << ends << "22:00:00" << morning;
    QTest::newRow("middle end") << ends << "22:30:00" << morningMiddle;
    QTest::newRow("fixed end; the evening shift never") << ends << "23:00:00" << allThree;
    QTest::newRow("clock-out off") << QStringList{"fautoxb=0", "zbxbtime=22:00:00"} << "23:59:59" << QStringList();
    // With the third end at 23:59:59, the rows expect 804 to go at 23:59:54 but not yet at
    // 23:59:53.
    QTest::newRow("fixed end at the last second: tick before the day's last")
        << QStringList{"fautoxb=1", "zbxbtime=22:00:00", "zhbxbtime=22:30:00", "gdbxbtime=23:59:59"} << "23:59:53" << morningMiddle;
    QTest::newRow("fixed end at the last second: the day's last tick")
        << QStringList{"fautoxb=1", "zbxbtime=22:00:00", "zhbxbtime=22:30:00", "gdbxbtime=23:59:59"} << "23:59:54" << allThree;
    // An end before 10:00 on gdbxbtime still moves 804 at 21:00:00 the same day, whereas zbxbtime
    // before 10:00 (rows below) moves 11 only until 09:59:59.
    QTest::newRow("fixed end before ten: not yet") << QStringList{"fautoxb=1", "gdbxbtime=02:00:00"} << "01:59:59" << QStringList();
    QTest::newRow("fixed end before ten") << QStringList{"fautoxb=1", "gdbxbtime=02:00:00"} << "02:00:00" << QStringList{"804"};
    QTest::newRow("fixed end before ten: until midnight") << QStringList{"fautoxb=1", "gdbxbtime=02:00:00"} << "21:00:00" << QStringList{"804"};
    // zbxbtime 02:00:00 moves 11 from 02:00:00 through 09:59:59 but not from 10:00:00, so at
    // 23:00:00 only the other two ends act.
    const QStringList afterMidnight{"fautoxb=1", "zbxbtime=02:00:00", "zhbxbtime=22:30:00", "gdbxbtime=23:00:00"};
    QTest::newRow("morning ends after midnight: not yet") << afterMidnight << "01:59:59" << QStringList();
    QTest::newRow("morning ends after midnight") << afterMidnight << "02:00:00" << morning;
    QTest::newRow("morning ends after midnight: till ten") << afterMidnight << "09:59:59" << morning;
    QTest::newRow("morning ends after midnight: not from ten") << afterMidnight << "10:00:00" << QStringList();
    QTest::newRow("morning ends after midnight: not that evening") << afterMidnight << "23:00:00" << QStringList{"12", "803", "804"};
    // An empty end leaves its staff alone while the other ends still act.
    QTest::newRow("empty end moves no one") << QStringList{"fautoxb=1", "zbxbtime=", "zhbxbtime=22:30:00", "gdbxbtime=23:00:00"}
                                            << "23:00:00" << QStringList{"12", "803", "804"};
    QTest::newRow("every end empty") << QStringList{"fautoxb=1", "zbxbtime=", "zhbxbtime=", "gdbxbtime="} << "12:00:00" << QStringList();
    // Only an exact HH:mm:ss with a real hour counts: 22:00, 8:00:00 and 24:00:00 all leave
    // everyone as they were, even an hour after the time meant.
    QTest::newRow("end without seconds") << QStringList{"fautoxb=1", "zbxbtime=22:00", "zhbxbtime=", "gdbxbtime="} << "23:00:00" << QStringList();
    QTest::newRow("one-digit hour") << QStringList{"fautoxb=1", "zbxbtime=8:00:00", "zhbxbtime=", "gdbxbtime="} << "23:00:00" << QStringList();
    QTest::newRow("no such hour") << QStringList{"fautoxb=1", "zbxbtime=24:00:00", "zhbxbtime=", "gdbxbtime="} << "23:00:00" << QStringList();
}

void TestStaffStates::clockOut()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, time);
    QFETCH(QStringList, offDuty);
    Tick k;
    k.configure(settings);
    // 21 is made busy (占用) and 801 has its fdb emptied, so neither ever appears in an expected
    // list; 13 is left out of the comparison.
    k.run({"update zy_yg set fstate = '占用' where fygid = '21'", "update zy_yg set fdb = '' where fygid = '801'"});
    k.at(time);
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_yg where fstate = '下班' and fygid <> '13' order by fygid")), offDuty);
    // A tick never shows a prompt, whatever its settings.
    QVERIFY(k.prompter.shown.isEmpty());
}

void TestStaffStates::idleLaterGoesAtTheNextTick()
{
    Tick k;
    k.configure({"fautoxb=1", "zbxbtime=22:00:00"});
    k.run({"update zy_yg set fstate = '占用' where fygid = '21'"});
    k.at(QStringLiteral("22:00:00"));
    // 21 is busy at its shift's end and stays 占用.
    QCOMPARE(k.column(QStringLiteral("select fstate from zy_yg where fygid = '21'")).first(), QStringLiteral("占用"));
    k.run({"update zy_yg set fstate = '空闲' where fygid = '21'"});
    k.at(QStringLiteral("23:30:00"));
    // Once idle, 21 goes 下班 at a tick 90 minutes after the end, so the end time is not a
    // single-tick trigger.
    QCOMPARE(k.column(QStringLiteral("select fstate from zy_yg where fygid = '21'")).first(), QStringLiteral("下班"));
}

void TestStaffStates::unusableTimeReportedOnce()
{
    Tick k;
    // zbxbtime is empty and zhbeqptime holds a letter O where a digit belongs, so both settings
    // are unusable.
    k.configure({"fautoxb=1", "zbxbtime=", "zhbqpflag=1", "zhbeqptime=17:3O:00"});
    k.at(QStringLiteral("16:30:00"));
    k.at(QStringLiteral("16:30:05"));
    // The second tick five seconds later does not log the same two problems again, so the count
    // stays at 2.
    QCOMPARE(k.log.lines.size(), 2);
    QVERIFY(k.log.lines.at(0).startsWith(QStringLiteral("早班自动下班已停用")));
    QVERIFY(k.log.lines.at(0).contains(QStringLiteral("zbxbtime")));
    QVERIFY(k.log.lines.at(1).startsWith(QStringLiteral("中班自动圈牌已停用")));
    // a setting that changes is looked at again
    k.configure({"zbxbtime=x"});
    // A changed but still unusable zbxbtime is reported once more, giving the third line.
    k.at(QStringLiteral("16:30:10"));
    QCOMPARE(k.log.lines.size(), 3);
}

void TestStaffStates::circleWindows_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QStringList>("circled");

    // idle and on duty: morning 11 and 801, middle 12 and 803, evening 22 and 802; 21 is busy
    const QStringList morning{"11", "801"};
    QTest::newRow("morning window: before its start") << QStringList{"zbqpflag=1"} << "15:59:59" << QStringList();
    QTest::newRow("morning window: its start") << QStringList{"zbqpflag=1"} << "16:00:00" << morning;
    QTest::newRow("morning window: 15 minutes before its end") << QStringList{"zbqpflag=1"} << "17:14:59" << morning;
    // The morning window opens at 16:00:00 and, with its default end, stops circling at 17:15:00;
    // 21 is busy and never circled.
    QTest::newRow("morning window: closed 15 minutes early") << QStringList{"zbqpflag=1"} << "17:15:00" << QStringList();
    // Only "1" turns a window on: 0, empty and 是 all leave it off.
    QTest::newRow("window off") << QStringList{"zbqpflag=0", "zhbqpflag=", "wbqpflag=是"} << "16:30:00" << QStringList();
    QTest::newRow("evening window") << QStringList{"wbqpflag=1"} << "18:44:59" << QStringList{"22", "802"};
    QTest::newRow("evening window: closed") << QStringList{"wbqpflag=1"} << "18:45:00" << QStringList();
    // With its own 18:00:00–18:30:00 window the middle shift circles 12 and 803 at 18:14:59, while
    // the morning window, also on, circles no one at that time.
    QTest::newRow("middle window of its own")
        << QStringList{"zbqpflag=1", "zhbqpflag=1", "zhbbqptime=18:00:00", "zhbeqptime=18:30:00"} << "18:14:59" << QStringList{"12", "803"};
    QTest::newRow("all three") << QStringList{"zbqpflag=1", "zhbqpflag=1", "wbqpflag=1"} << "16:30:00"
                               << QStringList{"11", "12", "22", "801", "802", "803"};
    // An unusable end or an empty start turns the window off instead of falling back to a default.
    QTest::newRow("unusable end: window off") << QStringList{"zbqpflag=1", "zbeqptime=abc"} << "16:30:00" << QStringList();
    QTest::newRow("empty start: window off") << QStringList{"zbqpflag=1", "zbbqptime="} << "16:30:00" << QStringList();
}

void TestStaffStates::circleWindows()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, time);
    QFETCH(QStringList, circled);
    Tick k;
    k.configure(settings);
    k.run({"update zy_yg set fstate = '占用' where fygid = '21'"});
    k.at(time);
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_yg where fstate = '圈牌' order by fygid")), circled);
}

void TestStaffStates::assignsOldestWaitingLineFirst()
{
    Tick k;
    k.configure({"autolp=1"});
    // two rooms wait for a woman, and only 11 is free
    k.run({"update zy_yg set fstate = '占用' where fygid = '12'"});
    k.waitingLine(QStringLiteral("101"), QStringLiteral("女"), k.stamp(QStringLiteral("13:00:00")));
    k.waitingLine(QStringLiteral("102"), QStringLiteral("女"), k.stamp(QStringLiteral("12:00:00")));
    k.at(QStringLiteral("14:00:00"));
    const QString at = QStringLiteral("2026-12-12 14:00:00");
    // The served line gets the technician's id and name, keeps fld and fsdstate, and its fddtime
    // is overwritten with the tick's time; the other line is untouched.
    QCOMPARE(k.t.db().textRows(QStringLiteral("select froomname, fygid, fygname, fld, fsdstate, fddtime from zy_xfclient order by fid")),
             (QList<QStringList>{{"101", "", "", QStringLiteral("轮单"), QStringLiteral("等待上点"), "2026-12-12 13:00:00"},
                                 {"102", "11", QStringLiteral("李娜"), QStringLiteral("轮单"), QStringLiteral("等待上点"), at}}));
    // One zy_jsyy row records the assignment, and its text is also the single log line.
    QCOMPARE(k.t.db().textRows(QStringLiteral("select froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate from zy_jsyy")),
             (QList<QStringList>{{"102", "11", QStringLiteral("李娜"), "", QStringLiteral("11号,足疗,系统轮钟,102房"), at,
                                  QStringLiteral("未确定"), QStringLiteral("未播放")}}));
    // 11 becomes 占用 with fsdtime set to the tick, while flztime keeps its earlier value.
    QCOMPARE(k.t.db().textRows(QStringLiteral("select fstate, flztime, fsdtime from zy_yg where fygid = '11'")).first(),
             (QStringList{QStringLiteral("占用"), "2025-01-01 10:00:01", at}));
    QCOMPARE(k.log.lines, QStringList{QStringLiteral("11号,足疗,系统轮钟,102房")});
    // freed later, she is given to the room still waiting
    k.run({"update zy_yg set fstate = '空闲' where fygid = '11'"});
    k.at(QStringLiteral("14:05:00"));
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_xfclient order by fid")), (QStringList{"11", "11"}));
    QVERIFY(k.prompter.shown.isEmpty());
}

void TestStaffStates::assignment_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("sent");

    const QStringList on{"autolp=1"};
    QTest::newRow("next woman") << on << QStringList() << QStringLiteral("女") << "11";
    // A zy_hjs row pairing room 101 with 11 makes the tick pass 11 over for that room and send 12.
    QTest::newRow("kept away from the room") << on << QStringList{"insert into zy_hjs (froomname, fygid) values ('101', '11')"}
                                             << QStringLiteral("女") << "12";
    // A sex other than 女 draws from the men, where 21 comes first.
    QTest::newRow("any other sex is served from the men") << on << QStringList() << QStringLiteral("不限") << "21";
    // With 21 and 22 busy no man is free, so the line keeps an empty fygid and nothing is logged.
    QTest::newRow("nobody free: the room waits") << on << QStringList{"update zy_yg set fstate = '占用' where fygid in ('21', '22')"}
                                                 << QStringLiteral("男") << "";
    // Lines without an order time or without a requested sex are never served, even with women
    // free.
    QTest::newRow("no order time: passed over") << on << QStringList{"update zy_xfclient set fddtime = null"} << QStringLiteral("女") << "";
    QTest::newRow("no sex asked: passed over") << on << QStringList{"update zy_xfclient set fsex = ''"} << QStringLiteral("女") << "";
    // As with the window flags, only autolp=1 turns assignment on.
    QTest::newRow("automatic assignment off") << QStringList{"autolp=是"} << QStringList() << QStringLiteral("女") << "";
    QTest::newRow("no rule") << QStringList{"autolp=1", "flzgz=随机"} << QStringList() << QStringLiteral("女") << "";
    // Under 定位牌, giving 11 an fxh of 9 makes 12 the one sent.
    QTest::newRow("fixed rule by place") << QStringList{"autolp=1", "flzgz=定位牌"} << QStringList{"update zy_yg set fxh = 9 where fygid = '11'"}
                                         << QStringLiteral("女") << "12";
}

void TestStaffStates::assignment()
{
    QFETCH(QStringList, settings);
    QFETCH(QStringList, setup);
    QFETCH(QString, sex);
    QFETCH(QString, sent);
    Tick k;
    k.configure(settings);
    // The line is inserted before setup runs so that setup statements can rewrite its fddtime or
    // fsex.
    k.waitingLine(QStringLiteral("101"), sex, k.stamp(QStringLiteral("13:00:00")));
    k.run(setup);
    k.at(QStringLiteral("14:00:00"));
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_xfclient")).first(), sent);
    // When someone is sent there is exactly one zy_jsyy row and one log line, and that technician
    // is 占用; when nobody is, both are empty.
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_jsyy")), sent.isEmpty() ? QStringList() : QStringList{sent});
    QCOMPARE(k.log.lines.size(), sent.isEmpty() ? 0 : 1);
    if (!sent.isEmpty())
        QCOMPARE(k.t.db().GetSqlValue(QStringLiteral("select fstate from zy_yg where fygid = ?"), {sent}), QStringLiteral("占用"));
}

void TestStaffStates::failingStatementLeavesTechnicianFreeAndLineWaiting()
{
    Tick k;
    k.configure({"autolp=1"});
    k.waitingLine(QStringLiteral("101"), QStringLiteral("女"), k.stamp(QStringLiteral("13:00:00")));
    // 11 is taken first; the room's line then refuses to change
    k.run({refuseLineChanges(k.t.engine())});
    QVERIFY_THROWS_EXCEPTION(ClubError, k.at(QStringLiteral("14:00:00")));
    // Everything done before the failure is undone: 11 is 空闲 with her old fsdtime, and there is no
    // zy_jsyy row and no log line.
    QCOMPARE(k.t.db().textRows(QStringLiteral("select fstate, fsdtime from zy_yg where fygid = '11'")).first(),
             (QStringList{QStringLiteral("空闲"), "2025-01-01 10:00:01"}));
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_xfclient")), QStringList{""});
    QCOMPARE(k.column(QStringLiteral("select fid from zy_jsyy")), QStringList());
    QVERIFY(k.log.lines.isEmpty());
    // the next tick finds both as they were
    k.run({"drop trigger refuse_lines"});
    // With the trigger dropped, the next tick serves the line, so the failed tick left nothing
    // behind that blocks it.
    k.at(QStringLiteral("14:00:05"));
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_xfclient")), QStringList{"11"});
}

void TestStaffStates::insideARequestUnit()
{
    // a clock-off runs the tick inside its request: the room served stands or falls with it
    Tick k;
    k.configure({"autolp=1"});
    k.waitingLine(QStringLiteral("101"), QStringLiteral("女"), k.stamp(QStringLiteral("13:00:00")));
    // The tick runs inside inRequestUnit and the lambda throws after it; the assignment the tick
    // made is undone with the rest of the unit.
    QVERIFY_THROWS_EXCEPTION(ClubError, k.hub.inRequestUnit([&] {
        k.at(QStringLiteral("14:00:00"));
        throw ClubError(QStringLiteral("the clock-off failed afterwards"));
    }));
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_xfclient")), QStringList{""});
    QCOMPARE(k.column(QStringLiteral("select fstate from zy_yg where fygid = '11'")).first(), QStringLiteral("空闲"));
    // Without a throw the unit keeps the tick's work: the line gets 11 and 11 is 占用.
    k.hub.inRequestUnit([&] { k.at(QStringLiteral("14:00:05")); });
    QCOMPARE(k.column(QStringLiteral("select fygid from zy_xfclient")), QStringList{"11"});
    QCOMPARE(k.column(QStringLiteral("select fstate from zy_yg where fygid = '11'")).first(), QStringLiteral("占用"));
}

// No widgets are created, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestStaffStates)
#include "tst_staffstates.moc"
