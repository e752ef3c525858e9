/*
 * Runs the database test binary as a child process with the MariaDB engine chosen and the server
 * either unset or pointed at an unreachable socket, with the require flag on or off. Each run must
 * end with the row's exit code, print the row's phrase and print no PASS.
 */
#include <QProcess>
#include <QTest>

// A database test's MariaDB variant without a server that answers ends before any case, as
// skipped (77) for ctest, or as failed where scripts/test requires the server.
class TestEngineGate : public QObject
{
    Q_OBJECT
private slots:
    void unreachableServer_data();
    void unreachableServer();
};

void TestEngineGate::unreachableServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    // The socket's directory does not exist, so no server can answer there.
    const QString bogus = QStringLiteral("Provider=MariaDB;Socket=/nonexistent/club.sock;User ID=root");
    QTest::newRow("no server named") << QString() << false << 77 << QStringLiteral("SKIP: ");
    QTest::newRow("server does not answer") << bogus << false << 77 << QStringLiteral("does not answer");
    QTest::newRow("no server named, required") << QString() << true << 1 << QStringLiteral("FAIL: ");
    QTest::newRow("server does not answer, required") << bogus << true << 1 << QStringLiteral("does not answer");
}

void TestEngineGate::unreachableServer()
{
    QFETCH(QString, server);
    QFETCH(bool, required);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CLUB_TEST_ENGINE"), QStringLiteral("mariadb"));
    // Both are removed first, so the caller's own settings cannot leak into rows that leave them
    // unset.
    env.remove(QStringLiteral("CLUB_TEST_MARIADB"));
    env.remove(QStringLiteral("CLUB_TEST_REQUIRE_MARIADB"));
    if (!server.isEmpty())
        env.insert(QStringLiteral("CLUB_TEST_MARIADB"), server);
    if (required)
        env.insert(QStringLiteral("CLUB_TEST_REQUIRE_MARIADB"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DATABASE_TEST_PATH), {});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // For example, the row "server does not answer, required" expects exit code 1.
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY2(out.contains(says), qPrintable(out));
    QVERIFY2(!out.contains(QStringLiteral("PASS")), qPrintable(out)); // no case ran
}

QTEST_GUILESS_MAIN(TestEngineGate)
#include "tst_enginegate.moc"
