/*
 * Drives the collector's board requests 03 (assign a technician of a given kind) and 10 (change
 * the technician, item, room or guest count) against the demo club, checking both the exact reply
 * frame and the rows booked. Each test builds an AssignFixture, which opens rooms 101 and 102 on
 * bills 1001 and 1002, runs its setup SQL, sends one datagram through the fixture's request and
 * compares the answer with frame(). frame() builds the expected bytes with the protocol's own
 * reply builder. Tests that must write nothing compare snapshot() taken before and after the
 * request. refuse() plants a trigger so that a write fails midway, and the unchanged snapshot then
 * shows the whole request was undone.
 */
#include "boardProtocol.h"
#include "hubContext.h"
#include "hubFixture.h"

// Technicians asked for by number (03) and the changes a room asks for afterwards (10), on the
// demo club: what the board is told, byte for byte, and what is booked.
class TestAssignment : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function, and before each data row as well, so the
    // macro's check guards every case below.
    void init() { CLUB_REQUIRE_ENGINE(); }
    // Each _data slot fills the table of rows for the slot of the same name without the suffix. Qt
    // Test pairs the two by name and runs the test once per row.
    void assignKinds_data();
    void assignKinds();
    void nothingBooked_data();
    void nothingBooked();
    void confirmed_data();
    void confirmed();
    void assignRefusals_data();
    void assignRefusals();
    void failingAssignmentLeavesNothing();
    void changeTechnician_data();
    void changeTechnician();
    void changeKeepsFinishedServicesAndTips();
    void changeTechnicianRefusals_data();
    void changeTechnicianRefusals();
    void failingChangeLeavesNothing();
    void changeItem_data();
    void changeItem();
    void changeItemRefusals_data();
    void changeItemRefusals();
    void changeRoomAndGuests();
};

namespace {

// The time the bookings written during a request are expected to carry, in the text form the
// database rows come back in.
const QString At = QStringLiteral("2026-12-12 14:00:00");

// The frame a board gets for a reply code and text ("" code: no reply at all).
QByteArray frame(const QByteArray &datagram, const QString &code, const QString &text)
{
    // An empty code stands for a request the hub must not answer. The expected frame is then an
    // empty QByteArray, which is what request is compared against.
    if (code.isEmpty())
        return {};
    QString body;
    // The body comes from the protocol's own builder, so these tests check the wire bytes against
    // it and not against hand-written frames. Only the code and the text vary here.
    boardprotocol::BuildReply(code, {}, {}, {}, text, body);
    return boardprotocol::replyFrame(datagram, body);
}

// A collector on the demo club with room 101 (board 601) open on bill 1001 and room 102 (board
// 602) on bill 1002. Its own 5-second tick is kept out of the way.
struct AssignFixture : HubFixture
{
    // The fixture's bookings are made on top of the demo club's data, which already holds
    // technicians such as 11, 12, 21, 22 and 23 and a reservation of 23's.
    AssignFixture()
    {
        hub->Timer1.stop();
        // The rotation rule 大轮牌 is what lets request 10 pick a replacement;
        // changeTechnicianRefusals swaps it for 随机 to reach the f0 error.
        hub->context().settings.flzgz = QStringLiteral("大轮牌");
        // With fhxm at 是 a line may not change to a cheaper item; changeItem sets it to 否 for the
        // row where that is allowed.
        hub->context().settings.fhxm = QStringLiteral("是");
        // Each room gets both a main bill row in the unsettled state and a room-bed row. The
        // room-bed row is what changeRoomAndGuests later sees move.
        for (const auto &[bill, room] : {std::pair{"1001", "101"}, std::pair{"1002", "102"}}) {
            t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"), {bill, room, QStringLiteral("未结账")});
            t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {bill, room});
        }
    }
    // Runs each statement in order with no parameters; an empty list, as several data rows give,
    // runs nothing.
    void run(const QStringList &statements)
    {
        for (const QString &s : statements)
            t.db().ExecSql(s);
    }
    // Each row comes back as text, and a null column shows as an empty string. That is why
    // changeTechnician also counts nulls separately.
    QList<QStringList> rows(const QString &sql) { return t.db().textRows(sql); }
    // Yields a single value as text, so counts and sums are compared as strings such as "0" or
    // "265".
    QString value(const QString &sql) { return t.db().GetSqlValue(sql); }
    // Everything these requests may write, to compare before and after one that must write nothing.
    QList<QStringList> snapshot()
    {
        // Covers the bill lines, voice calls, technician states, board commands and reservations.
        // Of zy_yg, only the columns a request may change are taken.
        QList<QStringList> all;
        for (const char *sql : {"select * from zy_xfclient order by fid", "select * from zy_jsyy order by fid",
                                "select fygid, fstate, fsdtime, flztime from zy_yg order by fid", "select * from zy_yycmd order by fid",
                                "select * from zy_yyxx order by fid"}) {
            // The query text goes in as a header row before its result. An empty table still marks
            // its place, and rows cannot move between tables without the comparison noticing.
            all.append(QStringList{QLatin1String(sql)});
            all.append(rows(QLatin1String(sql)));
        }
        return all;
    }
    // A statement of the table refused by the database from now on.
    void refuse(const char *event, const char *table)
    {
        // The trigger's name is built from the event and the table, for example
        // refuse_insert_zy_jsyy, so each pair gets its own trigger.
        const QString name = QStringLiteral("refuse_%1_%2").arg(QLatin1String(event), QLatin1String(table));
        // MariaDB needs SIGNAL with a SQLSTATE to abort. The other engine gets SQLite's trigger
        // syntax with RAISE(ABORT). Either way the statement fails with the message 'refused'.
        if (t.engine() == Engine::MariaDB)
            run({QStringLiteral("create trigger %1 before %2 on %3 for each row signal sqlstate '45000' set message_text = 'refused'")
                     .arg(name, QLatin1String(event), QLatin1String(table))});
        else
            run({QStringLiteral("create trigger %1 before %2 on %3 begin select raise(abort, 'refused'); end")
                     .arg(name, QLatin1String(event), QLatin1String(table))});
    }
};

// A line of the technician in another room: in service until the time given, or waiting since
// the order time given.
QString lineElsewhere(const char *tech, const char *room, const char *state, const char *time)
{
    // Only the state 上点 counts as serving, and its time is written as the service's end
    // (fedatetime). Any other state writes the time as the order time (fddtime).
    const bool serving = QString::fromUtf8(state) == QStringLiteral("上点");
    // The bill id is "9" followed by the room, so lineElsewhere("21", "102", "上点", "14:25:00")
    // writes bill 9102 with 21 serving 足疗 in room 102 until 2026-12-12 14:25:00.
    return QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, ftotal, fld, fsdstate, fsex, %1) "
                          "values ('9%2', '%2', '%3', '001', '足疗', 98, 98, '轮单', '%4', '男', '2026-12-12 %5')")
        .arg(serving ? QStringLiteral("fedatetime") : QStringLiteral("fddtime"), QLatin1String(room), QLatin1String(tech),
             QString::fromUtf8(state), QLatin1String(time));
}

// The column order here must match the line lambda in assignKinds_data and the expected row in
// changeTechnician, field for field.
const QString LineColumns = QStringLiteral("fxfdid, fygid, fygname, froomname, fspid, fspname, fjg, fxfje, ftotal, fld, fsdstate, fsex, "
                                           "fddtime, fxdid, ftxygid, fstate, fxfnote");

} // namespace

// Each kind of assignment of a technician who may be taken: the line on the bill, his call,
// his state and place in the rotation, his reservations.
void TestAssignment::assignKinds_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("techAfter");
    QTest::addColumn<int>("reservations");

    // The price fills fjg, fxfje and ftotal alike, since one service of one item costs its price.
    // Both 801 values are what a request made with card 1000000801 is expected to record.
    auto line = [](const QString &tech, const QString &name, const QString &item, const QString &itemName, const QString &price,
                   const QString &kind, const QString &sex) {
        return QStringList{"1001", tech, name, "101", item, itemName, price, price, price, kind, QStringLiteral("等待上点"), sex, At, "801", "801",
                           QStringLiteral("正常消费"), ""};
    };
    const QString women = QStringLiteral("女"), men = QStringLiteral("男"), busy = QStringLiteral("占用");
    // Flag 0 in the fourth field is the 点钟: 12 is booked as 点单 at 全身按摩's named price of 138. His
    // rotation time stays at 10:00:03, so he keeps his place.
    QTest::newRow("点钟 of a free technician, at the named price")
        << QByteArray("601#1#03#0#1000000801#12##002#") << QStringLiteral("点钟成功。")
        << line("12", QStringLiteral("王芳"), "002", QStringLiteral("全身按摩"), "138", QStringLiteral("点单"), women)
        << QStringLiteral("12号,全身按摩,101房,点钟") << QStringList{busy, "2025-01-01 10:00:03"} << 1;
    // Flag 1 is 跳牌: 21 is booked as 轮单 at the rotation price. His fsdtime becomes At, which puts
    // him at the back of the rotation.
    QTest::newRow("跳牌: to the back of the rotation")
        << QByteArray("601#1#03#1#1000000801#21##001#") << QStringLiteral("跳牌点钟成功")
        << line("21", QStringLiteral("刘强"), "001", QStringLiteral("足疗"), "108", QStringLiteral("轮单"), men)
        << QStringLiteral("21号足疗,跳牌轮钟,101房") << QStringList{busy, At} << 1;
    // 23 holds the demo club's one reservation, so the expected reservation count falls from 1 to
    // 0.
    QTest::newRow("跳牌 of a reserved technician gives up his reservation")
        << QByteArray("601#1#03#1#1000000801#23##004#") << QStringLiteral("跳牌点钟成功")
        << line("23", QStringLiteral("赵磊"), "004", QStringLiteral("采耳"), "68", QStringLiteral("轮单"), men)
        << QStringLiteral("23号采耳,跳牌轮钟,101房") << QStringList{busy, At} << 0;
    // Flag 3 is CALL钟. Like a 点钟, it leaves 11's rotation time at 10:00:01, but it books the line
    // at 108 as a CALL钟.
    QTest::newRow("CALL钟 of a free technician")
        << QByteArray("601#1#03#3#1000000801#11##001#") << QStringLiteral("CALL钟成功")
        << line("11", QStringLiteral("李娜"), "001", QStringLiteral("足疗"), "108", QStringLiteral("CALL钟"), women)
        << QStringLiteral("11号足疗,CALL钟,101房") << QStringList{busy, "2025-01-01 10:00:01"} << 1;
    QTest::newRow("CALL钟 of a reserved technician gives up his reservation")
        << QByteArray("601#1#03#3#1000000801#23##001#") << QStringLiteral("CALL钟成功")
        << line("23", QStringLiteral("赵磊"), "001", QStringLiteral("足疗"), "108", QStringLiteral("CALL钟"), men)
        << QStringLiteral("23号足疗,CALL钟,101房") << QStringList{busy, "2025-01-01 10:00:06"} << 0;
}

// For each kind the test checks five things: the f1 reply, the one bill line, the voice call in
// the undecided and unplayed states, the technician's state and time, the reservations left, and
// that no board command was queued.
void TestAssignment::assignKinds()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, text);
    QFETCH(QStringList, line);
    QFETCH(QString, call);
    QFETCH(QStringList, techAfter);
    QFETCH(int, reservations);
    AssignFixture f;
    QCOMPARE(f.request(datagram), frame(datagram, QStringLiteral("f1"), text));
    QCOMPARE(f.rows(QStringLiteral("select %1 from zy_xfclient order by fid").arg(LineColumns)), QList<QStringList>{line});
    const QString tech = line.at(1);
    QCOMPARE(f.rows(QStringLiteral("select froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate from zy_jsyy order by fid")),
             (QList<QStringList>{{"101", tech, line.at(2), line.at(5), call, At, QStringLiteral("未确定"), QStringLiteral("未播放")}}));
    // first() assumes the technician exists in zy_yg; every row names one from the demo club.
    QCOMPARE(f.rows(QStringLiteral("select fstate, fsdtime from zy_yg where fygid = '%1'").arg(tech)).first(), techAfter);
    QCOMPARE(f.value(QStringLiteral("select count(*) from zy_yyxx")).toInt(), reservations);
    QCOMPARE(f.value(QStringLiteral("select count(*) from zy_yycmd")), QStringLiteral("0"));
}

// The questions of a 点钟 of a technician who is not free, 留牌, and requests left unanswered:
// nothing is booked.
void TestAssignment::nothingBooked_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    // Marks 21 busy without giving him a line; the rows add the lines that the question then
    // describes.
    const QString busy21 = QStringLiteral("update zy_yg set fstate = '占用' where fygid = '21'");
    const QByteArray ask21("601#1#03#0#1000000801#21##001#");
    // At is 14:00 and 21 serves room 102 until 14:25, which gives 25 minutes. Rooms 103 and 201
    // wait for him, which gives 2 rooms. The text shows the room and the numbers in full-width
    // digits.
    QTest::newRow("busy: where he serves, for how long, and who waits")
        << QStringList{busy21, lineElsewhere("21", "102", "上点", "14:25:00"), lineElsewhere("21", "103", "等待上点", "13:00:00"),
                       lineElsewhere("21", "201", "等待上点", "13:10:00")}
        << ask21 << "q0" << QStringLiteral("技师１０２房上点２５分钟下钟，还有２个房在等待，是否派工");
    // The service ended at 13:50, ten minutes before At, so the question gives the minutes as a
    // negative, －１０.
    QTest::newRow("busy past his end") << QStringList{busy21, lineElsewhere("21", "102", "上点", "13:50:00")} << ask21 << "q0"
                                       << QStringLiteral("技师１０２房上点－１０分钟下钟，是否派工");
    // With no room being served, the room and minutes part is left out. The question then starts
    // with the comma before the waiting count.
    QTest::newRow("busy, only awaited") << QStringList{busy21, lineElsewhere("21", "103", "等待上点", "13:00:00")} << ask21 << "q0"
                                        << QStringLiteral("，还有１个房在等待，是否派工");
    QTest::newRow("busy without a line") << QStringList{busy21} << ask21 << "q0" << QStringLiteral("，是否派工");
    QTest::newRow("off duty") << QStringList() << QByteArray("601#1#03#0#1000000801#13##001#") << "q0"
                              << QStringLiteral("技师为下班状态，是否继续派工");
    QTest::newRow("on leave") << QStringList{"update zy_yg set fstate = '休假' where fygid = '11'"} << QByteArray("601#1#03#0#1000000801#11##001#")
                              << "q0" << QStringLiteral("技师为休假状态，是否继续派工");
    QTest::newRow("held out of the rotation") << QStringList{"update zy_yg set fstate = '圈牌' where fygid = '12'"}
                                              << QByteArray("601#1#03#0#1000000801#12##001#") << "q0" << QStringLiteral("技师为圈牌状态，是否继续派工");
    QTest::newRow("reserved: by whom") << QStringList() << QByteArray("601#1#03#0#1000000801#23##001#") << "q0"
                                       << QStringLiteral("技师被王先生预约是否继续派工");
    // Letters and signs of the reserving name are shown in full width too: Li-8 becomes Ｌｉ－８.
    QTest::newRow("reserved by a name in letters") << QStringList{"update zy_yg set fyy = 'Li-8' where fygid = '23'"}
                                                   << QByteArray("601#1#03#0#1000000801#23##001#") << "q0" << QStringLiteral("技师被Ｌｉ－８预约是否继续派工");
    // A technician state outside those the questions cover makes the hub stay silent and book
    // nothing.
    QTest::newRow("a state the boards know nothing of: no answer") << QStringList{"update zy_yg set fstate = '培训' where fygid = '11'"}
                                                                   << QByteArray("601#1#03#0#1000000801#11##001#") << "" << "";
    // Flag 2, 留牌, is refused with f0 before any check of the technician, because the feature is
    // off.
    QTest::newRow("留牌 is not in use") << QStringList() << QByteArray("601#1#03#2#1000000801#11##001#") << "f0" << QStringLiteral("留牌功能未启用");
    QTest::newRow("an unknown kind: no answer") << QStringList() << QByteArray("601#1#03#7#1000000801#11##001#") << "" << "";
}

void TestAssignment::nothingBooked()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, code);
    QFETCH(QString, text);
    AssignFixture f;
    f.run(setup);
    // The snapshot is taken after the setup, so only what the request itself writes would show as
    // a difference.
    const auto before = f.snapshot();
    QCOMPARE(f.request(datagram), frame(datagram, code, text));
    QCOMPARE(f.snapshot(), before);
}

// The staff said yes to the question: the board sends the request again with "q", and the
// technician is sent as a 点钟 whatever the kind; the board of the room that has him is told.
void TestAssignment::confirmed_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("tech");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QList<QStringList>>("commands");

    // The same busy 21 serves as the base of most rows. Only the kind flag or the rooms holding
    // him change between them.
    const QString busy21 = QStringLiteral("update zy_yg set fstate = '占用' where fygid = '21'");
    const QString serving = lineElsewhere("21", "102", "上点", "14:25:00");
    const QString awaited = lineElsewhere("21", "103", "等待上点", "13:00:00");
    const QString waiting = QStringLiteral("否");
    // queued for the asking board; the text names the board of the room that has him first
    const QList<QStringList> toServingRoom{{"601", "602#31#1#21#601#", At, waiting}};
    QTest::newRow("serving another room") << QStringList{busy21, serving, awaited} << "21" << "0" << toServingRoom;
    // With no room serving him, the room where he is awaited (103, board 603) is the one named. A
    // room he serves comes before one where he is only awaited.
    QTest::newRow("only awaited in another room") << QStringList{busy21, awaited} << "21" << "0"
                                                  << QList<QStringList>{{"601", "603#31#1#21#601#", At, waiting}};
    QTest::newRow("sent as 点钟 for 跳牌") << QStringList{busy21, serving} << "21" << "1" << toServingRoom;
    QTest::newRow("sent as 点钟 for 留牌") << QStringList{busy21, serving} << "21" << "2" << toServingRoom;
    QTest::newRow("sent as 点钟 for CALL钟") << QStringList{busy21, serving} << "21" << "3" << toServingRoom;
    // Technician 13 is off duty and on no other room's line, so no board command is queued at all.
    QTest::newRow("off duty, no room to tell") << QStringList() << "13" << "0" << QList<QStringList>();
}

void TestAssignment::confirmed()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, tech);
    QFETCH(QString, flag);
    QFETCH(QList<QStringList>, commands);
    AssignFixture f;
    f.run(setup);
    // Gives the technician a reservation of his own, next to the demo club's reservation of 23's,
    // so the test can show that only his own reservations are removed.
    f.run({QStringLiteral("insert into zy_yyxx (fygid) values ('%1')").arg(tech)});
    // The trailing q# marks the staff's yes to the question. Whatever the flag, the expected
    // booking is a 点单 at 108 with the voice text of a 点钟.
    const QByteArray datagram = QStringLiteral("601#1#03#%1#1000000801#%2##001#q#").arg(flag, tech).toLatin1();
    QCOMPARE(f.request(datagram), frame(datagram, QStringLiteral("f1"), QStringLiteral("点钟成功")));
    QCOMPARE(f.rows(QStringLiteral("select fh, fcmd, fdatetime, flage from zy_yycmd order by fid")), commands);
    QCOMPARE(f.rows(QStringLiteral("select fygid, fld, fjg, fsdstate from zy_xfclient where fxfdid = '1001'")),
             (QList<QStringList>{{tech, QStringLiteral("点单"), "108", QStringLiteral("等待上点")}}));
    QCOMPARE(f.value(QStringLiteral("select ftext from zy_jsyy where froomname = '101'")), tech + QStringLiteral("号,足疗,101房,点钟"));
    // He ends busy even when he started off duty, as technician 13 does.
    QCOMPARE(f.value(QStringLiteral("select fstate from zy_yg where fygid = '%1'").arg(tech)), QStringLiteral("占用"));
    // his reservations go; 23's stays
    QCOMPARE(f.rows(QStringLiteral("select fygid from zy_yyxx order by fid")), (QList<QStringList>{{"23"}}));
}

// The checks of an assignment, in their order; the first that fails answers, nothing is written.
void TestAssignment::assignRefusals_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("text");

    // Settling bill 1001 turns room 101's open bill into a settled one. The rows below use it to
    // show which check comes first.
    const QString settle = QStringLiteral("update zy_xfmain set fstate = '已结账' where fxfdid = '1001'");
    // A tip line (item 0, 小费) of 11's on bill 1001. Any line of his on the bill blocks a new
    // assignment, not only a service line.
    const QString hasLine = QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, ftotal, fld, fstate) "
                                           "values ('1001', '101', '11', '0', '小费', 20, 20, '点单', '正常消费')");
    QTest::newRow("unknown staff card") << QStringList() << QByteArray("601#1#03#0#nosuch#11##001#") << QStringLiteral("权限卡不存在，派工失败");
    // This row has a card with no holder, a settled bill, an unknown technician 99 and the
    // called-only item 005. Only the card refusal comes back, which shows the card is checked
    // before all of these.
    QTest::newRow("card without a holder, before all else") << QStringList{settle} << QByteArray("601#1#03#0#1000000899#99##005#")
                                                            << QStringLiteral("权限卡不存在，派工失败");
    QTest::newRow("board without a room") << QStringList() << QByteArray("699#1#03#0#1000000801#11##001#") << QStringLiteral("未开房，派工失败");
    QTest::newRow("room without a bill") << QStringList() << QByteArray("603#1#03#0#1000000801#11##001#") << QStringLiteral("未开房，派工失败");
    // The bill is settled and item 005 is called-only; the settled bill is the answer, so the bill
    // is checked before the item.
    QTest::newRow("settled bill, before the item") << QStringList{settle} << QByteArray("601#1#03#0#1000000801#11##005#")
                                                   << QStringLiteral("房间已结账，派工失败");
    QTest::newRow("item only called") << QStringList() << QByteArray("601#1#03#0#1000000801#11##005#") << QStringLiteral("该项目不支持派工，派工失败");
    // Item 101 is goods and technician 99 does not exist; the item refusal wins, so the item is
    // checked before the technician.
    QTest::newRow("goods, before the technician") << QStringList() << QByteArray("601#1#03#0#1000000801#99##101#")
                                                  << QStringLiteral("该项目不支持派工，派工失败");
    // The item field "01" is shorter than the three-digit codes, and the row's name says it runs
    // into the separator. The request is then refused as an unsupported item.
    QTest::newRow("a short item runs into the separator") << QStringList() << QByteArray("601#1#03#0#1000000801#11##01#")
                                                          << QStringLiteral("该项目不支持派工，派工失败");
    QTest::newRow("no such technician") << QStringList() << QByteArray("601#1#03#0#1000000801#99##001#") << QStringLiteral("技师不存在，派工失败");
    QTest::newRow("any line of his on the bill, a tip too") << QStringList{hasLine} << QByteArray("601#1#03#0#1000000801#11##003#")
                                                            << QStringLiteral("技师已经有头钟，添加服务请加钟操作");
    QTest::newRow("a line of his, also for 留牌") << QStringList{hasLine} << QByteArray("601#1#03#2#1000000801#11##001#")
                                                << QStringLiteral("技师已经有头钟，添加服务请加钟操作");
    // Even the confirmed form of the request, with q#, does not get past the rule against a second
    // first service.
    QTest::newRow("a line of his, also when confirmed") << QStringList{hasLine} << QByteArray("601#1#03#0#1000000801#11##001#q#")
                                                        << QStringLiteral("技师已经有头钟，添加服务请加钟操作");
    QTest::newRow("not his item") << QStringList() << QByteArray("601#1#03#0#1000000801#11##003#") << QStringLiteral("技师不能上该项目，派工失败");
    // 21 cannot do item 004, and the confirmed form is refused for that too. Confirmation only
    // answers the question about state or reservation.
    QTest::newRow("not his item, also when confirmed") << QStringList() << QByteArray("601#1#03#0#1000000801#21##004#q#")
                                                       << QStringLiteral("技师不能上该项目，派工失败");
    // 跳牌 and CALL钟 refuse outright a technician who is not free, where a 点钟 would ask instead (see
    // nothingBooked_data).
    QTest::newRow("跳牌 of one off duty") << QStringList() << QByteArray("601#1#03#1#1000000801#13##001#") << QStringLiteral("技师为下班状态，跳牌派工失败");
    QTest::newRow("跳牌 of one busy") << QStringList{"update zy_yg set fstate = '占用' where fygid = '21'"} << QByteArray("601#1#03#1#1000000801#21##001#")
                                     << QStringLiteral("技师为占用状态，跳牌派工失败");
    QTest::newRow("CALL钟 of one on leave") << QStringList{"update zy_yg set fstate = '休假' where fygid = '11'"}
                                           << QByteArray("601#1#03#3#1000000801#11##001#") << QStringLiteral("技师为休假状态，CALL钟失败");
}

void TestAssignment::assignRefusals()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, text);
    AssignFixture f;
    f.run(setup);
    const auto before = f.snapshot();
    // Every refusal answers with f2 and the row's text, and the snapshot must be unchanged.
    QCOMPARE(f.request(datagram), frame(datagram, QStringLiteral("f2"), text));
    QCOMPARE(f.snapshot(), before);
}

void TestAssignment::failingAssignmentLeavesNothing()
{
    AssignFixture f;
    // 21 is made busy serving room 102 and given a reservation. With q#, the request then gets as
    // far as writing the board command and the line before the voice call fails.
    f.run({QStringLiteral("update zy_yg set fstate = '占用' where fygid = '21'"), lineElsewhere("21", "102", "上点", "14:25:00"),
           QStringLiteral("insert into zy_yyxx (fygid) values ('21')")});
    // the voice caller's table refuses the call, after the board command and the line are written
    f.refuse("insert", "zy_jsyy");
    const auto before = f.snapshot();
    const QByteArray datagram("601#1#03#0#1000000801#21##001#q#");
    // The failed write turns into the generic f0 error for request 03. The unchanged snapshot
    // shows that the command and line written before it were undone too.
    QCOMPARE(f.request(datagram), frame(datagram, QStringLiteral("f0"), QStringLiteral("０３号错误")));
    QCOMPARE(f.snapshot(), before);
}

// Another technician of the rotation for the one a room has: 21, sent to room 101 by a
// rotation request, is replaced.
void TestAssignment::changeTechnician_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("newTech");
    QTest::addColumn<QString>("oldState");

    const QString success = QStringLiteral("换技师成功");
    const QString busy = QStringLiteral("占用"), free = QStringLiteral("空闲");
    // Flag 0 asks for the next woman and gives 11; flag 1 asks for the next man and gives 22. 21,
    // whom the rotation sent, is then freed.
    QTest::newRow("the next woman for a man") << QStringList() << "0" << success << "11" << free;
    QTest::newRow("the next man") << QStringList() << "1" << success << "22" << free;
    QTest::newRow("a running rotation service is replaced too")
        << QStringList{"update zy_xfclient set fsdstate = '上点' where fygid = '21'"} << "0" << success << "11" << free;
    // 21 is awaited in 102 (ordered 13:30) and in 103 (ordered 13:00). The later order, 102, is
    // named, and 21 stays busy because rooms still wait for him.
    QTest::newRow("awaited elsewhere: the room ordered last is named")
        << QStringList{lineElsewhere("21", "102", "等待上点", "13:30:00"), lineElsewhere("21", "103", "等待上点", "13:00:00")} << "0"
        << QStringLiteral("换技师成功，１０２房有等待上钟") << "11" << busy;
    QTest::newRow("serving elsewhere: he stays busy") << QStringList{lineElsewhere("21", "102", "上点", "14:25:00")} << "0" << success << "11" << busy;
    // Although 21 is free again, flag 1 passes him over and takes 22.
    QTest::newRow("never his own replacement") << QStringList{"update zy_yg set fstate = '空闲' where fygid = '21'"} << "1" << success << "22" << free;
}

void TestAssignment::changeTechnician()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, flag);
    QFETCH(QString, text);
    QFETCH(QString, newTech);
    QFETCH(QString, oldState);
    AssignFixture f;
    // A rotation request from board 601 first sends one man, 21, to room 101. Only after that does
    // room 101 have a rotation line to change.
    QCOMPARE(shown(f.request("601#1#04#0#1000000801#0#1#001#")), QStringLiteral("f1# 已轮出女０人，男１人"));
    f.run(setup);
    // The new technician's name, sex and rotation time are read before the change. The checks
    // below need his old flztime, which must survive.
    const QList<QStringList> newBefore = f.rows(QStringLiteral("select fygname, fxb, flztime from zy_yg where fygid = '%1'").arg(newTech));
    const QString name = newBefore.first().at(0);
    // The sex expected on the new line follows the flag: 0 gives 女, anything else here gives 男.
    const QString sex = flag == QLatin1String("0") ? QStringLiteral("女") : QStringLiteral("男");

    const QByteArray datagram = QStringLiteral("601#1#10#%1#1000000021#").arg(flag).toLatin1();
    QCOMPARE(f.request(datagram), frame(datagram, QStringLiteral("f1"), text));
    // the room's line now names the new one, at the rotation price, ordered by nobody at the board
    QCOMPARE(f.rows(QStringLiteral("select %1 from zy_xfclient where fxfdid = '1001' order by fid").arg(LineColumns)),
             (QList<QStringList>{{"1001", newTech, name, "101", "001", QStringLiteral("足疗"), "98", "98", "98", QStringLiteral("轮单"),
                                  QStringLiteral("等待上点"), sex, At, "", "", QStringLiteral("正常消费"), ""}}));
    // rows shows null as an empty string, so this count checks that fxdid on the new line is
    // really null, with no card recorded.
    QCOMPARE(f.value(QStringLiteral("select count(*) from zy_xfclient where fxfdid = '1001' and fxdid is null")), QStringLiteral("1"));
    QCOMPARE(f.rows(QStringLiteral("select fygid, fygname, fspname, ftext, fdatetime, fstate from zy_jsyy where froomname = '101'")),
             (QList<QStringList>{{newTech, name, QStringLiteral("足疗"), newTech + QStringLiteral("号 ,足疗，101房轮单"), At, QStringLiteral("未确定")}}));
    // the new one to the back of the rotation; the old one back to the time he had
    QCOMPARE(f.rows(QStringLiteral("select fstate, fsdtime, flztime from zy_yg where fygid = '%1'").arg(newTech)).first(),
             (QStringList{QStringLiteral("占用"), At, newBefore.first().at(2)}));
    // 21 returns to the fsdtime he had before the rotation sent him (10:00:02). He is free or busy
    // according to the other rooms that have him.
    QCOMPARE(f.rows(QStringLiteral("select fstate, fsdtime from zy_yg where fygid = '21'")).first(), (QStringList{oldState, "2025-01-01 10:00:02"}));
}

void TestAssignment::changeKeepsFinishedServicesAndTips()
{
    AssignFixture f;
    // 21 served the room before: a service and an added clock, both ended, and a tip
    f.run({QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fxfje, ftotal, fld, fsdstate, fstate) "
                          "values ('1001', '101', '21', '001', '足疗', 98, 98, 98, '轮单', '已下点', '正常消费')"),
           QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fcount, fxfje, ftotal, fld, fsdstate, fnote, fstate) "
                          "values ('1001', '101', '21', '001', '足疗', 49, 1, 49, 49, '加点', '已下点', '加点', '正常消费')"),
           QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fxfje, ftotal, fld, fstate) "
                          "values ('1001', '101', '21', '刘强', '0', '小费', 20, 20, 20, '点单', '正常消费')")});
    // The rotation request is answered as usual, even though 21 already has finished lines and a
    // tip on the bill.
    QCOMPARE(shown(f.request("601#1#04#0#1000000801#0#1#001#")), QStringLiteral("f1# 已轮出女０人，男１人"));
    QCOMPARE(shown(f.request("601#1#10#0#1000000021#")), QStringLiteral("f1# 换技师成功"));
    // Only 21's unfinished rotation line is replaced: 98 + 49 + 20 + 98 = 265 on the bill. The
    // three earlier lines keep their amounts, and 11's new line is added.
    QCOMPARE(f.rows(QStringLiteral("select fygid, fld, fsdstate, ftotal from zy_xfclient where fxfdid = '1001' order by fid")),
             (QList<QStringList>{{"21", QStringLiteral("轮单"), QStringLiteral("已下点"), "98"},
                                 {"21", QStringLiteral("加点"), QStringLiteral("已下点"), "49"},
                                 {"21", QStringLiteral("点单"), "", "20"},
                                 {"11", QStringLiteral("轮单"), QStringLiteral("等待上点"), "98"}}));
    QCOMPARE(f.value(QStringLiteral("select sum(ftotal) from zy_xfclient where fxfdid = '1001'")), QStringLiteral("265"));
}

// The checks of a change of technician, in their order, after a rotation request sent 21 to
// room 101; the first that fails answers and nothing changes.
void TestAssignment::changeTechnicianRefusals_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    const QString big = QStringLiteral("大轮牌");
    const QString settle = QStringLiteral("update zy_xfmain set fstate = '已结账' where fxfdid = '1001'");
    const QString noLine = QStringLiteral("没有未下钟的轮钟，换技师失败");
    const QString nobody = QStringLiteral("没有空闲技师，请手动更换技师，换技师失败");
    // 1000000801 is the card the assignment rows use for a request; request 10 refuses it as not a
    // technician's card.
    QTest::newRow("a floor staff card") << big << QStringList() << QByteArray("601#1#10#0#1000000801#") << "f2" << QStringLiteral("技师卡不存在，更换失败");
    // An unknown card on a board with no room gets the card refusal, so the card is checked before
    // the room.
    QTest::newRow("unknown card, before the room") << big << QStringList() << QByteArray("699#1#10#0#nosuch#") << "f2"
                                                   << QStringLiteral("技师卡不存在，更换失败");
    QTest::newRow("board without a room") << big << QStringList() << QByteArray("699#1#10#0#1000000021#") << "f2" << QStringLiteral("未开房，更换失败");
    QTest::newRow("room without a bill") << big << QStringList() << QByteArray("603#1#10#0#1000000021#") << "f2" << QStringLiteral("未开房，更换失败");
    QTest::newRow("settled bill") << big << QStringList{settle} << QByteArray("601#1#10#0#1000000021#") << "f2"
                                  << QStringLiteral("该房间已经结账，更换失败");
    // Kind 5 is unknown, yet the settled bill answers first. With an open bill the same kind gets
    // no answer (the next row).
    QTest::newRow("settled bill, before the kind") << big << QStringList{settle} << QByteArray("601#1#10#5#1000000021#") << "f2"
                                                   << QStringLiteral("该房间已经结账，更换失败");
    QTest::newRow("an unknown kind: no answer") << big << QStringList() << QByteArray("601#1#10#5#1000000021#") << "" << "";
    // 22 has no rotation line in room 101, so his card finds nothing to change.
    QTest::newRow("no rotation line of his") << big << QStringList() << QByteArray("601#1#10#0#1000000022#") << "f2" << noLine;
    QTest::newRow("his rotation service ended") << big << QStringList{"update zy_xfclient set fsdstate = '已下点'"}
                                                << QByteArray("601#1#10#0#1000000021#") << "f2" << noLine;
    // Turning the rotation line into a 点单 makes it no longer the rotation's line, so the answer is
    // the same as having no line.
    QTest::newRow("a named line is not the rotation's") << big << QStringList{"update zy_xfclient set fld = '点单'"}
                                                        << QByteArray("601#1#10#0#1000000021#") << "f2" << noLine;
    QTest::newRow("the line's item is not a technician's") << big << QStringList{"update zy_xfclient set fspid = '005'"}
                                                           << QByteArray("601#1#10#0#1000000021#") << "f2" << QStringLiteral("该项目不支持轮单，换技师失败");
    QTest::newRow("no other man free") << big << QStringList{"update zy_yg set fstate = '占用' where fygid = '22'"}
                                       << QByteArray("601#1#10#1#1000000021#") << "f2" << nobody;
    // 21 is free again but cannot replace himself, so with 22 busy no man is left.
    QTest::newRow("the only free man is himself")
        << big << QStringList{"update zy_yg set fstate = '占用' where fygid = '22'", "update zy_yg set fstate = '空闲' where fygid = '21'"}
        << QByteArray("601#1#10#1#1000000021#") << "f2" << nobody;
    // zy_hjs pairs rooms with technicians. Both free women are paired with room 101 and are
    // skipped for it, so no woman is left.
    QTest::newRow("the free women are kept away from the room")
        << big << QStringList{"insert into zy_hjs (froomname, fygid) values ('101', '11')", "insert into zy_hjs (froomname, fygid) values ('101', '12')"}
        << QByteArray("601#1#10#0#1000000021#") << "f2" << nobody;
    // Under a rule other than 大轮牌, the change ends in the f0 error rather than a refusal.
    QTest::newRow("no rotation rule") << QStringLiteral("随机") << QStringList() << QByteArray("601#1#10#0#1000000021#") << "f0"
                                      << QStringLiteral("１０号错误");
}

void TestAssignment::changeTechnicianRefusals()
{
    QFETCH(QString, rule);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, code);
    QFETCH(QString, text);
    AssignFixture f;
    QCOMPARE(shown(f.request("601#1#04#0#1000000801#0#1#001#")), QStringLiteral("f1# 已轮出女０人，男１人"));
    // The rule is set after the rotation request, so the rotation itself always ran under 大轮牌.
    f.hub->context().settings.flzgz = rule;
    f.run(setup);
    const auto before = f.snapshot();
    QCOMPARE(f.request(datagram), frame(datagram, code, text));
    QCOMPARE(f.snapshot(), before);
}

void TestAssignment::failingChangeLeavesNothing()
{
    AssignFixture f;
    QCOMPARE(shown(f.request("601#1#04#0#1000000801#0#1#001#")), QStringLiteral("f1# 已轮出女０人，男１人"));
    // the new one is booked before the old one's calls are removed, which the database refuses
    f.refuse("delete", "zy_jsyy");
    const auto before = f.snapshot();
    const QByteArray datagram("601#1#10#0#1000000021#");
    QCOMPARE(f.request(datagram), frame(datagram, QStringLiteral("f0"), QStringLiteral("１０号错误")));
    QCOMPARE(f.snapshot(), before);
}

// Another item for 22's unfinished line in room 101, at the price of the way the line was
// ordered; a running service ends by the new item's time from its start.
void TestAssignment::changeItem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("fhxm");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("after");

    const QString rotation = QStringLiteral("轮单"), yes = QStringLiteral("是");
    const QString changed = QStringLiteral("换项目成功");
    const QString error = QStringLiteral("１０号错误");
    // Builds the line's expected item, name, price, amount, total and end. Amount and total are
    // given once because they are always equal here.
    auto as = [](const QString &item, const QString &name, const QString &price, const QString &amount, const QString &end) {
        return QStringList{item, name, price, amount, amount, end};
    };
    const QString foot = QStringLiteral("足疗"), body = QStringLiteral("全身按摩");
    // Not started, the end stays empty. The rotation line of 98 becomes 002 at its rotation price
    // of 128.
    QTest::newRow("not started: item, price and amounts") << rotation << "1" << "98" << false << yes << "002" << "f1" << changed
                                                          << as("002", body, "128", "128", "");
    // Started at 13:30, the service ends at 15:00, 90 minutes later, by item 003's time. The 14:30
    // end written in the setup is replaced.
    QTest::newRow("started: ends by the new item's time") << rotation << "1" << "98" << true << yes << "003" << "f1" << changed
                                                          << as("003", QStringLiteral("精油开背"), "198", "198", "2026-12-12 15:00:00");
    // A count of 2 on 001 gives 2 × 98 = 196 as amount and total, while the unit price stays 98.
    QTest::newRow("count times price") << rotation << "2" << "58" << false << yes << "001" << "f1" << changed << as("001", foot, "98", "196", "");
    QTest::newRow("a named line at the named price") << QStringLiteral("点单") << "1" << "108" << false << yes << "002" << "f1" << changed
                                                     << as("002", body, "138", "138", "");
    QTest::newRow("a CALL钟 line at the named price") << QStringLiteral("CALL钟") << "1" << "108" << false << yes << "002" << "f1" << changed
                                                     << as("002", body, "138", "138", "");
    // An added clock of count 1.5 on 002 takes the added-clock price of 64, so 1.5 × 64 = 96. Its
    // end comes out as 14:30.
    QTest::newRow("an added clock at the added-clock price") << QStringLiteral("加点") << "1.5" << "49" << true << yes << "002" << "f1" << changed
                                                             << as("002", body, "64", "96", "2026-12-12 14:30:00");
    QTest::newRow("an equal price is no cheaper") << rotation << "1" << "128" << false << yes << "002" << "f1" << changed
                                                  << as("002", body, "128", "128", "");
    // Going from 128 to 98 under fhxm 是 is refused with f2, and the line keeps its 128.
    QTest::newRow("a cheaper item refused") << rotation << "1" << "128" << false << yes << "001" << "f2" << QStringLiteral("高价项目不能换低价项目")
                                            << as("001", foot, "128", "128", "");
    QTest::newRow("a cheaper item where the club allows it") << rotation << "1" << "128" << false << QStringLiteral("否") << "001" << "f1" << changed
                                                             << as("001", foot, "98", "98", "");
    // Kind 赠送 has no price rule, which gives the f0 error, and the line stays 001 at 98.
    QTest::newRow("a kind without a price rule") << QStringLiteral("赠送") << "1" << "98" << false << yes << "002" << "f0" << error
                                                 << as("001", foot, "98", "98", "");
    // Item 004 has no added-clock price, so an added clock cannot move to it. The line and its
    // 14:30 end stay as they were.
    QTest::newRow("an item without an added-clock price") << QStringLiteral("加点") << "1" << "49" << true << yes << "004" << "f0" << error
                                                          << as("001", foot, "49", "49", "2026-12-12 14:30:00");
}

void TestAssignment::changeItem()
{
    QFETCH(QString, kind);
    QFETCH(QString, count);
    QFETCH(QString, price);
    QFETCH(bool, started);
    QFETCH(QString, fhxm);
    QFETCH(QString, item);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QStringList, after);
    AssignFixture f;
    // Set per row so that the fhxm rule applies only to the one row that turns it off.
    f.hub->context().settings.fhxm = fhxm;
    // The setup price fills fjg, fxfje and ftotal whatever the count; the request recomputes the
    // amounts. A started line gets a 13:30 start and a 14:30 end, an unstarted one nulls.
    f.t.db().ExecSql(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fcount, fxfje, ftotal, "
                                    "fld, fsdstate, fsex, fdatetime, fedatetime, fstate) "
                                    "values ('1001', '101', '22', '陈伟', '001', '足疗', ?, ?, ?, ?, ?, ?, '男', ?, ?, '正常消费')"),
                     {price, count, price, price, kind, started ? QStringLiteral("上点") : QStringLiteral("等待上点"),
                      started ? QVariant(QStringLiteral("2026-12-12 13:30:00")) : QVariant(),
                      started ? QVariant(QStringLiteral("2026-12-12 14:30:00")) : QVariant()});
    // Flag 2 of request 10 names the new item in the sixth field, and 22's card finds his line.
    const QByteArray datagram = QStringLiteral("601#1#10#2#1000000022#%1#").arg(item).toLatin1();
    QCOMPARE(f.request(datagram), frame(datagram, code, text));
    // kind, count, state and technician stay as they were
    QCOMPARE(f.rows(QStringLiteral("select fspid, fspname, fjg, fxfje, ftotal, fedatetime, fld, fcount, fsdstate, fygid from zy_xfclient")),
             (QList<QStringList>{after + QStringList{kind, count, started ? QStringLiteral("上点") : QStringLiteral("等待上点"), "22"}}));
}

void TestAssignment::changeItemRefusals_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("text");

    const QString settle = QStringLiteral("update zy_xfmain set fstate = '已结账' where fxfdid = '1001'");
    const QString ended = QStringLiteral("项目已下点，不能换项目");
    QTest::newRow("a floor staff card") << QStringList() << QByteArray("601#1#10#2#1000000801#002#") << QStringLiteral("技师不存在，换项目失败");
    QTest::newRow("board without a room") << QStringList() << QByteArray("699#1#10#2#1000000022#002#") << QStringLiteral("房间不存在，换项目失败");
    QTest::newRow("room without a bill") << QStringList() << QByteArray("603#1#10#2#1000000022#002#") << QStringLiteral("未开房，换项目失败");
    // Only for a settled bill does the refusal text say 输入失败 rather than name the item change.
    QTest::newRow("settled bill, before the item") << QStringList{settle} << QByteArray("601#1#10#2#1000000022#005#")
                                                   << QStringLiteral("房间已结账，输入失败");
    QTest::newRow("item only called") << QStringList() << QByteArray("601#1#10#2#1000000022#005#") << QStringLiteral("该项目不支持换项目，换项目失败");
    QTest::newRow("goods") << QStringList() << QByteArray("601#1#10#2#1000000022#101#") << QStringLiteral("该项目不支持换项目，换项目失败");
    QTest::newRow("his service ended") << QStringList{"update zy_xfclient set fsdstate = '已下点'"} << QByteArray("601#1#10#2#1000000022#002#") << ended;
    // 21 has no line in room 101, which gets the same text as a service already ended.
    QTest::newRow("no line of his in the room") << QStringList() << QByteArray("601#1#10#2#1000000021#002#") << ended;
}

void TestAssignment::changeItemRefusals()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, text);
    AssignFixture f;
    // 22 gets an unstarted rotation line in room 101, so only the row's setup or datagram causes
    // the refusal.
    f.run({QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fxfje, ftotal, fld, fsdstate, fstate) "
                          "values ('1001', '101', '22', '001', '足疗', 98, 98, 98, '轮单', '等待上点', '正常消费')")});
    f.run(setup);
    const auto before = f.snapshot();
    QCOMPARE(f.request(datagram), frame(datagram, QStringLiteral("f2"), text));
    QCOMPARE(f.snapshot(), before);
}

// Another room and another number of guests come through the same request, with a staff card
// and no technician's.
void TestAssignment::changeRoomAndGuests()
{
    AssignFixture f;
    // Flag 3 moves the bill of board 601's room to room 103 (board 603), using a staff card.
    const QByteArray move("601#1#10#3#1000000801#603#");
    QCOMPARE(f.request(move), frame(move, QStringLiteral("f1"), QStringLiteral("换房成功")));
    QCOMPARE(f.value(QStringLiteral("select froomname from zy_xfdroombed where fxfdid = '1001'")), QStringLiteral("103"));
    // The guest count is sent from board 603, so this request succeeding also shows the bill is
    // now reached through room 103. Flag 4 sets frs to 12.
    const QByteArray guests("603#1#10#4#1000000801#12#");
    QCOMPARE(f.request(guests), frame(guests, QStringLiteral("f1"), QStringLiteral("换人数成功")));
    QCOMPARE(f.value(QStringLiteral("select frs from zy_xfmain where fxfdid = '1001'")), QStringLiteral("12"));
}

// Runs the test slots without a GUI application object, since the hub here works only through
// requests and the database.
QTEST_GUILESS_MAIN(TestAssignment)
#include "tst_assignment.moc"
