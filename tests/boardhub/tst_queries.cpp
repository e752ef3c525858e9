#include "hubFixture.h"

// What the boards ask to see (07) and a technician's state (21), on the demo club at
// 2026-12-12 14:00:00: the frames the boards get, byte for byte.
class TestQueries : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void boardQuery_data();
    void boardQuery();
    void inServiceListShowsTenAtMost();
    void lineWithoutAnyIdHidesNobody();
    void techState_data();
    void techState();
};

namespace {

// The frame a board gets: the request's head, the reply code with its fields, the fixed field,
// the text widened with full-width blanks to 200 bytes, and the closing "#".
QByteArray frame(const QByteArray &head, const QByteArray &codeAndFields, const QString &text)
{
    QByteArray shownText = gbk::encode(text);
    while (shownText.size() < 200)
        shownText += "\xA1\xA1";
    return head + codeAndFields + "10101010101010101010#" + shownText + "#";
}

// A line of bill 900 (on rooms of no open bill, unless the test opens 1001): its technician ("" for
// none yet), room, service state, sex, planned end and order time (times of 2026-12-12; "" for
// none), item and kind.
QString line(const char *tech, const char *room, const QString &state, const QString &sex, const char *end,
             const char *ordered = "", const QString &item = QStringLiteral("足疗"), const QString &kind = QStringLiteral("轮单"))
{
    auto time = [](const char *t) {
        return *t ? QStringLiteral("'2026-12-12 %1'").arg(QLatin1String(t)) : QStringLiteral("null");
    };
    return QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspname, fld, fsdstate, fsex, fjg, fxfje, ftotal, fedatetime, fddtime) "
                          "values ('900', '%1', '%2', '%3', '%4', '%5', '%6', 98, 98, 98, %7, %8)")
        .arg(QLatin1String(room), QLatin1String(tech), item, kind, state, sex, time(end), time(ordered));
}

const QString Serving = QStringLiteral("上点");
const QString Waiting = QStringLiteral("等待上点");
const QString Done = QStringLiteral("已下点");
const QString Woman = QStringLiteral("女");
const QString Man = QStringLiteral("男");

QString state(const char *tech, const QString &s)
{
    return QStringLiteral("update zy_yg set fstate = '%1' where fygid = '%2'").arg(s, QLatin1String(tech));
}

void run(TestDb &t, const QStringList &statements)
{
    for (const QString &s : statements)
        t.db().ExecSql(s);
}

// The club's own database may keep lines that carry no technician id at all (NULL), which this
// schema does not allow: the lines table is made to accept them.
void allowLinesWithoutAnyId(TestDb &t)
{
    if (t.engine() == Engine::MariaDB) {
        t.db().ExecSql(QStringLiteral("alter table zy_xfclient modify fygid varchar(50) null"));
        return;
    }
    // SQLite cannot drop a NOT NULL constraint: the table is copied without its constraints
    t.db().ExecSql(QStringLiteral("alter table zy_xfclient rename to zy_xfclient_strict"));
    t.db().ExecSql(QStringLiteral("create table zy_xfclient as select * from zy_xfclient_strict"));
}

} // namespace

void TestQueries::boardQuery_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("reply");

    const QString big = QStringLiteral("大轮牌");
    const QByteArray f0 = "f0#";
    const QString busy12 = state("12", QStringLiteral("占用"));
    const QString openBill = QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values ('1001', '101')");
    // room 101's board asks, unless the kind and fields name another board first
    auto row = [&](const char *name, const QStringList &setup, const QByteArray &request, const QByteArray &codeAndFields,
                   const QString &text, const QString &rule = QStringLiteral("大轮牌")) {
        const QByteArray datagram = request.contains("#07#") ? request : QByteArray("601#3#07#") + request;
        QTest::newRow(name) << rule << setup << datagram << frame(datagram.left(11), codeAndFields, text);
    };

    // kind 0: one technician
    row("0: free", {}, "0##12#", f0, QStringLiteral("１２号技师空闲中班B组"));
    row("0: off duty", {}, "0##13#", f0, QStringLiteral("１３号技师下班晚班B组"));
    row("0: no such technician", {}, "0##99#", f0, QStringLiteral("没有该技师，请确定后查找"));
    row("0: floor staff are no technicians", {}, "0##801#", f0, QStringLiteral("没有该技师，请确定后查找"));
    // 103 was ordered after 102 but booked first: the room that ordered first is named
    row("0: serving, two rooms waiting",
        {busy12, line("12", "101", Serving, Woman, "14:20:00"), line("12", "103", Waiting, Woman, "", "13:30:00"),
         line("12", "102", Waiting, Woman, "", "13:00:00")},
        "0##12#", f0, QStringLiteral("１２号１０１房上点，２０分钟下点，１０２等待，共２个房间等待，中班B组"));
    row("0: serving, nobody waiting", {busy12, line("12", "101", Serving, Woman, "14:20:00")}, "0##12#", f0,
        QStringLiteral("１２号１０１房上点，２０分钟下点中班B组"));
    // room and minutes come from the same line, the first booked
    row("0: serving in two rooms", {busy12, line("12", "101", Serving, Woman, "14:20:00"), line("12", "102", Serving, Woman, "14:05:00")},
        "0##12#", f0, QStringLiteral("１２号１０１房上点，２０分钟下点中班B组"));
    row("0: overdue", {busy12, line("12", "101", Serving, Woman, "13:55:00")}, "0##12#", f0,
        QStringLiteral("１２号１０１房上点，－５分钟下点中班B组"));
    row("0: busy, only awaited", {busy12, line("12", "102", Waiting, Woman, "", "13:00:00"), line("12", "103", Waiting, Woman, "", "13:10:00")},
        "0##12#", f0, QStringLiteral("，１０２等待，共２个房间等待，中班B组"));
    row("0: reserved, nothing else", {}, "0##23#", f0, QStringLiteral("固定班A组有预约"));
    row("0: reserved and awaited", {line("23", "102", Waiting, Man, "", "13:00:00")}, "0##23#", f0,
        QStringLiteral("，１０２等待，共１个房间等待，有预约固定班A组"));

    // kind 1: free technicians by group and sex, each line 20 bytes
    row("1: free by group and sex", {}, "1###", f0,
        QStringLiteral("A组女１位           A组男１位           B组女１位           B组男１位           "));
    row("1: nobody free shows nothing", {QStringLiteral("update zy_yg set fstate = '占用' where fstate = '空闲'")}, "1###", f0, QString());

    // kind 2: technicians the rotation orders still wait for
    row("2: missing by item and sex",
        {line("", "101", Waiting, Woman, "", "13:00:00"), line("", "102", Waiting, Woman, "", "13:05:00"),
         line("", "103", Waiting, Man, "", "13:10:00", QStringLiteral("全身按摩")),
         line("", "201", Waiting, Woman, "", ""), // never ordered: passed over
         line("12", "201", Waiting, Woman, "", "13:20:00")},
        "2###", f0, QStringLiteral("全身按摩缺男１位    足疗缺女２位        "));
    row("2: nobody missing", {line("12", "201", Waiting, Woman, "", "13:20:00")}, "2###", f0, QStringLiteral("不缺技师"));

    // kind 3: in service and awaited nowhere, overdue first; exactly 20 bytes need no blanks
    row("3: in service, overdue first",
        {line("21", "101", Serving, Man, "14:30:00"), line("22", "102", Serving, Man, "13:55:00"),
         line("12", "103", Serving, Woman, "14:10:00"), line("12", "201", Waiting, Woman, "", "13:00:00"),
         line("", "104", Waiting, Woman, "", "13:40:00")},
        "3###", f0, QStringLiteral("２２号男－５分钟晚班２１号男３０分钟早班"));
    row("3: nobody in service", {line("12", "201", Waiting, Woman, "", "13:00:00")}, "3###", f0, QStringLiteral("没有技师上钟"));

    // kind 4: the head of the whole rotation
    row("4: by rotation time", {}, "4###", f0,
        QStringLiteral("１１女Ａ组          ２１男Ａ组          １２女Ｂ组          ２２男Ｂ组          "));
    row("4: equal times by id", {QStringLiteral("update zy_yg set fsdtime = '2025-01-01 09:00:00' where fygid in ('22', '12')")}, "4###", f0,
        QStringLiteral("１２女Ｂ组          ２２男Ｂ组          １１女Ａ组          ２１男Ａ组          "));
    // 11 had two rotation turns today: counted anew before the list is read
    row("4: fewest turns first",
        {line("11", "101", Done, Woman, "10:00:00", "09:00:00"), line("11", "102", Done, Woman, "11:00:00", "10:00:00")}, "4###", f0,
        QStringLiteral("２１男Ａ组          １２女Ｂ组          ２２男Ｂ组          １１女Ａ组          "), QStringLiteral("定位牌"));
    row("4: no rule", {}, "4###", f0, QStringLiteral("无头牌技师"), QStringLiteral("随机"));

    // kind 5: the last technician to leave the room
    row("5: board without a room", {}, "699#3#07#5###", "f2#", QStringLiteral("房间未配置正确"));
    row("5: nobody left yet", {line("21", "101", Serving, Man, "14:30:00")}, "5###", f0, QStringLiteral("无最后离房技师"));
    row("5: latest end of the room",
        {line("21", "101", Done, Man, "13:00:00"), line("22", "101", Done, Man, "13:30:00"), line("12", "102", Done, Woman, "13:50:00"),
         QStringLiteral("insert into zy_xfclienthis (froomname, fygid, fsdstate, fedatetime) values ('101', '11', '已下点', '2026-12-12 13:45:00')")},
        "5###", f0, QStringLiteral("最后离房技师：２２"));
    row("5: settled bills only when the room has none",
        {QStringLiteral("insert into zy_xfclienthis (froomname, fygid, fsdstate, fedatetime) values ('101', '11', '已下点', '2026-12-12 13:45:00')"),
         QStringLiteral("insert into zy_xfclienthis (froomname, fygid, fsdstate, fedatetime) values ('101', '12', '已下点', '2026-12-12 12:45:00')")},
        "5###", f0, QStringLiteral("最后离房技师：１１"));

    // kind 6: off duty by group; a line of 22 bytes stays whole
    row("6: off duty by group",
        {state("23", QStringLiteral("下班")), QStringLiteral("update zy_yg set fzw = '足浴部贵宾技师一组' where fygid = '13'")}, "6###", f0,
        QStringLiteral("A组１位             足浴部贵宾技师一组１位"));
    row("6: nobody off duty", {state("13", QStringLiteral("空闲"))}, "6###", f0, QStringLiteral("无未上班技师"));

    // kind 7: the room's total
    row("7: board without a room", {}, "699#3#07#7###", f0, QStringLiteral("房间未配置正确"));
    row("7: room not open", {}, "602#3#07#7###", f0, QStringLiteral("该房间未开出，请到收银台查询上笔未结账消费明细"));
    row("7: bill without lines", {openBill}, "7###", "f6#00000#", QStringLiteral("该房间共消费：元"));
    row("7: lines of the bill",
        {openBill, QStringLiteral("insert into zy_xfclient (fxfdid, froomname, ftotal) values ('1001', '101', 98)"),
         QStringLiteral("insert into zy_xfclient (fxfdid, froomname, ftotal) values ('1001', '101', 20.5)"),
         QStringLiteral("insert into zy_xfclient (fxfdid, froomname, ftotal) values ('900', '101', 1000)")},
        "7###", "f6#118.5#", QStringLiteral("该房间共消费：１１８。５元"));

    // kinds 8 and 9: member cards, without a staff card
    row("8: cards of a phone", {}, "8##13800138001#", f0, QStringLiteral("880001号１０００元  880002号５０元      "));
    row("8: unknown phone", {}, "8##13800000000#", f0, QStringLiteral("该会员卡不存在"));
    row("8: no phone asks for nobody",
        {QStringLiteral("insert into zy_hyxx (fhyid, fphone, fye) values ('880005', '', 10)")}, "8###", f0,
        QStringLiteral("该会员卡不存在"));
    row("9: card by card id", {}, "9##9000000003#", f0, QStringLiteral("880003号５００元    "));
    row("9: unknown card id", {}, "9##13800138001#", f0, QStringLiteral("该会员卡不存在"));

    // a failing statement: the code's error reply
    row("8: members table gone", {QStringLiteral("drop table zy_hyxx")}, "8##13800138001#", f0, QStringLiteral("０７号错误"));

    QTest::newRow("other kind: no reply") << big << QStringList() << QByteArray("601#3#07#x##12#") << QByteArray();
    QTest::newRow("no kind: no reply") << big << QStringList() << QByteArray("601#3#07#") << QByteArray();
}

void TestQueries::boardQuery()
{
    QFETCH(QString, rule);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, reply);
    HubFixture f;
    f.hub->Timer1.stop();
    f.hub->context().settings.flzgz = rule;
    run(f.t, setup);
    const QByteArray got = f.request(datagram);
    QCOMPARE(shown(got), shown(reply));
    QCOMPARE(got, reply);
}

// The list of technicians in service fills one screen: the ten soonest ends.
void TestQueries::inServiceListShowsTenAtMost()
{
    HubFixture f;
    f.hub->Timer1.stop();
    QString expected;
    for (int i = 1; i <= 11; ++i) {
        const QByteArray tech = QByteArray::number(30 + i);
        const QByteArray end = QStringLiteral("14:%1:00").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        f.t.db().ExecSql(line(tech.constData(), "101", Serving, Woman, end.constData()));
        if (i <= 10) // not on the staff list: no shift
            expected += boardprotocol::ToFullWidth(QString::fromLatin1(tech)) + QStringLiteral("号女")
                        + boardprotocol::ToFullWidth(QString::number(i)) + QStringLiteral("分钟")
                        + QString(i < 10 ? 6 : 4, QLatin1Char(' '));
    }
    QCOMPARE(f.request("601#3#07#3###"), frame("601#3#07#3#", "f0#", expected));
}

// A line the club keeps without any technician id must not hide every technician in service.
void TestQueries::lineWithoutAnyIdHidesNobody()
{
    HubFixture f;
    f.hub->Timer1.stop();
    allowLinesWithoutAnyId(f.t);
    run(f.t, {line("21", "101", Serving, Man, "14:30:00"), line("12", "102", Serving, Woman, "14:10:00"),
              line("12", "201", Waiting, Woman, "", "13:00:00"),
              QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspname, fld, fsdstate, fsex, fddtime) "
                             "values ('900', '103', null, '足疗', '轮单', '等待上点', '女', '2026-12-12 13:30:00')")});
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_xfclient where fygid is null")), 1);
    QCOMPARE(f.request("601#3#07#3###"), frame("601#3#07#3#", "f0#", QStringLiteral("２１号男３０分钟早班")));
}

void TestQueries::techState_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("reply");

    const QString busy12 = state("12", QStringLiteral("占用"));
    const QString refused = QStringLiteral("权限卡不存在，查询失败");
    auto row = [](const char *name, const QStringList &setup, const QByteArray &fields, const QByteArray &code, const QString &text) {
        const QByteArray datagram = "602#3#21#0#" + fields;
        QTest::newRow(name) << setup << datagram << (code.isEmpty() ? QByteArray() : frame(datagram.left(11), code, text));
    };
    // refusals, in the order they are checked
    row("unknown card, unknown technician", {}, "nosuch#99#", "f2#", refused);
    row("card without a holder", {}, "1000000899#11#", "f2#", refused);
    row("no card", {}, "#11#", "f2#", refused);
    row("technician card is no staff card", {}, "1000000011#11#", "f2#", refused);
    row("unknown technician", {}, "1000000801#99#", "f0#", QStringLiteral("没有该技师"));
    row("floor staff are no technicians", {}, "1000000801#801#", "f0#", QStringLiteral("没有该技师"));
    // answers
    row("free", {}, "1000000801#11#", "f0#", QStringLiteral("１１号技师空闲"));
    row("reserved", {}, "1000000801#23#", "f0#", QStringLiteral("２３号技师预约"));
    row("off duty", {}, "1000000801#13#", "f0#", QStringLiteral("１３号技师下班"));
    row("serving, one room waiting",
        {busy12, line("12", "101", Serving, Woman, "14:15:00"), line("12", "102", Waiting, Woman, "", "13:00:00")},
        "1000000801#12#", "f0#", QStringLiteral("１５分下点１个等待"));
    row("serving only", {busy12, line("12", "101", Serving, Woman, "14:15:00")}, "1000000801#12#", "f0#", QStringLiteral("１５分下点"));
    row("overdue", {busy12, line("12", "101", Serving, Woman, "13:58:00")}, "1000000801#12#", "f0#", QStringLiteral("－２分下点"));
    row("awaited only",
        {busy12, line("12", "102", Waiting, Woman, "", "13:00:00"), line("12", "103", Waiting, Woman, "", "")},
        "1000000801#12#", "f0#", QStringLiteral("２个等待"));
    row("busy, neither serving nor awaited: no reply", {busy12}, "1000000801#12#", {}, {});
    row("lines table gone", {busy12, QStringLiteral("drop table zy_xfclient")}, "1000000801#12#", "f0#", QStringLiteral("２１号错误"));
}

void TestQueries::techState()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, reply);
    HubFixture f;
    f.hub->Timer1.stop();
    run(f.t, setup);
    const QByteArray got = f.request(datagram);
    QCOMPARE(shown(got), shown(reply));
    QCOMPARE(got, reply);
}

QTEST_GUILESS_MAIN(TestQueries)
#include "tst_queries.moc"
