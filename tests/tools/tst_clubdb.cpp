/*
 * Runs the clubdb program as a child process and checks its exit code, its output and the files
 * and databases it leaves. clubdb() runs it in the test's temporary folder, optionally with a
 * file-size limit and as another user. Most cases check files only and run in the SQLite variant
 * alone; those with CLUB_REQUIRE_ENGINE build a TestDb on the configured engine. Helpers below
 * take byte and row-count snapshots before and after a run, to show that a refusal or failure
 * changed nothing. Cases that mount a full disk or change owners need the superuser and skip
 * otherwise.
 */
#include "asPlainUser.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "fullDisk.h"
#include "iniFile.h"
#include "testDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// clubdb as an operator runs it on a fresh workstation: folders that are not there yet, a
// connect.ini that the programs read from their own folder, a file only its owner may read.
class TestClubDb : public QObject
{
    Q_OBJECT
private slots:
    void dataSourceOfConnectIni_data();
    void dataSourceOfConnectIni();
    void databaseIsTheOwnersOnly();
    void printSchemaNamesItsEngine_data();
    void printSchemaNamesItsEngine();
    void iniKeepsItsModeOrIsTheOwnersOnly_data();
    void iniKeepsItsModeOrIsTheOwnersOnly();
    void refusesAnExistingDatabase();
    void failureHalfWayLeavesNothing();
    void upgradeAddsTheMissingIndexes();
    void printUpgradeGuardsEachIndex_data();
    void printUpgradeGuardsEachIndex();
    void lookRefusesAndLeavesTheTarget_data();
    void lookRefusesAndLeavesTheTarget();
    void upgradeTellsEachIndexAsItStands();
    void unwritableTargetIsNamed_data();
    void unwritableTargetIsNamed();
    void unreachableServerNamesTheDatabase_data();
    void unreachableServerNamesTheDatabase();
    void iniOnAFullDiskIsLeftAsItWas_data();
    void iniOnAFullDiskIsLeftAsItWas();

private:
    // The defaults, exit code -1 and no output, stand for a run that timed out or did not exit
    // normally.
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // `fileSizeLimit` bytes: what a full disk does to a write beyond it
    // run by the user `uid` when given (the superuser can become anyone)
    Run clubdb(const QStringList &arguments, rlim_t fileSizeLimit = RLIM_INFINITY, std::optional<uint> uid = {});
    // Cases that touch only files skip in the MariaDB variant, so the same check does not run
    // twice.
    static bool onSqlite() { return TestDb::engineName() == QLatin1String("sqlite"); }

    // Working folder of every run, so relative paths in the arguments land here. Cases use
    // distinct subfolders because the folder is shared.
    QTemporaryDir m_dir;
};

TestClubDb::Run TestClubDb::clubdb(const QStringList &arguments, rlim_t fileSizeLimit, std::optional<uint> uid)
{
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    // The modifier runs in the child between fork and exec, so the limit and the user change
    // affect only clubdb.
    p.setChildProcessModifier([fileSizeLimit, uid] {
        // Soft and hard limits are both set, so the child cannot raise the limit again.
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
        // The group goes first, since after setuid the process may no longer change it; the gid
        // used is the uid's number. Exit code 99 marks a failed switch.
        if (uid && ::geteuid() == 0 && (::setgid(*uid) != 0 || ::setuid(*uid) != 0))
            ::_exit(99);
    });
    p.start(QStringLiteral(CLUBDB_PATH), arguments);
    Run run;
    // A timeout or a crash returns the default Run, whose exit code -1 fails every check of an
    // exit code.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

void TestClubDb::dataSourceOfConnectIni_data()
{
    // Paths relative to the working folder; none of their folders exists yet. An empty
    // expectation: the database's absolute path.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("dataSource");

    // When the database lies in or below the ini's folder, the data source is written relative to
    // it: below/connect.ini with below/data/club.db gives data/club.db.
    QTest::newRow("beside connect.ini") << "same/connect.ini" << "same/club.db" << "club.db";
    QTest::newRow("below connect.ini") << "below/connect.ini" << "below/data/club.db" << "data/club.db";
    // The name ..club.db starts with two dots but is no parent reference, so it stays relative. A
    // plain prefix test would have taken it for a path outside.
    QTest::newRow("a name starting with dots is still inside") << "dots/connect.ini" << "dots/..club.db" << "..club.db";
    QTest::newRow("a sibling folder") << "apart/bin/connect.ini" << "apart/data/club.db" << "";
    QTest::newRow("above connect.ini") << "above/bin/connect.ini" << "above/club.db" << "";
}

void TestClubDb::dataSourceOfConnectIni()
{
    if (!onSqlite())
        QSKIP("the SQLite variant covers it");
    QFETCH(QString, ini);
    QFETCH(QString, db);
    QFETCH(QString, dataSource);
    QVERIFY(m_dir.isValid());

    const Run run = clubdb({QStringLiteral("--ini"), ini, db});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(QFileInfo(m_dir.filePath(db)).isFile());
    // Sibling and parent folders would need "..", so their expectation is the absolute path, for
    // example apart/data/club.db resolved against the working folder.
    const QString expected = dataSource.isEmpty() ? QFileInfo(m_dir.filePath(db)).absoluteFilePath() : dataSource;
    const QString connectString = IniFile(m_dir.filePath(ini)).read(QStringLiteral("connect"), QStringLiteral("connectstring"));
    QCOMPARE(connectString, QStringLiteral("Provider=SQLite;Data Source=") + expected);

    // A program beside that connect.ini finds the very file.
    QCOMPARE(ConnectionSpec::parse(connectString, QFileInfo(m_dir.filePath(ini)).absolutePath(), QString()).file,
             QFileInfo(m_dir.filePath(db)).absoluteFilePath());
}

void TestClubDb::databaseIsTheOwnersOnly()
{
    if (!onSqlite())
        QSKIP("the SQLite variant covers it");
    QVERIFY(m_dir.isValid());
    // Qt's User flags describe the current user, who owns the file here, so the Owner and User
    // bits appear together; this is mode 0600.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                               | QFileDevice::WriteUser;
    const QString file = m_dir.filePath(QStringLiteral("private/club.db"));
    QVERIFY2(clubdb({QStringLiteral("--demo"), file}).exitCode == 0, "created");
    QCOMPARE(QFile::permissions(file), ownerOnly);

    // A file everyone may read, replaced with --force, comes back the owner's only.
    QVERIFY(QFile::setPermissions(file, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // --force replaces a file that exists; without it clubdb refuses, as refusesAnExistingDatabase
    // checks.
    QVERIFY2(clubdb({QStringLiteral("--force"), file}).exitCode == 0, "replaced");
    QCOMPARE(QFile::permissions(file), ownerOnly);
}

void TestClubDb::printSchemaNamesItsEngine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("key"); // how the engine declares fid, only in its own schema

    // Each known engine's key declaration must appear. "SQLServer" shows that the name is matched
    // without regard to case.
    QTest::newRow("sqlite") << "sqlite" << true << "INTEGER PRIMARY KEY AUTOINCREMENT";
    QTest::newRow("mariadb") << "mariadb" << true << "AUTO_INCREMENT PRIMARY KEY";
    QTest::newRow("sqlserver in capitals") << "SQLServer" << true << "IDENTITY(1,1) PRIMARY KEY";
    // mssql and the empty name are unknown engines and must be refused.
    QTest::newRow("another name for SQL Server") << "mssql" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TestClubDb::printSchemaNamesItsEngine()
{
    if (!onSqlite())
        QSKIP("the SQLite variant covers it");
    QFETCH(QString, engine);
    QFETCH(bool, known);
    QFETCH(QString, key);

    const Run run = clubdb({QStringLiteral("--print-schema"), engine});
    if (known) {
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("create table zy_room")));
        QVERIFY2(run.out.contains(key), qPrintable(key));
        // Each other engine's keyword must be absent unless it is part of the expected key. For
        // mariadb, "AUTO_INCREMENT PRIMARY KEY" holds only AUTO_INCREMENT, so AUTOINCREMENT and
        // "IDENTITY(" are checked.
        for (const QString &other : {QStringLiteral("AUTOINCREMENT"), QStringLiteral("AUTO_INCREMENT"), QStringLiteral("IDENTITY(")}) {
            if (!key.contains(other))
                QVERIFY2(!run.out.contains(other), qPrintable(other));
        }
        return;
    }
    // An unknown engine gives a nonzero exit and nothing on stdout. The error lists all three
    // accepted names.
    QVERIFY(run.exitCode > 0);
    QVERIFY(run.out.isEmpty());
    for (const char *accepted : {"sqlite", "mariadb", "sqlserver"})
        QVERIFY2(run.err.contains(QLatin1String(accepted)), qPrintable(run.err));
}

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so a comparison still works after a file
    // is gone.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows of every table that has an index in the schema, and of the options table.
QMap<QString, int> rowCounts(ClubDb &db)
{
    QMap<QString, int> counts;
    // Map keys collapse tables that carry several indexes into one entry each.
    for (const clubschema::IndexStatement &index : clubschema::schemaIndexes(db.engine()))
        counts[index.table] = 0;
    counts[QStringLiteral("zy_dm")] = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        it.value() = db.GetSqlValue(QStringLiteral("select count(*) from %1").arg(it.key())).toInt(); // names from the schema
    return counts;
}

// The server of the MariaDB variant, for a connection string of our own.
QString serverPart()
{
    // A socket in the shared server's string wins; otherwise host and port are used.
    const ConnectionSpec spec = ConnectionSpec::parse(qEnvironmentVariable("CLUB_TEST_MARIADB"), QString(), QStringLiteral("MariaDB"));
    return spec.socket.isEmpty() ? QStringLiteral("Provider=MariaDB;Server=%1;Port=%2").arg(spec.server).arg(spec.port)
                                 : QStringLiteral("Provider=MariaDB;Socket=%1").arg(spec.socket);
}

bool mariaDatabaseExists(ClubDb &db, const QString &name)
{
    // The name is bound as a parameter, not pasted into the SQL.
    return db.RecordExists(QStringLiteral("select schema_name from information_schema.schemata where schema_name = ?"), {name});
}

} // namespace

void TestClubDb::iniKeepsItsModeOrIsTheOwnersOnly_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<uint>("modeAfter");
    // one the club's administrator made group-readable for the programs' users keeps its mode
    QTest::newRow("there before, 0644") << true << 0644u;
    // A connect.ini that clubdb creates itself is readable by its owner only.
    QTest::newRow("made by clubdb") << false << 0600u;
}

void TestClubDb::iniKeepsItsModeOrIsTheOwnersOnly()
{
    if (!onSqlite())
        QSKIP("the SQLite variant covers it");
    QFETCH(bool, existing);
    QFETCH(uint, modeAfter);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("shared/connect.ini"));
    QByteArray before;
    if (existing) {
        QVERIFY(QDir().mkpath(QFileInfo(ini).absolutePath()));
        // CRLF line ends, as clubdb writes them, so the expected bytes compare exactly.
        before = "[connect]\r\nflc=2\r\n";
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
        QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0644) == 0);
    }
    const Run run = clubdb({QStringLiteral("--ini"), ini, dir.filePath(QStringLiteral("shared/club.db"))});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(ini).constData(), &st) == 0);
    QCOMPARE(uint(st.st_mode & 07777), modeAfter);
    // An existing ini keeps its bytes and gains the connectstring line; a new one also gets the
    // section header. The data source is club.db because the database sits beside the ini.
    QCOMPARE(bytesOf(ini), (existing ? before : QByteArray("[connect]\r\n")) + "connectstring=Provider=SQLite;Data Source=club.db\r\n");
}

void TestClubDb::refusesAnExistingDatabase()
{
    CLUB_REQUIRE_ENGINE();
    TestDb t(true);
    // Row counts, and on SQLite the raw bytes too, are taken before the run so the refusal can be
    // shown to change nothing.
    const QMap<QString, int> before = rowCounts(t.db());
    QString target = t.connectString();
    QByteArray fileBefore;
    // On SQLite the target is given as the file's path, not as a connect string.
    if (onSqlite()) {
        target = t.db().spec().file;
        fileBefore = bytesOf(target);
    }
    const Run run = clubdb({QStringLiteral("--demo"), target});
    // Exit code 1 is a refusal or failure, as distinct from the nonzero codes of a misuse.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("already exists; give --force to replace it")), qPrintable(run.err));
    QCOMPARE(rowCounts(t.db()), before);
    if (onSqlite())
        QCOMPARE(bytesOf(target), fileBefore);
}

void TestClubDb::failureHalfWayLeavesNothing()
{
    CLUB_REQUIRE_ENGINE();
    if (onSqlite()) {
        // the disk fills while the schema goes in: the file, its -wal and -shm, and the
        // folders made for it and for connect.ini go again
        const QString db = m_dir.filePath(QStringLiteral("full/data/club.db"));
        const QString ini = m_dir.filePath(QStringLiteral("full/connect.ini"));
        // A 96 KiB file-size limit makes writes past it fail with EFBIG, as on a full disk. The
        // limit applies to each file on its own.
        const Run failed = clubdb({QStringLiteral("--demo"), QStringLiteral("--ini"), ini, db}, 96 * 1024);
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.contains(QStringLiteral("removed what this run had made")), qPrintable(failed.err));
        // The whole full folder must be gone, since this run made both full and full/data.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("full"))));
        // and the next run, with room, does not find a half-built file in its way
        const Run next = clubdb({QStringLiteral("--demo"), QStringLiteral("--ini"), ini, db});
        QVERIFY2(next.exitCode == 0, qPrintable(next.err));
        return;
    }
    // A login that may create databases but no views: the tables go in, the first view fails.
    ManualClock clock(QDateTime::currentDateTime());
    // The MariaDB branch needs an admin connection on the shared server to create the limited
    // login and to clean up after it.
    auto admin = ClubDb::open(qEnvironmentVariable("CLUB_TEST_MARIADB"), QString(), clock, QStringLiteral("MariaDB"));
    // The pid keeps test processes that run at the same time apart.
    const QString name = QStringLiteral("clubpart_%1").arg(QCoreApplication::applicationPid());
    // Drops a login left by an earlier run that ended before its cleanup.
    admin->ExecSql(QStringLiteral("drop user if exists 'clubpart'@'localhost'"));
    admin->ExecSql(QStringLiteral("create user 'clubpart'@'localhost' identified by 'Part-1'"));
    admin->ExecSql(QStringLiteral("grant create, drop, select, insert, update, delete, index, alter on `%1`.* to 'clubpart'@'localhost'").arg(name));
    const QString target = serverPart() + QStringLiteral(";Database=%1;User ID=clubpart;Password=Part-1").arg(name);
    const Run failed = clubdb({QStringLiteral("--demo"), target});
    // Checked before cleanup, since cleanup drops the database either way. The cleanup runs before
    // the checks, because a failing QCOMPARE returns early.
    const bool leftBehind = mariaDatabaseExists(*admin, name);
    admin->ExecSql(QStringLiteral("drop database if exists `%1`").arg(name));
    admin->ExecSql(QStringLiteral("drop user 'clubpart'@'localhost'"));
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.err.contains(QStringLiteral("removed what this run had made")), qPrintable(failed.err));
    // The password given in the connect string must not appear in the error.
    QVERIFY(!failed.err.contains(QStringLiteral("Part-1")));
    QVERIFY(!leftBehind);
}

void TestClubDb::upgradeAddsTheMissingIndexes()
{
    CLUB_REQUIRE_ENGINE();
    TestDb t(true);
    ClubDb &db = t.db();
    const QList<clubschema::IndexStatement> schema = clubschema::schemaIndexes(db.engine());
    // With more than three indexes the positions 0, size/2 and size-1 below differ: for example, 8
    // indexes give 0, 4 and 7.
    QVERIFY(schema.size() > 3);
    QVERIFY(clubschema::missingIndexes(db).isEmpty());
    QStringList notices;
    clubschema::reportMissingIndexes(db, [&notices](const QString &line) { notices.append(line); });
    QVERIFY(notices.isEmpty());

    // an older club database: rows, and some of today's indexes not there yet
    db.ExecSql(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fsdstate) values ('X1', 'V01', '', '')"));
    // The row inserted above lets the count comparisons show that the upgrade keeps data.
    QStringList dropped;
    for (const qsizetype i : {qsizetype(0), schema.size() / 2, schema.size() - 1}) {
        const clubschema::IndexStatement &index = schema.at(i);
        // MariaDB's drop index needs the table, SQLite's takes the index name alone.
        db.ExecSql(db.engine() == Engine::MariaDB ? QStringLiteral("drop index %1 on %2").arg(index.name, index.table)
                                                  : QStringLiteral("drop index %1").arg(index.name));
        dropped.append(index.name);
    }
    const QMap<QString, int> before = rowCounts(db);
    clubschema::reportMissingIndexes(db, [&notices](const QString &line) { notices.append(line); });
    // All missing indexes come in one notice, which names every dropped index and the command that
    // adds them.
    QCOMPARE(notices.size(), 1);
    for (const QString &name : dropped)
        QVERIFY2(notices.first().contains(name), qPrintable(notices.first()));
    QVERIFY2(notices.first().contains(QStringLiteral("clubdb --upgrade")), qPrintable(notices.first()));

    // SQLite is addressed by file path, MariaDB by the TestDb's connect string.
    const QString target = onSqlite() ? db.spec().file : t.connectString();
    const Run first = clubdb({QStringLiteral("--upgrade"), target});
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    for (const QString &name : dropped)
        QVERIFY2(first.out.contains(QStringLiteral("added the index ") + name), qPrintable(first.out));
    QVERIFY(clubschema::missingIndexes(db).isEmpty());
    QCOMPARE(rowCounts(db), before);

    // A second upgrade must find nothing to add, print just the one line and leave the rows as
    // they are.
    const Run again = clubdb({QStringLiteral("--upgrade"), target});
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QCOMPARE(again.out, QStringLiteral("clubdb: every index of the schema is there; nothing to do\n"));
    QCOMPARE(rowCounts(db), before);
}

void TestClubDb::printUpgradeGuardsEachIndex_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("guard"); // %1 the index, %2 its table
    QTest::newRow("sqlserver") << "sqlserver"
                               << "if not exists (select * from sys.indexes where name = '%1' and object_id = object_id('%2'))\n    create ";
    QTest::newRow("mariadb") << "mariadb" << "index if not exists %1 on %2 ";
    QTest::newRow("sqlite") << "sqlite" << "index if not exists %1 on %2 ";
}

void TestClubDb::printUpgradeGuardsEachIndex()
{
    if (!onSqlite())
        QSKIP("the SQLite variant covers it");
    QFETCH(QString, engine);
    QFETCH(QString, guard);
    const Run run = clubdb({QStringLiteral("--print-upgrade"), engine});
    QCOMPARE(run.exitCode, 0);
    const QMap<QString, Engine> engines{{QStringLiteral("sqlite"), Engine::SQLite},
                                        {QStringLiteral("mariadb"), Engine::MariaDB},
                                        {QStringLiteral("sqlserver"), Engine::SqlServer}};
    // Only the three keys of the data rows are looked up, so the map always has the engine.
    const auto indexes = clubschema::schemaIndexes(engines.value(engine));
    QVERIFY(!indexes.isEmpty());
    for (const clubschema::IndexStatement &index : indexes)
        QVERIFY2(run.out.contains(guard.arg(index.name, index.table)), qPrintable(index.name));
    // The upgrade script creates indexes only, never tables.
    QVERIFY(!run.out.contains(QLatin1String("create table")));
}

// --upgrade and --summary look at their target read-only first: what holds no club database is
// refused by name and left byte for byte, while a club database is still summed up.
void TestClubDb::lookRefusesAndLeavesTheTarget_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // "": none, the club database is summed up
    // Each of the three refused targets is tried with both options, which gives six rows; the club
    // database row makes seven.
    const struct
    {
        const char *target, *kind, *refusal;
    } refused[] = {{"another program's SQLite file", "sqlite", "holds no club database"},
                   {"an empty file", "empty", "is empty: it holds no club database"},
                   {"a file that is no database", "text", "is not an SQLite database"}};
    // Only --summary gets the club-database row; the other cases cover what happens when --upgrade
    // meets a club database.
    for (const char *option : {"--upgrade", "--summary"})
        for (const auto &r : refused)
            QTest::addRow("%s, %s", option, r.target) << option << r.kind << r.refusal;
    QTest::newRow("--summary, a club database") << "--summary" << "club" << "";
}

void TestClubDb::lookRefusesAndLeavesTheTarget()
{
    if (!onSqlite())
        QSKIP("the SQLite variant covers it");
    QFETCH(QString, option);
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("target.db"));
    if (kind == QLatin1String("sqlite")) {
        // written by another program, in SQLite's own journal mode
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        // A named connection keeps this from clashing with any default connection. It uses
        // SQLite's default rollback journal, not WAL.
        c.setDatabaseName(file);
        QVERIFY(c.open());
        QVERIFY(QSqlQuery(c).exec(QStringLiteral("create table notes (line text)")));
        QVERIFY(QSqlQuery(c).exec(QStringLiteral("insert into notes values ('kept')")));
        c.close();
        // The handle is released before removeDatabase; otherwise Qt warns that the connection is
        // still in use.
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    } else if (kind == QLatin1String("club")) {
        QCOMPARE(clubdb({QStringLiteral("--demo"), file}).exitCode, 0);
    } else {
        // The empty kind leaves a zero-byte file. The text kind gets 200 copies of one line, so
        // the file holds plain text but no database.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            f.write(QByteArray("the bar's price list, not a database\n").repeated(200));
    }
    const QByteArray before = bytesOf(file);

    const Run run = clubdb({option, file});
    // The bytes must be unchanged even when --summary succeeds on a club database.
    QCOMPARE(bytesOf(file), before);
    if (refusal.isEmpty()) {
        QVERIFY2(run.exitCode == 0 && run.out.contains(QStringLiteral("Rows per table:\n  zy_room")), qPrintable(run.err));
        return;
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(file) && run.err.contains(refusal), qPrintable(run.err));
    // Only the target remains in the folder: no -wal, -shm or journal file was left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("target.db")});
}

void TestClubDb::upgradeTellsEachIndexAsItStands()
{
    CLUB_REQUIRE_ENGINE();
    TestDb t(true);
    ClubDb &db = t.db();
    // an older club database: a plain index missing, and a unique one that its rows break
    const QStringList dropped{QStringLiteral("ix_sms_mess_fstate_fdatetime"), QStringLiteral("ux_zy_room_fh")};
    // Dropping the unique index lets a duplicate fh in, which then keeps --upgrade from creating
    // that index again.
    db.ExecSql(db.engine() == Engine::MariaDB ? QStringLiteral("drop index ix_sms_mess_fstate_fdatetime on sms_mess")
                                              : QStringLiteral("drop index ix_sms_mess_fstate_fdatetime"));
    db.ExecSql(db.engine() == Engine::MariaDB ? QStringLiteral("drop index ux_zy_room_fh on zy_room")
                                              : QStringLiteral("drop index ux_zy_room_fh"));
    // fh of the lowest fid; inserting it again as room X99 makes two rows share it.
    const QString fh = db.GetSqlValue(QStringLiteral("select fh from zy_room order by fid"));
    QVERIFY(!fh.isEmpty());
    // fh is bound as a parameter, so its value needs no quoting.
    db.ExecSql(QStringLiteral("insert into zy_room (froomname, fh) values (?, ?)"), {QStringLiteral("X99"), fh});

    const Run run = clubdb({QStringLiteral("--upgrade"), onSqlite() ? db.spec().file : t.connectString()});
    // the index that stands was told before the one that failed
    QCOMPARE(run.exitCode, 1);
    // Stdout holds only the index that could be added. The unique one fails, which gives exit code
    // 1 and its name on stderr.
    QCOMPARE(run.out, QStringLiteral("clubdb: added the index ix_sms_mess_fstate_fdatetime\n"));
    QVERIFY2(run.err.contains(QStringLiteral("ux_zy_room_fh")), qPrintable(run.err));
    // Exactly one index, the unique one, is still missing after the partial upgrade.
    QCOMPARE(clubschema::missingIndexes(db).size(), 1);
}

void TestClubDb::unwritableTargetIsNamed_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("folder"); // the folder is not the user's; else the file is read-only
    QTest::addColumn<QString>("cause");
    // %1 is the folder in the folder case and the file in the read-only case.
    const QString folderCause = QStringLiteral("cannot be opened: this user may not write its folder %1, where SQLite must make the -wal and -shm files");
    QTest::newRow("--summary, a folder the user may not write") << "--summary" << true << folderCause;
    QTest::newRow("--upgrade, a folder the user may not write") << "--upgrade" << true << folderCause;
    QTest::newRow("--upgrade, a read-only file")
        << "--upgrade" << false << QStringLiteral("can be read but not written: this user may not write %1; give it the owner or mode");
}

void TestClubDb::unwritableTargetIsNamed()
{
    if (!onSqlite())
        QSKIP("the SQLite variant covers it");
    // Giving the file and the folder to different users takes chown, which needs the superuser.
    if (::geteuid() != 0)
        QSKIP("a file and folder of two users take the superuser to make");
    QFETCH(QString, option);
    QFETCH(bool, folder);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("club.db"));
    QCOMPARE(clubdb({QStringLiteral("--demo"), file}).exitCode, 0);
    {
        // an index of a later release is missing: the upgrade has work to do
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        c.setDatabaseName(file);
        QVERIFY(c.open());
        // With an index missing, --upgrade must open the file for writing, so its permission
        // checks are reached.
        QVERIFY(QSqlQuery(c).exec(QStringLiteral("drop index ix_sms_mess_fstate_fdatetime")));
        c.close();
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
    }
    const uint user = AsPlainUser::uid();
    // Mode 0755: others may enter and read the folder but not create files in it.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    if (folder) {
        // The folder stays root's at 0755, so the plain user can write the file but cannot make
        // the -wal and -shm files beside it.
        QVERIFY(::chown(QFile::encodeName(file).constData(), user, user) == 0); // the file is the user's, the folder not
    } else {
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), user, user) == 0);
        // The file stays root's at mode 0644, so the plain user can read it but not write it,
        // although the folder is theirs.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0); // the folder is the user's, the file not
    }
    const QByteArray before = bytesOf(file);

    // The plain user runs clubdb, so root's permissions do not mask the failure.
    const Run run = clubdb({option, file}, RLIM_INFINITY, user);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(cause.arg(folder ? dir.path() : file)), qPrintable(run.err));
    // A permission problem must not be reported as a file that holds no club database.
    QVERIFY2(!run.err.contains(QStringLiteral("holds no club database")), qPrintable(run.err));
    QCOMPARE(bytesOf(file), before);
}

void TestClubDb::unreachableServerNamesTheDatabase_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("create") << "--demo";
    QTest::newRow("--summary") << "--summary";
    QTest::newRow("--upgrade") << "--upgrade";
}

void TestClubDb::unreachableServerNamesTheDatabase()
{
    if (!onSqlite())
        QSKIP("the SQLite variant covers it: no server answers");
    QFETCH(QString, option);
    // nothing listens on port 1
    const Run run = clubdb({option, QStringLiteral("Provider=MariaDB;Server=127.0.0.1;Port=1;Database=club;User ID=club;Password=s3cret")});
    // Every mode, the create as well as --summary and --upgrade, must fail on the unreachable
    // server with exit code 1.
    QCOMPARE(run.exitCode, 1);
    // The prefix names the engine, the host and port, and the database.
    QVERIFY2(run.err.startsWith(QStringLiteral("clubdb: MariaDB on 127.0.0.1:1, database club: ")), qPrintable(run.err));
    // "database )" would show an empty database name. The password must not leak either.
    QVERIFY2(!run.err.contains(QStringLiteral("database )")) && !run.err.contains(QStringLiteral("s3cret")), qPrintable(run.err));
}

void TestClubDb::iniOnAFullDiskIsLeftAsItWas_data()
{
    QTest::addColumn<bool>("inPlace"); // the folder is the administrator's, the file the operator's
    QTest::newRow("replaced in one step") << false;
    QTest::newRow("written in place") << true;
}

void TestClubDb::iniOnAFullDiskIsLeftAsItWas()
{
    if (!onSqlite())
        QSKIP("the SQLite variant covers it");
    QFETCH(bool, inPlace);
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("a full disk takes the superuser to mount");
    // nearly a page: the connection string needs a second one, which the disk does not have
    const QString ini = disk.filePath(QStringLiteral("connect.ini"));
    // The header lines, "; ", 4070 dashes and CRLF add up to 4092 bytes, four short of a 4096-byte
    // page.
    const QByteArray before = "[connect]\r\nflc=2\r\n; " + QByteArray(4070, '-') + "\r\n";
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // The filler takes every page left on the tmpfs, so the ini cannot grow or get a copy beside
    // it.
    QVERIFY(disk.fill());
    // the database on a disk with room, in a folder of the operator's
    QTemporaryDir data;
    const QString db = data.filePath(QStringLiteral("club.db"));
    // In place, the operator is the plain user: they own the ini but not the mount's root-owned
    // folder, so the file must be written where it is. As root the folder is writable too, which
    // lets the file be replaced in one step.
    const uint operatorUid = inPlace ? AsPlainUser::uid() : ::geteuid();
    // The data folder goes to the operator so clubdb can create the database there.
    QVERIFY(::chown(QFile::encodeName(data.path()).constData(), operatorUid, operatorUid) == 0);
    QVERIFY(::chown(QFile::encodeName(ini).constData(), operatorUid, operatorUid) == 0);

    const Run run = clubdb({QStringLiteral("--demo"), QStringLiteral("--ini"), ini, db}, RLIM_INFINITY, operatorUid);
    QCOMPARE(run.exitCode, 1);
    // The error names the ini, and stdout must not claim that the connectstring was written.
    QVERIFY2(run.err.contains(QStringLiteral("Unable to write to ") + ini), qPrintable(run.err));
    QVERIFY2(!run.out.contains(QStringLiteral("wrote connectstring")), qPrintable(run.out));
    QCOMPARE(bytesOf(ini), before);
    // The database, made before the ini write failed, must be removed again.
    QVERIFY(!QFileInfo::exists(db)); // what the run made went again
}

// A QCoreApplication without a GUI, which is what Q_COREAPP_STARTUP_FUNCTION hooks need to run.
QTEST_GUILESS_MAIN(TestClubDb)
#include "tst_clubdb.moc"
