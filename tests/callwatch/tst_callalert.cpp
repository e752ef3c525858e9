#include "callAlert.h"
#include "callAlertView.h"
#include "clubDb.h"
#include "deviceEvents.h"
#include "gbk.h"
#include "iniFile.h"
#include "lineBoxDevice.h"
#include "memoryLog.h"
#include "scriptedPrompter.h"
#include "testDb.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

namespace {

// The window as the desk would see it change, one entry per change, each checked to come on
// the window thread.
class RecordingView : public CallAlertView
{
public:
    void showStatus(const QString &text) override { note(QStringLiteral("status:") + text); }
    void showCallerNumber(const QString &number) override { note(QStringLiteral("number:") + number); }
    void showMember(const Member &m) override
    {
        note(QStringLiteral("member:") + m.name + QLatin1Char('|') + m.type + QLatin1Char('|') + m.note);
    }
    void showLookupFailure(const QString &number, const QString &why) override
    {
        note(QStringLiteral("lookup failed:") + number + QLatin1Char('|') + why);
    }
    void showLookupPending(const QString &number) override { note(QStringLiteral("pending:") + number); }
    void showErrorBox(const QString &text) override { note(QStringLiteral("error box:") + text); }
    void bringToFront() override { note(QStringLiteral("raise")); }
    void hideWindow() override { note(QStringLiteral("hide")); }

    QStringList log;
    int offThread = 0;

private:
    void note(const QString &entry)
    {
        if (QThread::currentThread() != qApp->thread())
            ++offThread;
        log.append(entry);
    }
};

class FakeLineBox : public LineBoxDevice
{
public:
    std::int32_t open() override
    {
        ++opens;
        return results.isEmpty() ? 1 : results.takeFirst();
    }
    void close() override { ++closes; }
    int opens = 0;
    int closes = 0;
    QList<std::int32_t> results;
};

struct Fired
{
    int id;
    QString text1;
    QString text2;
};

// The box's events, fired from a thread of the box's own, as the library does.
void fireFromForeignThread(const QList<Fired> &events)
{
    std::thread box([events] {
        for (const Fired &e : events) {
            const QByteArray t1 = gbk::encode(e.text1), t2 = gbk::encode(e.text2);
            if (e.id == KeyPressed)
                DeviceEventProc(0, e.id, e.text1.isEmpty() ? 0 : e.text1.at(0).unicode(), 0, 0, 0);
            else if (e.id == CallerNumber)
                DeviceEventProc(0, e.id, reinterpret_cast<std::intptr_t>(t1.constData()),
                                reinterpret_cast<std::intptr_t>(t2.constData()), 0, 0);
            else
                DeviceEventProc(0, e.id, 0, 0, 0, 0);
        }
    });
    box.join();
}

const QString Note880001 = QStringLiteral("喜欢力度大，常点12号");
const QString Member880001 = QStringLiteral("member:张先生|金卡|") + Note880001;
const QString NoMember = QStringLiteral("member:||");
const QString Member880002 = QStringLiteral("member:李女士|银卡|喜欢绿茶");

QString pending(const QString &number)
{
    return QStringLiteral("pending:") + number;
}

// A club database server that takes the connection and never answers (switched off on the
// network, frozen): a server listening on `silent` that nobody serves.
ConnectionSpec serverOn(const QTcpServer &silent)
{
    ConnectionSpec spec;
    spec.engine = Engine::MariaDB;
    spec.server = QStringLiteral("127.0.0.1");
    spec.port = silent.serverPort();
    spec.database = QStringLiteral("club");
    spec.user = QStringLiteral("desk");
    return spec;
}

} // namespace

// The member call alert: line box events, the member lookup, start-up and the desk's buttons.
class TestCallAlert : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aCallFromTheBoxsThread();
    void typedNumberLookup_data();
    void typedNumberLookup();
    void callerWithoutMemberLeavesTheWindowAsItWas();
    void sameNumberTwiceAlertsTwice();
    void blankCallerNumberRaisesNothing();
    void unknownEventIdsChangeNothing_data();
    void unknownEventIdsChangeNothing();
    void statusTexts_data();
    void statusTexts();
    void keysCountSinceRinging();
    void failedLookups();
    void aServerThatDoesNotAnswer();
    void closingWhileALookupWaits();
    void startUp();
    void startUpWithoutDatabase_data();
    void startUpWithoutDatabase();
    void openButtonShowsEachResult();
    void closeButtonAsks_data();
    void closeButtonAsks();
    void exitAsks();

private:
    // Runs the events through the box's callback and waits until the window has had them all.
    void fire(const QList<Fired> &events, qsizetype expectedLogSize);

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<RecordingView> m_view;
    std::unique_ptr<FakeLineBox> m_box;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<MemoryLog> m_log;
    std::unique_ptr<CallAlert> m_alert;
};

void TestCallAlert::init()
{
    CLUB_REQUIRE_ENGINE();
    m_db = std::make_unique<TestDb>(true);
    m_view = std::make_unique<RecordingView>();
    m_box = std::make_unique<FakeLineBox>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_log = std::make_unique<MemoryLog>();
    m_alert = std::make_unique<CallAlert>(*m_view, *m_box, *m_prompter, *m_log);
    const IniFile ini(m_db->dir() + QStringLiteral("/connect.ini"));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), m_db->connectString());
    QVERIFY(m_alert->start(ini));
    // Each case starts from a window that shows nothing yet and a box not yet opened.
    m_view->log.clear();
    m_box->opens = 0;
}

void TestCallAlert::cleanup()
{
    if (m_view)
        QCOMPARE(m_view->offThread, 0);
    m_alert.reset();
    m_log.reset();
    m_prompter.reset();
    m_box.reset();
    m_view.reset();
    m_db.reset();
}

void TestCallAlert::fire(const QList<Fired> &events, qsizetype expectedLogSize)
{
    fireFromForeignThread(events);
    QTRY_COMPARE(m_view->log.size(), expectedLogSize);
    QCoreApplication::processEvents(); // anything more would show now
}

void TestCallAlert::aCallFromTheBoxsThread()
{
    // The number and its status at once; the member when the database answers.
    fire({{Ringing, {}, {}}, {CallerNumber, QStringLiteral("13800138001"), QStringLiteral("2026-12-12 14:00:00")}}, 6);
    fire({{HungUp, {}, {}}}, 8);
    QCOMPARE(m_view->log, (QStringList{
                              QStringLiteral("status:振铃"),
                              QStringLiteral("number:13800138001"),
                              pending(QStringLiteral("13800138001")),
                              QStringLiteral("status:来电号码：13800138001 来电时间：2026-12-12 14:00:00"),
                              Member880001,
                              QStringLiteral("raise"),
                              QStringLiteral("status:挂机"),
                              QStringLiteral("hide"),
                          }));
    QVERIFY(m_prompter->errors.isEmpty());
}

void TestCallAlert::typedNumberLookup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("seen");

    const QStringList none{NoMember};
    // 880001 and 880002 share the phone: the lower card number is the one shown, although
    // 880002 was entered first.
    QTest::newRow("8 digits inside an 11-digit phone") << QStringLiteral("38001380") << QStringList{Member880001, QStringLiteral("raise")};
    QTest::newRow("whole phone") << QStringLiteral("13900139002")
                                 << QStringList{QStringLiteral("member:李女士|银卡|喜欢绿茶"), QStringLiteral("raise")};
    QTest::newRow("no member") << QStringLiteral("5550000") << none;
    QTest::newRow("emptied") << QString() << none;
    QTest::newRow("blank") << QStringLiteral("  ") << none;
    QTest::newRow("full-width blank") << QStringLiteral("\u3000") << none;
    // 赵女士's phone holds the wildcard characters: as wildcards they would find 张先生 first.
    const QStringList zhao{QStringLiteral("member:赵女士|银卡|"), QStringLiteral("raise")};
    QTest::newRow("quote is a literal") << QStringLiteral("138'") << none;
    QTest::newRow("percent is a literal") << QStringLiteral("%") << zhao;
    QTest::newRow("underscore is a literal") << QStringLiteral("1380013800_") << none;
    QTest::newRow("bracket is a literal") << QStringLiteral("[1]") << none;
    QTest::newRow("escape character is a literal") << QStringLiteral("!") << zhao;
    QTest::newRow("wildcards match themselves") << QStringLiteral("%8_8[8]!") << zhao;
}

void TestCallAlert::typedNumberLookup()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, seen);
    m_db->db().ExecSql(QStringLiteral("delete from zy_hyxx where fhyid = ?"), {QStringLiteral("880001")});
    m_db->db().ExecSql(QStringLiteral("insert into zy_hyxx (fhyid, fhyname, fhytype, fphone, fnote) values (?, ?, ?, ?, ?)"),
                       {QStringLiteral("880001"), QStringLiteral("张先生"), QStringLiteral("金卡"),
                        QStringLiteral("13800138001"), Note880001});
    m_db->db().ExecSql(QStringLiteral("insert into zy_hyxx (fhyid, fhyname, fhytype, fphone, fnote) values (?, ?, ?, ?, ?)"),
                       {QStringLiteral("880009"), QStringLiteral("赵女士"), QStringLiteral("银卡"),
                        QStringLiteral("8%8_8[8]!8"), QString()});
    m_alert->numberTyped(typed);
    // a blank number stands for no one and is not looked up at all
    if (!typed.trimmed().isEmpty())
        seen.prepend(pending(typed));
    QTRY_COMPARE(m_view->log, seen);
    QVERIFY(m_prompter->errors.isEmpty());
}

void TestCallAlert::callerWithoutMemberLeavesTheWindowAsItWas()
{
    fire({{Ringing, {}, {}}, {CallerNumber, QStringLiteral("02155550000"), QStringLiteral("2026-12-12 14:00:00")}}, 5);
    QCOMPARE(m_view->log, (QStringList{
                              QStringLiteral("status:振铃"),
                              QStringLiteral("number:02155550000"),
                              pending(QStringLiteral("02155550000")),
                              QStringLiteral("status:来电号码：02155550000 来电时间：2026-12-12 14:00:00"),
                              NoMember,
                          }));
}

void TestCallAlert::sameNumberTwiceAlertsTwice()
{
    const Fired call{CallerNumber, QStringLiteral("13900139002"), QStringLiteral("2026-12-12 14:00:00")};
    fire({{Ringing, {}, {}}, call}, 6);
    fire({{HungUp, {}, {}}, {Ringing, {}, {}}, call}, 14);
    QCOMPARE(m_view->log.count(QStringLiteral("raise")), 2);
    QCOMPARE(m_view->log.mid(9), (QStringList{QStringLiteral("number:13900139002"), pending(QStringLiteral("13900139002")),
                                              QStringLiteral("status:来电号码：13900139002 来电时间：2026-12-12 14:00:00"),
                                              Member880002, QStringLiteral("raise")}));
}

void TestCallAlert::blankCallerNumberRaisesNothing()
{
    // A caller who withholds the number: no member stands behind it.
    fire({{CallerNumber, QString(), QStringLiteral("2026-12-12 14:00:00")}}, 3);
    QCOMPARE(m_view->log, (QStringList{QStringLiteral("number:"), NoMember,
                                       QStringLiteral("status:来电号码： 来电时间：2026-12-12 14:00:00")}));
}

void TestCallAlert::unknownEventIdsChangeNothing_data()
{
    QTest::addColumn<int>("id");
    for (int id : {0, 4, 9, 14, 16, 19, 23, 32, 40, -1, 1000})
        QTest::newRow(qPrintable(QString::number(id))) << id;
}

void TestCallAlert::unknownEventIdsChangeNothing()
{
    QFETCH(int, id);
    fire({{id, QStringLiteral("13800138001"), QStringLiteral("x")}, {id, QStringLiteral("5"), {}}}, 0);
    QVERIFY(m_view->log.isEmpty());
    // Not counted as key presses either.
    fire({{KeyPressed, QStringLiteral("5"), {}}}, 1);
    QCOMPARE(m_view->log, QStringList{QStringLiteral("status:用户按了5键（第1次按键）")});
}

void TestCallAlert::statusTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    const QString fault = QStringLiteral("设备故障：故障代码：退出软件，重插拨硬件，再启动软件");
    const QList<std::pair<int, QString>> table{
        {1, QStringLiteral("设备找到")}, {2, QStringLiteral("设备已拔出")}, {3, fault},
        {10, QStringLiteral("复位")}, {11, QStringLiteral("振铃")}, {12, QStringLiteral("摘机")},
        {13, QStringLiteral("线路悬空")}, {15, QStringLiteral("振铃取消")}, {20, QStringLiteral("正在录音")},
        {24, fault}, {25, QStringLiteral("放音结束")}, {26, QStringLiteral("放音文件错误")},
        {27, QStringLiteral("检测到忙音")}, {28, QStringLiteral("拨号完成")}, {29, QStringLiteral("线路反极")},
        {31, QStringLiteral("停振")},
    };
    for (const auto &[id, text] : table)
        QTest::newRow(qPrintable(QString::number(id))) << id << text;
}

void TestCallAlert::statusTexts()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    fire({{id, {}, {}}}, 1);
    QCOMPARE(m_view->log, QStringList{QStringLiteral("status:") + text});
}

void TestCallAlert::keysCountSinceRinging()
{
    fire({{KeyPressed, QStringLiteral("9"), {}},
          {Ringing, {}, {}},
          {KeyPressed, QStringLiteral("5"), {}},
          {KeyPressed, QStringLiteral("#"), {}},
          {Ringing, {}, {}},
          {KeyPressed, QStringLiteral("0"), {}}},
         6);
    QCOMPARE(m_view->log, (QStringList{
                              QStringLiteral("status:用户按了9键（第1次按键）"),
                              QStringLiteral("status:振铃"),
                              QStringLiteral("status:用户按了5键（第1次按键）"),
                              QStringLiteral("status:用户按了#键（第2次按键）"),
                              QStringLiteral("status:振铃"),
                              QStringLiteral("status:用户按了0键（第1次按键）"),
                          }));
}

// The database fails under a running alert. The previous caller's name must never stand beside
// a new number: the member boxes say that the member could not be looked up, and the window
// comes forward as for any call.
void TestCallAlert::failedLookups()
{
    const Fired firstCall{CallerNumber, QStringLiteral("13900139002"), QStringLiteral("2026-12-12 13:00:00")};
    fire({firstCall}, 5);
    QCOMPARE(m_view->log.at(3), Member880002);
    fire({{HungUp, {}, {}}}, 7);
    m_view->log.clear();

    m_db->db().ExecSql(QStringLiteral("alter table zy_hyxx rename to zy_hyxx_gone"));
    // From the box: no message box; the call shows, the log tells the desk why no member
    // came up, and hang-up hides the window as after any call.
    fire({{CallerNumber, QStringLiteral("13800138001"), QStringLiteral("2026-12-12 14:00:00")}}, 5);
    fire({{HungUp, {}, {}}}, 7);
    QCOMPARE(m_view->log, (QStringList{QStringLiteral("number:13800138001"), pending(QStringLiteral("13800138001")),
                                       QStringLiteral("status:来电号码：13800138001 来电时间：2026-12-12 14:00:00"),
                                       QStringLiteral("lookup failed:13800138001|数据库出错"), QStringLiteral("raise"),
                                       QStringLiteral("status:挂机"), QStringLiteral("hide")}));
    QCOMPARE(m_log->lines, QStringList{QStringLiteral("查询会员失败")});

    // Typed: the same in the boxes and the status bar, and the program's error message, once
    // until the database answers again however many digits follow.
    const QStringList boxOnce{QStringLiteral("error box:查询会员失败：数据库出错")};
    // the error boxes the typed number brought, once its lookup is done
    const auto typed = [this](const QString &number, int changes) {
        m_view->log.clear();
        m_alert->numberTyped(number);
        if (!QTest::qWaitFor([&] { return m_view->log.size() >= changes; }))
            return QStringList{QStringLiteral("no answer")};
        QCoreApplication::processEvents();
        return m_view->log.filter(QStringLiteral("error box:"));
    };
    QCOMPARE(typed(QStringLiteral("138"), 4), boxOnce);
    QCOMPARE(m_view->log.mid(0, 3), (QStringList{pending(QStringLiteral("138")), QStringLiteral("lookup failed:138|数据库出错"),
                                                 QStringLiteral("raise")}));
    QCOMPARE(typed(QStringLiteral("1380"), 3), QStringList());
    QCOMPARE(typed(QStringLiteral("13800"), 3), QStringList());
    // the call, then the typed number once, not at every digit
    QCOMPARE(m_log->lines.count(QStringLiteral("查询会员失败")), 2);
    m_db->db().ExecSql(QStringLiteral("alter table zy_hyxx_gone rename to zy_hyxx"));
    QCOMPARE(typed(QStringLiteral("13900139002"), 3), QStringList());
    m_db->db().ExecSql(QStringLiteral("alter table zy_hyxx rename to zy_hyxx_gone"));
    QCOMPARE(typed(QStringLiteral("1390013900"), 4), boxOnce);
    QCOMPARE(m_log->lines.count(QStringLiteral("查询会员失败")), 3);
    QVERIFY(m_prompter->errors.isEmpty());
    QVERIFY(m_prompter->shown.isEmpty());
}

// A database server that takes calls and never answers them (switched off on the network): the
// call shows at once, and the member boxes say the lookup failed once it gives up. A call that
// has ended stays out of the way; a newer call takes the place of one still being looked up.
void TestCallAlert::aServerThatDoesNotAnswer()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    m_alert->lookUpIn(serverOn(silent));

    const QString first = QStringLiteral("13800138001"), second = QStringLiteral("13900139002"),
                  third = QStringLiteral("02155550000");
    const auto failed = [](const QString &number) -> QString {
        return QStringLiteral("lookup failed:") + number + QStringLiteral("|无法连接数据库服务器：MariaDB 127.0.0.1:");
    };
    fire({{Ringing, {}, {}}, {CallerNumber, first, QStringLiteral("2026-12-12 14:00:00")}}, 4);
    QCOMPARE(m_view->log, (QStringList{QStringLiteral("status:振铃"), QStringLiteral("number:") + first, pending(first),
                                       QStringLiteral("status:来电号码：13800138001 来电时间：2026-12-12 14:00:00")}));
    // hung up before the lookup gave up: the boxes say so, the window stays out of the way
    fire({{HungUp, {}, {}}}, 6);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->log.size(), 7, 60000);
    QVERIFY2(m_view->log.at(6).startsWith(failed(first)), qPrintable(m_view->log.at(6)));
    QCoreApplication::processEvents();
    QCOMPARE(m_view->log.count(QStringLiteral("raise")), 0);

    // a second call takes the place of one still being looked up
    m_view->log.clear();
    fire({{Ringing, {}, {}}, {CallerNumber, second, QStringLiteral("2026-12-12 14:01:00")}}, 4);
    // the line goes on ringing while the caller waits
    fire({{Ringing, {}, {}}, {CallerNumber, third, QStringLiteral("2026-12-12 14:02:00")}, {Ringing, {}, {}}}, 9);
    QCOMPARE(m_view->log.mid(4), (QStringList{QStringLiteral("status:振铃"), QStringLiteral("number:") + third, pending(third),
                                              QStringLiteral("status:来电号码：02155550000 来电时间：2026-12-12 14:02:00"),
                                              QStringLiteral("status:振铃")}));
    QTRY_COMPARE_WITH_TIMEOUT(m_view->log.size(), 11, 60000);
    QVERIFY2(m_view->log.at(9).startsWith(failed(third)), qPrintable(m_view->log.at(9)));
    QCOMPARE(m_view->log.at(10), QStringLiteral("raise"));
    QCOMPARE(m_view->log.filter(QStringLiteral("lookup failed:")).size(), 1);
    QCOMPARE(m_log->lines, (QStringList{QStringLiteral("查询会员失败"), QStringLiteral("查询会员失败")}));
    QVERIFY(m_prompter->errors.isEmpty());
}

// The desk closes the alert while a lookup waits on a server that never answers: the close ends
// once the lookup's connection gives up on the server, and what the lookup came to reaches nobody.
void TestCallAlert::closingWhileALookupWaits()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const SystemClock clock;
    auto lookups = std::make_unique<MemberLookupThread>(serverOn(silent), clock);
    QStringList answered;
    QObject desk;
    connect(lookups.get(), &MemberLookupThread::done, &desk, [&](const LookupAnswer &a) { answered << a.number; });
    lookups->lookUp(1, QStringLiteral("13800138001"));
    QTRY_VERIFY(silent.hasPendingConnections());  // the lookup waits on the server

    lookups.reset();
    QTest::qWait(100);
    QCOMPARE(answered, QStringList());
}

void TestCallAlert::startUp()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), m_db->connectString());
    m_box->results = {1};
    CallAlert alert(*m_view, *m_box, *m_prompter, *m_log);
    QVERIFY(alert.start(ini));
    QCOMPARE(m_box->opens, 1);
    QCOMPARE(m_view->log, QStringList{QStringLiteral("status:1（设备已打开）")});
    QVERIFY(m_prompter->shown.isEmpty());
    // The newest alert hears the box, with its own database.
    fire({{CallerNumber, QStringLiteral("13900139002"), QStringLiteral("2026-12-12 14:00:00")}}, 6);
    QCOMPARE(m_view->log.at(4), Member880002);
    // Closed on the way out, once.
    alert.shutdown();
    alert.shutdown();
    QCOMPARE(m_box->closes, 1);
}

void TestCallAlert::startUpWithoutDatabase_data()
{
    QTest::addColumn<QByteArray>("iniText");
    QTest::newRow("no connect.ini") << QByteArray();
    QTest::newRow("missing SQLite file") << QByteArray("[connect]\r\nconnectstring=Provider=SQLite;Data Source=missing.db\r\n");
    QTest::newRow("unknown provider") << QByteArray("[connect]\r\nconnectstring=Provider=Paradox;Data Source=x\r\n");
}

void TestCallAlert::startUpWithoutDatabase()
{
    QFETCH(QByteArray, iniText);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("connect.ini"));
    if (!iniText.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(iniText);
    }
    {
        CallAlert alert(*m_view, *m_box, *m_prompter, *m_log);
        QVERIFY(!alert.start(IniFile(path)));
    }
    QCOMPARE(m_prompter->shown.size(), 1);
    const Prompter::Message &m = m_prompter->shown.first();
    QCOMPARE(m.caption, QStringLiteral("系统提示"));
    QCOMPARE(m.text, QStringLiteral("连接数据库失败，请检查连接配置！"));
    QCOMPARE(m.icon, Prompter::Icon::Critical);
    QCOMPARE(m.buttons, Prompter::Buttons::OkCancel);
    // The reason in the desk's words under the message.
    QVERIFY(!m.detail.isEmpty());
    // An ending program leaves the box alone.
    QCOMPARE(m_box->opens, 0);
    QCOMPARE(m_box->closes, 0);
    QVERIFY(m_view->log.isEmpty());
}

void TestCallAlert::openButtonShowsEachResult()
{
    // The box's result as it gave it, and what it means.
    m_box->results = {-1, 1, 0, -2};
    for (int open = 0; open < 4; ++open)
        m_alert->openDevice();
    QCOMPARE(m_box->opens, 4);
    QCOMPARE(m_view->log, (QStringList{QStringLiteral("status:-1（未找到来电盒）"), QStringLiteral("status:1（设备已打开）"),
                                       QStringLiteral("status:0（未找到来电盒）"), QStringLiteral("status:-2（打开设备失败）")}));
}

void TestCallAlert::closeButtonAsks_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<int>("closes");
    QTest::addColumn<QStringList>("seen");
    const QString opened = QStringLiteral("status:1（设备已打开）");
    QTest::newRow("OK closes") << Prompter::Answer::Ok << 1
                               << QStringList{opened, QStringLiteral("status:设备已关闭")};
    QTest::newRow("Cancel keeps it open") << Prompter::Answer::Cancel << 0 << QStringList{opened};
}

void TestCallAlert::closeButtonAsks()
{
    QFETCH(Prompter::Answer, answer);
    QFETCH(int, closes);
    QFETCH(QStringList, seen);
    m_alert->openDevice();
    m_prompter->answers = {answer};
    m_alert->askCloseDevice();
    QCOMPARE(m_box->closes, closes);
    // The status bar no longer claims an open box.
    QCOMPARE(m_view->log, seen);
    QCOMPARE(m_prompter->shown.size(), 1);
    const Prompter::Message &m = m_prompter->shown.first();
    QCOMPARE(m.caption, QStringLiteral("系统提示"));
    QCOMPARE(m.text, QStringLiteral("关闭设备将停止自动显示会员信息，您确定要退出系统吗？"));
    QCOMPARE(m.icon, Prompter::Icon::Question);
    QCOMPARE(m.buttons, Prompter::Buttons::OkCancel);
    // The way out closes what is still open, and only that.
    m_alert->shutdown();
    QCOMPARE(m_box->closes, 1);
}

void TestCallAlert::exitAsks()
{
    m_prompter->answers = {Prompter::Answer::Cancel, Prompter::Answer::Ok};
    QVERIFY(!m_alert->askExit());
    QVERIFY(m_alert->askExit());
    QCOMPARE(m_prompter->shown.size(), 2);
    QCOMPARE(m_prompter->shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(m_prompter->shown.first().text, QStringLiteral("退出系统将停止自动显示会员信息，您确定要退出系统吗？"));
    QCOMPARE(m_prompter->shown.first().icon, Prompter::Icon::Question);
    QCOMPARE(m_prompter->shown.first().buttons, Prompter::Buttons::OkCancel);
}

QTEST_GUILESS_MAIN(TestCallAlert)
#include "tst_callalert.moc"
