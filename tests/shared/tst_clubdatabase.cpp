/*
 * Exercises ClubDb on whichever engine TestDb is set up for, and init gates every test on that
 * engine. The tests cover the schema and demo rows, the column defaults, the jslzcount procedure
 * and the errors from bad connect strings. They also cover, for the embedded SQLite file only, two
 * writer processes sharing one file and how read-only main and -shm files are handled.
 * TestDb(true) is used where demo rows are needed, and TestDb(false) where each table must hold
 * only what the test inserts.
 */
#include "asPlainUser.h"
#include "clubSchema.h"
#include "testDb.h"
#include "timeText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <QTest>

// The club database as the programs rely on it: schema, defaults, demo rows, the rotation
// count procedure, opening connections, and two programs sharing one embedded file.
class TestClubDatabase : public QObject
{
    Q_OBJECT
private slots:
    // init runs before each test function, so every one of them stops early through
    // CLUB_REQUIRE_ENGINE.
    void init() { CLUB_REQUIRE_ENGINE(); }
    void schemaAndDemoLoad();
    void defaultsRelied();
    void rotationCountProcedure();
    void openErrors_data();
    void openErrors();
    void twoProgramsShareOneFile();
    void readOnlyFileIsNotRecovered();
    void sideFilesMadeReadOnlyTakeTheFilesMode();
    void unwritableSideFileIsNamed();
};

namespace {

// The report line expected once a lost connection works again; it must be the last report after
// recovery and absent before.
const QString Recovered = QStringLiteral("数据库连接已恢复");
// Mode 0444: every class may read and none may write.
const QFileDevice::Permissions ReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
// Mode 0600, the mode the -shm file is expected to take once the main file is writable again.
const QFileDevice::Permissions ReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails, so a
// missing file never matches an expected mode.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One insert into zy_yycmd, used as the write that a read-only file must refuse.
void writeOne(ClubDb &db)
{
    db.ExecSql(QStringLiteral("insert into zy_yycmd (fh, fcmd) values (?, ?)"), {QStringLiteral("901"), QStringLiteral("x")});
}

// The embedded file copied to a folder of its own, without -wal and -shm and open nowhere.
QString closedCopy(TestDb &t, const QString &dir)
{
    // A truncating checkpoint moves the write-ahead log into the main file and empties the log, so
    // the copied file alone holds every committed row.
    t.db().ExecSql(QStringLiteral("pragma wal_checkpoint(truncate)"));
    const QString copy = QDir(dir).filePath(QStringLiteral("club.db"));
    // An empty string means the copy failed; QFile::copy also fails when the target already
    // exists.
    return QFile::copy(t.db().spec().file, copy) ? copy : QString();
}

} // namespace

void TestClubDatabase::schemaAndDemoLoad()
{
    TestDb t(true);
    ClubDb &db = t.db();
    QVERIFY(clubschema::hasClubTables(db));
    QCOMPARE(db.GetSqlValue(QStringLiteral("select count(*) from zy_dm")), QStringLiteral("1"));
    QCOMPARE(db.GetSqlValue(QStringLiteral("select count(*) from zy_maxxfd")), QStringLiteral("1"));
    QVERIFY(db.GetSqlCount(QStringLiteral("select fid from zy_room")) >= 4);
    // Each of the four shifts needs at least one technician; QVERIFY2 names the shift that has
    // none.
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
    // Without demo rows, each table below holds just the one inserted row, so single-value reads
    // and first() see that row.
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
    // The columns left out of each insert must read back their defaults.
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
    // At 14:00 on the 12th, the business day runs from 06:00 on the 12th, which decides which of
    // the lines below count.
    t.setServerTime(QDateTime(QDate(2026, 12, 12), QTime(14, 0)));
    const QStringList techs = [&] {
        QStringList ids;
        db.FillStringList(ids, QStringLiteral("select fygid from zy_yg where fdept = ? order by fygid"), {QStringLiteral("技师")});
        return ids;
    }();
    // The lines address technicians 0 to 2.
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
    // Lines go into both the current table and the history table, and both count. Times go through
    // dateTimeValue, so SQLite gets text and the other engines a QDateTime.
    for (const Line &l : lines)
        db.ExecSql(QStringLiteral("insert into %1 (fxfdid, fygid, fld, fddtime, fsdstate) values (?, ?, ?, ?, ?)").arg(QLatin1String(l.table)),
                   {QStringLiteral("1"), techs.at(l.tech), QString::fromUtf8(l.fld),
                    db.dialect().dateTimeValue(*timetext::parse(QString::fromLatin1(l.when))), QStringLiteral("上点")});
    // The bonus goes to technician 2, whose count is 0, so an flzs of 5 can only come from the
    // bonus.
    db.ExecSql(QStringLiteral("update zy_yg set fjl = ? where fygid = ?"), {5, techs.at(2)});
    // Runs only after every line is in, and writes the counts into zy_yg.flzcount.
    db.execProcedure(QStringLiteral("jslzcount"));

    const QString count = QStringLiteral("select flzcount from zy_yg where fygid = ?");
    // Technician 0 has 07:00, 13:59 and the 09:00 history line, which makes 3; the 点单 line is left
    // out. Technician 1 has only 06:00, which makes 1. Technician 2's 20:00 line on the 11th makes
    // 0.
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
    // Port 1 on loopback is expected to refuse. The message names the host, port and database, and
    // openErrors checks on every row that the password never appears.
    QTest::newRow("server refuses, password not shown")
        << "Provider=MariaDB;Server=127.0.0.1;Port=1;Database=club;User ID=club;Password=s3cret-pw" << "MariaDB on 127.0.0.1:1, database club";
}

void TestClubDatabase::openErrors()
{
    QFETCH(QString, connectString);
    QFETCH(QString, message);
    ManualClock clock(QDateTime::currentDateTime());
    try {
        // open must throw; reaching QFAIL means a connection was made. Only DbError is caught, so
        // any other exception fails the test.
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
    // The writer helper is looked up in the test binary's own folder.
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/club_sqlite_writer");
    // Each writer inserts 300 rows with no pause, so the two contend for the file the whole time.
    const int rows = 300;
    QProcess a, b;
    a.start(writer, {t.connectString(), QStringLiteral("a"), QString::number(rows)});
    b.start(writer, {t.connectString(), QStringLiteral("b"), QString::number(rows)});
    QVERIFY(a.waitForStarted() && b.waitForStarted());
    int reads = 0;
    // Keeps reading while either writer still runs, so reads interleave with writes; the two 5 ms
    // waits pace each pass.
    while (a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) {
        t.db().GetSqlCount(QStringLiteral("select fid from zy_yycmd"));
        ++reads;
        a.waitForFinished(5);
        b.waitForFinished(5);
    }
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    // At least one read ran while the writers were writing.
    QVERIFY(reads > 0);
    // Every row of both writers landed: 2 × 300 = 600, none lost to contention.
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_yycmd")), 2 * rows);
}

void TestClubDatabase::readOnlyFileIsNotRecovered()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    TestDb t(false);
    const QString file = t.db().spec().file;
    // restored with a mode that lets the program read the file, not write it
    QVERIFY(QFile::setPermissions(file, ReadOnly));
    // Held until the end of the function, so every open and unit below runs under it.
    const AsPlainUser plain(AsPlainUser::folderAndEntries(t.dir()));
    QVERIFY(plain.holds());
    auto db = ClubDb::open(t.connectString(), t.dir(), t.clock());
    QStringList reports;
    db->setReporter([&reports](const QString &line) { reports.append(line); });
    // The unwritable file still opens, flagged read-only instead of refused.
    QVERIFY(db->readOnly());
    // The refused write throws and yields exactly one report, which names the file.
    QVERIFY_THROWS_EXCEPTION(DbError, db->runUnit([&] { writeOne(*db); }));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(QStringLiteral("数据库文件不可写：") + file), qPrintable(reports.first()));

    // the next try opens the file anew: it still only reads, so nothing has recovered, not even
    // for a unit that only reads
    QTest::qWait(3100); // a lost database is tried again every few seconds
    QVERIFY_THROWS_EXCEPTION(DbError, db->runUnit([&] { db->GetSqlValue(QStringLiteral("select count(*) from zy_room")); }));
    QVERIFY(db->isLost());
    QVERIFY(!reports.contains(Recovered));

    // Once the file is writable and the retry delay has passed again, the next unit reopens and
    // writes. The recovery line comes last, and the count of 1 shows the earlier refused write was
    // not kept.
    QVERIFY(QFile::setPermissions(file, ReadWrite));
    QTest::qWait(3100);
    db->runUnit([&] { writeOne(*db); });
    QCOMPARE(reports.last(), Recovered);
    QCOMPARE(db->GetSqlCount(QStringLiteral("select fid from zy_yycmd")), 1);
}

void TestClubDatabase::sideFilesMadeReadOnlyTakeTheFilesMode()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    TestDb t(false);
    QTemporaryDir dir;
    // A closed copy keeps this test's files apart from the -wal and -shm files of t's own open
    // connection.
    const QString file = closedCopy(t, dir.path());
    QVERIFY(!file.isEmpty());
    QVERIFY(QFile::setPermissions(file, ReadOnly));
    const AsPlainUser plain({dir.path(), file});
    QVERIFY(plain.holds());
    // The relative Data Source is resolved against the folder passed to open.
    const QString connectString = QStringLiteral("Provider=SQLite;Data Source=club.db");
    {
        // the program starts on the read-only file: SQLite makes the -shm file read-only too
        auto db = ClubDb::open(connectString, dir.path(), t.clock());
        QVERIFY(db->readOnly());
        // The -shm mode is checked only after a read has used the connection.
        db->GetSqlValue(QStringLiteral("select count(*) from zy_room"));
        // 0444, the same mode as the read-only main file.
        QCOMPARE(modeOf(file + QStringLiteral("-shm")), mode_t(0444));
    }
    // the file is put right; the program, started again, writes
    QVERIFY(QFile::setPermissions(file, ReadWrite));
    // The inner block has closed the read-only connection, so this open starts afresh on the now
    // writable file.
    auto db = ClubDb::open(connectString, dir.path(), t.clock());
    QVERIFY(!db->readOnly());
    db->runUnit([&] { writeOne(*db); });
    QCOMPARE(db->GetSqlCount(QStringLiteral("select fid from zy_yycmd")), 1);
    // 0600 now follows the main file's new mode.
    QCOMPARE(modeOf(file + QStringLiteral("-shm")), mode_t(0600));
}

void TestClubDatabase::unwritableSideFileIsNamed()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    // Making a -shm file that the plain user cannot change takes root.
    if (::geteuid() != 0)
        QSKIP("a -shm file of another user takes the superuser to make");
    TestDb t(false);
    QTemporaryDir dir;
    const QString file = closedCopy(t, dir.path());
    QVERIFY(!file.isEmpty());
    // left behind by another user's program, read-only: not this program's to change
    const QString shm = file + QStringLiteral("-shm");
    {
        // The -shm file is created empty while still root, then made read-only.
        QFile f(shm);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::setPermissions(shm, ReadOnly));
    // Only the folder and the main file are listed, so the -shm file stays as made above.
    const AsPlainUser plain({dir.path(), file});
    QVERIFY(plain.holds());
    auto db = ClubDb::open(QStringLiteral("Provider=SQLite;Data Source=club.db"), dir.path(), t.clock());
    try {
        db->runUnit([&] { writeOne(*db); });
        QFAIL("written");
    } catch (const DbError &e) {
        // The operator message names the -shm path, not the main file, and asks for its owner and
        // permissions to be checked.
        QCOMPARE(e.forOperator(), QStringLiteral("数据库文件不可写：%1（请检查文件的所有者和权限）").arg(shm));
    }
    // The mode is left at 0444, unchanged by the program.
    QCOMPARE(modeOf(shm), mode_t(0444));
}

QTEST_GUILESS_MAIN(TestClubDatabase)
#include "tst_clubdatabase.moc"
