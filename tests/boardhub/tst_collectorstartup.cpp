#include "scriptedPrompter.h"
#include "hubFixture.h"
#include "tfmmain.h"
#include "asPlainUser.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <unistd.h>

// Start-up of the collector from connect.ini, and its main window.
class TestCollectorStartup : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void onlyTheConnectionString();
    void collectionAndAutomaticAssignment();
    void autocjOnlyExactlyOne();
    void emptyReminderKeyIsOff();
    void badConnectionStringEnds_data();
    void badConnectionStringEnds();
    void secondCollectorOnThePortEnds();
    void missingServerDatabaseIsNamed();
    void missingIndexIsToldInTheLog();
    void collectionButtons();
    void startingByHandOnATakenPort();
    void unwritableDatabaseIsToldAtStart_data();
    void unwritableDatabaseIsToldAtStart();
    void tickBoxGivesTheReason();
    void windowHideShowAndEnd();
    void staffTickFaultToldOncePerOutage_data();
    void staffTickFaultToldOncePerOutage();
};

namespace {
void expectStartupMessage(const ScriptedPrompter &p)
{
    QCOMPARE(p.shown.size(), 1);
    QCOMPARE(p.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(p.shown.first().text, QStringLiteral("连接数据库失败，请检查连接配置！"));
    QCOMPARE(p.shown.first().buttons, Prompter::Buttons::OkCancel);
    QCOMPARE(p.shown.first().icon, Prompter::Icon::Critical);
}
// The collection port on loopback: a free one, or the one given.
CollectorPorts loopback(quint16 port = 0)
{
    CollectorPorts ports;
    ports.listenAddress = QHostAddress::LocalHost;
    ports.listenPort = port;
    return ports;
}

// connect.ini beside the test database, naming it.
IniFile iniFor(TestDb &t)
{
    IniFile ini(t.dir() + QStringLiteral("/connect.ini"));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), t.connectString());
    return ini;
}
} // namespace

void TestCollectorStartup::onlyTheConnectionString()
{
    HubFixture f(QStringList{});
    QVERIFY(f.started);
    QVERIFY(!f.hub->collecting());
    QCOMPARE(f.log.lines, QStringList{QStringLiteral("开启技师自动下班以及自动圈牌")});
    const HubSettings &s = f.hub->context().settings;
    QCOMPARE(s.fcz1, QStringLiteral("1"));
    QCOMPARE(s.fcz2, QStringLiteral("1"));
    QCOMPARE(s.zbxbtime, QStringLiteral("22:00:00"));
    QCOMPARE(s.wbxbtime, QStringLiteral("23:59:59"));
    QCOMPARE(s.ftqxd, QStringLiteral("0"));
    // options of the demo club: 否 → not re-sequenced; the rest as they stand
    QCOMPARE(s.fczpb, QStringLiteral("0"));
    QCOMPARE(s.flzgz, QStringLiteral("大轮牌"));
    QCOMPARE(s.fkfsb, QStringLiteral("1"));
    QCOMPARE(s.fhxm, QStringLiteral("是"));
    QVERIFY(f.hub->Timer1.isActive());
    QVERIFY(!f.hub->Timer2.isActive());
    QVERIFY(f.hub->Timer3.isActive());
}

void TestCollectorStartup::collectionAndAutomaticAssignment()
{
    HubFixture f({QStringLiteral("autocj=1"), QStringLiteral("autolp=1")});
    QVERIFY(f.started);
    QVERIFY(f.hub->collecting());
    QCOMPARE(f.log.lines, (QStringList{QStringLiteral("数据采集已开启"), QStringLiteral("开启技师自动下班以及自动圈牌"),
                                       QStringLiteral("开启缺技师时系统自动安排技师")}));
}

void TestCollectorStartup::autocjOnlyExactlyOne()
{
    HubFixture f({QStringLiteral("autocj=是"), QStringLiteral("autolp=2")});
    QVERIFY(f.started);
    QVERIFY(!f.hub->collecting());
    QCOMPARE(f.log.lines.size(), 1);
}

void TestCollectorStartup::emptyReminderKeyIsOff()
{
    HubFixture f({QStringLiteral("fcz1=")});
    QCOMPARE(f.hub->context().settings.fcz1, QString());
    QCOMPARE(f.hub->context().settings.fcz2, QStringLiteral("1"));
}

void TestCollectorStartup::badConnectionStringEnds_data()
{
    QTest::addColumn<QString>("connectString");
    QTest::newRow("missing file") << "Provider=SQLite;Data Source=nosuch.db";
    QTest::newRow("unknown provider") << "Provider=Jet;Data Source=club.mdb";
    QTest::newRow("empty") << "";
    QTest::newRow("server not there") << "Provider=MariaDB;Server=127.0.0.1;Port=1;Database=club;User ID=u;Password=p";
}

void TestCollectorStartup::badConnectionStringEnds()
{
    QFETCH(QString, connectString);
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), connectString);
    ini.write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));
    ManualClock clock(QDateTime(QDate(2026, 12, 12), QTime(2, 30)));
    MemoryLog log;
    ScriptedPrompter prompter;
    prompter.defaultAnswer = Prompter::Answer::Cancel;
    Collector hub(clock, prompter, log, loopback());
    QVERIFY(!hub.FormCreate(ini));
    expectStartupMessage(prompter);
    QVERIFY(!hub.collecting());
    QVERIFY(log.lines.isEmpty());
    // the shift swap, already ticking, does nothing for a collector that is ending
    hub.Timer3Timer();
    QVERIFY(hub.Timer3.isActive());
    QVERIFY(!hub.context().hasDb());
}

void TestCollectorStartup::secondCollectorOnThePortEnds()
{
    HubFixture first;
    QVERIFY(first.hub->collecting());
    MemoryLog log;
    ScriptedPrompter prompter;
    Collector second(first.t.clock(), prompter, log, loopback(first.hub->boundPort()));
    QVERIFY(!second.FormCreate(IniFile(first.iniPath)));
    expectStartupMessage(prompter);
    // the staff read why in Chinese, not Qt's English socket error
    QVERIFY2(prompter.shown.first().detail.contains(QStringLiteral("已被占用")), qPrintable(prompter.shown.first().detail));
}

void TestCollectorStartup::missingServerDatabaseIsNamed()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server's own case");
    // the server is there, the database is not: the operator is told so, not to check the server
    const QString connectString = qEnvironmentVariable("CLUB_TEST_MARIADB") + QStringLiteral(";Database=clubnosuch_db");
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), connectString);
    ManualClock clock(QDateTime(QDate(2026, 12, 12), QTime(14, 0)));
    MemoryLog log;
    ScriptedPrompter prompter;
    Collector hub(clock, prompter, log);
    QVERIFY(!hub.FormCreate(ini));
    expectStartupMessage(prompter);
    QVERIFY2(prompter.shown.first().detail.startsWith(QStringLiteral("数据库 clubnosuch_db 不存在（MariaDB ")),
             qPrintable(prompter.shown.first().detail));
}

void TestCollectorStartup::missingIndexIsToldInTheLog()
{
    // an older club database: the collector runs, and says once what clubdb would add
    TestDb t(true);
    t.db().ExecSql(t.engine() == Engine::MariaDB ? QStringLiteral("drop index ix_zy_xfclient_fxfdid_froomname_fygid on zy_xfclient")
                                                 : QStringLiteral("drop index ix_zy_xfclient_fxfdid_froomname_fygid"));
    MemoryLog log;
    ScriptedPrompter prompter;
    Collector hub(t.clock(), prompter, log, loopback());
    QVERIFY(hub.FormCreate(iniFor(t)));
    QCOMPARE(log.lines.size(), 2);
    QVERIFY2(log.lines.first().contains(QStringLiteral("ix_zy_xfclient_fxfdid_froomname_fygid")), qPrintable(log.lines.first()));
    QVERIFY2(log.lines.first().contains(QStringLiteral("clubdb --upgrade")), qPrintable(log.lines.first()));
    QCOMPARE(log.lines.last(), QStringLiteral("开启技师自动下班以及自动圈牌"));
    QVERIFY(prompter.shown.isEmpty());
}

void TestCollectorStartup::collectionButtons()
{
    HubFixture f(QStringList{});
    f.log.clear();
    f.hub->Button2Click();
    f.hub->Button3Click();
    f.hub->Button3Click();
    QVERIFY(f.hub->collecting());
    f.hub->Button2Click();
    QVERIFY(!f.hub->collecting());
    QCOMPARE(f.log.lines, (QStringList{QStringLiteral("数据采集关闭"), QStringLiteral("数据采集已开启"), QStringLiteral("数据采集已开启"),
                                       QStringLiteral("数据采集关闭")}));
}

void TestCollectorStartup::startingByHandOnATakenPort()
{
    // 开始采集 while another program holds the port: the operator reads why in Chinese, in the
    // program's error box; collection stays off.
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    TestDb t(true);
    ScriptedPrompter prompter;
    Tfmmain w(t.clock(), loopback(other.localPort()), &prompter);
    QVERIFY(w.FormCreate(iniFor(t)));
    QTRY_COMPARE(w.Memo1->toPlainText(), QStringLiteral("开启技师自动下班以及自动圈牌"));
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QCOMPARE(prompter.errors, QStringList{QStringLiteral("端口 %1 已被占用（另一个数据采集程序可能正在运行）").arg(other.localPort())});
    QVERIFY(!w.hub().collecting());
    QVERIFY(!w.hub().Timer2.isActive());
}

void TestCollectorStartup::windowHideShowAndEnd()
{
    TestDb t(true);
    ScriptedPrompter prompter;
    Tfmmain w(t.clock(), loopback(), &prompter);
    QVERIFY(w.FormCreate(iniFor(t)));
    w.showMaximized();
    QCOMPARE(w.windowTitle(), QStringLiteral("房态版数据采集"));
    QCOMPARE(w.Button3->text(), QStringLiteral("开始采集"));
    QTRY_COMPARE(w.Memo1->toPlainText(), QStringLiteral("开启技师自动下班以及自动圈牌"));
    QVERIFY(!w.Button8->isVisible());

    QTest::mouseClick(w.Button3, Qt::LeftButton);
    QVERIFY(w.hub().collecting());

    // a lamp button queues its commands for the board typed beside it
    w.Edit3->setText(QStringLiteral("601"));
    QTest::mouseClick(w.Button14, Qt::LeftButton);
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_yycmd")), 2);

    w.Button6->click(); // out of sight without a question; collection goes on
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QVERIFY(!w.isVisible());
    else
        QVERIFY(w.isMinimized()); // no tray to come back from
    QVERIFY(w.hub().collecting());
    w.N1->trigger();
    QVERIFY(w.isVisible());
    QVERIFY(w.isMaximized()); // back as it was, not shrunk to a normal window

    QSignalSpy ending(&w, &Tfmmain::ending);
    prompter.answers = {Prompter::Answer::Cancel};
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(prompter.shown.last().text, QStringLiteral("您确定要关闭数据采集吗？"));
    QCOMPARE(ending.size(), 0);

    prompter.answers = {Prompter::Answer::Ok};
    w.N3->trigger();
    QCOMPARE(prompter.shown.last().text, QStringLiteral("数据采集关闭将导致刷卡器无法使用，是否退出？"));
    QCOMPARE(ending.size(), 1);
    const qsizetype asked = prompter.shown.size();
    QVERIFY(w.close()); // ending: no second question
    QCOMPARE(prompter.shown.size(), asked);
}

// The staff tick every 5 seconds while the database is out of reach or refuses it: one box per
// outage with the reason in Chinese, also while the box is open; the log tells the fault once and
// its end once.
void TestCollectorStartup::staffTickFaultToldOncePerOutage_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("box");        // how the box begins
    QTest::addColumn<QString>("faultLine");  // the log's one line on the fault
    QTest::addColumn<QString>("backLine");   // and on its end
    QTest::newRow("table gone") << QStringLiteral("table") << QStringLiteral("数据库出错，详情见程序的控制台输出")
                                << QStringLiteral("数据库出错，详情见程序的控制台输出") << QStringLiteral("数据库连接已恢复");
    QTest::newRow("file removed") << QStringLiteral("file") << QStringLiteral("数据库文件不存在：")
                                  << QStringLiteral("数据库连接中断：数据库文件已不存在：") << QStringLiteral("数据库连接已恢复");
}

void TestCollectorStartup::staffTickFaultToldOncePerOutage()
{
    QFETCH(QString, fault);
    QFETCH(QString, box);
    QFETCH(QString, faultLine);
    QFETCH(QString, backLine);
    if (fault == QLatin1String("file") && TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    // the automatic assignment reads the waiting rotation lines at every tick
    HubFixture f({QStringLiteral("autocj=1"), QStringLiteral("autolp=1")});
    QVERIFY(f.started);
    f.hub->Timer1.stop(); // the test ticks itself
    f.hub->Timer3.stop();
    const QString file = f.hub->db().spec().file;
    auto lose = [&] {
        if (fault == QLatin1String("table")) {
            f.t.db().ExecSql(QStringLiteral("alter table zy_xfclient rename to zy_xfclient_away"));
            return;
        }
        f.t.db().ExecSql(QStringLiteral("pragma wal_checkpoint(truncate)"));
        QVERIFY(QFile::copy(file, file + QStringLiteral(".saved")));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);
    };
    auto restore = [&] {
        if (fault == QLatin1String("table")) {
            f.t.db().ExecSql(QStringLiteral("alter table zy_xfclient_away rename to zy_xfclient"));
            return;
        }
        QVERIFY(QFile::rename(file + QStringLiteral(".saved"), file));
        QTest::qWait(3100); // a lost database is tried again every few seconds
    };
    auto count = [&](const QString &part) {
        int n = 0;
        for (const QString &line : std::as_const(f.log.lines))
            n += line.startsWith(part) ? 1 : 0;
        return n;
    };
    f.hub->Timer1Timer();
    QCOMPARE(f.prompter.errors, QStringList());
    f.log.clear();

    lose();
    // the ticks that come while the box waits
    f.prompter.whileErrorOpen = [&] {
        f.hub->Timer1Timer();
        f.hub->Timer1Timer();
    };
    f.hub->Timer1Timer();
    f.prompter.whileErrorOpen = {};
    f.hub->Timer1Timer();
    f.hub->Timer1Timer();
    QCOMPARE(f.prompter.errors.size(), 1);
    QVERIFY2(f.prompter.errors.first().startsWith(box), qPrintable(f.prompter.errors.first()));
    QVERIFY(f.hub->Timer1.isActive());
    QCOMPARE(f.log.lines.size(), 1);
    QVERIFY2(f.log.lines.first().startsWith(faultLine), qPrintable(f.log.lines.join(QLatin1Char('\n'))));

    restore();
    f.hub->Timer1Timer();
    f.hub->Timer1Timer();
    QCOMPARE(f.prompter.errors.size(), 1);
    QCOMPARE(count(backLine), 1);

    // a new outage is a new box
    lose();
    f.hub->Timer1Timer();
    QCOMPARE(f.prompter.errors.size(), 2);
    QCOMPARE(count(faultLine), 2);
}

void TestCollectorStartup::unwritableDatabaseIsToldAtStart_data()
{
    QTest::addColumn<bool>("folder"); // the folder is the administrator's, else the side files another user's
    QTest::newRow("-wal and -shm of another user's program, read-only") << false;
    QTest::newRow("a folder the collector cannot write, the file its own") << true;
}

void TestCollectorStartup::unwritableDatabaseIsToldAtStart()
{
    QFETCH(bool, folder);
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    if (::geteuid() != 0)
        QSKIP("another user's files take the superuser to make");
    TestDb t(true);
    QTemporaryDir dir;
    t.db().ExecSql(QStringLiteral("pragma wal_checkpoint(truncate)"));
    const QString file = dir.filePath(QStringLiteral("club.db"));
    QVERIFY(QFile::copy(t.db().spec().file, file));
    const QString connectString = QStringLiteral("Provider=SQLite;Data Source=club.db");
    const QString ini = dir.filePath(QStringLiteral("connect.ini"));
    IniFile(ini).write(QStringLiteral("connect"), QStringLiteral("connectstring"), connectString);
    QStringList collectorsOwn{file, ini};
    std::unique_ptr<ClubDb> othersProgram;
    QString told;
    if (folder) {
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        told = QStringLiteral("数据库所在的文件夹不可写：") + dir.path();
    } else {
        // another user's program has the file open: the -wal and -shm are its, with the file's mode
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        othersProgram = ClubDb::open(connectString, dir.path(), t.clock());
        othersProgram->GetSqlValue(QStringLiteral("select count(*) from zy_room"));
        QVERIFY(QFileInfo::exists(file + QStringLiteral("-shm")));
        collectorsOwn.append(dir.path());
        told = QStringLiteral("数据库文件不可写：") + file + QStringLiteral("-wal");
    }
    const AsPlainUser plain(collectorsOwn);
    QVERIFY(plain.holds());
    if (folder) {
        // SQLite cannot even read the file: the start fails, naming the folder
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("start-up failed")));
        LoopbackCollector c(t.clock(), ini, connectString, {QStringLiteral("autocj=1")});
        QVERIFY(!c.started);
        expectStartupMessage(c.prompter);
        QVERIFY2(c.prompter.shown.first().detail.startsWith(told), qPrintable(c.prompter.shown.first().detail));
        return;
    }
    // the console says it too
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(told)));
    LoopbackCollector c(t.clock(), ini, connectString, {QStringLiteral("autocj=1")});
    QVERIFY(c.started); // the program starts, and says what is wrong
    c.hub->Timer1.stop();
    c.hub->Timer3.stop();
    auto count = [&](const QString &part) {
        return std::count_if(c.log.lines.cbegin(), c.log.lines.cend(), [&](const QString &l) { return l.contains(part); });
    };
    QCOMPARE(count(told), 1);

    // every request fails until it is put right, told once: no recovery between requests
    QCOMPARE(shown(c.request("602#3#20#0#2#")), QStringLiteral("f0# ２０号错误"));
    QTest::qWait(3100); // a lost database is tried again every few seconds
    QCOMPARE(shown(c.request("602#3#20#0#2#")), QStringLiteral("f0# ２０号错误"));
    QCOMPARE(shown(c.request("601#3#20#0#2#")), QStringLiteral("f0# ２０号错误"));
    QVERIFY2(count(QStringLiteral("数据库连接中断")) <= 1, qPrintable(c.log.lines.join(QLatin1Char('\n'))));
    QCOMPARE(count(QStringLiteral("数据库连接已恢复")), 0);
}

void TestCollectorStartup::tickBoxGivesTheReason()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    HubFixture f; // collecting
    QVERIFY(f.started);
    const QString file = f.hub->db().spec().file;
    f.hub->Timer1.stop(); // the staff tick comes when the test says
    f.t.db().ExecSql(QStringLiteral("pragma wal_checkpoint(truncate)"));
    QVERIFY(QFile::rename(file, file + QStringLiteral(".moved")));
    // a board finds the database gone first; the staff tick comes before the next try
    QCOMPARE(shown(f.request("602#3#20#0#2#")), QStringLiteral("f0# ２０号错误"));
    QVERIFY(f.hub->db().isLost());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("still out of reach")));
    f.hub->Timer1Timer();
    QCOMPARE(f.prompter.errors, QStringList{QStringLiteral("数据库仍无法连接：数据库文件已不存在：") + file});
}

QTEST_MAIN(TestCollectorStartup)
#include "tst_collectorstartup.moc"
