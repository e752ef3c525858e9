#include "asPlainUser.h"
#include "hubFixture.h"
#include "privateMariaDb.h"
#include "timeText.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>

// The board road under the faults a club meets: another program writing the embedded file, the
// file removed under the collector, a database server restarted.
class TestRoadFaults : public QObject
{
    Q_OBJECT
private slots:
    void seatCallsWhileAnotherProgramWrites();
    void removedFileIsNoticed();
    void readOnlyFileIsOpenedAgainOnceWritable();
    void serverRestartIsSurvived();
    void lockTimeOutThatEndsTheUnitLosesNothing();
    void frozenServerLeavesNoBoardWithoutAnswer();
};

namespace {

QString seatCallText(const QByteArray &reply)
{
    return shown(reply);
}

bool hasLine(const QStringList &lines, const QString &part)
{
    for (const QString &l : lines)
        if (l.contains(part))
            return true;
    return false;
}

// A collector on a club database of a MariaDB server of the test's own (started with `options`).
struct OwnServerClub
{
    explicit OwnServerClub(const QStringList &options = {})
    {
        if (!server.start(&why, options))
            return;
        server.createClub(QStringLiteral("club"), true, clock);
        collector = std::make_unique<LoopbackCollector>(clock, dir.path() + QStringLiteral("/connect.ini"),
                                                        server.connectString(QStringLiteral("club")),
                                                        QStringList{QStringLiteral("autocj=1")});
        if (!collector->started)
            why = QStringLiteral("the collector did not start");
        else
            collector->hub->Timer1.stop(); // the staff tick is not what these tests look at
    }

    PrivateMariaDb server;
    ManualClock clock{QDateTime(QDate(2026, 12, 12), QTime(14, 0))};
    QTemporaryDir dir;
    std::unique_ptr<LoopbackCollector> collector;
    QString why; // "" once the collector has started
};

} // namespace

void TestRoadFaults::seatCallsWhileAnotherProgramWrites()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    HubFixture f;
    QProcess writer;
    writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../shared/club_sqlite_writer"),
                 {f.t.connectString(), QStringLiteral("bar"), QStringLiteral("100000"), QStringLiteral("2")});
    QVERIFY(writer.waitForStarted());
    QTest::qWait(100); // the writer is under way
    const int calls = 60;
    for (int i = 0; i < calls; ++i) {
        f.setTime(f.t.clock().now().addSecs(120)); // each call is a new one for the bar
        QCOMPARE(seatCallText(f.request("601#3#20#0#2#")), QStringLiteral("f1# 呼叫服务成功"));
    }
    writer.kill();
    writer.waitForFinished();
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy")), calls);
    QVERIFY(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_yycmd")) > 0);
}

void TestRoadFaults::removedFileIsNoticed()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    HubFixture f;
    const QString file = f.hub->db().spec().file;
    QCOMPARE(seatCallText(f.request("601#3#20#0#2#")), QStringLiteral("f1# 呼叫服务成功"));
    // a copy to put back later, taken while nothing is in the write-ahead log
    f.t.db().ExecSql(QStringLiteral("pragma wal_checkpoint(truncate)"));
    QVERIFY(QFile::copy(file, file + QStringLiteral(".saved")));

    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + suffix);
    f.setTime(f.t.clock().now().addSecs(120));
    // the board hears that its call failed; nothing is written anywhere
    QCOMPARE(seatCallText(f.request("601#3#20#0#2#")), QStringLiteral("f0# ２０号错误"));
    QCOMPARE(seatCallText(f.request("601#3#20#0#2#")), QStringLiteral("f0# ２０号错误"));
    QVERIFY(!QFile::exists(file));
    QVERIFY2(hasLine(f.log.lines, QStringLiteral("数据库文件已不存在")), qPrintable(f.log.lines.join(QLatin1Char('\n'))));

    // the file is back: the collector opens it again
    QVERIFY(QFile::rename(file + QStringLiteral(".saved"), file));
    QTest::qWait(3100); // a lost database is tried again every few seconds
    QCOMPARE(seatCallText(f.request("601#3#20#0#2#")), QStringLiteral("f1# 呼叫服务成功"));
    QVERIFY(hasLine(f.log.lines, QStringLiteral("数据库连接已恢复")));
    auto reopened = ClubDb::open(f.t.connectString(), f.t.dir(), f.t.clock());
    QCOMPARE(reopened->GetSqlCount(QStringLiteral("select fid from zy_jshuiyy")), 2);
}

void TestRoadFaults::readOnlyFileIsOpenedAgainOnceWritable()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only");
    TestDb t;
    const QString file = t.db().spec().file;
    {
        const AsPlainUser plain(AsPlainUser::folderAndEntries(t.dir()));
        if (!plain.holds())
            QSKIP("no unprivileged user to run as");
        // restored with a mode that lets the collector read the file, not write it
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // the console says it in Chinese too
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("数据库文件不可写：") + QRegularExpression::escape(file)));
        LoopbackCollector c(t.clock(), t.dir() + QStringLiteral("/connect.ini"), t.connectString(), {QStringLiteral("autocj=1")});
        c.hub->Timer1.stop(); // the staff tick is not what this test looks at
        QVERIFY(c.started); // the program starts, and says what is wrong
        QVERIFY2(hasLine(c.log.lines, QStringLiteral("数据库文件不可写")), qPrintable(c.log.lines.join(QLatin1Char('\n'))));

        QCOMPARE(shown(c.request("601#3#20#0#2#")), QStringLiteral("f0# ２０号错误"));
        QCOMPARE(shown(c.request("602#3#20#0#2#")), QStringLiteral("f0# ２０号错误"));

        // the file is put right under the running collector
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QTest::qWait(3100); // a lost database is tried again every few seconds
        QCOMPARE(shown(c.request("602#3#20#0#2#")), QStringLiteral("f1# 呼叫服务成功"));
        QVERIFY2(hasLine(c.log.lines, QStringLiteral("数据库连接已恢复")), qPrintable(c.log.lines.join(QLatin1Char('\n'))));
    }
    QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy")), 1);
}

void TestRoadFaults::serverRestartIsSurvived()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server only");
    OwnServerClub club;
    QVERIFY2(club.why.isEmpty(), qPrintable(club.why));
    PrivateMariaDb &server = club.server;
    ManualClock &clock = club.clock;
    LoopbackCollector &c = *club.collector;
    auto request = [&](const QByteArray &datagram) { return shown(c.request(datagram)); };
    MemoryLog &log = c.log;

    QCOMPARE(request("601#3#20#0#2#"), QStringLiteral("f1# 呼叫服务成功"));
    server.stop();
    // while the server is down every board hears its error reply
    QCOMPARE(request("602#3#20#0#2#"), QStringLiteral("f0# ２０号错误"));
    QCOMPARE(request("602#3#20#0#2#"), QStringLiteral("f0# ２０号错误"));
    QVERIFY2(hasLine(log.lines, QStringLiteral("数据库连接中断")), qPrintable(log.lines.join(QLatin1Char('\n'))));

    QVERIFY2(server.start(&club.why), qPrintable(club.why));
    QTest::qWait(3100); // a lost database is tried again every few seconds
    QCOMPARE(request("602#3#20#0#2#"), QStringLiteral("f1# 呼叫服务成功"));
    QVERIFY(hasLine(log.lines, QStringLiteral("数据库连接已恢复")));
    int lost = 0;
    for (const QString &l : std::as_const(log.lines))
        lost += l.contains(QStringLiteral("数据库连接中断")) ? 1 : 0;
    QCOMPARE(lost, 1); // reported once, not per request
    auto db = ClubDb::open(server.connectString(QStringLiteral("club")), {}, clock, QStringLiteral("MariaDB"));
    QCOMPARE(db->GetSqlCount(QStringLiteral("select fid from zy_jshuiyy")), 2);
}

// A server set to roll the whole unit back when a lock wait gives up: the seat call of room 102,
// whose row another program holds, ends the burst's unit. The other requests are carried out
// again, and each one told done finds its rows.
void TestRoadFaults::lockTimeOutThatEndsTheUnitLosesNothing()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server only");
    OwnServerClub club({QStringLiteral("--innodb-rollback-on-timeout=ON")});
    QVERIFY2(club.why.isEmpty(), qPrintable(club.why));
    LoopbackCollector &c = *club.collector;
    auto other = ClubDb::open(club.server.connectString(QStringLiteral("club")), {}, club.clock, QStringLiteral("MariaDB"));
    QCOMPARE(other->GetSqlValue(QStringLiteral("select @@innodb_rollback_on_timeout")), QStringLiteral("1"));
    other->ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('1001', '101')"));
    Transaction held(*other);
    other->ExecSql(QStringLiteral("update zy_room set flc = flc where froomname = '102'"));

    QSignalSpy handled(c.hub.get(), &Collector::datagramHandled);
    QUdpSocket board;
    board.bind(QHostAddress::LocalHost, 0);
    // an order, a seat call and a bar request, then the seat call of the held room
    for (const QByteArray &datagram : {QByteArray("601#1#06#0#1000000801##2#102#"), QByteArray("603#3#20#0#1#"),
                                       QByteArray("604#3#20#0#2#"), QByteArray("602#3#20#0#1#")})
        board.writeDatagram(datagram, QHostAddress::LocalHost, c.hub->boundPort());
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 4, 30000);
    QMap<QByteArray, QString> replies;
    for (int i = 0; i < 4; ++i) {
        const QByteArray reply = c.takeReply();
        replies.insert(reply.left(3), shown(reply));
    }
    held.commit();
    QVERIFY2(replies.value("601").startsWith(QStringLiteral("f1#")), qPrintable(replies.value("601")));
    QCOMPARE(replies.value("603"), QStringLiteral("f1# 呼叫服务成功"));
    QCOMPARE(replies.value("604"), QStringLiteral("f1# 呼叫服务成功"));
    QCOMPARE(replies.value("602"), QStringLiteral("f0# ２０号错误"));
    QCOMPARE(other->GetSqlCount(QStringLiteral("select fid from zy_xfclient where froomname = '101'")), 1);
    QCOMPARE(other->textRows(QStringLiteral("select froomname from zy_jshuiyy order by froomname")),
             (QList<QStringList>{{QStringLiteral("103")}, {QStringLiteral("201")}}));
    QCOMPARE(other->GetSqlCount(QStringLiteral("select fid from zy_cmdata where fstate = '发送成功'")), 3);
    // the held room's repeat is carried out once its row is free
    QCOMPARE(shown(c.request("602#3#20#0#1#")), QStringLiteral("f1# 呼叫服务成功"));
}

// The server's machine hangs (no answer, no reset): the board hears its error reply, the outage is
// told, and once the server answers again the boards are served.
void TestRoadFaults::frozenServerLeavesNoBoardWithoutAnswer()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server only");
    OwnServerClub club;
    QVERIFY2(club.why.isEmpty(), qPrintable(club.why));
    PrivateMariaDb &server = club.server;
    ManualClock &clock = club.clock;
    LoopbackCollector &c = *club.collector;
    auto request = [&](const QByteArray &datagram) { return shown(c.request(datagram)); };
    QCOMPARE(request("601#3#20#0#2#"), QStringLiteral("f1# 呼叫服务成功"));

    server.freeze();
    QCOMPARE(request("602#3#20#0#2#"), QStringLiteral("f0# ２０号错误"));
    QVERIFY2(hasLine(c.log.lines, QStringLiteral("数据库连接中断")), qPrintable(c.log.lines.join(QLatin1Char('\n'))));
    QCOMPARE(request("603#3#20#0#2#"), QStringLiteral("f0# ２０号错误"));
    server.thaw();
    // the first board to ask once the server answers again is served
    QCOMPARE(request("602#3#20#0#2#"), QStringLiteral("f1# 呼叫服务成功"));
    auto db = ClubDb::open(server.connectString(QStringLiteral("club")), {}, clock, QStringLiteral("MariaDB"));
    QCOMPARE(db->textRows(QStringLiteral("select froomname from zy_jshuiyy order by froomname")),
             (QList<QStringList>{{QStringLiteral("101")}, {QStringLiteral("102")}}));
}

QTEST_GUILESS_MAIN(TestRoadFaults)
#include "tst_roadfaults.moc"
