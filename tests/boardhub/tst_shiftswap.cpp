/*
 * Tests a shift swap that moves the morning technicians and floor staff to the evening shift and
 * the evening ones to the morning. It also checks how the rotation order (times under 大轮牌, places
 * under 定位牌) is set anew, and what is left untouched when connect.ini or the database refuses.
 * Floor drives ShiftSwap directly on its own HubContext, clock, log and scripted prompter.
 * HubFixture and Tfmmain drive the same swap through the hub's Timer3 tick and the Button16 click.
 * Each case compares a snapshot of zy_yg and zy_jspb, the bytes of connect.ini, the log lines and
 * the prompter's errors before and after.
 */
#include "asPlainUser.h"
#include "clubDb.h"
#include "fullDisk.h"
#include "hubContext.h"
#include "hubFixture.h"
#include "iniFile.h"
#include "memoryLog.h"
#include "scriptedPrompter.h"
#include "shiftSwap.h"
#include "testDb.h"
#include "tfmmain.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

// The swap of the morning and evening shifts on a floor of ten technicians and two floor staff,
// on the workstation's clock: when it runs, what the technicians' rotation order becomes, and
// what a swap that cannot run leaves behind.
class TestShiftSwap : public QObject
{
    Q_OBJECT
private slots:
    // Qt calls init before every test function, so each one is first checked against
    // CLUB_REQUIRE_ENGINE.
    void init() { CLUB_REQUIRE_ENGINE(); }
    void skippedHours_data();
    void skippedHours();
    void schedule_data();
    void schedule();
    void resequence_data();
    void resequence();
    void heldBackChangesNothing_data();
    void heldBackChangesNothing();
    void failureBetweenTheUpdatesChangesNothing();
    void connectIniOutOfTheProgramsHands_data();
    void connectIniOutOfTheProgramsHands();
    void triedAgainWhileTheBoxWaits();
    void button16();
};

namespace {

// Section of connect.ini where every key these tests write or read lives.
const QString Section = QStringLiteral("connect");
// The test day: the clock is set to it, and fdate values are compared against it and dates counted
// from it.
const QDate Today(2026, 12, 12);
// The single log line a completed swap leaves; its absence shows that no swap ran.
const QString Done = QStringLiteral("更换技师班次成功！");

// Morning 31 34 32 33, middle 41 42, evening 51 52 53, fixed 61; the floor staff 801 (morning)
// and 802 (evening). 32 and 34 share a rotation time and a place; 34 was entered first. 51's
// turn count is stale (nine, where the day's lines give none); fjl gives 31, 33 and 52 extra turns.
void setUpFloor(ClubDb &db)
{
    // Clears zy_yg first, so each test starts from exactly these twelve rows and no others.
    db.ExecSql(QStringLiteral("delete from zy_yg"));
    db.ExecSql(QStringLiteral(
        "insert into zy_yg (fygid, fygname, fdept, fxb, fbc, fdb, fstate, fsdtime, fxh, flzcount, fjl) values "
        "('31', '早一', '技师', '女', '早班', '上班', '空闲', '2026-12-12 11:00:00', 1, 0, 2),"
        "('34', '早四', '技师', '女', '早班', '上班', '空闲', '2026-12-12 09:00:00', 2, 0, 0),"
        "('32', '早二', '技师', '男', '早班', '上班', '空闲', '2026-12-12 09:00:00', 2, 0, 0),"
        "('33', '早三', '技师', '男', '早班', '上班', '空闲', NULL, 4, 0, 1),"
        "('41', '中一', '技师', '女', '中班', '上班', '空闲', '2026-12-12 08:00:00', 5, 0, 0),"
        "('42', '中二', '技师', '男', '中班', '上班', '空闲', '2026-12-12 07:00:00', 6, 0, 0),"
        "('51', '晚一', '技师', '女', '晚班', '上班', '空闲', '2026-12-12 10:00:00', 7, 9, 0),"
        "('52', '晚二', '技师', '男', '晚班', '上班', '空闲', '2026-12-12 09:30:00', 8, 0, 1),"
        "('53', '晚三', '技师', '女', '晚班', '上班', '空闲', '2026-12-12 08:30:00', 9, 0, 0),"
        "('61', '固一', '技师', '男', '固定班', '上班', '空闲', '2026-12-12 06:00:00', 10, 0, 0),"
        "('801', '楼面早', '服务员', '女', '早班', '上班', '空闲', NULL, 0, 0, 3),"
        "('802', '楼面晚', '服务员', '男', '晚班', '上班', '空闲', NULL, 0, 0, 0)"));
    // the morning shift of an earlier swap
    db.ExecSql(QStringLiteral("insert into zy_jspb (fygid, fygname, fpb) values ('99', '旧', '早班')"));
}

// Joins each row's fields with spaces and trims the result, so an empty or NULL trailing field
// drops out; 33's row with no fsdtime becomes just "33".
QStringList column(ClubDb &db, const QString &sql)
{
    QStringList values;
    for (const QStringList &row : db.textRows(sql))
        values.append(row.join(QLatin1Char(' ')).trimmed());
    return values;
}

QString shiftOf(ClubDb &db, const QString &fygid)
{
    // The shift (fbc) of one employee, looked up by id.
    return db.GetSqlValue(QStringLiteral("select fbc from zy_yg where fygid = ?"), {fygid});
}

// Everything a swap may change in the database.
QStringList snapshot(ClubDb &db)
{
    // Both tables are ordered by fygid as text, so two snapshots compare equal only if no row
    // moved, changed or appeared.
    return column(db, QStringLiteral("select fygid, fbc, fsdtime, fxh, flzcount, fjl from zy_yg order by fygid"))
        + column(db, QStringLiteral("select fygid, fygname, fpb from zy_jspb order by fygid"));
}

// Each key is split at its first '=', so "fdatelong=" gives an empty value. With no keys nothing
// is written and no file is created, so fdate() later reads empty.
void writeKeys(const QString &path, const QStringList &keys)
{
    QList<IniFile::Entry> entries;
    for (const QString &k : keys)
        entries.append({k.section(QLatin1Char('='), 0, 0), k.section(QLatin1Char('='), 1)});
    if (!entries.isEmpty())
        IniFile(path).write(Section, entries);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // Returns empty bytes when the file cannot be opened, so a file that is missing compares equal
    // to one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct NoBoards : BoardSender
{
    // Any attempt to send to a board raises ClubError.
    void sendToBoard(const QByteArray &, const QString &) override { throw ClubError(QStringLiteral("no boards here")); }
};

// The swap on its own connection to a club with the floor above, under 大轮牌, at 15:00.
struct Floor
{
    // The order matters: iniPath is set before the keys are written, and setDb comes before at(),
    // which on MariaDB runs SQL through hub.db().
    explicit Floor(const QStringList &keys = {})
    {
        hub.iniPath = t.dir() + QStringLiteral("/connect.ini");
        hub.setDb(ClubDb::open(t.connectString(), t.dir(), t.clock()));
        hub.settings.flzgz = QStringLiteral("大轮牌");
        setUpFloor(t.db());
        writeKeys(hub.iniPath, keys);
        at(QStringLiteral("15:00:00"));
    }
    // The workstation's clock and the server's.
    void at(const QString &time)
    {
        // The time is parsed as HH:mm:ss on Today, so "02:59:59" becomes that second of the test
        // day.
        const QDateTime when(Today, QTime::fromString(time, QStringLiteral("HH:mm:ss")));
        t.setServerTime(when);
        // Only MariaDB also gets its session timestamp, so that the server's own clock agrees with
        // the workstation's for this connection.
        if (t.engine() == Engine::MariaDB)
            hub.db().ExecSql(QStringLiteral("set timestamp = ?"), {when.toSecsSinceEpoch()});
    }
    // fdate as connect.ini now holds it; empty when the key or the file is absent.
    QString fdate() { return IniFile(hub.iniPath).read(Section, QStringLiteral("fdate")); }

    // Declaration order is construction order: t, log, prompter and boards must exist before hub
    // takes them, and hub before swap.
    TestDb t;
    MemoryLog log;
    ScriptedPrompter prompter;
    NoBoards boards;
    HubContext hub{t.clock(), log, prompter, boards};
    ShiftSwap swap{hub};
};

#ifdef Q_OS_UNIX
// A connect.ini the collector can read but not write. Root writes whatever the modes say: a test
// run as root takes the identity of nobody while this lives.
class ReadOnlyIni
{
public:
    // Gives everyone read on the file and read plus enter on the folder. Nobody can write either,
    // so no new file can be created beside it. Only then does the test drop to a plain user.
    explicit ReadOnlyIni(const QString &dir) : m_dir(dir)
    {
        const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const auto enterable = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QFile::setPermissions(m_dir + QStringLiteral("/connect.ini"), readable);
        QFile::setPermissions(m_dir, readable | enterable);
        m_plain.emplace();
    }
    ~ReadOnlyIni()
    {
        // The plain identity is dropped first, because the modes below are restored as the
        // superuser.
        m_plain.reset(); // the superuser again, who may give the modes back
        // The file and folder get read and write for the owner again, and the folder gets enter as
        // well, so the temporary directory can be removed afterwards.
        const auto own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
        QFile::setPermissions(m_dir, own | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        QFile::setPermissions(m_dir + QStringLiteral("/connect.ini"), own);
    }
    // Copying is deleted so that the modes are restored and the identity is dropped only once.
    ReadOnlyIni(const ReadOnlyIni &) = delete;
    ReadOnlyIni &operator=(const ReadOnlyIni &) = delete;

private:
    QString m_dir;
    std::optional<AsPlainUser> m_plain;
};
#endif

// Raises on the update that moves rows into the evening shift: the swap's second update.
QString refuseEveningShift(Engine engine)
{
    // MariaDB signals SQLSTATE 45000 from inside the trigger body; SQLite puts the condition in a
    // WHEN clause and aborts with raise(). Both carry the text that
    // failureBetweenTheUpdatesChangesNothing matches in the console warning.
    if (engine == Engine::MariaDB)
        return QStringLiteral("create trigger refuse_evening before update on zy_yg for each row begin "
                              "if new.fbc = '晚班' then signal sqlstate '45000' set message_text = 'evening shift locked'; end if; end");
    return QStringLiteral("create trigger refuse_evening before update on zy_yg when new.fbc = '晚班' "
                          "begin select raise(abort, 'evening shift locked'); end");
}

} // namespace

// The swap's window: it runs from 02:00:00 to 02:59:59 and from 05:00:00 onward, and does nothing
// from midnight to 01:59:59 or from 03:00:00 to 04:59:59. Each row sits on the edge of a window.
void TestShiftSwap::skippedHours_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("works");
    QTest::newRow("00:00:00") << "00:00:00" << false;
    QTest::newRow("01:59:59") << "01:59:59" << false;
    QTest::newRow("02:00:00 works") << "02:00:00" << true;
    QTest::newRow("02:59:59 works") << "02:59:59" << true;
    QTest::newRow("03:00:00") << "03:00:00" << false;
    QTest::newRow("04:59:59") << "04:59:59" << false;
    QTest::newRow("05:00:00 works") << "05:00:00" << true;
    QTest::newRow("23:59:59 works") << "23:59:59" << true;
}

void TestShiftSwap::skippedHours()
{
    QFETCH(QString, time);
    QFETCH(bool, works);
    Floor f({QStringLiteral("autohb=1")});
    // A value connect.ini never holds, so a skipped hour shows that the key was never read into
    // settings.
    f.hub.settings.autohb = QStringLiteral("as at start");
    f.at(time);
    const QStringList before = snapshot(f.t.db());
    // With only autohb=1 and no fdate, a working hour swaps and writes today's date.
    f.swap.run();
    if (works) {
        QCOMPARE(f.hub.settings.autohb, QStringLiteral("1"));
        QCOMPARE(shiftOf(f.t.db(), QStringLiteral("51")), QStringLiteral("早班"));
        QCOMPARE(f.fdate(), QStringLiteral("2026-12-12"));
        QCOMPARE(f.log.lines, QStringList{Done});
    } else {
        // connect.ini not even read
        QCOMPARE(f.hub.settings.autohb, QStringLiteral("as at start"));
        QCOMPARE(snapshot(f.t.db()), before);
        QCOMPARE(f.fdate(), QString());
        QVERIFY(f.log.lines.isEmpty());
    }
}

// Two schedules. Daily (autohb=1) swaps once whenever fdate is not today written as yyyy-MM-dd.
// Every N days (fdshb=1) swaps only when fdate is exactly today, then moves fdate forward by
// fdatelong days.
void TestShiftSwap::schedule_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("swaps");
    QTest::addColumn<QString>("fdateAfter");
    QTest::addColumn<bool>("clearsExtraTurns");

    QTest::newRow("daily, first tick") << QStringList{"autohb=1"} << true << "2026-12-12" << true;
    QTest::newRow("daily, swapped today") << QStringList{"autohb=1", "fdate=2026-12-12"} << false << "2026-12-12" << false;
    QTest::newRow("daily, days missed: once") << QStringList{"autohb=1", "fdate=2026-12-01"} << true << "2026-12-12" << true;
    // The same day written with slashes does not count as today, so the swap runs and rewrites
    // fdate in the dashed form.
    QTest::newRow("daily, today written otherwise") << QStringList{"autohb=1", "fdate=2026/12/12"} << true << "2026-12-12" << true;
    // Only "1" turns the daily swap on; any other value leaves both the shifts and fdate alone.
    QTest::newRow("daily off") << QStringList{"autohb=是", "fdate=2026-12-01"} << false << "2026-12-01" << false;
    // Only the daily schedule clears the extra turns (fjl); the every-N-days rows keep 31's 2,
    // 33's 1, 52's 1 and 801's 3.
    QTest::newRow("every 7 days, on the date") << QStringList{"fdshb=1", "fdate=2026-12-12", "fdatelong=7"} << true << "2026-12-19"
                                               << false;
    QTest::newRow("every day") << QStringList{"fdshb=1", "fdate=2026-12-12", "fdatelong=1"} << true << "2026-12-13" << false;
    QTest::newRow("every 7 days, the date gone by") << QStringList{"fdshb=1", "fdate=2026-12-11", "fdatelong=7"} << false
                                                    << "2026-12-11" << false;
    QTest::newRow("every 7 days, the date to come") << QStringList{"fdshb=1", "fdate=2026-12-13", "fdatelong=7"} << false
                                                    << "2026-12-13" << false;
    // With both schedules on, fdshb decides: a date that is not today holds the swap back even
    // though autohb=1 would swap.
    QTest::newRow("both on, not the date: every N days wins")
        << QStringList{"autohb=1", "fdshb=1", "fdate=2026-12-11", "fdatelong=7"} << false << "2026-12-11" << false;
    QTest::newRow("both on, the date") << QStringList{"autohb=1", "fdshb=1", "fdate=2026-12-12", "fdatelong=7"} << true
                                       << "2026-12-19" << false;
    // No connect.ini at all: nothing swaps and no file is created.
    QTest::newRow("no keys") << QStringList{} << false << "" << false;
}

void TestShiftSwap::schedule()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, swaps);
    QFETCH(QString, fdateAfter);
    QFETCH(bool, clearsExtraTurns);
    Floor f(keys);
    f.swap.run();
    // Ten seconds later, the same day.
    f.at(QStringLiteral("15:00:10"));
    f.swap.run(); // the next tick swaps nothing more
    ClubDb &db = f.t.db();

    QCOMPARE(f.fdate(), fdateAfter.isEmpty() ? QString() : fdateAfter);
    QCOMPARE(f.log.lines, swaps ? QStringList{Done} : QStringList());
    QVERIFY(f.prompter.errors.isEmpty());
    // The floor staff swap with their shift just as the technicians do. The middle and fixed
    // shifts never move.
    const QStringList morning{"31", "32", "33", "34", "801"};
    const QStringList evening{"51", "52", "53", "802"};
    for (const QString &id : morning)
        QCOMPARE(shiftOf(db, id), swaps ? QStringLiteral("晚班") : QStringLiteral("早班"));
    for (const QString &id : evening)
        QCOMPARE(shiftOf(db, id), swaps ? QStringLiteral("早班") : QStringLiteral("晚班"));
    QCOMPARE(shiftOf(db, QStringLiteral("41")), QStringLiteral("中班"));
    QCOMPARE(shiftOf(db, QStringLiteral("61")), QStringLiteral("固定班"));
    // the morning shift as it stood before the swap
    QCOMPARE(column(db, QStringLiteral("select fygid from zy_jspb order by fygid")), swaps ? morning : QStringList{"99"});
    // Ordered by fygid as text, the nonzero extra turns are 31, 33, 52 and 801, which gives 2, 1,
    // 1 and 3.
    QCOMPARE(column(db, QStringLiteral("select fjl from zy_yg where fjl <> 0 order by fygid")),
             clearsExtraTurns ? QStringList() : QStringList({"2", "1", "1", "3"}));
}

// Each row gives the rule, fczpb (whether to resequence by shift), how the swap is started, any
// SQL to run first, the column to sort on, and the expected technicians as "id time" or "id
// place".
void TestShiftSwap::resequence_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("fczpb");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("order"); // the column the rule orders by
    QTest::addColumn<QStringList>("after"); // the technicians in rotation order after the swap

    const QString big = QStringLiteral("大轮牌");
    const QString count = QStringLiteral("定位牌");
    const QStringList none;
    // the latest morning time after the swap is 51's 10:00:00; middle, then evening, one second apart
    const QStringList chain{"61 06:00:00", "53 08:30:00", "52 09:30:00", "51 10:00:00", "42 10:00:01",
                            "41 10:00:02", "33 10:00:03", "32 10:00:04", "34 10:00:05", "31 10:00:06"};
    QTest::newRow("大轮牌, daily") << big << "1" << "daily" << none << "fsdtime" << chain;
    QTest::newRow("大轮牌, every N days") << big << "1" << "every N days" << none << "fsdtime" << chain;
    QTest::newRow("大轮牌, by hand") << big << "1" << "by hand" << none << "fsdtime" << chain;
    // Without a swap, the latest morning time is 31's 11:00:00, so the middle shift follows from
    // 11:00:01 and the evening from 11:00:03 in their old time order. 33 keeps no time and sorts
    // first.
    QTest::newRow("大轮牌, by hand without a swap")
        << big << "1" << "by hand, no swap" << none << "fsdtime"
        << QStringList{"33", "61 06:00:00", "32 09:00:00", "34 09:00:00", "31 11:00:00",
                       "42 11:00:01", "41 11:00:02", "53 11:00:03", "52 11:00:04", "51 11:00:05"};
    // The extra statement moves 51, 52 and 53 to the fixed shift, so after the swap there is no
    // morning technician. The count then starts from the workstation's 15:00:00, and 51 to 53 keep
    // their times.
    QTest::newRow("大轮牌, no morning technician: from the workstation's time")
        << big << "1" << "daily" << QStringList{"update zy_yg set fbc = '固定班' where fbc = '晚班' and fdept = '技师'"} << "fsdtime"
        << QStringList{"61 06:00:00", "53 08:30:00", "52 09:30:00", "51 10:00:00", "42 15:00:01",
                       "41 15:00:02", "33 15:00:03", "32 15:00:04", "34 15:00:05", "31 15:00:06"};
    // With fczpb=0 every time is left as stored, and the list is simply the stored fsdtime order.
    QTest::newRow("大轮牌, not by shift: as they were")
        << big << "0" << "daily" << none << "fsdtime"
        << QStringList{"33", "61 06:00:00", "42 07:00:00", "41 08:00:00", "53 08:30:00",
                       "32 09:00:00", "34 09:00:00", "52 09:30:00", "51 10:00:00", "31 11:00:00"};

    // by today's turns (51's stale nine counted anew) and extra turns, then the old place, then id
    const QStringList places{"51 1", "53 2", "52 3", "41 4", "42 5", "32 6", "34 7", "33 8", "31 9", "61 10"};
    // After the swap, 51, 53 and 52 are the morning shift. 51 and 53 have no turns (51's stale
    // nine is not used) and keep their old order 7 before 9, while 52 has one extra turn and comes
    // last. In the evening, 32 and 34 tie on place 2 and are split by id, then come 33 (one extra)
    // and 31 (two).
    QTest::newRow("定位牌, daily") << count << "1" << "daily" << none << "fxh" << places;
    QTest::newRow("定位牌, by hand") << count << "1" << "by hand" << none << "fxh" << places;
    // Here the morning shift is numbered 1 to 3 and the evening 4 to 7, while 41 and 42 keep 5 and
    // 6, so those places each appear twice.
    QTest::newRow("定位牌, every N days: the middle shift keeps its places")
        << count << "1" << "every N days" << none << "fxh"
        << QStringList{"51 1", "53 2", "52 3", "32 4", "34 5", "41 5", "33 6", "42 6", "31 7", "61 10"};
    // Shifts unchanged: morning 32, 34, 33, 31 take places 1 to 4 by extra turns, the middle shift
    // 5 and 6, and the evening 51, 53, 52 take 7 to 9. 51's stale count is ignored here too.
    QTest::newRow("定位牌, by hand without a swap")
        << count << "1" << "by hand, no swap" << none << "fxh"
        << QStringList{"32 1", "34 2", "33 3", "31 4", "41 5", "42 6", "51 7", "53 8", "52 9", "61 10"};
    // every technician, the fixed shift too, by the turns as stored: 51's stale nine puts her last
    const QStringList all{"32 1", "34 2", "41 3", "42 4", "53 5", "61 6", "33 7", "52 8", "31 9", "51 10"};
    // The six technicians with no turns go first in their old place order (32 and 34 by id). Then
    // come 33 and 52 with one turn each, 31 with two, and 51 with nine.
    QTest::newRow("定位牌, not by shift") << count << "0" << "daily" << none << "fxh" << all;
    QTest::newRow("定位牌, not by shift, every N days") << count << "0" << "every N days" << none << "fxh" << all;
    // With any other rule, fxh stays as stored, so 32 and 34 both still hold place 2.
    QTest::newRow("another rule: no order set")
        << "" << "1" << "daily" << none << "fxh"
        << QStringList{"31 1", "32 2", "34 2", "33 4", "41 5", "42 6", "51 7", "52 8", "53 9", "61 10"};
}

void TestShiftSwap::resequence()
{
    QFETCH(QString, rule);
    QFETCH(QString, fczpb);
    QFETCH(QString, how);
    QFETCH(QStringList, before);
    QFETCH(QString, order);
    QFETCH(QStringList, after);
    Floor f;
    f.hub.settings.flzgz = rule;
    for (const QString &statement : before)
        f.t.db().ExecSql(statement);
    const QString reseq = QStringLiteral("fczpb=") + fczpb;
    // Daily and every-N-days run as a scheduled tick. Anything else answers the two by-hand
    // questions: OK to the reset, then OK to swap as well, or Cancel to reset without swapping.
    if (how == QLatin1String("daily")) {
        writeKeys(f.hub.iniPath, {QStringLiteral("autohb=1"), reseq});
        f.swap.run();
    } else if (how == QLatin1String("every N days")) {
        writeKeys(f.hub.iniPath, {QStringLiteral("fdshb=1"), QStringLiteral("fdate=2026-12-12"), QStringLiteral("fdatelong=7"), reseq});
        f.swap.run();
    } else {
        writeKeys(f.hub.iniPath, {reseq});
        f.prompter.answers = {Prompter::Answer::Ok, how == QLatin1String("by hand") ? Prompter::Answer::Ok : Prompter::Answer::Cancel};
        f.swap.resetByHand();
    }
    QCOMPARE(f.log.lines, QStringList{Done});
    QStringList got;
    // mid(11) drops the "yyyy-MM-dd " prefix so only the time is compared; trimmed() leaves just
    // the id when fsdtime is NULL.
    if (order == QLatin1String("fsdtime")) {
        for (const QStringList &row : f.t.db().textRows(
                 QStringLiteral("select fygid, fsdtime from zy_yg where fdept = '技师' order by fsdtime, fygid")))
            got.append(QStringLiteral("%1 %2").arg(row.at(0), row.at(1).mid(11)).trimmed());
    } else {
        got = column(f.t.db(), QStringLiteral("select fygid, fxh from zy_yg where fdept = '技师' order by fxh, fygid"));
    }
    QCOMPARE(got, after);
}

// Each row holds the keys written, whether connect.ini is made read-only, and the expected error.
// For the read-only rows, the error is built in the test from the copied path.
void TestShiftSwap::heldBackChangesNothing_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("error"); // "" for the file's own

    // fdatelong must be a whole number of at least one. Empty, non-numeric, zero, negative and
    // fractional values are refused with the value quoted back.
    const QString days = QStringLiteral("固定换班的天数必须是不小于1的整数（connect.ini 的 fdatelong 为“%1”），未换班，请在系统设置中改正");
    const QStringList onTheDate{"fdshb=1", "fdate=2026-12-12"};
    QTest::newRow("days empty") << onTheDate + QStringList{"fdatelong="} << false << days.arg(QString());
    QTest::newRow("days not a number") << onTheDate + QStringList{"fdatelong=x"} << false << days.arg("x");
    QTest::newRow("no days") << onTheDate + QStringList{"fdatelong=0"} << false << days.arg("0");
    QTest::newRow("days backwards") << onTheDate + QStringList{"fdatelong=-3"} << false << days.arg("-3");
    QTest::newRow("part of a day") << onTheDate + QStringList{"fdatelong=1.5"} << false << days.arg("1.5");
#ifdef Q_OS_UNIX
    QTest::newRow("connect.ini read-only, daily") << QStringList{"autohb=1"} << true << "";
    QTest::newRow("connect.ini read-only, every N days") << onTheDate + QStringList{"fdatelong=7"} << true << "";
#endif
}

void TestShiftSwap::heldBackChangesNothing()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, readOnly);
    QFETCH(QString, error);
    // A running hub with no keys; the floor and keys are put in place after start.
    HubFixture f(QStringList{});
    QVERIFY(f.started);
    setUpFloor(f.t.db());
    writeKeys(f.iniPath, keys);
    QTemporaryDir elsewhere;
    HubContext &hub = f.hub->context();
    // The file is copied to a directory of its own, so ReadOnlyIni can lock that directory without
    // touching the club's folder.
    if (readOnly) {
        hub.iniPath = elsewhere.filePath(QStringLiteral("connect.ini"));
        QVERIFY(QFile::copy(f.iniPath, hub.iniPath));
        error = QStringLiteral("无法写入配置文件 %1：文件只读，或本程序没有写入它的权限（换班日期 fdate 写不进去），未换班")
                    .arg(QDir::toNativeSeparators(hub.iniPath));
    }
    const QStringList before = snapshot(f.t.db());
    const QByteArray file = fileBytes(hub.iniPath);
    f.log.clear();
    {
#ifdef Q_OS_UNIX
        // The guard lives only through the two ticks; when it goes out of scope the modes come
        // back, so the later tick can write fdate.
        std::optional<ReadOnlyIni> guard;
        if (readOnly)
            guard.emplace(elsewhere.path());
#endif
        f.hub->Timer3Timer();
        f.hub->Timer3Timer(); // tried again, told once
    }
    // the keys were read, the file is what holds the swap back
    QCOMPARE(hub.settings.fdshb, keys.contains(QStringLiteral("fdshb=1")) ? QStringLiteral("1") : QStringLiteral("0"));
    // autohb stays empty when the key is absent, while fdshb reads as "0"; either way it shows the
    // keys were parsed before the swap was held back.
    QCOMPARE(hub.settings.autohb, keys.contains(QStringLiteral("autohb=1")) ? QStringLiteral("1") : QString());
    // QTRY is used because the error box opens after the tick returns; a second failing tick does
    // not add a second error.
    QTRY_COMPARE(f.prompter.errors, QStringList{error}); // the box opens after the tick
    // Unlike a database failure, a held-back swap keeps Timer3 running so a later tick can try
    // again.
    QVERIFY(f.hub->Timer3.isActive());
    QCOMPARE(snapshot(f.t.db()), before);
    QCOMPARE(fileBytes(hub.iniPath), file);
    QVERIFY(!f.log.lines.contains(Done));

    // set right, the next tick swaps
    if (!readOnly)
        writeKeys(hub.iniPath, {QStringLiteral("fdatelong=7")});
    f.hub->Timer3Timer();
    QCOMPARE(shiftOf(f.t.db(), QStringLiteral("51")), QStringLiteral("早班"));
    QCOMPARE(f.log.lines, QStringList{Done});
    QCOMPARE(f.prompter.errors.size(), 1);
}

void TestShiftSwap::failureBetweenTheUpdatesChangesNothing()
{
    HubFixture f({QStringLiteral("autohb=1"), QStringLiteral("fczpb=1")});
    QVERIFY(f.started);
    setUpFloor(f.t.db());
    // The trigger lets the first update through and refuses the one that sets fbc to the evening
    // shift, so the failure falls between the two updates.
    f.t.db().ExecSql(refuseEveningShift(f.t.engine()));
    const QStringList before = snapshot(f.t.db());
    const QByteArray file = fileBytes(f.iniPath);
    f.log.clear();

    // the operator reads the reason in Chinese, the database's own words go to the console
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("evening shift locked")));
    f.hub->Timer3Timer();
    const QString reason = QStringLiteral("数据库出错，详情见程序的控制台输出");
    QCOMPARE(f.prompter.errors, QStringList{reason});
    // both shifts as they were, the last morning list kept, fdate not written, no swap in the
    // log; the timer waits for the operator
    QCOMPARE(snapshot(f.t.db()), before);
    QCOMPARE(fileBytes(f.iniPath), file);
    QCOMPARE(f.log.lines, QStringList{reason});
    // A database error stops Timer3 until the operator acts, unlike the held-back cases that keep
    // ticking.
    QVERIFY(!f.hub->Timer3.isActive());
}

// inPlace makes the run a plain user who owns connect.ini and the club's files but not the disk's
// folder, so the file can be rewritten only in place, never replaced through a new file beside it.
void TestShiftSwap::connectIniOutOfTheProgramsHands_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("inPlace"); // the folder is the administrator's, the file the program's
    QTest::newRow("a folder the program cannot write") << false << true;
    QTest::newRow("a full disk") << true << false;
    QTest::newRow("a full disk, the file written in place") << true << true;
}

void TestShiftSwap::connectIniOutOfTheProgramsHands()
{
    QFETCH(bool, fullDisk);
    QFETCH(bool, inPlace);
    FullDisk disk;
    // FullDisk needs the superuser to mount; without it the test is skipped.
    if (!disk.isMounted())
        QSKIP("a full disk and another user take the superuser");
    Floor f({QStringLiteral("autohb=1")});
    const QString ini = disk.filePath(QStringLiteral("connect.ini"));
    // nearly a page: the date needs a second one, which a full disk does not have
    QByteArray file = fileBytes(f.hub.iniPath) + "; ";
    file += QByteArray(4090 - file.size(), '-') + "\r\n";
    {
        QFile out(ini);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    f.hub.iniPath = ini;
    const QStringList before = snapshot(f.t.db());
    // the program's own: connect.ini, and the club's folder and files
    const QStringList owned = QStringList{ini} + AsPlainUser::folderAndEntries(f.t.dir());
    auto tick = [&] {
        std::optional<AsPlainUser> plain;
        if (inPlace)
            plain.emplace(owned);
        f.swap.run();
    };
    // Two failed ticks leave one error, an unchanged database, identical bytes and no log line.
    // After the disk is freed, the next tick succeeds.
    if (fullDisk) {
        QVERIFY(disk.fill());
        tick();
        tick(); // tried again, told once
        QTRY_COMPARE(f.prompter.errors, QStringList{QStringLiteral("无法写入配置文件 %1：磁盘已满，文件未改变（换班日期 fdate 写不进去），未换班").arg(ini)});
        QCOMPARE(snapshot(f.t.db()), before);
        QCOMPARE(fileBytes(ini), file);
        QVERIFY(f.log.lines.isEmpty());
        disk.free();
    }
    tick();
    QCOMPARE(shiftOf(f.t.db(), QStringLiteral("51")), QStringLiteral("早班"));
    QCOMPARE(f.fdate(), QStringLiteral("2026-12-12"));
    QCOMPARE(f.log.lines, QStringList{Done});
    // The error count shows the earlier failure was reported only once and that the successful
    // tick added none.
    QCOMPARE(f.prompter.errors.size(), fullDisk ? 1 : 0);
}

void TestShiftSwap::triedAgainWhileTheBoxWaits()
{
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("a full disk takes the superuser");
    HubFixture f(QStringList{});
    QVERIFY(f.started);
    setUpFloor(f.t.db());
    HubContext &hub = f.hub->context();
    // connect.ini lives on the full-disk mount, padded as above so writing fdate needs a block the
    // disk lacks.
    hub.iniPath = disk.filePath(QStringLiteral("connect.ini"));
    // nearly a page: the date needs a second one, which the full disk does not have
    QByteArray file = "[connect]\r\nautohb=1\r\n; ";
    file += QByteArray(4090 - file.size(), '-') + "\r\n";
    {
        QFile out(hub.iniPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    QVERIFY(disk.fill());
    f.log.clear();

    // nobody at the desk: room is made while the box waits, and the next tick comes
    bool timerOn = false;
    QString shiftMeanwhile;
    // Runs while the error box is open. It records whether Timer3 is still active, frees the disk
    // and fires another tick inside the box, so that tick's swap is visible before the box closes.
    f.prompter.whileErrorOpen = [&] {
        timerOn = f.hub->Timer3.isActive();
        disk.free();
        f.hub->Timer3Timer();
        shiftMeanwhile = shiftOf(f.t.db(), QStringLiteral("51"));
    };
    f.hub->Timer3Timer();
    QTRY_COMPARE(f.prompter.errors.size(), 1);
    QCOMPARE(f.prompter.errors.first(),
             QStringLiteral("无法写入配置文件 %1：磁盘已满，文件未改变（换班日期 fdate 写不进去），未换班").arg(hub.iniPath));
    // The timer kept running during the box, and the nested tick swapped 51 into the morning and
    // wrote today as fdate. The log has one Done and the error list one entry.
    QVERIFY(timerOn);
    QCOMPARE(shiftMeanwhile, QStringLiteral("早班"));
    QCOMPARE(IniFile(hub.iniPath).read(Section, QStringLiteral("fdate")), hub.clock.now().date().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(f.log.lines, QStringList{Done});
}

void TestShiftSwap::button16()
{
    // A TestDb of its own, passed true, on which the whole main window is built from connect.ini.
    TestDb t(true);
    setUpFloor(t.db());
    const QString iniPath = t.dir() + QStringLiteral("/connect.ini");
    IniFile(iniPath).write(Section, {{QStringLiteral("connectstring"), t.connectString()}, {QStringLiteral("fczpb"), QStringLiteral("1")}});
    t.setServerTime(QDateTime(Today, QTime(15, 0)));
    ScriptedPrompter prompter;
    CollectorPorts ports;
    ports.listenAddress = QHostAddress::LocalHost;
    // Listening on port 0 lets the system pick a free local port.
    ports.listenPort = 0;
    Tfmmain w(t.clock(), ports, &prompter);
    QVERIFY(w.FormCreate(IniFile(iniPath)));
    w.show();
    QCOMPARE(w.Button16->text(), QStringLiteral("手动重置技师排位"));
    // fczpb=1 in connect.ini is not yet in settings after FormCreate; the click reads it only
    // after the first question gets OK.
    QCOMPARE(w.hub().context().settings.fczpb, QStringLiteral("0")); // the club's option at start
    const QStringList before = snapshot(t.db());
    const QByteArray file = fileBytes(iniPath);

    auto expectQuestion = [&](qsizetype i, const QString &text) {
        QVERIFY(prompter.shown.size() > i);
        const Prompter::Message &m = prompter.shown.at(i);
        QCOMPARE(m.caption, QStringLiteral("系统提示"));
        QCOMPARE(m.text, text);
        QCOMPARE(m.icon, Prompter::Icon::Question);
        QCOMPARE(m.buttons, Prompter::Buttons::OkCancel);
    };
    const QString sure = QStringLiteral("您确定要手动重置排位吗？");
    const QString swapToo = QStringLiteral("是否更换技师班次");

    // cancelled at once: nothing done, no key read
    prompter.answers = {Prompter::Answer::Cancel};
    w.Button16->click();
    QCOMPARE(prompter.shown.size(), 1);
    expectQuestion(0, sure);
    QCOMPARE(w.hub().context().settings.fczpb, QStringLiteral("0"));
    QCOMPARE(snapshot(t.db()), before);

    // OK, then no swap: the order is set anew on the shifts as they are
    prompter.answers = {Prompter::Answer::Ok, Prompter::Answer::Cancel};
    w.Button16->click();
    QCOMPARE(prompter.shown.size(), 3);
    expectQuestion(1, sure);
    expectQuestion(2, swapToo);
    QCOMPARE(w.hub().context().settings.fczpb, QStringLiteral("1"));
    QCOMPARE(shiftOf(t.db(), QStringLiteral("51")), QStringLiteral("晚班"));
    // Without a swap the evening shift is resequenced after 31's 11:00:00, so 51 is third at
    // 11:00:05; the extra turns are cleared too.
    QCOMPARE(t.db().GetSqlValue(QStringLiteral("select fsdtime from zy_yg where fygid = '51'")), QStringLiteral("2026-12-12 11:00:05"));
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_yg where fjl <> 0")), 0);
    // QTRY because the log line reaches Memo1 after the click returns.
    QTRY_COMPARE(w.Memo1->toPlainText().count(Done), 1);

    // OK and OK: swapped as well; the click leaves fdate alone
    prompter.answers = {Prompter::Answer::Ok, Prompter::Answer::Ok};
    w.Button16->click();
    QCOMPARE(prompter.shown.size(), 5);
    QCOMPARE(shiftOf(t.db(), QStringLiteral("51")), QStringLiteral("早班"));
    QCOMPARE(shiftOf(t.db(), QStringLiteral("31")), QStringLiteral("晚班"));
    QTRY_COMPARE(w.Memo1->toPlainText().count(Done), 2);
    // A swap by hand writes no fdate, so connect.ini is byte for byte as written before the window
    // opened.
    QCOMPARE(fileBytes(iniPath), file);
    QVERIFY(prompter.errors.isEmpty());
}

// Generates the main() that runs every private slot of TestShiftSwap in a Qt application.
QTEST_MAIN(TestShiftSwap)
#include "tst_shiftswap.moc"
