#include "gatewayClient.h"
#include "gatewayRecorder.h"
#include "iniFile.h"
#include "memoryLog.h"
#include "privateMariaDb.h"
#include "scriptedPrompter.h"
#include "sendService.h"
#include "smsPlatform.h"
#include "testDb.h"
#include "timeText.h"

#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

const QString Pending = QStringLiteral("等待发送");
const QString Sent = QStringLiteral("已发送");
const QString Failed = QStringLiteral("发送失败");

// The send service on a club database, with the gateway stand-in on 127.0.0.1.
struct Rig
{
    explicit Rig(int timeoutMs = 10000, GatewayAccount account = {QStringLiteral("club01"), QStringLiteral("pw9"),
                                                                  QStringLiteral("9001"), QStringLiteral("【泉舍】")})
        : client({QStringLiteral("127.0.0.1"), gateway.port()}, timeoutMs),
          service(t.db(), prompter, log, client, std::move(account), timer)
    {
        timer.setInterval(1000);
    }

    // A message as smsgate queues it.
    qint64 queue(const QString &phone, const QString &text, const QVariant &productId, int minute = 0)
    {
        t.db().ExecSql(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fdatetime, fstate, fadg) values (?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("张三"), phone, text,
                        timetext::format(QDateTime(QDate(2026, 12, 12), QTime(9, minute))), Pending, productId});
        return lastId();
    }

    // A checkout code as boardhub queues it: no name, no product ID, no count.
    qint64 queueCheckout(const QString &phone, const QString &text, int minute)
    {
        t.db().ExecSql(QStringLiteral("insert into sms_mess (fphone, fmess, fdatetime, fstate, ftype) values (?, ?, ?, ?, ?)"),
                       {phone, text, timetext::format(QDateTime(QDate(2026, 12, 12), QTime(9, minute))), Pending,
                        QStringLiteral("会员验证")});
        return lastId();
    }

    qint64 lastId() { return t.db().GetSqlValue(QStringLiteral("select max(fid) from sms_mess")).toLongLong(); }

    // fstate, ftype, fcount of the row.
    QStringList row(qint64 fid)
    {
        return t.db().textRows(QStringLiteral("select fstate, ftype, fcount from sms_mess where fid = ?"), {fid}).value(0);
    }

    bool tick()
    {
        QSignalSpy done(&service, &SendService::tickFinished);
        service.Timer2Timer();
        return !done.isEmpty() || done.wait(20000);
    }

    TestDb t{true};
    GatewayRecorder gateway;
    ScriptedPrompter prompter;
    MemoryLog log;
    QTimer timer;
    GatewayClient client;
    SendService service;
};

// A workstation's send service on a connection of its own to the club database of `club`.
struct Desk
{
    Desk(TestDb &club, GatewayRecorder &gateway)
        : db(ClubDb::open(club.connectString(), club.dir(), club.clock(), QStringLiteral("SQLOLEDB.1"))),
          client({QStringLiteral("127.0.0.1"), gateway.port()}, 10000),
          service(*db, prompter, log, client,
                  {QStringLiteral("club01"), QStringLiteral("pw9"), QStringLiteral("9001"), QStringLiteral("【泉舍】")}, timer)
    {
        timer.setInterval(20);
    }

    std::unique_ptr<ClubDb> db;
    ScriptedPrompter prompter;
    MemoryLog log;
    QTimer timer;
    GatewayClient client;
    SendService service;
};

QByteArray query(const QByteArray &target, const QByteArray &key)
{
    for (const QByteArray &pair : target.mid(target.indexOf('?') + 1).split('&'))
        if (pair.startsWith(QByteArray(key + '=')))
            return pair.mid(key.size() + 1);
    return "<absent>";
}

} // namespace

class TestSmsGateSend : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void requestAsTheGatewayReceivesIt();
    void answers_data();
    void answers();
    void wrongNumber_data();
    void wrongNumber();
    void noAnswer_data();
    void noAnswer();
    void unansweredTriesAreCounted_data();
    void unansweredTriesAreCounted();
    void oldestFirstCheckoutWithoutProductId();
    void acceptedRowNeverSentTwice();
    void rowChangedWhileSent_data();
    void rowChangedWhileSent();
    void oneRequestAtATime();
    void oneServiceSendsForTheClub_data();
    void oneServiceSendsForTheClub();
    void startChecks_data();
    void startChecks();
    void startAndStop();
    void serverRestartIsSurvived();
};

void TestSmsGateSend::requestAsTheGatewayReceivesIt()
{
    Rig rig;
    const qint64 fid = rig.queue(QStringLiteral("  13812345678 \t"), QStringLiteral("验证码 123456"), QStringLiteral("676766"));
    QVERIFY(rig.tick());

    QCOMPARE(rig.gateway.requests.size(), 1);
    const GatewayRecorder::Request &r = rig.gateway.requests.first();
    QCOMPARE(r.requestLine, QByteArray("POST /sendXSms.do?username=club01&password=pw9&productid=676766&mobile=13812345678"
                                       "&content=%E9%AA%8C%E8%AF%81%E7%A0%81+123456%E3%80%90%E6%B3%89%E8%88%8D%E3%80%91 HTTP/1.1"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(r.header("Accept"), QByteArray("text/html, */*"));
    QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    QCOMPARE(r.header("Host"), "127.0.0.1:" + QByteArray::number(rig.gateway.port()));
    QCOMPARE(r.header("Content-Length"), QByteArray("0"));
    QCOMPARE(r.body, QByteArray());
    QCOMPARE(rig.row(fid), (QStringList{Sent, QStringLiteral("1,ok"), QStringLiteral("0")}));
}

// One pending row, the gateway's answers one per tick; the row as the operator then sees it.
void TestSmsGateSend::answers_data()
{
    QTest::addColumn<QByteArrayList>("answers");
    QTest::addColumn<QStringList>("row");
    QTest::newRow("accepted at once") << QByteArrayList{"1,20261212001"}
                                      << QStringList{Sent, QStringLiteral("1,20261212001"), QStringLiteral("0")};
    QTest::newRow("counted, then accepted") << QByteArrayList{"0,busy", "-1,busy", "1,ok"}
                                            << QStringList{Sent, QStringLiteral("1,ok"), QStringLiteral("2")};
    QTest::newRow("three refusals counted") << QByteArrayList{"0,a", "0,b", "0,c"}
                                            << QStringList{Pending, QStringLiteral("0,c"), QStringLiteral("3")};
    QTest::newRow("the fourth answer fails it") << QByteArrayList{"0,a", "0,b", "0,c", "-9,账户余额不足"}
                                                << QStringList{Failed, QStringLiteral("-9,账户余额不足"), QStringLiteral("3")};
    QTest::newRow("\"1\" alone is no acceptance") << QByteArrayList{"1"} << QStringList{Pending, QStringLiteral("1"), QStringLiteral("1")};
}

void TestSmsGateSend::answers()
{
    QFETCH(QByteArrayList, answers);
    QFETCH(QStringList, row);

    Rig rig;
    const qint64 fid = rig.queue(QStringLiteral("13812345678"), QStringLiteral("您好"), QStringLiteral("411623"));
    for (const QByteArray &a : answers)
        rig.gateway.replies.append(GatewayRecorder::answer(a));
    for (qsizetype i = 0; i < answers.size(); ++i)
        QVERIFY(rig.tick());
    QCOMPARE(rig.row(fid), row);
    QCOMPARE(rig.gateway.requests.size(), answers.size());

    // A row that is done is not sent again; a pending one is.
    QVERIFY(rig.tick());
    QCOMPARE(rig.gateway.requests.size(), answers.size() + (row.first() == Pending ? 1 : 0));
}

void TestSmsGateSend::wrongNumber_data()
{
    QTest::addColumn<QString>("phone");
    QTest::newRow("12 digits") << QStringLiteral("138123456789");
    QTest::newRow("10 digits between blanks") << QStringLiteral(" 1381234567 ");
    QTest::newRow("blank inside counts") << QStringLiteral("138 12345678");
    QTest::newRow("full-width blank is no blank") << QStringLiteral("\u300013812345678");
    QTest::newRow("empty") << QString();
}

void TestSmsGateSend::wrongNumber()
{
    QFETCH(QString, phone);
    Rig rig;
    const qint64 fid = rig.queue(phone, QStringLiteral("您好"), QStringLiteral("411623"));
    QVERIFY(rig.tick());
    QCOMPARE(rig.row(fid), (QStringList{Failed, QStringLiteral("号码错误!"), QStringLiteral("4")}));
    QVERIFY(rig.gateway.requests.isEmpty());
}

// Without an answer the row stays as it was and is tried again at the next tick.
void TestSmsGateSend::noAnswer_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<int>("requestsSeen");
    QTest::addColumn<QString>("logged"); // %1: the gateway's port
    QTest::newRow("refused connection") << QStringLiteral("refuse") << 0
                                        << QStringLiteral("短信网关 127.0.0.1:%1 拒绝连接，信息等待重发 (The SMS gateway at 127.0.0.1:%1 refused the connection)");
    QTest::newRow("HTTP error status") << QStringLiteral("500") << 2
                                       << QStringLiteral("短信网关出错（HTTP 状态 500），信息等待重发 (The SMS gateway answered with HTTP status 500)");
}

// Without an answer the row stays as it was and is tried again at the next tick; the log
// hears of it once, not at every tick.
void TestSmsGateSend::noAnswer()
{
    QFETCH(QString, gateway);
    QFETCH(int, requestsSeen);
    QFETCH(QString, logged);

    Rig rig(300);
    if (gateway == QLatin1String("refuse"))
        rig.gateway.refuse();
    else if (gateway == QLatin1String("silent"))
        rig.gateway.defaultReply = GatewayRecorder::silence();
    else
        rig.gateway.defaultReply = GatewayRecorder::answer("1,ok", 500);
    const qint64 fid = rig.queue(QStringLiteral("13812345678"), QStringLiteral("您好"), QStringLiteral("411623"));
    const QStringList before = rig.row(fid);

    QVERIFY(rig.tick());
    QCOMPARE(rig.row(fid), before);
    QVERIFY(rig.tick());
    QCOMPARE(rig.row(fid), before);
    QCOMPARE(rig.row(fid).value(0), Pending);
    QCOMPARE(rig.gateway.requests.size(), requestsSeen);
    QCOMPARE(rig.log.lines, QStringList{logged.arg(rig.gateway.port())});
    QVERIFY(rig.prompter.shown.isEmpty());
}

void TestSmsGateSend::unansweredTriesAreCounted_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("told"); // in ftype and, for a late answer, in the status bar
    const QString tooSlow = QStringLiteral("短信网关回答太慢：0.3 秒内没有回答");
    QTest::newRow("answers too late") << QStringLiteral("late") << tooSlow;
    QTest::newRow("never answers") << QStringLiteral("silent") << tooSlow;
    QTest::newRow("hangs up without an answer") << QStringLiteral("hang up") << QStringLiteral("短信网关没有回答就断开了连接");
    QTest::newRow("hangs up halfway") << QStringLiteral("cut off") << QStringLiteral("短信网关的回答不完整");
}

// A gateway that has the request and gives no answer in time may have taken the message (this
// one takes each and answers "1,ok" after the wait): each such try counts, so the member gets the
// text at most four times, and the row then says why it failed.
void TestSmsGateSend::unansweredTriesAreCounted()
{
    QFETCH(QString, gateway);
    QFETCH(QString, told);
    Rig rig(300);
    if (gateway == QLatin1String("late"))
        rig.gateway.defaultReply = GatewayRecorder::late(1000);
    else if (gateway == QLatin1String("silent"))
        rig.gateway.defaultReply = GatewayRecorder::silence();
    else if (gateway == QLatin1String("hang up"))
        rig.gateway.defaultReply.raw = "\r\n";
    else
        rig.gateway.defaultReply.raw = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1,";
    const qint64 fid = rig.queue(QStringLiteral("13812345678"), QStringLiteral("您好"), QStringLiteral("411623"));
    rig.service.startService();
    rig.timer.stop();
    QVERIFY(rig.tick());
    QCOMPARE(rig.row(fid), (QStringList{Pending, told, QStringLiteral("1")}));
    if (told.contains(QLatin1String("回答太慢")))
        QCOMPARE(rig.service.troubleText(),
                 told + QStringLiteral("，已计为一次发送"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(rig.tick());
    QCOMPARE(rig.gateway.requests.size(), 4);
    QCOMPARE(rig.row(fid), (QStringList{Failed, told, QStringLiteral("3")}));
    QCOMPARE(rig.log.lines.size(), 1);
    QVERIFY(rig.prompter.shown.isEmpty());
}

// boardhub's checkout code, queued first, goes first, with an empty product ID and the
// signature; the next message carries its own product ID; the configured one still passes
// the start check.
void TestSmsGateSend::oldestFirstCheckoutWithoutProductId()
{
    Rig rig;
    const qint64 later = rig.queue(QStringLiteral("13900000002"), QStringLiteral("欢迎"), QStringLiteral("411623"), 30);
    const qint64 checkout = rig.queueCheckout(QStringLiteral("13900000001"), QStringLiteral("验证码:654321"), 10);

    QVERIFY(rig.tick());
    QVERIFY(rig.tick());
    QCOMPARE(rig.gateway.requests.size(), 2);
    const QByteArray first = rig.gateway.requests.at(0).target();
    QCOMPARE(query(first, "mobile"), QByteArray("13900000001"));
    QCOMPARE(query(first, "productid"), QByteArray());
    QCOMPARE(query(first, "content"), QByteArray("%E9%AA%8C%E8%AF%81%E7%A0%81%3A654321%E3%80%90%E6%B3%89%E8%88%8D%E3%80%91"));
    QCOMPARE(query(rig.gateway.requests.at(1).target(), "productid"), QByteArray("411623"));
    QCOMPARE(rig.row(checkout).value(0), Sent);
    QCOMPARE(rig.row(later).value(0), Sent);

    rig.service.startService();
    QVERIFY(rig.prompter.shown.isEmpty());
    QCOMPARE(rig.service.stateText(), QStringLiteral("服务已启动"));
    rig.service.stopService();
}

// The gateway took the message but its row could not be marked: it is marked before anything
// else goes out, and never sent a second time.
void TestSmsGateSend::acceptedRowNeverSentTwice()
{
    Rig rig;
    const qint64 first = rig.queue(QStringLiteral("13900000001"), QStringLiteral("一"), QStringLiteral("411623"), 1);
    const qint64 second = rig.queue(QStringLiteral("13900000002"), QStringLiteral("二"), QStringLiteral("411623"), 2);
    ClubDb &db = rig.t.db();
    rig.gateway.onRequest = [&db](const GatewayRecorder::Request &) {
        db.ExecSql(QStringLiteral("alter table sms_mess rename to sms_mess_away"));
    };
    QVERIFY(rig.tick());
    rig.gateway.onRequest = nullptr;
    QVERIFY(rig.tick()); // the queue is still away: nothing is sent
    QCOMPARE(rig.gateway.requests.size(), 1);

    db.ExecSql(QStringLiteral("alter table sms_mess_away rename to sms_mess"));
    QVERIFY(rig.tick());
    QCOMPARE(rig.row(first), (QStringList{Sent, QStringLiteral("1,ok"), QStringLiteral("0")}));
    QCOMPARE(rig.gateway.requests.size(), 2);
    QCOMPARE(query(rig.gateway.requests.at(1).target(), "mobile"), QByteArray("13900000002"));
    QCOMPARE(rig.row(second).value(0), Sent);
}

void TestSmsGateSend::rowChangedWhileSent_data()
{
    QTest::addColumn<int>("count");       // fcount when the tick takes the row
    QTest::addColumn<QString>("meanwhile"); // what happens to the row while the gateway has it
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("row"); // fstate, ftype, fcount afterwards; empty when gone
    QTest::newRow("resent during its last try") << 3 << QStringLiteral("resend") << QByteArray("0,busy")
                                                << QStringList{Pending, QString(), QStringLiteral("0")};
    QTest::newRow("resent, then accepted") << 2 << QStringLiteral("resend") << QByteArray("1,ok")
                                           << QStringList{Pending, QString(), QStringLiteral("0")};
    QTest::newRow("marked failed, then counted") << 1 << QStringLiteral("fail") << QByteArray("0,busy")
                                                 << QStringList{Failed, QString(), QStringLiteral("1")};
    QTest::newRow("deleted") << 0 << QStringLiteral("delete") << QByteArray("1,ok") << QStringList{};
    // another workstation's 修改: the row waits with the operator's values and goes out later
    // a change of case alone is a change too
    for (const char *column : {"fmess", "fphone", "fname", "fmess case", "fmess trailing blank", "fname trailing blank",
                               "fphone trailing blank", "fmess full-width", "fmess blank removed"}) {
        QTest::newRow(QByteArray(column + QByteArray(" changed, then accepted")).constData())
            << 0 << QString::fromLatin1(column) << QByteArray("1,ok") << QStringList{Pending, QString(), QStringLiteral("0")};
        QTest::newRow(QByteArray(column + QByteArray(" changed, then refused")).constData())
            << 1 << QString::fromLatin1(column) << QByteArray("0,busy") << QStringList{Pending, QString(), QStringLiteral("1")};
    }
}

// The gateway's answer is written only into the row as the tick took it: a row changed while
// the request was under way stays as it was left, and the log says the answer was not written.
void TestSmsGateSend::rowChangedWhileSent()
{
    QFETCH(int, count);
    QFETCH(QString, meanwhile);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, row);
    Rig rig;
    const QString sent = meanwhile == QLatin1String("fmess blank removed") ? QStringLiteral("您好 Tom ") : QStringLiteral("您好 Tom");
    const qint64 fid = rig.queue(QStringLiteral("13812345678"), sent, QStringLiteral("411623"));
    ClubDb &db = rig.t.db();
    db.ExecSql(QStringLiteral("update sms_mess set fcount = ? where fid = ?"), {count, fid});
    // another workstation's 修改: the column and the value it writes
    static const QHash<QString, std::pair<QString, QString>> edits{
        {QStringLiteral("fmess"), {QStringLiteral("fmess"), QStringLiteral("您好，改过")}},
        {QStringLiteral("fphone"), {QStringLiteral("fphone"), QStringLiteral("13812345679")}},
        {QStringLiteral("fname"), {QStringLiteral("fname"), QStringLiteral("李四")}},
        {QStringLiteral("fmess case"), {QStringLiteral("fmess"), QStringLiteral("您好 TOM")}},
        {QStringLiteral("fmess trailing blank"), {QStringLiteral("fmess"), QStringLiteral("您好 Tom ")}},
        {QStringLiteral("fname trailing blank"), {QStringLiteral("fname"), QStringLiteral("张三  ")}},
        {QStringLiteral("fphone trailing blank"), {QStringLiteral("fphone"), QStringLiteral("13812345678 ")}},
        {QStringLiteral("fmess full-width"), {QStringLiteral("fmess"), QStringLiteral("您好　Ｔｏｍ")}},
        {QStringLiteral("fmess blank removed"), {QStringLiteral("fmess"), QStringLiteral("您好 Tom")}}};
    rig.gateway.onRequest = [&](const GatewayRecorder::Request &) {
        if (meanwhile == QLatin1String("resend"))
            db.ExecSql(QStringLiteral("update sms_mess set fstate = ?, fcount = 0 where fid = ?"), {Pending, fid});
        else if (meanwhile == QLatin1String("fail"))
            db.ExecSql(QStringLiteral("update sms_mess set fstate = ? where fid = ?"), {Failed, fid});
        else if (const auto edit = edits.constFind(meanwhile); edit != edits.cend())
            db.ExecSql(QStringLiteral("update sms_mess set %1 = ? where fid = ?").arg(edit->first), {edit->second, fid});
        else
            db.ExecSql(QStringLiteral("delete from sms_mess where fid = ?"), {fid});
    };
    rig.gateway.replies.append(GatewayRecorder::answer(answer));
    QVERIFY(rig.tick());
    QCOMPARE(rig.row(fid), row);
    QCOMPARE(rig.log.lines.filter(QStringLiteral("在发送期间已被改动或删除")).size(), 1);
}

// A tick while a request is under way sends nothing: never two requests at the gateway.
void TestSmsGateSend::oneRequestAtATime()
{
    Rig rig(500);
    const qint64 first = rig.queue(QStringLiteral("13900000001"), QStringLiteral("一"), QStringLiteral("411623"), 1);
    rig.queue(QStringLiteral("13900000002"), QStringLiteral("二"), QStringLiteral("411623"), 2);
    rig.gateway.replies.append(GatewayRecorder::silence());
    QSignalSpy done(&rig.service, &SendService::tickFinished);
    QSignalSpy received(&rig.gateway, &GatewayRecorder::requestReceived);
    rig.service.Timer2Timer();
    QVERIFY(received.wait(10000));
    QVERIFY(rig.service.requestUnderWay());
    rig.service.Timer2Timer();
    rig.service.Timer2Timer();
    QVERIFY(!rig.timer.isActive());
    // The first request runs out its time; a second one would have reached the stand-in by then.
    QVERIFY(done.wait(10000));
    QCOMPARE(rig.gateway.requests.size(), 1);
    QCOMPARE(query(rig.gateway.requests.first().target(), "mobile"), QByteArray("13900000001"));
    QCOMPARE(rig.row(first).value(0), Pending);
}

void TestSmsGateSend::oneServiceSendsForTheClub_data()
{
    QTest::addColumn<QString>("firstEnds"); // how the first service leaves
    QTest::newRow("stopped") << QStringLiteral("stop");
    QTest::newRow("program ended") << QStringLiteral("end");
    QTest::newRow("link lost") << QStringLiteral("link");
}

// Two workstations with the send service on, one club database: every text goes out once, the
// second says why it sends nothing, and takes over once the first has stopped, ended or lost
// its link.
void TestSmsGateSend::oneServiceSendsForTheClub()
{
    QFETCH(QString, firstEnds);
    if (firstEnds == QLatin1String("link") && TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a link to a database server only");
    Rig rig;
    const auto queue = [&rig](int from, int to) {
        for (int i = from; i < to; ++i)
            rig.queue(QStringLiteral("139000000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("验证码 %1").arg(i),
                      QStringLiteral("411623"), i);
    };
    const auto mobiles = [&rig] {
        QByteArrayList sent;
        for (const GatewayRecorder::Request &r : std::as_const(rig.gateway.requests))
            sent << query(r.target(), "mobile");
        std::sort(sent.begin(), sent.end());
        return sent;
    };
    const auto expected = [](int to) {
        QByteArrayList numbers;
        for (int i = 0; i < to; ++i)
            numbers << QStringLiteral("139000000%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        return numbers;
    };
    const auto pending = [&rig] {
        return rig.t.db().GetSqlCount(QStringLiteral("select fid from sms_mess where fstate = ?"), {Pending});
    };
    const QString otherSends = QStringLiteral("另一个短信发送服务正在发送，本机不重复发送，待它停止后接替");

    queue(0, 12);
    auto first = std::make_unique<Desk>(rig.t, rig.gateway);
    Desk second(rig.t, rig.gateway);
    first->service.startService();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.gateway.requests.isEmpty(), 20000);
    second.service.startService();
    QTRY_COMPARE_WITH_TIMEOUT(second.service.troubleText(), otherSends, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(pending(), 0, 30000);
    QTest::qWait(300); // both keep ticking
    QCOMPARE(mobiles(), expected(12));
    QCOMPARE(second.service.troubleText(), otherSends);
    QCOMPARE(second.log.lines.filter(otherSends).size(), 1);
    QVERIFY(second.prompter.shown.isEmpty());

    QString session;
    if (firstEnds == QLatin1String("stop")) {
        first->service.stopService();
    } else if (firstEnds == QLatin1String("end")) {
        first.reset();
    } else {
        // The first's session ends on the server (its link is gone) while it waits between ticks.
        QVERIFY(!first->service.requestUnderWay());
        first->timer.stop();
        session = first->db->GetSqlValue(QStringLiteral("select connection_id()"));
        rig.t.db().ExecSql(QStringLiteral("kill ?"), {session.toLongLong()});
    }
    queue(12, 15);
    QTRY_COMPARE_WITH_TIMEOUT(pending(), 0, 30000);
    QCOMPARE(mobiles(), expected(15));
    QTRY_COMPARE_WITH_TIMEOUT(second.service.troubleText(), QString(), 20000);
    QCOMPARE(second.log.lines.filter(QStringLiteral("本机短信发送服务接替发送")).size(), 1);

    if (first && first->service.running()) {
        // Its link back, the first finds the second sending and sends nothing.
        first->timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(first->service.troubleText(), otherSends, 20000);
        QVERIFY(first->db->GetSqlValue(QStringLiteral("select connection_id()")) != session);
        queue(15, 17);
        QTRY_COMPARE_WITH_TIMEOUT(pending(), 0, 30000);
        QTest::qWait(300);
        QCOMPARE(mobiles(), expected(17));
    }
}

void TestSmsGateSend::startChecks_data()
{
    QTest::addColumn<QStringList>("account"); // user, password, product ID, signature
    QTest::addColumn<QString>("message");
    QTest::newRow("no account") << QStringList{"", "", "", ""} << QStringLiteral("短信网关用户名未设置，不能开启服务");
    QTest::newRow("no product ID") << QStringList{"u", "", "", ""} << QStringLiteral("短信网关产品ID未设置，不能开启服务");
    QTest::newRow("no password") << QStringList{"u", "", "9", "s"} << QStringLiteral("短信网关用户密码未设置，不能开启服务");
    QTest::newRow("no signature") << QStringList{"u", "p", "9", ""} << QStringLiteral("短信签名未设置，不能开启服务");
}

void TestSmsGateSend::startChecks()
{
    QFETCH(QStringList, account);
    QFETCH(QString, message);
    Rig rig(10000, GatewayAccount{account.at(0), account.at(1), account.at(2), account.at(3)});
    rig.service.startService();
    QCOMPARE(rig.prompter.shown.size(), 1);
    QCOMPARE(rig.prompter.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(rig.prompter.shown.first().text, message);
    QCOMPARE(rig.prompter.shown.first().icon, Prompter::Icon::Information);
    QVERIFY(!rig.service.running());
    QVERIFY(!rig.timer.isActive());
    QCOMPARE(rig.service.stateText(), QStringLiteral("发送服务"));
}

void TestSmsGateSend::startAndStop()
{
    Rig rig;
    QStringList states;
    connect(&rig.service, &SendService::statusChanged, this, [&] { states << rig.service.stateText(); });
    rig.service.startService();
    QVERIFY(rig.timer.isActive());
    rig.service.startService();
    QVERIFY(rig.timer.isActive());
    rig.service.stopService();
    QVERIFY(!rig.timer.isActive());
    QVERIFY(rig.prompter.shown.isEmpty());
    QCOMPARE(states, (QStringList{"服务已启动", "服务已启动", "服务已经停止"}));

    // Stopped while the gateway is being asked: the answer is recorded, the service stays off.
    rig.gateway.defaultReply = GatewayRecorder::silence();
    const qint64 fid = rig.queue(QStringLiteral("13812345678"), QStringLiteral("您好"), QStringLiteral("411623"));
    rig.gateway.replies.clear();
    rig.gateway.onRequest = [&rig](const GatewayRecorder::Request &) { rig.service.stopService(); };
    rig.gateway.replies.append(GatewayRecorder::answer("1,late"));
    rig.service.startService();
    QVERIFY(rig.tick());
    QCOMPARE(rig.row(fid).value(0), Sent);
    QVERIFY(!rig.timer.isActive());
}

// The club's database server restarted under a running service: the loss and the recovery are
// logged once each, and a message queued afterwards goes out.
void TestSmsGateSend::serverRestartIsSurvived()
{
    if (TestDb::engineName() != QLatin1String("mariadb"))
        QSKIP("a database server only");
    PrivateMariaDb server;
    QString why;
    if (!server.start(&why))
        QFAIL(qPrintable(why));
    ManualClock clock(QDateTime(QDate(2026, 12, 12), QTime(14, 0)));
    server.createClub(QStringLiteral("club"), false, clock);
    // A message as another workstation queues it, on a connection of its own.
    auto queue = [&](const QString &text) {
        auto db = ClubDb::open(server.connectString(QStringLiteral("club")), {}, clock, QStringLiteral("MariaDB"));
        db->ExecSql(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fdatetime, fstate, fadg) values (?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("张三"), QStringLiteral("13812345678"), text, clock.now(), Pending, QStringLiteral("411623")});
    };
    auto states = [&] {
        auto db = ClubDb::open(server.connectString(QStringLiteral("club")), {}, clock, QStringLiteral("MariaDB"));
        return db->textRows(QStringLiteral("select fmess, fstate from sms_mess order by fid"));
    };
    auto lines = [](const MemoryLog &log, const QString &part) {
        int n = 0;
        for (const QString &l : log.lines)
            n += l.contains(part) ? 1 : 0;
        return n;
    };

    GatewayRecorder gateway;
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    writeSendingWorkstation(ini.path(), server.connectString(QStringLiteral("club")), gateway.port());
    ScriptedPrompter prompter;
    MemoryLog log;
    SmsGateEnvironment env{ini.path(), dir.filePath(QStringLiteral("smsgate.lock")), &prompter, &clock, 5000};
    SmsPlatform platform(env, log);
    QCOMPARE(platform.FormCreate(), int(ExitRunning));
    QVERIFY(platform.sendService()->running());

    queue(QStringLiteral("before"));
    QTRY_COMPARE_WITH_TIMEOUT(gateway.requests.size(), 1, 20000);
    QCOMPARE(platform.troubleText(), QString());

    const qsizetype before = log.lines.size();
    server.stop();
    QTRY_VERIFY2_WITH_TIMEOUT(lines(log, QStringLiteral("数据库连接中断")) == 1, qPrintable(log.lines.join(QLatin1Char('\n'))),
                              20000);
    // While the server stays down the send ticks and a refresh go on failing; the console has
    // heard of it once and hears nothing more until it is back.
    platform.Timer1.setInterval(1000);
    QSignalSpy ticks(platform.sendService(), &SendService::tickFinished);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 6, 30000);
    QCOMPARE(log.lines.mid(before).size(), 1);
    // the status bar says so while it lasts
    QVERIFY2(platform.troubleText().startsWith(QStringLiteral("数据库连接中断")), qPrintable(platform.troubleText()));
    QVERIFY2(server.start(&why), qPrintable(why));
    queue(QStringLiteral("after"));
    QTRY_COMPARE_WITH_TIMEOUT(gateway.requests.size(), 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(platform.troubleText(), QString(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(states(),
                              (QList<QStringList>{{QStringLiteral("before"), Sent}, {QStringLiteral("after"), Sent}}), 20000);
    QCOMPARE(lines(log, QStringLiteral("数据库连接中断")), 1);
    QCOMPARE(lines(log, QStringLiteral("数据库连接已恢复")), 1);
    QVERIFY(prompter.shown.isEmpty());
}

QTEST_MAIN(TestSmsGateSend)
#include "tst_smsgate_send.moc"
