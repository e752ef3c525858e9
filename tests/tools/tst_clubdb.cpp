#include "clubDb.h"
#include "iniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run clubdb(const QStringList &arguments);

    QTemporaryDir m_dir;
};

TestClubDb::Run TestClubDb::clubdb(const QStringList &arguments)
{
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(QStringLiteral(CLUBDB_PATH), arguments);
    Run run;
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

    QTest::newRow("beside connect.ini") << "same/connect.ini" << "same/club.db" << "club.db";
    QTest::newRow("below connect.ini") << "below/connect.ini" << "below/data/club.db" << "data/club.db";
    QTest::newRow("a name starting with dots is still inside") << "dots/connect.ini" << "dots/..club.db" << "..club.db";
    QTest::newRow("a sibling folder") << "apart/bin/connect.ini" << "apart/data/club.db" << "";
    QTest::newRow("above connect.ini") << "above/bin/connect.ini" << "above/club.db" << "";
}

void TestClubDb::dataSourceOfConnectIni()
{
    QFETCH(QString, ini);
    QFETCH(QString, db);
    QFETCH(QString, dataSource);
    QVERIFY(m_dir.isValid());

    const Run run = clubdb({QStringLiteral("--ini"), ini, db});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(QFileInfo(m_dir.filePath(db)).isFile());
    const QString expected = dataSource.isEmpty() ? QFileInfo(m_dir.filePath(db)).absoluteFilePath() : dataSource;
    const QString connectString = IniFile(m_dir.filePath(ini)).read(QStringLiteral("connect"), QStringLiteral("connectstring"));
    QCOMPARE(connectString, QStringLiteral("Provider=SQLite;Data Source=") + expected);

    // A program beside that connect.ini finds the very file.
    QCOMPARE(ConnectionSpec::parse(connectString, QFileInfo(m_dir.filePath(ini)).absolutePath(), QString()).file,
             QFileInfo(m_dir.filePath(db)).absoluteFilePath());
}

void TestClubDb::databaseIsTheOwnersOnly()
{
    QVERIFY(m_dir.isValid());
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                               | QFileDevice::WriteUser;
    const QString file = m_dir.filePath(QStringLiteral("private/club.db"));
    QVERIFY2(clubdb({QStringLiteral("--demo"), file}).exitCode == 0, "created");
    QCOMPARE(QFile::permissions(file), ownerOnly);

    // A file everyone may read, replaced with --force, comes back the owner's only.
    QVERIFY(QFile::setPermissions(file, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY2(clubdb({QStringLiteral("--force"), file}).exitCode == 0, "replaced");
    QCOMPARE(QFile::permissions(file), ownerOnly);
}

void TestClubDb::printSchemaNamesItsEngine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("known");

    QTest::newRow("sqlite") << "sqlite" << true;
    QTest::newRow("mariadb") << "mariadb" << true;
    QTest::newRow("sqlserver in capitals") << "SQLServer" << true;
    QTest::newRow("another name for SQL Server") << "mssql" << false;
    QTest::newRow("empty") << "" << false;
}

void TestClubDb::printSchemaNamesItsEngine()
{
    QFETCH(QString, engine);
    QFETCH(bool, known);

    const Run run = clubdb({QStringLiteral("--print-schema"), engine});
    if (known) {
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("create table zy_room")));
        return;
    }
    QVERIFY(run.exitCode > 0);
    QVERIFY(run.out.isEmpty());
    for (const char *accepted : {"sqlite", "mariadb", "sqlserver"})
        QVERIFY2(run.err.contains(QLatin1String(accepted)), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestClubDb)
#include "tst_clubdb.moc"
