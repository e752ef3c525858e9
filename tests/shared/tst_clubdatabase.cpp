#include "clubSchema.h"
#include "testDb.h"
#include "timeText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// The club database as the programs rely on it: schema, defaults, demo rows, the rotation
// count procedure, opening connections, and two programs sharing one embedded file.
class TestClubDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void schemaAndDemoLoad();
    void defaultsRelied();
    void rotationCountProcedure();
    void openErrors_data();
    void openErrors();
    void twoProgramsShareOneFile();
};

void TestClubDatabase::schemaAndDemoLoad()
{
    TestDb t(true);
    ClubDb &db = t.db();
    QVERIFY(clubschema::hasClubTables(db));
    QCOMPARE(db.GetSqlValue(QStringLiteral("select count(*) from zy_dm")), QStringLiteral("1"));
    QCOMPARE(db.GetSqlValue(QStringLiteral("select count(*) from zy_maxxfd")), QStringLiteral("1"));
    QVERIFY(db.GetSqlCount(QStringLiteral("select fid from zy_room")) >= 4);
    for (const QString &shift : {QStringLiteral("早班"), QStringLiteral("中班"), QStringLiteral("晚班"), QStringLiteral("固定班")})
        QVERIFY2(db.RecordExists(QStringLiteral("select fid from zy_yg where fdept = ? and fbc = ?"), {QStringLiteral("技师"), shift}),
                 qPrintable(shift));
    // every board address is on loopback, so a simulator can stand in for every room
    for (const QStringList &r : db.textRows(QStringLiteral("select fip from zy_room")))
        QVERIFY(r.first().startsWith(QLatin1String("127.0.0.")));
    // the rotation views list technicians with the items they may do
    QVERIFY(db.RecordExists(QStringLiteral("select fygid, fygname, fksdtype, fxb, fstate, fsdtime from Vzy_jsld")));
    QVERIFY(db.RecordExists(QStringLiteral("select fygid, fygname, fksdtype, fxb, fstate, flzs, fxh from Vzy_jsldcount")));
    // equality ignores trailing blanks, as the queue's "等待发送 " needs
    db.ExecSql(QStringLiteral("insert into sms_mess (fphone, fmess, fstate) values (?, ?, ?)"),
               {QStringLiteral("13800000001"), QStringLiteral("x"), QStringLiteral("等待发送")});
    QVERIFY(db.RecordExists(QStringLiteral("select fid from sms_mess where fstate = ?"), {QStringLiteral("等待发送 ")}));
}

void TestClubDatabase::defaultsRelied()
{
    TestDb t(false);
    ClubDb &db = t.db();
    db.ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, ftext, fstate) values (?, ?, ?)"),
               {QStringLiteral("101"), QStringLiteral("101号房"), QStringLiteral("未确定")});
    db.ExecSql(QStringLiteral("insert into zy_jsyy (froomname, ftext, fstate) values (?, ?, ?)"),
               {QStringLiteral("101"), QStringLiteral("101号房"), QStringLiteral("未确定")});
    db.ExecSql(QStringLiteral("insert into sms_mess (fphone, fmess, fstate) values (?, ?, ?)"),
               {QStringLiteral("13800000001"), QStringLiteral("x"), QStringLiteral("等待发送")});
    db.ExecSql(QStringLiteral("insert into zy_xfclient (fxfdid, fygid, fspname) values (?, ?, ?)"),
               {QStringLiteral("1"), QStringLiteral("901"), QStringLiteral("足疗")});
    db.ExecSql(QStringLiteral("insert into zy_lzqq (froomname, fspname) values (?, ?)"), {QStringLiteral("101"), QStringLiteral("足疗")});
    QCOMPARE(db.GetSqlValue(QStringLiteral("select fpfstate from zy_jshuiyy")), QStringLiteral("未播放"));
    QCOMPARE(db.GetSqlValue(QStringLiteral("select fpfstate from zy_jsyy")), QStringLiteral("未播放"));
    QCOMPARE(db.GetSqlValue(QStringLiteral("select fcount from sms_mess")), QStringLiteral("0"));
    QCOMPARE(db.textRows(QStringLiteral("select fcz, fcz1, fcz2, fcount from zy_xfclient")).first(),
             (QStringList{QStringLiteral("否"), QStringLiteral("否"), QStringLiteral("否"), QStringLiteral("1")}));
    QCOMPARE(db.textRows(QStringLiteral("select fpnvjs, fpnanjs from zy_lzqq")).first(), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    // read through "not in": never NULL
    QVERIFY_THROWS_EXCEPTION(DbError, db.ExecSql(QStringLiteral("insert into zy_hjs (froomname, fygid) values (?, ?)"),
                                                 {QStringLiteral("101"), QVariant()}));
}

// The rotation count is today's rotation turns ("轮单" lines), the business day starting at
// 06:00 by the server's clock; the same counts on every engine.
void TestClubDatabase::rotationCountProcedure()
{
    TestDb t(true);
    ClubDb &db = t.db();
    t.setServerTime(QDateTime(QDate(2026, 12, 12), QTime(14, 0)));
    const QStringList techs = [&] {
        QStringList ids;
        db.FillStringList(ids, QStringLiteral("select fygid from zy_yg where fdept = ? order by fygid"), {QStringLiteral("技师")});
        return ids;
    }();
    QVERIFY(techs.size() >= 3);
    struct Line { int tech; const char *table; const char *fld; const char *when; };
    const Line lines[] = {
        {0, "zy_xfclient", "轮单", "2026-12-12 07:00:00"},
        {0, "zy_xfclient", "轮单", "2026-12-12 13:59:00"},
        {0, "zy_xfclienthis", "轮单", "2026-12-12 09:00:00"},
        {0, "zy_xfclient", "点单", "2026-12-12 10:00:00"},   // named turns do not count
        {1, "zy_xfclient", "轮单", "2026-12-12 05:59:59"},   // still yesterday's business day
        {1, "zy_xfclient", "轮单", "2026-12-12 06:00:00"},
        {2, "zy_xfclienthis", "轮单", "2026-12-11 20:00:00"},
    };
    for (const Line &l : lines)
        db.ExecSql(QStringLiteral("insert into %1 (fxfdid, fygid, fld, fddtime, fsdstate) values (?, ?, ?, ?, ?)").arg(QLatin1String(l.table)),
                   {QStringLiteral("1"), techs.at(l.tech), QString::fromUtf8(l.fld),
                    db.dialect().dateTimeValue(*timetext::parse(QString::fromLatin1(l.when))), QStringLiteral("上点")});
    db.ExecSql(QStringLiteral("update zy_yg set fjl = ? where fygid = ?"), {5, techs.at(2)});
    db.execProcedure(QStringLiteral("jslzcount"));

    const QString count = QStringLiteral("select flzcount from zy_yg where fygid = ?");
    QCOMPARE(db.GetSqlValue(count, {techs.at(0)}), QStringLiteral("3"));
    QCOMPARE(db.GetSqlValue(count, {techs.at(1)}), QStringLiteral("1"));
    QCOMPARE(db.GetSqlValue(count, {techs.at(2)}), QStringLiteral("0"));
    // the 定位牌 order key is the count plus the bonus
    QCOMPARE(db.GetSqlValue(QStringLiteral("select flzs from Vzy_jsldcount where fygid = ?"), {techs.at(2)}), QStringLiteral("5"));
}

void TestClubDatabase::openErrors_data()
{
    QTest::addColumn<QString>("connectString");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown provider") << "Provider=Oracle;Data Source=x" << "Unknown database provider \"Oracle\"";
    QTest::newRow("missing SQLite file") << "Provider=SQLite;Data Source=nosuch.db" << "does not exist";
    QTest::newRow("SQLite without a file") << "Provider=SQLite" << "names no SQLite file";
    QTest::newRow("server refuses, password not shown")
        << "Provider=MariaDB;Server=127.0.0.1;Port=1;Database=club;User ID=club;Password=s3cret-pw" << "MariaDB on 127.0.0.1:1, database club";
}

void TestClubDatabase::openErrors()
{
    QFETCH(QString, connectString);
    QFETCH(QString, message);
    ManualClock clock(QDateTime::currentDateTime());
    try {
        ClubDb::open(connectString, QDir::tempPath(), clock);
        QFAIL("opened");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY(!e.message().contains(QLatin1String("s3cret")));
    }
}

void TestClubDatabase::twoProgramsShareOneFile()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    TestDb t(false);
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/club_sqlite_writer");
    const int rows = 300;
    QProcess a, b;
    a.start(writer, {t.connectString(), QStringLiteral("a"), QString::number(rows)});
    b.start(writer, {t.connectString(), QStringLiteral("b"), QString::number(rows)});
    QVERIFY(a.waitForStarted() && b.waitForStarted());
    int reads = 0;
    while (a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) {
        t.db().GetSqlCount(QStringLiteral("select fid from zy_yycmd"));
        ++reads;
        a.waitForFinished(5);
        b.waitForFinished(5);
    }
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QVERIFY(reads > 0);
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_yycmd")), 2 * rows);
}

QTEST_GUILESS_MAIN(TestClubDatabase)
#include "tst_clubdatabase.moc"
