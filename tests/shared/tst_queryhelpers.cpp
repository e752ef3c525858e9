/*
 * Tests ClubDb's query helpers, its transactions and its connection handling on a real club
 * database, once for each engine the run provides; init skips when no engine is present. Each test
 * makes a TestDb, fills the rows it needs, and compares the text each helper returns, so every
 * engine must give the same forms for numbers, NULL and date-times. Time cases set the server
 * clock through TestDb before any statement reads it. The MariaDB-only cases check connection
 * options, the values of the daily statements that bypass Qt's driver, and how reopen ends a
 * session left running.
 */
#include "testDb.h"
#include "timeText.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// The query helpers on a real club database, the same cases on every engine the run has.
class TestQueryHelpers : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void helpers_data();
    void helpers();
    void refusedStatementReachesCallerAndEmptiesList();
    void updateMatchingNothing();
    void minutesCountBoundaries_data();
    void minutesCountBoundaries();
    void serverClockIsTheTestsClock();
    void nestedTransactions();
    void textBindsNeverJoinTheStatement();
    void mariaLinkGivesTheDriversValues();
    void serverWaitAsked();
    void reopenEndsTheAbandonedSession();
};

// The client library's call that sends a statement without waiting for its answer (linked in
// with the database layer).
struct st_mysql;
// Declared so that reopenEndsTheAbandonedSession can send a statement on the driver's own link and
// never read its answer.
extern "C" int mysql_send_query(st_mysql *link, const char *query, unsigned long length);

// One row per case: the statement, and what each helper gives back.
void TestQueryHelpers::helpers_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("list");

    // No row gives an empty value, false, a count of 0 and an empty list.
    QTest::newRow("no rows") << "select fphone from sms_mess where fstate = '无'" << "" << false << 0 << QStringList();
    // The first value is NULL and reads as empty text, yet the row exists. FillStringList takes
    // the first column of every row, with NULL as empty.
    QTest::newRow("NULL first value") << "select fname, fphone from sms_mess order by fid" << "" << true << 3
                                      << QStringList{QString(), QStringLiteral("甲"), QStringLiteral("乙")};
    QTest::newRow("several rows and columns: first of the first") << "select fphone, fname from sms_mess order by fid"
                                                                 << "13800000001" << true << 3
                                                                 << QStringList{"13800000001", "13800000002", "13800000003"};
    // The rows are sorted by descending fid, so the first value is the third row's -5.
    QTest::newRow("whole number") << "select fcount from sms_mess order by fid desc" << "-5" << true << 3
                                  << QStringList{"-5", "12", "0"};
    // Decimals come back without trailing zeros: the text 12.50 gives 12.5, and 128 gives 128.
    QTest::newRow("decimal without trailing zeros") << "select fjg from zy_spxf order by fid" << "12.5" << true << 3
                                                    << QStringList{"12.5", "128", "0.05"};
    // Date-times come back in one yyyy-MM-dd HH:mm:ss form, even at midnight. The third row's NULL
    // date gives an empty text.
    QTest::newRow("date-time") << "select fdatetime from sms_mess order by fid" << "2026-12-12 08:05:09" << true << 3
                               << QStringList{"2026-12-12 08:05:09", "2026-12-12 00:00:00", ""};
    // GetSqlCount counts the rows returned, so count(*) gives 1, while GetSqlValue gives the
    // counted 3.
    QTest::newRow("count") << "select count(*) from sms_mess" << "3" << true << 1 << QStringList{"3"};
}

void TestQueryHelpers::helpers()
{
    QFETCH(QString, sql);
    QFETCH(QString, value);
    QFETCH(bool, exists);
    QFETCH(int, count);
    QFETCH(QStringList, list);

    TestDb t(false);
    ClubDb &db = t.db();
    const QString insertSms = QStringLiteral("insert into sms_mess (fname, fphone, fdatetime, fstate, fcount) values (?, ?, ?, ?, ?)");
    db.ExecSql(insertSms, {QVariant(), QStringLiteral("13800000001"), db.dialect().dateTimeValue(QDateTime(QDate(2026, 12, 12), QTime(8, 5, 9))),
                           QStringLiteral("等待发送"), 0});
    db.ExecSql(insertSms, {QStringLiteral("甲"), QStringLiteral("13800000002"), db.dialect().dateTimeValue(QDateTime(QDate(2026, 12, 12), QTime(0, 0))),
                           QStringLiteral("已发送"), 12});
    db.ExecSql(insertSms, {QStringLiteral("乙"), QStringLiteral("13800000003"), QVariant(), QStringLiteral("发送失败"), -5});
    const QString insertGoods = QStringLiteral("insert into zy_spxf (fspid, fspname, fjg) values (?, ?, ?)");
    db.ExecSql(insertGoods, {QStringLiteral("01"), QStringLiteral("茶"), QStringLiteral("12.50")});
    db.ExecSql(insertGoods, {QStringLiteral("02"), QStringLiteral("烟"), 128});
    db.ExecSql(insertGoods, {QStringLiteral("03"), QStringLiteral("糖"), 0.05});

    QCOMPARE(db.GetSqlValue(sql), value);
    QCOMPARE(db.RecordExists(sql), exists);
    QCOMPARE(db.GetSqlCount(sql), count);
    // The list starts with an entry, to show that FillStringList replaces the contents rather than
    // appending.
    QStringList filled{QStringLiteral("old")};
    db.FillStringList(filled, sql);
    QCOMPARE(filled, list);
}

void TestQueryHelpers::refusedStatementReachesCallerAndEmptiesList()
{
    TestDb t(false);
    const QString bad = QStringLiteral("select fnosuchcolumn from zy_room");
    // A statement the server refuses throws DbError from each helper rather than giving an empty
    // result.
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().GetSqlValue(bad));
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().RecordExists(bad));
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().ExecSql(QStringLiteral("update zy_nosuchtable set fstate = ?"), {QStringLiteral("x")}));
    QStringList list{QStringLiteral("a")};
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().FillStringList(list, bad));
    // The list is emptied even though the call throws, so no old entry is left behind.
    QVERIFY(list.isEmpty());
}

void TestQueryHelpers::updateMatchingNothing()
{
    TestDb t(true);
    const int before = t.db().GetSqlCount(QStringLiteral("select fid from zy_room where fstate = ?"), {QStringLiteral("空闲")});
    // An update that matches no row still counts as success, and execAffected reports 0 rows.
    QVERIFY(t.db().ExecSql(QStringLiteral("update zy_room set fstate = ? where fh = ?"), {QStringLiteral("占用"), QStringLiteral("nosuchboard")}));
    QCOMPARE(t.db().execAffected(QStringLiteral("update zy_room set fstate = ? where fh = ?"), {QStringLiteral("占用"), QStringLiteral("nosuchboard")}), 0);
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_room where fstate = ?"), {QStringLiteral("空闲")}), before);
}

void TestQueryHelpers::minutesCountBoundaries_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("minutes");
    // Counts are of minute boundaries crossed, not of seconds elapsed. One second from 10:00:59
    // crosses 10:01, while 119 seconds from 10:00:00 to 10:01:59 cross only 10:01.
    QTest::newRow("one second across a boundary") << "2026-12-12 10:00:59" << "2026-12-12 10:01:00" << 1;
    QTest::newRow("119 seconds, one boundary") << "2026-12-12 10:00:00" << "2026-12-12 10:01:59" << 1;
    QTest::newRow("61 seconds, two boundaries") << "2026-12-12 10:00:59" << "2026-12-12 10:02:00" << 2;
    QTest::newRow("same minute") << "2026-12-12 10:00:01" << "2026-12-12 10:00:59" << 0;
    // A stored time later than now counts backwards. From 10:05:00 to 10:01:30 the boundaries
    // 10:05, 10:04, 10:03 and 10:02 are crossed, giving -4.
    QTest::newRow("ahead of now is negative") << "2026-12-12 10:05:00" << "2026-12-12 10:01:30" << -4;
    QTest::newRow("across midnight") << "2026-12-12 23:59:59" << "2026-12-13 00:00:00" << 1;
}

// The server's minute count, against a stored row and the server clock set by the test.
void TestQueryHelpers::minutesCountBoundaries()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, minutes);
    TestDb t(false);
    ClubDb &db = t.db();
    // The server clock is set to 'to', so the dialect's now() in the statement stands for that
    // time.
    t.setServerTime(*timetext::parse(to));
    db.ExecSql(QStringLiteral("insert into zy_cmdata (fip, fjscode, ffscode, fdatetime, fstate) values (?, ?, ?, ?, ?)"),
               {QStringLiteral("127.0.0.11"), QStringLiteral("601#1#12#"), QStringLiteral("x"),
                db.dialect().dateTimeValue(*timetext::parse(from)), QStringLiteral("发送成功")});
    // Both minutesBetween and now come from the dialect, so each engine runs its own SQL for the
    // same count.
    const QString sql = QStringLiteral("select ") + db.dialect().minutesBetween(QStringLiteral("fdatetime"), db.dialect().now())
                        + QStringLiteral(" from zy_cmdata");
    QCOMPARE(db.GetSqlValue(sql), QString::number(minutes));
}

void TestQueryHelpers::serverClockIsTheTestsClock()
{
    TestDb t(false);
    const QDateTime midnight(QDate(2026, 12, 13), QTime(0, 0, 0));
    t.setServerTime(midnight);
    // serverNow reads the clock the test set back exactly.
    QCOMPARE(t.db().serverNow(), midnight);
    // The one date-time form: the time is kept at midnight too.
    QCOMPARE(t.db().GetSqlValue(QStringLiteral("select ") + t.db().dialect().now()), QStringLiteral("2026-12-13 00:00:00"));
}

void TestQueryHelpers::nestedTransactions()
{
    TestDb t(false);
    ClubDb &db = t.db();
    const QString insert = QStringLiteral("insert into zy_yycmd (fcmd, flage) values (?, ?)");
    const QString count = QStringLiteral("select fid from zy_yycmd");
    {
        // A Transaction left without commit rolls back on leaving its scope; one opened inside
        // another on the same db undoes only its own part.
        Transaction outer(db);
        db.ExecSql(insert, {QStringLiteral("601#40#0#0#"), QStringLiteral("否")});
        {
            Transaction inner(db);
            db.ExecSql(insert, {QStringLiteral("602#40#0#0#"), QStringLiteral("否")});
        } // rolled back to its savepoint
        {
            Transaction inner(db);
            db.ExecSql(insert, {QStringLiteral("603#40#0#0#"), QStringLiteral("否")});
            inner.commit();
        }
        outer.commit();
    }
    // The rows 601 and 603 remain.
    QCOMPARE(db.GetSqlCount(count), 2);
    {
        Transaction outer(db);
        db.ExecSql(insert, {QStringLiteral("604#40#0#0#"), QStringLiteral("否")});
        // Here the inner commit only settles its own part. The outer one is never committed, so
        // 604 and 605 both go when it leaves scope.
        Transaction inner(db);
        db.ExecSql(insert, {QStringLiteral("605#40#0#0#"), QStringLiteral("否")});
        inner.commit();
    } // the whole unit goes
    QCOMPARE(db.GetSqlCount(count), 2);
    {
        // units one after another in one transaction, as the board road carries out a batch:
        // the one that fails goes alone, with what ran beneath it
        Transaction outer(db);
        // In each pass the deeper unit is committed inside its own unit. The unit for i = 1 is not
        // committed, so 701 and 801 roll back together, while 700, 800, 702 and 802 join the two
        // earlier rows to make six.
        for (int i = 0; i < 3; ++i) {
            Transaction unit(db);
            db.ExecSql(insert, {QStringLiteral("70%1#40#0#0#").arg(i), QStringLiteral("否")});
            Transaction deeper(db);
            db.ExecSql(insert, {QStringLiteral("80%1#40#0#0#").arg(i), QStringLiteral("否")});
            deeper.commit();
            if (i != 1)
                unit.commit();
        }
        outer.commit();
    }
    QCOMPARE(db.GetSqlCount(count), 6);
    QVERIFY(!db.RecordExists(QStringLiteral("select fid from zy_yycmd where fcmd in ('701#40#0#0#', '801#40#0#0#')")));
}

void TestQueryHelpers::textBindsNeverJoinTheStatement()
{
    TestDb t(false);
    // Pasted into the statement, this text would widen the where clause. Bound as a value, it
    // matches only itself.
    const QString hostile = QStringLiteral("x' or '1'='1");
    t.db().ExecSql(QStringLiteral("insert into zy_yycmd (fcmd, flage) values (?, ?)"), {hostile, QString()});
    QCOMPARE(t.db().GetSqlValue(QStringLiteral("select fcmd from zy_yycmd where fcmd = ?"), {hostile}), hostile);
    // Finding nothing for x shows that the quote did not end the string.
    QVERIFY(!t.db().RecordExists(QStringLiteral("select fid from zy_yycmd where fcmd = ?"), {QStringLiteral("x")}));
    // a null text binds as the empty text, as the club's statements always wrote ''
    QVERIFY(t.db().RecordExists(QStringLiteral("select fid from zy_yycmd where flage = ?"), {QStringLiteral("")}));
}

// A program that must not wait half a minute for a server that has stopped answering asks for a
// wait of its own; every other connection keeps the club's 15 s to connect and 30 s for an answer.
void TestQueryHelpers::serverWaitAsked()
{
    TestDb t(false);
    if (t.engine() != Engine::MariaDB)
        QSKIP("MariaDB only");
    // Without serverWaitSeconds, the connection gets the club's 15-second connect and 30-second
    // read and write time-outs.
    QVERIFY(t.db().connection().connectOptions().contains(
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30")));
    ConnectionSpec spec = t.db().spec();
    // One serverWaitSeconds value sets all three time-outs.
    spec.serverWaitSeconds = 3;
    const std::unique_ptr<ClubDb> quick = ClubDb::open(spec, t.clock());
    QVERIFY(quick->connection().connectOptions().contains(
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=3;MYSQL_OPT_READ_TIMEOUT=3;MYSQL_OPT_WRITE_TIMEOUT=3")));
    // The quick connection still reads the same database.
    QCOMPARE(quick->GetSqlValue(QStringLiteral("select count(*) from zy_hyxx")), QStringLiteral("0"));
}

// On MariaDB the daily statements bypass Qt's driver: what they read and write must be what the
// driver reads and writes, value for value and type for type.
void TestQueryHelpers::mariaLinkGivesTheDriversValues()
{
    TestDb t(false);
    ClubDb &db = t.db();
    if (db.engine() != Engine::MariaDB)
        QSKIP("MariaDB only");
    db.ExecSql(QStringLiteral("create temporary table kinds (fid int auto_increment primary key, a tinyint, b smallint unsigned, "
                              "c int, d bigint, e decimal(12,2), f double, g datetime(3), h date, i time, j varchar(20), "
                              "k text, l varbinary(10), m int unsigned)"));
    const QString insert = QStringLiteral("insert into kinds (a, b, c, d, e, f, g, h, i, j, k, l, m) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString longText = QString(3000, QChar(0x6C34)); // far beyond the room first made for a text
    // The values sit at the edges of their types: 9007199254740993 is past the range a double
    // holds exactly, 4000000000 is past a signed int, and there are a negative time, binary bytes
    // with a zero, and a quote-laden text.
    db.ExecSql(insert, {-7, 65000, -2147483647, Q_INT64_C(9007199254740993), QStringLiteral("1234567890.25"), 0.1,
                        QDateTime(QDate(2026, 12, 12), QTime(23, 59, 58, 123)), QDate(2026, 2, 28), QStringLiteral("-12:30:05"),
                        QStringLiteral("甲乙' or 1=1 --"), longText, QByteArray("\0\1\xff", 3), 4000000000u});
    // A null row except for j, a null text that must bind as ''.
    db.ExecSql(insert, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                        QVariant(), QString(), QVariant(), QVariant(), QVariant()});
    // Setting c to its own value changes no row, so the affected count is 0.
    QCOMPARE(db.execAffected(QStringLiteral("update kinds set c = c where fid = ?"), {1}), 0);

    const QString select = QStringLiteral("select a, b, c, d, e, f, g, h, i, j, k, l, m, count(*) over () from kinds order by fid");
    const QList<QVariantList> ours = db.rows(select);
    QSqlQuery theirs(db.connection());
    QVERIFY(theirs.prepare(select));
    QVERIFY(theirs.exec());
    theirs.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    QCOMPARE(ours.size(), 2);
    for (const QVariantList &row : ours) {
        QVERIFY(theirs.next());
        QCOMPARE(row.size(), theirs.record().count());
        for (int i = 0; i < row.size(); ++i) {
            const QVariant expected = theirs.value(i);
            // Comparing type names first shows a type mismatch even where the values would still
            // compare equal after conversion.
            QCOMPARE(row.at(i).metaType().name(), expected.metaType().name());
            QCOMPARE(row.at(i).isNull(), expected.isNull());
            QCOMPARE(row.at(i), expected);
        }
    }
    // The 3000-character text comes back whole, and the milliseconds of the datetime(3) column
    // survive.
    QCOMPARE(ours.at(0).at(10).toString(), longText);
    QCOMPARE(ours.at(0).at(6).toDateTime().time(), QTime(23, 59, 58, 123));

    // a refused statement reaches the caller with the server's own code
    try {
        db.ExecSql(QStringLiteral("insert into kinds (fid) values (?)"), {1});
        QFAIL("a duplicate key was taken");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QLatin1String("Duplicate")), qPrintable(e.message()));
        // connectionLost tells a broken link from a refused statement, and a duplicate key is a
        // refused statement.
        QVERIFY(!e.connectionLost());
    }
    // The refused insert changed nothing, so both rows are still there.
    QCOMPARE(db.GetSqlCount(QStringLiteral("select fid from kinds where fid > ?"), {0}), 2);
}

// A connection the program gave up on while its statement still ran (a read time-out) stays a
// session on the server, with its locks, until that statement ends: the new connection ends it.
void TestQueryHelpers::reopenEndsTheAbandonedSession()
{
    TestDb t(false);
    ClubDb &db = t.db();
    if (db.engine() != Engine::MariaDB)
        QSKIP("a database server keeps sessions");
    // A named lock held by the current session. It is released only when that session ends, so it
    // shows whether the old session is gone.
    const QString lock = QStringLiteral("held by session ") + db.GetSqlValue(QStringLiteral("select connection_id()"));
    QCOMPARE(db.GetSqlValue(QStringLiteral("select get_lock(?, 0)"), {lock}), QStringLiteral("1"));
    // The handle is checked to be the MySQL client's link before its pointer is unwrapped.
    const QVariant handle = db.connection().driver()->handle();
    QVERIFY(qstrcmp(handle.typeName(), "MYSQL*") == 0 || qstrcmp(handle.typeName(), "st_mysql*") == 0);
    const QByteArray stalled("do sleep(600)");
    // The ten-minute sleep is sent and its answer never read, which leaves the old session busy,
    // as after a read time-out.
    QCOMPARE(mysql_send_query(*static_cast<st_mysql *const *>(handle.data()), stalled.constData(), stalled.size()), 0);
    // reopen must end the old session on the server, not only drop the client's link.
    db.reopen();
    bool freed = false;
    // The check polls up to 300 times, 100 ms apart, about 30 seconds, until is_used_lock gives
    // NULL, which reads as empty.
    for (int i = 0; i < 300 && !freed; ++i) {
        freed = db.GetSqlValue(QStringLiteral("select is_used_lock(?)"), {lock}).isEmpty();
        if (!freed)
            QTest::qWait(100);
    }
    QVERIFY(freed);
}

QTEST_MAIN(TestQueryHelpers)
#include "tst_queryhelpers.moc"
