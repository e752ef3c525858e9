/*
 * Compares, for each of three engines, the exact SQL text Dialect builds for each construct, the
 * bind order of selectTop, the value dateTimeValue binds, and timetext's formats. forms_data pairs
 * an engine and a construct name with the expected SQL. forms maps the name to one Dialect call
 * and joins several results with '|', so one string can cover a savepoint's three statements or a
 * statement and its binds. An empty expected part means that call returns an empty string for that
 * engine.
 */
#include "dialect.h"
#include "timeText.h"

#include <QTest>

// The SQL each engine gets for every construct that differs, SQL Server included, which no
// test here can run.
class TestDialect : public QObject
{
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
    void topBindsCountInPlaceholderOrder();
    void dateTimeValues();
    void dateTimeTexts_data();
    void dateTimeTexts();
};

// Lets Engine serve as a QTest column type and a QFETCH value.
Q_DECLARE_METATYPE(Engine)

void TestDialect::forms_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("construct");
    QTest::addColumn<QString>("expected");

    const Engine S = Engine::SQLite, M = Engine::MariaDB, Q = Engine::SqlServer;
    struct Row { Engine e; const char *construct; const char *sql; };
    // In the savepoint rows the empty middle part is the release, which only SQLite issues.
    const Row rows[] = {
        {S, "now", "getdate()"},
        {M, "now", "now()"},
        {Q, "now", "getdate()"},
        {S, "minutes", "(cast(strftime('%s', getdate()) as integer) / 60 - cast(strftime('%s', fdatetime) as integer) / 60)"},
        {M, "minutes", "(timestampdiff(minute, '2000-01-01', now()) - timestampdiff(minute, '2000-01-01', fdatetime))"},
        {Q, "minutes", "datediff(mi, fdatetime, getdate())"},
        {S, "top", "select fid from zy_room order by fid limit ?"},
        {M, "top", "select fid from zy_room order by fid limit ?"},
        {Q, "top", "select top (?) fid from zy_room order by fid"},
        {S, "castInt", "cast(fnvjs as integer)"},
        {M, "castInt", "cast(fnvjs as signed)"},
        {Q, "castInt", "cast(fnvjs as int)"},
        {S, "right", "substr(fphone, -4)"},
        {M, "right", "right(fphone, 4)"},
        {Q, "right", "right(fphone, 4)"},
        {S, "procedure", ""},
        {M, "procedure", "call jslzcount()"},
        {Q, "procedure", "exec jslzcount"},
        {S, "savepoint", "savepoint unit1|release savepoint unit1|rollback to savepoint unit1"},
        {M, "savepoint", "savepoint unit1||rollback to savepoint unit1"},
        {Q, "savepoint", "save transaction unit1||rollback transaction unit1"},
        {S, "begin", "begin immediate"},
        {M, "begin", ""},
        {Q, "begin", ""},
        {S, "minuteStart", "strftime('%Y-%m-%d %H:%M:00', strftime('%s', getdate()) - ? * 60, 'unixepoch')"},
        {M, "minuteStart", "(cast(date_format(now(), '%Y-%m-%d %H:%i:00') as datetime) - interval ? minute)"},
        {Q, "minuteStart", "dateadd(mi, datediff(mi, 0, getdate()) - ?, 0)"},
        {S, "exact", "fpwd collate rtrim"},
        {M, "exact", "fpwd collate utf8mb4_bin"},
        {Q, "exact", "fpwd collate Chinese_PRC_CS_AS"},
        {S, "same", "coalesce(fmess, '') collate binary = ?"},
        {M, "same", "coalesce(fmess, '') collate utf8mb4_nopad_bin = ?"},
        {Q, "same", "(coalesce(fmess, '') + '.') collate Chinese_PRC_BIN2 = (? + '.')"},
        {S, "locks", "|"},
        {M, "locks", "select get_lock(concat('zy_cmdata ', sha2(database(), 256), ' ', ?), ? / 1000), "
                     "get_lock(concat('zy_cmdata ', sha2(database(), 256), ' ', ?), ? / 1000)"
                     "|select release_lock(concat('zy_cmdata ', sha2(database(), 256), ' ', ?)), "
                     "release_lock(concat('zy_cmdata ', sha2(database(), 256), ' ', ?))"},
        {Q, "locks", "declare @r1 int, @r2 int; "
                     "exec @r1 = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = ?; "
                     "exec @r2 = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = ?; "
                     "select case when @r1 >= 0 then 1 else 0 end, case when @r2 >= 0 then 1 else 0 end"
                     "|exec sp_releaseapplock @Resource = ?, @LockOwner = 'Session'; "
                     "exec sp_releaseapplock @Resource = ?, @LockOwner = 'Session'"},
        {S, "differs", "froomname<>?"},
        {M, "differs", "(froomname<>?) is true"},
        {Q, "differs", "froomname<>?"},
        {S, "fewRows", "likelihood(fstate = ?, 0.001)"},
        {M, "fewRows", "fstate = ?"},
        {Q, "fewRows", "fstate = ?"},
        {S, "lockWait", "|"},
        {M, "lockWait", "set session innodb_lock_wait_timeout = ?|1"},
        {Q, "lockWait", "set lock_timeout 1500|"},
        {S, "lockWait none", "|"},
        {M, "lockWait none", "set session innodb_lock_wait_timeout = ?|0"},
        {Q, "lockWait none", "set lock_timeout 0|"},
        {S, "readCommitted", ""},
        {M, "readCommitted", "set session transaction isolation level read committed"},
        {Q, "readCommitted", ""},
    };
    // Each row is named by engine and construct, so a failure names both.
    for (const Row &r : rows)
        QTest::addRow("%s %s", qPrintable(engineName(r.e)), r.construct)
            << r.e << QString::fromLatin1(r.construct) << QString::fromLatin1(r.sql);
}

void TestDialect::forms()
{
    QFETCH(Engine, engine);
    QFETCH(QString, construct);
    QFETCH(QString, expected);
    const Dialect d(engine);
    QString sql;
    if (construct == QLatin1String("now"))
        sql = d.now();
    else if (construct == QLatin1String("minutes"))
        sql = d.minutesBetween(QStringLiteral("fdatetime"), d.now());
    else if (construct == QLatin1String("top"))
        sql = d.selectTop(3, QStringLiteral("fid from zy_room order by fid")).sql;
    else if (construct == QLatin1String("castInt"))
        sql = d.castInt(QStringLiteral("fnvjs"));
    else if (construct == QLatin1String("right"))
        sql = d.rightChars(QStringLiteral("fphone"), 4);
    else if (construct == QLatin1String("procedure"))
        sql = d.callProcedure(QStringLiteral("jslzcount"));
    else if (construct == QLatin1String("savepoint"))
        sql = d.savepoint(QStringLiteral("unit1")) + QLatin1Char('|') + d.releaseSavepoint(QStringLiteral("unit1"))
              + QLatin1Char('|') + d.rollbackToSavepoint(QStringLiteral("unit1"));
    else if (construct == QLatin1String("begin"))
        sql = d.beginTransaction();
    else if (construct == QLatin1String("minuteStart"))
        sql = d.minuteStartBefore();
    else if (construct == QLatin1String("exact"))
        sql = d.exactText(QStringLiteral("fpwd"));
    else if (construct == QLatin1String("same"))
        sql = d.sameText(QStringLiteral("coalesce(fmess, '')"));
    else if (construct == QLatin1String("locks"))
        sql = d.takeNamedLocks(2) + QLatin1Char('|') + d.releaseNamedLocks(2);
    else if (construct == QLatin1String("differs"))
        sql = d.differs(QStringLiteral("froomname"));
    else if (construct == QLatin1String("fewRows"))
        sql = d.fewRows(QStringLiteral("fstate = ?"));
    else if (construct.startsWith(QLatin1String("lockWait"))) {
        // a second and a half; a wait already over (a board that has given up) waits not at all
        const Statement s = d.lockWait(construct == QLatin1String("lockWait") ? 1500 : -200);
        // The binds follow the SQL after '|'. MariaDB binds 1 for 1500 ms and 0 for -200, while
        // SQL Server writes the wait into the text (1500, or 0 for the negative wait) and binds
        // nothing.
        QStringList binds;
        for (const QVariant &v : s.binds)
            binds.append(v.toString());
        sql = s.sql + QLatin1Char('|') + binds.join(QLatin1Char(','));
    } else if (construct == QLatin1String("readCommitted"))
        sql = d.readCommitted();
    // A construct name that matches no branch leaves sql empty, so such a row passes only with an
    // empty expected string.
    QCOMPARE(sql, expected);
}

void TestDialect::topBindsCountInPlaceholderOrder()
{
    const QVariantList binds{QStringLiteral("101")};
    const QString body = QStringLiteral("fid from zy_room where froomname = ?");
    // SQL Server's "top (?)" comes before the body's placeholder, so the count binds first, as a
    // qint64.
    QCOMPARE(Dialect(Engine::SqlServer).selectTop(2, body, binds).binds, (QVariantList{qint64(2), QStringLiteral("101")}));
    // SQLite and MariaDB put "limit ?" at the end, so the count binds after the body's binds.
    QCOMPARE(Dialect(Engine::SQLite).selectTop(2, body, binds).binds, (QVariantList{QStringLiteral("101"), qint64(2)}));
    QCOMPARE(Dialect(Engine::MariaDB).selectTop(2, body, binds).binds, (QVariantList{QStringLiteral("101"), qint64(2)}));
}

void TestDialect::dateTimeValues()
{
    const QDateTime t(QDate(2026, 12, 12), QTime(0, 0, 0));
    QCOMPARE(Dialect(Engine::SQLite).dateTimeValue(t), QVariant(QStringLiteral("2026-12-12 00:00:00")));
    // MariaDB and SQL Server bind the QDateTime itself; only SQLite gets text.
    QCOMPARE(Dialect(Engine::MariaDB).dateTimeValue(t), QVariant(t));
    QCOMPARE(Dialect(Engine::SqlServer).dateTimeValue(t), QVariant(t));
}

void TestDialect::dateTimeTexts_data()
{
    QTest::addColumn<QDateTime>("t");
    QTest::addColumn<QString>("text");
    QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 12), QTime(0, 0)) << QStringLiteral("2026-12-12 00:00:00");
    // The milliseconds are dropped, not rounded: 23:59:59.999 is written as 23:59:59.
    QTest::newRow("last second") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)) << QStringLiteral("1999-12-31 23:59:59");
    QTest::newRow("single digits") << QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)) << QStringLiteral("2027-01-02 03:04:05");
    // A UTC time is written with its own clock fields, not converted to local time.
    QTest::newRow("universal time") << QDateTime(QDate(2026, 6, 30), QTime(12, 30, 7), Qt::UTC) << QStringLiteral("2026-06-30 12:30:07");
    QTest::newRow("first year of four digits") << QDateTime(QDate(1000, 1, 1), QTime(0, 0)) << QStringLiteral("1000-01-01 00:00:00");
    // the rest as Qt writes them
    QTest::newRow("year of three digits") << QDateTime(QDate(999, 5, 6), QTime(7, 8, 9)) << QString();
    QTest::newRow("year of five digits") << QDateTime(QDate(10000, 1, 1), QTime(0, 0)) << QString();
    QTest::newRow("invalid") << QDateTime() << QString();
}

// The one text form, written directly for the club's years and as Qt writes it otherwise.
void TestDialect::dateTimeTexts()
{
    QFETCH(QDateTime, t);
    QFETCH(QString, text);
    const QString expected = text.isNull() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : text;
    QCOMPARE(timetext::format(t), expected);
    // Null must match null, so an invalid time gives a null text, not merely an empty one.
    QCOMPARE(timetext::format(t).isNull(), expected.isNull());
    // The date and time parts are checked against Qt on every row, the invalid one included.
    QCOMPARE(timetext::formatDate(t.date()), t.date().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(timetext::formatTime(t.time()), t.time().toString(QStringLiteral("HH:mm:ss")));
    // The text is empty exactly when the time is invalid, so years of three or five digits still
    // give text.
    QCOMPARE(timetext::format(t).isEmpty(), !t.isValid());
}

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
