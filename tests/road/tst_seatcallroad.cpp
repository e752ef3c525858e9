/*
 * Drives a seat's service call across real processes. A boardhub process, started on two free
 * ports against an embedded SQLite club in the test folder, receives one datagram from the
 * boardsim tool and queues the request in zy_jshuiyy. An in-process bar form with a recording
 * voice then polls that table through Timer1Timer, announces the request and marks it played, and
 * a double-click in its list marks it confirmed. Each step relies on the previous one's row state,
 * so the calls must stay in this order.
 */
#include "frmmain.h"
#include "iniFile.h"
#include "scriptedPrompter.h"
#include "recordingVoice.h"
#include "roadSupport.h"
#include "testDb.h"

#include <QTableView>

// A guest presses a seat's service key: the board's datagram reaches a running boardhub, the
// request is queued, the bar's barvoice announces it once, and a double-click confirms it.
class TestSeatCallRoad : public QObject
{
    Q_OBJECT
private slots:
    void seatCallFromBoardToBar();
};

void TestSeatCallRoad::seatCallFromBoardToBar()
{
    // The connect string written below names a SQLite file, so other engines cannot play this
    // road.
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("played on the embedded database");
    TestDb t(true);
    const QString dir = t.dir();
    IniFile ini(dir + QStringLiteral("/connect.ini"));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), QStringLiteral("Provider=SQLite;Data Source=club.db"));
    ini.write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));

    // The hub listens on the first port and answers on the second, which boardsim is told to use
    // as the board's port.
    const quint16 hubPort = road::freeUdpPort();
    const quint16 boardPort = road::freeUdpPort();
    QProcess boardhub;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("BOARDHUB_LISTEN_PORT"), QString::number(hubPort));
    env.insert(QStringLiteral("BOARDHUB_BOARD_PORT"), QString::number(boardPort));
    boardhub.setProcessEnvironment(env);
    boardhub.start(road::install(road::buildDir() + QStringLiteral("/boardhub/boardhub"), dir), {});
    QVERIFY(boardhub.waitForStarted());

    QProcess boardsim;
    // The repeated attempts cover the time the hub may need to listen after waitForStarted
    // returns.
    boardsim.start(road::buildDir() + QStringLiteral("/tools/boardsim/boardsim"),
                   {QStringLiteral("--port"), QString::number(hubPort), QStringLiteral("--board-port"), QString::number(boardPort),
                    QStringLiteral("--from"), QStringLiteral("127.0.0.11"), QStringLiteral("--attempts"), QStringLiteral("30"),
                    QStringLiteral("--wait"), QStringLiteral("300"), QStringLiteral("601#3#20#0#5#")});
    QVERIFY(boardsim.waitForFinished(20000));
    const QString played = QString::fromUtf8(boardsim.readAllStandardOutput());
    QVERIFY2(boardsim.exitCode() == 0 && played.contains(QStringLiteral("f1#10101010101010101010#呼叫服务成功")), qPrintable(played));
    // The datagram's seat 5 becomes one row, neither confirmed nor played yet.
    QCOMPARE(t.db().textRows(QStringLiteral("select ftext, fstate, fpfstate from zy_jshuiyy")),
             (QList<QStringList>{{QStringLiteral("101号房，第5号座位需要服务"), QStringLiteral("未确定"), QStringLiteral("未播放")}}));

    ScriptedPrompter prompter;
    auto voice = std::make_unique<RecordingVoice>();
    RecordingVoice *heard = voice.get();
    Tfmmain bar(prompter, ini, std::move(voice));
    QVERIFY(bar.FormCreate());
    bar.show();
    // The tick is called directly instead of waiting for the form's own timer.
    bar.Timer1Timer();
    QTRY_COMPARE(heard->said().size(), 2); // said twice, back to back
    QVERIFY(heard->said().first().contains(QStringLiteral("号座位需要服务")));
    QCOMPARE(t.db().GetSqlValue(QStringLiteral("select fpfstate from zy_jshuiyy")), QStringLiteral("已播放"));
    // A second tick must not announce again, since the row is already marked played.
    bar.Timer1Timer();
    QTest::qWait(200);
    QCOMPARE(heard->said().size(), 2); // announced once

    // The request may be listed in either grid, so the test takes whichever holds a row.
    QTableView *list = bar.DBGrid2->model()->rowCount() ? bar.DBGrid2 : bar.DBGrid3;
    QCOMPARE(list->model()->rowCount(), 1);
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center()); // the press of the double-click
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(t.db().GetSqlValue(QStringLiteral("select fstate from zy_jshuiyy")), QStringLiteral("已确定"));
    // Once confirmed, the next poll drops the request from both lists.
    bar.Timer1Timer();
    QCOMPARE(bar.DBGrid2->model()->rowCount(), 0);
    QCOMPARE(bar.DBGrid3->model()->rowCount(), 0);

    // The hub does not exit by itself, so it is killed and then waited for.
    boardhub.kill();
    boardhub.waitForFinished();
}

QTEST_MAIN(TestSeatCallRoad)
#include "tst_seatcallroad.moc"
