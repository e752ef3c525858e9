/*
 * Checks that a running BarCounter keeps its goods list through a database outage and picks up new
 * requests once the database is back. One test renames an SQLite file away and back; the other
 * stops and restarts a private MariaDB server. Both follow the same order: insert a request from
 * outside, tick it into the list, cut the database, expect each tick to throw DbError while the
 * list keeps its row and the log notes the loss, then restore the database, wait past the retry
 * delay, tick, and expect the second request plus a recovery line.
 */
#include "barCounter.h"
#include "clubDb.h"
#include "coreLog.h"
#include "iniFile.h"
#include "manualClock.h"
#include "privateMariaDb.h"
#include "recordingVoice.h"
#include "scriptedPrompter.h"
#include "testDb.h"

#include <QFile>

#include <QTemporaryDir>
#include <QTest>

// The bar's lists after the club's database went away under a running bar counter and came
// back: a restarted server, or the club's file taken away and put back.
class TestBarRestart : public QObject
{
    Q_OBJECT
private slots:
    void listsComeBackAfterARestart();
    void listsComeBackWhenTheFileIsPutBack();
};

void TestBarRestart::listsComeBackWhenTheFileIsPutBack()
{
    // Taking a file away only makes sense for an SQLite database, so every other engine skips.
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("an SQLite file only");
    TestDb t(true);
    const IniFile ini(t.dir() + QStringLiteral("/connect.ini"));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), t.connectString());
    CoreLog log;
    ScriptedPrompter prompter;
    auto counter = BarCounter::start(ini, t.clock(), prompter, std::make_unique<RecordingVoice>(), log);
    QVERIFY(counter);
    // The row is written through the test's own connection, not the counter's, so the counter sees
    // it only by reading the database.
    const auto request = [&t](const QString &text) {
        t.db().ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, fcount, ftext, fdatetime, fstate)"
                                      " values (?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("101"), QStringLiteral("可乐"), QStringLiteral("1"), text,
                        t.db().dialect().dateTimeValue(t.clock().now()), QStringLiteral("未确定")});
    };
    request(QStringLiteral("101号房需要可乐服务"));
    counter->tick();
    QCOMPARE(counter->goods().rowCount(), 1);

    const QString file = t.db().spec().file;
    // A rename rather than a delete, so that the very same data can be put back later.
    QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
    // the clean-up's failure reaches the window's error box; the loss is logged once
    QVERIFY_THROWS_EXCEPTION(DbError, counter->tick());
    // Two failing ticks, yet the count below demands exactly one loss line: a lasting outage is
    // logged once, not once per tick.
    QVERIFY_THROWS_EXCEPTION(DbError, counter->tick());
    QCOMPARE(counter->goods().rowCount(), 1);
    QCOMPARE(log.waitingLines().join(QLatin1Char('\n')).count(QStringLiteral("数据库连接中断")), 1);

    QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
    request(QStringLiteral("102号房需要可乐服务"));
    // Just over three seconds, so a retry of the lost database is due before this tick.
    QTest::qWait(3100);  // a lost database is tried again every few seconds
    counter->tick();
    QCOMPARE(counter->goods().rowCount(), 2);
    QVERIFY(log.waitingLines().join(QLatin1Char('\n')).contains(QStringLiteral("数据库连接已恢复")));
}

void TestBarRestart::listsComeBackAfterARestart()
{
    // This case starts its own server, so it runs only when CLUB_TEST_ENGINE names mariadb.
    if (qEnvironmentVariable("CLUB_TEST_ENGINE") != QLatin1String("mariadb"))
        QSKIP("a database server only");
    PrivateMariaDb server;
    QString why;
    if (!server.start(&why))
        QFAIL(qPrintable(why));
    ManualClock clock(QDateTime(QDate(2026, 12, 12), QTime(14, 0)));
    auto request = [&](const QString &text) {
        // Each request opens a fresh connection, so the second one does not depend on a connection
        // made before the restart; fdatetime comes from the server's now(), not from this clock.
        auto db = ClubDb::open(server.connectString(QStringLiteral("club")), {}, clock, QStringLiteral("MariaDB"));
        db->ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, fcount, ftext, fdatetime, fstate) values (?, ?, ?, ?, now(), ?)"),
                    {QStringLiteral("101"), QStringLiteral("可乐"), QStringLiteral("1"), text, QStringLiteral("未确定")});
    };
    // The club database must exist before connect.ini names it and the counter starts.
    server.createClub(QStringLiteral("club"), true, clock);
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), server.connectString(QStringLiteral("club")));
    CoreLog log;
    ScriptedPrompter prompter;
    auto counter = BarCounter::start(ini, clock, prompter, std::make_unique<RecordingVoice>(), log);
    QVERIFY(counter);
    request(QStringLiteral("101号房需要可乐服务"));
    counter->tick();
    QCOMPARE(counter->goods().rowCount(), 1);

    server.stop();
    // the clean-up's failure reaches the window's error box; the loss is logged once
    QVERIFY_THROWS_EXCEPTION(DbError, counter->tick());
    QCOMPARE(counter->goods().rowCount(), 1);
    QVERIFY2(log.waitingLines().join(QLatin1Char('\n')).contains(QStringLiteral("数据库连接中断")),
             qPrintable(log.waitingLines().join(QLatin1Char('\n'))));
    // If the server cannot come back, the test stops with the server's own reason.
    QVERIFY2(server.start(&why), qPrintable(why));
    request(QStringLiteral("102号房需要可乐服务"));
    QTest::qWait(3100); // a lost database is tried again every few seconds
    counter->tick();
    QCOMPARE(counter->goods().rowCount(), 2);
    QVERIFY(log.waitingLines().join(QLatin1Char('\n')).contains(QStringLiteral("数据库连接已恢复")));
}

QTEST_GUILESS_MAIN(TestBarRestart)
#include "tst_barrestart.moc"
