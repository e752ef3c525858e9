/*
 * Runs clubstartup::openClubDatabase against a connect.ini in a fresh temporary folder. The rows
 * leave the file out, leave connectstring out, or name a missing file, an unknown provider or an
 * unreachable server. Every row must fail with exactly one prompt carrying the fixed club caption
 * and text, plus a detail that holds the row's Chinese reason and never the password.
 */
#include "clubStartup.h"
#include "iniFile.h"
#include "manualClock.h"
#include "scriptedPrompter.h"

#include <QTemporaryDir>
#include <QTest>

// What the operator sees when a program cannot reach the club database: the club's message,
// and under it the reason in Chinese, never the password.
class TestClubStartup : public QObject
{
    Q_OBJECT
private slots:
    void reasonUnderTheMessage_data();
    void reasonUnderTheMessage();
};

void TestClubStartup::reasonUnderTheMessage_data()
{
    QTest::addColumn<bool>("writeIni");
    QTest::addColumn<QString>("connectString");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no connect.ini") << false << QString() << QStringLiteral("找不到配置文件");
    QTest::newRow("no connectstring") << true << QString() << QStringLiteral("中没有 connectstring");
    QTest::newRow("wrong Data Source") << true << QStringLiteral("Provider=SQLite;Data Source=nothere.db")
                                       << QStringLiteral("数据库文件不存在");
    QTest::newRow("unknown provider") << true << QStringLiteral("Provider=Jet;Data Source=x.mdb")
                                      << QStringLiteral("不认识的数据库类型");
    // A socket path that does not exist makes the server unreachable without touching the network.
    QTest::newRow("server down") << true
                                 << QStringLiteral("Provider=MariaDB;Socket=/nonexistent/club.sock;Database=club;"
                                                   "User ID=club;Password=Secret-99")
                                 << QStringLiteral("无法连接数据库服务器");
}

void TestClubStartup::reasonUnderTheMessage()
{
    QFETCH(bool, writeIni);
    QFETCH(QString, connectString);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    // With writeIni false no file exists at all; the "no connectstring" row writes an empty value,
    // which must read as none.
    if (writeIni)
        ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), connectString);
    ManualClock clock(QDateTime::currentDateTime());
    ScriptedPrompter prompter;
    QVERIFY(!clubstartup::openClubDatabase(ini, clock, prompter, QStringLiteral("SQLOLEDB")));
    QCOMPARE(prompter.shown.size(), 1);
    const Prompter::Message &m = prompter.shown.first();
    QCOMPARE(m.caption, QStringLiteral("系统提示"));
    QCOMPARE(m.text, QStringLiteral("连接数据库失败，请检查连接配置！"));
    QVERIFY2(m.detail.contains(reason), qPrintable(m.detail));
    // Only the server row holds this password, so the check has teeth there alone.
    QVERIFY(!m.detail.contains(QLatin1String("Secret-99")));
}

QTEST_GUILESS_MAIN(TestClubStartup)
#include "tst_clubstartup.moc"
