/*
 * Drives the hub with board datagrams against the demo club and checks what each one leaves in the
 * database. Each test builds a fresh HubFixture, often opens a bill for room 101 with openBill,
 * sets the fixture clock, sends '#'-separated datagrams through request, and compares the shown
 * reply with expected text. The effects are then read back from the queue table zy_jshuiyy, the
 * announcement table zy_jsyy, the consumption lines in zy_xfclient and the room state in zy_room.
 * In the data shown, the third field picks seat call (20), service call (05) or order (06), and
 * the fourth picks the action within it.
 */
#include "boardProtocol.h"
#include "gbk.h"
#include "hubFixture.h"

// Seat calls, service calls and orders from the boards, on the demo club.
class TestOrders : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before every test function, so this check guards each case, including each
    // data row.
    void init() { CLUB_REQUIRE_ENGINE(); }
    void seatCall();
    void seatCallMinuteRule_data();
    void seatCallMinuteRule();
    void serviceCalls_data();
    void serviceCalls();
    void serviceDoneNamesTheNextRequest();
    void failingCallLeavesNoRow();
    void orders_data();
    void orders();
    void goodsOrderConfirmsTheRoomsRequests();
    void serviceItemOrder();
};

namespace {

// Fixed base time for the clock-driven tests, so minute boundaries and repeat windows fall at
// known seconds.
const QDateTime Ten(QDate(2026, 12, 12), QTime(10, 0, 0));

// Writes both the bill header with its unsettled state and the bill-to-room link. The tests treat
// a room as having an open bill only after both inserts.
void openBill(TestDb &t, const QString &bill, const QString &room)
{
    t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"), {bill, room, QStringLiteral("未结账")});
    t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {bill, room});
}

// The table name is pasted into the SQL text rather than bound, so only the literal table names
// used here should be passed.
int count(TestDb &t, const char *table)
{
    return t.db().GetSqlValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

// Ordering by fid descending makes the first row the newest queue entry. An empty table gives an
// empty list, which the data tables use to mean "nothing queued".
QStringList queueRow(TestDb &t)
{
    const auto rows = t.db().textRows(QStringLiteral("select froomname, fsender, fshuiname, fcount, ftext, fstate, fpfstate from zy_jshuiyy order by fid desc"));
    return rows.isEmpty() ? QStringList() : rows.first();
}

} // namespace

// Room 101 needs no open bill for a seat call. Datagram 601 reaches room 101 and 699 reaches no
// configured room.
void TestOrders::seatCall()
{
    HubFixture f;
    f.setTime(Ten);
    QCOMPARE(shown(f.request("601#3#20#0#5#")), QStringLiteral("f1# 呼叫服务成功"));
    QCOMPARE(queueRow(f.t), (QStringList{"101", "", "", "", QStringLiteral("101号房，第5号座位需要服务"), QStringLiteral("未确定"), QStringLiteral("未播放")}));
    // A queued seat call also marks the room itself with a service state.
    QCOMPARE(f.t.db().GetSqlValue(QStringLiteral("select ffzstate from zy_room where froomname = '101'")), QStringLiteral("服务"));
    f.setTime(Ten.addSecs(30));
    // A second seat (6) of the same room, 30 s later, is accepted and answered as a success, yet
    // the count stays at 1, so a pending request within the window suppresses a new row.
    QCOMPARE(shown(f.request("601#3#20#0#6#")), QStringLiteral("f1# 呼叫服务成功"));
    QCOMPARE(count(f.t, "zy_jshuiyy"), 1);
    QCOMPARE(shown(f.request("699#3#20#0#5#")), QStringLiteral("f2# 房间号配置不正确"));
}

// The rule counts whole-minute boundaries crossed, not elapsed seconds. From 10:00:59, the time
// 10:01:59 crosses one boundary (10:01:00) and is still held back after 60 s. The time 10:02:00
// crosses two and is queued as a second row after only 61 s.
void TestOrders::seatCallMinuteRule_data()
{
    QTest::addColumn<QString>("callAt");
    QTest::addColumn<int>("rows");
    QTest::newRow("one boundary: still waiting") << "10:01:59" << 1;
    QTest::newRow("two boundaries: queued anew") << "10:02:00" << 2;
}

void TestOrders::seatCallMinuteRule()
{
    QFETCH(QString, callAt);
    QFETCH(int, rows);
    HubFixture f;
    openBill(f.t, QStringLiteral("1001"), QStringLiteral("101"));
    // a goods call of the room, stored at 10:00:59
    f.setTime(Ten.addSecs(59));
    // The earlier request is a goods call, so the rule compares against any pending request of the
    // room, not only seat calls.
    QCOMPARE(shown(f.request("601#3#05#0#1000000801#2#102#")), QStringLiteral("f1# 呼叫服务成功"));
    f.setTime(QDateTime(Ten.date(), QTime::fromString(callAt)));
    QCOMPARE(shown(f.request("601#3#20#0#5#")), QStringLiteral("f1# 呼叫服务成功"));
    QCOMPARE(count(f.t, "zy_jshuiyy"), rows);
}

void TestOrders::serviceCalls_data()
{
    // Expected outcome columns: the reply text, the newest queue row, the text of zy_jsyy, and the
    // goods name of a zero-amount consumption line. An empty value means none is expected.
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("billOpen");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("row");   // newest queue row, or none
    QTest::addColumn<QString>("jsyyText");  // the technicians' announcement, or none
    QTest::addColumn<QString>("zeroLine");  // goods of the zero-amount line, or none

    const QString ok = QStringLiteral("f1# 呼叫服务成功");
    QTest::newRow("goods call") << QByteArray("601#3#05#0#1000000801#2#102#") << true << ok
                                << QStringList{"101", "801", QStringLiteral("可乐"), "2", QStringLiteral("101号房需要可乐服务"), QStringLiteral("未确定"), QStringLiteral("未播放")}
                                << "" << "";
    // Only the service item call also writes a technicians' announcement to zy_jsyy, with its own
    // wording that lacks 号.
    QTest::newRow("service item call") << QByteArray("601#3#05#0#1000000802#1#005#") << true << ok
                                       << QStringList{"101", "802", QStringLiteral("修脚"), "1", QStringLiteral("101号房需要修脚服务"), QStringLiteral("未确定"), QStringLiteral("未播放")}
                                       << QStringLiteral("101房需要修脚服务") << "";
    // Item 105 is free goods: beside the queue row, the call books a consumption line with amount
    // 0 and the quantity 3 from the datagram.
    QTest::newRow("free goods books a zero line") << QByteArray("601#3#05#0#1000000801#3#105#") << true << ok
                                                 << QStringList{"101", "801", QStringLiteral("瓜子"), "3", QStringLiteral("101号房需要瓜子服务"), QStringLiteral("未确定"), QStringLiteral("未播放")}
                                                 << "" << QStringLiteral("瓜子");
    // With flag 2, the cup number in the eighth field (08) finds the member directly and the reply
    // text changes.
    QTest::newRow("tea cup by its number") << QByteArray("601#3#05#2#1000000801###08#") << true << QStringLiteral("f1# 会员茶杯请求已发送")
                                           << QStringList{"101", "801", QStringLiteral("会员杯"), "1", QStringLiteral("101号房需要08号会员杯"), QStringLiteral("未确定"), QStringLiteral("未播放")}
                                           << "" << "";
    // Number 99 names nobody, so the card 9000000003 in the sixth field is used instead and
    // resolves to cup 15.
    QTest::newRow("tea cup by card when the number names nobody") << QByteArray("601#3#05#2#1000000801#9000000003##99#") << true
                                                                   << QStringLiteral("f1# 会员茶杯请求已发送")
                                                                   << QStringList{"101", "801", QStringLiteral("会员杯"), "1", QStringLiteral("101号房需要15号会员杯"), QStringLiteral("未确定"), QStringLiteral("未播放")}
                                                                   << "" << "";
    // Lookup by the phone 8001 passes over members without a cup and lands on cup 08.
    QTest::newRow("tea cup by phone skips members without a cup") << QByteArray("601#3#05#2#1000000801##8001##") << true
                                                                  << QStringLiteral("f1# 会员茶杯请求已发送")
                                                                  << QStringList{"101", "801", QStringLiteral("会员杯"), "1", QStringLiteral("101号房需要08号会员杯"), QStringLiteral("未确定"), QStringLiteral("未播放")}
                                                                  << "" << "";
    QTest::newRow("tea cup with every key empty names nobody") << QByteArray("601#3#05#2#1000000801####") << true
                                                               << QStringLiteral("f2# 未查询到会员茶杯") << QStringList() << "" << "";
    // the zero line's quantity follows the rule of every order; nothing is queued without it
    QTest::newRow("free goods, quantity not whole") << QByteArray("601#3#05#0#1000000801#1.5#105#") << true
                                                   << QStringLiteral("f0# ０５号错误") << QStringList() << "" << "";
    // A negative quantity is refused with the same message as zero, while a fraction or an
    // oversized number fails as a malformed 05 request.
    QTest::newRow("free goods, negative quantity") << QByteArray("601#3#05#0#1000000801#-3#105#") << true
                                                  << QStringLiteral("f2# 下单数量不能为零") << QStringList() << "" << "";
    QTest::newRow("free goods, zero quantity") << QByteArray("601#3#05#0#1000000801#0#105#") << true
                                              << QStringLiteral("f2# 下单数量不能为零") << QStringList() << "" << "";
    QTest::newRow("free goods, quantity beyond the column") << QByteArray("601#3#05#0#1000000801#10000000000#105#") << true
                                                           << QStringLiteral("f0# ０５号错误") << QStringList() << "" << "";
    QTest::newRow("no room") << QByteArray("699#3#05#0#1000000801#2#102#") << true << QStringLiteral("f2# 房间号配置不正确") << QStringList() << "" << "";
    QTest::newRow("no open bill") << QByteArray("601#3#05#0#1000000801#2#102#") << false << QStringLiteral("f2# 未开房，下单失败") << QStringList() << "" << "";
    QTest::newRow("unknown card") << QByteArray("601#3#05#0#nosuch#2#102#") << true << QStringLiteral("f2# 工卡号不存在下单失败") << QStringList() << "" << "";
    // Flag 5 is not handled. request produces no reply, which shown renders as "(none)", and
    // nothing is written.
    QTest::newRow("other flag: no answer") << QByteArray("601#3#05#5#1000000801#2#102#") << true << QStringLiteral("(none)") << QStringList() << "" << "";
}

void TestOrders::serviceCalls()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, billOpen);
    QFETCH(QString, answer);
    QFETCH(QStringList, row);
    QFETCH(QString, jsyyText);
    QFETCH(QString, zeroLine);
    HubFixture f;
    if (billOpen)
        openBill(f.t, QStringLiteral("1001"), QStringLiteral("101"));
    QCOMPARE(shown(f.request(datagram)), answer);
    QCOMPARE(queueRow(f.t), row);
    // GetSqlValue on an empty zy_jsyy must give an empty value to match the "none" rows.
    QCOMPARE(f.t.db().GetSqlValue(QStringLiteral("select ftext from zy_jsyy")), jsyyText);
    const auto lines = f.t.db().textRows(QStringLiteral("select fspname, fxfje, ftotal, fcount, fxdid, fld, fsdstate from zy_xfclient"));
    if (zeroLine.isEmpty())
        QVERIFY(lines.isEmpty());
    else
        QCOMPARE(lines, (QList<QStringList>{{zeroLine, "0", "0", "3", "801", "", ""}}));
}

// Room 102 calls last, but 802's done-report on 602 answers with 101's seat request, so the next
// request named is a different room's pending one.
void TestOrders::serviceDoneNamesTheNextRequest()
{
    HubFixture f;
    openBill(f.t, QStringLiteral("1001"), QStringLiteral("101"));
    openBill(f.t, QStringLiteral("1002"), QStringLiteral("102"));
    QCOMPARE(shown(f.request("601#3#20#0#5#")), QStringLiteral("f1# 呼叫服务成功"));
    QCOMPARE(shown(f.request("602#3#20#0#2#")), QStringLiteral("f1# 呼叫服务成功"));
    // The named text is passed through ToFullWidth before it is sent to the board.
    QCOMPARE(shown(f.request("602#3#05#1#1000000802#")),
             QStringLiteral("f1# 服务成功下个服务：") + boardprotocol::ToFullWidth(QStringLiteral("101号房，第5号座位需要服务")));
    QCOMPARE(f.t.db().textRows(QStringLiteral("select fstate, fuser from zy_jshuiyy where froomname = '102'")).first(),
             (QStringList{QStringLiteral("已确定"), "802"}));
    // Completing 102's request clears the service state that the seat call set on room 102.
    QCOMPARE(f.t.db().GetSqlValue(QStringLiteral("select ffzstate from zy_room where froomname = '102'")), QString());
    QCOMPARE(shown(f.request("601#3#05#3#1000000801#")), QStringLiteral("f1# 服务完成"));
}

// zy_dm's fhjxd switch decides whether an unknown item id fails the call or is queued without a
// name.
void TestOrders::failingCallLeavesNoRow()
{
    HubFixture f;
    openBill(f.t, QStringLiteral("1001"), QStringLiteral("101"));
    // with zero-price lines on, an id that names nothing has no price: the call fails whole
    QCOMPARE(shown(f.request("601#3#05#0#1000000801#1#999#")), QStringLiteral("f0# ０５号错误"));
    // Both tables stay empty, so the queue row is not written before the price lookup fails.
    QCOMPARE(count(f.t, "zy_jshuiyy"), 0);
    QCOMPARE(count(f.t, "zy_xfclient"), 0);
    // without them the same call is queued with an empty name
    f.t.db().ExecSql(QStringLiteral("update zy_dm set fhjxd = ?"), {QStringLiteral("否")});
    f.setTime(f.t.clock().now().addSecs(180)); // past the journal's repeat window
    QCOMPARE(shown(f.request("601#3#05#0#1000000801#1#999#")), QStringLiteral("f1# 呼叫服务成功"));
    // Field 4 is ftext: with no item name, the text drops the name and reads only "room needs
    // service".
    QCOMPARE(queueRow(f.t).at(4), QStringLiteral("101号房需要服务"));
}

void TestOrders::orders_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("answer");
    // For card 1000000801 the orderer column fxdid reads 801. When the sixth field carries 803,
    // fxdid becomes 11 from card 1000000011 and ftxygid takes 803.
    QTest::addColumn<QStringList>("line"); // fspid, fspname, fjg, fcount, fxfje, fld, fxdid, ftxygid

    QTest::newRow("goods") << QByteArray("601#1#06#0#1000000801##2#102#") << QStringLiteral("f1# 下单成功")
                           << QStringList{"102", QStringLiteral("可乐"), "8", "2", "16", QStringLiteral("点单"), "801", "801"};
    QTest::newRow("operator from the board") << QByteArray("601#1#06#0#1000000011#803#1#104#") << QStringLiteral("f1# 下单成功")
                                             << QStringList{"104", QStringLiteral("果盘"), "38", "1", "38", QStringLiteral("点单"), "11", "803"};
    QTest::newRow("zero") << QByteArray("601#1#06#0#1000000801##0#102#") << QStringLiteral("f2# 下单数量不能为零") << QStringList();
    QTest::newRow("zero written 00") << QByteArray("601#1#06#0#1000000801##00#102#") << QStringLiteral("f2# 下单数量不能为零") << QStringList();
    QTest::newRow("negative would be a credit") << QByteArray("601#1#06#0#1000000801##-3#102#") << QStringLiteral("f2# 下单数量不能为零") << QStringList();
    QTest::newRow("not a whole number") << QByteArray("601#1#06#0#1000000801##1.5#102#") << QStringLiteral("f0# ０６号错误") << QStringList();
    // 9223372036854775807 is the largest 64-bit integer. Times the price 8 it cannot be held, so
    // the order is rejected as malformed.
    QTest::newRow("amount too large") << QByteArray("601#1#06#0#1000000801##9223372036854775807#102#") << QStringLiteral("f0# ０６号错误") << QStringList();
    // the columns hold ten digits before the point, on every engine alike
    QTest::newRow("count beyond the column") << QByteArray("601#1#06#0#1000000801##1000000000000#102#") << QStringLiteral("f0# ０６号错误") << QStringList();
    // The count 2000000000 fits the column, but 2000000000 × 8 = 16000000000 has eleven digits, so
    // the amount overflows the column.
    QTest::newRow("amount beyond the column") << QByteArray("601#1#06#0#1000000801##2000000000#102#") << QStringLiteral("f0# ０６号错误") << QStringList();
    // 1000000000 × 8 = 8000000000 has ten digits and is the largest case here that is still
    // booked.
    QTest::newRow("large that fits") << QByteArray("601#1#06#0#1000000801##1000000000#102#") << QStringLiteral("f1# 下单成功")
                                     << QStringList{"102", QStringLiteral("可乐"), "8", "1000000000", "8000000000", QStringLiteral("点单"), "801", "801"};
    // Item 001 can be called for, but an order for it is refused.
    QTest::newRow("technician's item is no goods") << QByteArray("601#1#06#0#1000000801##1#001#") << QStringLiteral("f2# 该项目不支持下单，下单失败") << QStringList();
    QTest::newRow("no room, no bill") << QByteArray("699#1#06#0#1000000801##1#102#") << QStringLiteral("f2# 未开房，下单失败") << QStringList();
    // Card 801 is not listed for item 005, so the order is turned away with a success code that
    // tells the board to use a call instead.
    QTest::newRow("not listed for the service item") << QByteArray("601#1#06#0#1000000801##1#005#")
                                                     << QStringLiteral("f1# 您不能上该项目，请直接呼叫服务") << QStringList();
}

// Each row opens bill 1001 for room 101. Datagram 699 is used to show that a room without a bill
// refuses orders.
void TestOrders::orders()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, answer);
    QFETCH(QStringList, line);
    HubFixture f;
    openBill(f.t, QStringLiteral("1001"), QStringLiteral("101"));
    QCOMPARE(shown(f.request(datagram)), answer);
    const auto lines = f.t.db().textRows(QStringLiteral("select fspid, fspname, fjg, fcount, fxfje, fld, fxdid, ftxygid from zy_xfclient"));
    QCOMPARE(lines, line.isEmpty() ? QList<QStringList>() : QList<QStringList>{line});
    if (!line.isEmpty())
        QCOMPARE(f.t.db().textRows(QStringLiteral("select ftotal, fstate, fsdstate, fxfdid, froomname from zy_xfclient")).first(),
                 (QStringList{line.at(4), QStringLiteral("正常消费"), "", "1001", "101"}));
}

void TestOrders::goodsOrderConfirmsTheRoomsRequests()
{
    HubFixture f;
    openBill(f.t, QStringLiteral("1001"), QStringLiteral("101"));
    // The seat call puts the first pending row in the queue. The insert below adds a second
    // pending row of another kind.
    f.request("601#3#20#0#5#");
    f.t.db().ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, fcount, ftext, fstate) values (?, ?, ?, ?, ?)"),
                     {"101", QStringLiteral("开房"), "1", QStringLiteral("101房开房,人数2人"), QStringLiteral("未确定")});
    f.t.db().ExecSql(QStringLiteral("update zy_xfmain set fstate = ?"), {QStringLiteral("已结账")});
    // A settled bill blocks the order before any request is confirmed.
    QCOMPARE(shown(f.request("601#1#06#0#1000000801##1#102#")), QStringLiteral("f2# 房间已结账，下单失败"));
    f.t.db().ExecSql(QStringLiteral("update zy_xfmain set fstate = ?"), {QStringLiteral("未结账")});
    f.setTime(f.t.clock().now().addSecs(180)); // past the journal's repeat window
    QCOMPARE(shown(f.request("601#1#06#0#1000000801##1#102#")), QStringLiteral("f1# 下单成功"));
    // Both pending rows of the room become confirmed, including the hand-inserted one that is not
    // a goods request.
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy where fstate = ?"), {QStringLiteral("已确定")}), 2);
}

void TestOrders::serviceItemOrder()
{
    HubFixture f;
    openBill(f.t, QStringLiteral("1001"), QStringLiteral("101"));
    // 802 calls 006, and the queue row is named 擦鞋.
    QCOMPARE(shown(f.request("601#3#05#0#1000000802#1#006#")), QStringLiteral("f1# 呼叫服务成功")); // 擦鞋 called
    // A decoy announcement whose text holds a literal %, to prove that matching is by exact text.
    f.t.db().ExecSql(QStringLiteral("insert into zy_jsyy (froomname, ftext, fstate) values (?, ?, ?)"),
                     {"101", QStringLiteral("101房需要擦%服务"), QStringLiteral("未确定")});
    // 801 is listed for 擦鞋 and does it himself
    QCOMPARE(shown(f.request("601#1#06#0#1000000801##1#006#")), QStringLiteral("f1# 下单成功"));
    // An item done by the orderer himself is booked at amount 0 under his own id and name, with
    // fsdstate set.
    QCOMPARE(f.t.db().textRows(QStringLiteral("select fygid, fygname, fspname, fsdstate, fxfje from zy_xfclient where fld = ?"), {QStringLiteral("点单")}),
             (QList<QStringList>{{"801", QStringLiteral("周婷"), QStringLiteral("擦鞋"), QStringLiteral("已下点"), "0"}}));
    // The order confirms the queued call for the same item and records 801 as the one who took it.
    QCOMPARE(f.t.db().textRows(QStringLiteral("select fstate, fuser from zy_jshuiyy where fshuiname = ?"), {QStringLiteral("擦鞋")}).first(),
             (QStringList{QStringLiteral("已确定"), "801"}));
    QCOMPARE(f.t.db().GetSqlValue(QStringLiteral("select fstate from zy_jsyy where ftext = ?"), {QStringLiteral("101房需要擦鞋服务")}),
             QStringLiteral("已确定"));
    // a % in a stored text is no wildcard for the name
    QCOMPARE(f.t.db().GetSqlValue(QStringLiteral("select fstate from zy_jsyy where ftext = ?"), {QStringLiteral("101房需要擦%服务")}),
             QStringLiteral("未确定"));
}

// Runs the tests without a GUI application object. The moc include supplies the Q_OBJECT code for
// this class.
QTEST_GUILESS_MAIN(TestOrders)
#include "tst_orders.moc"
