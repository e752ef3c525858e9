// Seat calls (20) and service calls (05): the work the boards put in front of the bar and the
// floor staff.
#include "clubRows.h"
#include "boardProtocol.h"
#include "clock.h"
#include "clubDb.h"
#include "clubHandlers.h"
#include "hubContext.h"
#include "hubTexts.h"
#include "queueStates.h"

using clubhandlers::reply;

namespace {

// A bar request stays in this state until a floor call of kind 1 or 3 confirms every waiting
// request of its room at once.
const QString &Waiting = queuestate::Unconfirmed;
const QString &Confirmed = queuestate::Confirmed;

} // namespace

// Each seat call and each service call of kind 0 or 2 lands in the one zy_jshuiyy queue through
// this insert, stamped now and waiting, so kinds 1 and 3 close them all together.
void ClubHandlers::queueBarRequest(const QString &room, const QString &sender, const QString &what,
                                   const QString &count, const QString &text)
{
    db().ExecSql(QStringLiteral("insert into zy_jshuiyy(froomname,fsender,fshuiname,fcount,ftext,fdatetime,fstate) values(?,?,?,?,?,?,?)"),
                 {room, sender, what, count, text, nowValue(), Waiting});
}

// The board gets f1 whenever the room is known, even when a recent request means nothing new is
// queued.
void ClubHandlers::SeatServiceCall(const QString &seat, const QString &boardCode, QString &body)
{
    RequestChecks checks(db());
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间号配置不正确"));
        return;
    }
    // While the room has a request from this or the last minute, the bar already knows.
    const bool recent = db().RecordExists(
        QStringLiteral("select fid from zy_jshuiyy where froomname=? and fstate=? and fdatetime>=")
            + db().dialect().minuteStartBefore(),
        {room, Waiting, 1});
    // Only a newly queued request marks the room as wanting service; a repeated press inside the
    // window changes nothing.
    if (!recent) {
        queueBarRequest(room, QString(), QString(), QString(),
                        room + QStringLiteral("号房，第") + seat + QStringLiteral("号座位需要服务"));
        clubrows::setRoomServiceState(db(), room, QStringLiteral("服务"));
    }
    body = reply("f1", QStringLiteral("呼叫服务成功"));
}

// The fields mean different things per flag: for 0, field3 is the item id and field2 the quantity;
// for 2, field4, field2 and field3 are tried as member id, card id and phone tail; any other flag
// leaves body unset.
void ClubHandlers::ServiceCall(const QString &card, const QString &field2, const QString &field3, const QString &flag,
                               const QString &field4, const QString &boardCode, QString &body)
{
    RequestChecks checks(db());
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间号配置不正确"));
        return;
    }
    const QString bill = checks.openBill(room);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，下单失败"));
        return;
    }
    const QString staff = checks.anyStaffCard(card);
    if (staff.isEmpty()) {
        body = reply("f2", QStringLiteral("工卡号不存在下单失败"));
        return;
    }

    if (flag == QLatin1String("0")) {
        const QString &id = field3;
        const QString &quantity = field2;
        // Name and price each fall back to zy_spxf on their own when zy_sp gives nothing for the
        // id.
        QString name = db().GetSqlValue(QStringLiteral("select fspname from zy_sp where fspid=? order by fid"), {id});
        if (name.isEmpty())
            name = db().GetSqlValue(QStringLiteral("select fspname from zy_spxf where fspid=? order by fid"), {id});
        QString price = db().GetSqlValue(QStringLiteral("select fjg from zy_sp where fspid=? order by fid"), {id});
        if (price.isEmpty())
            price = db().GetSqlValue(QStringLiteral("select fjg from zy_spxf where fspid=? order by fid"), {id});
        // A call for an item without a price books it on the bill at 0, so the room's consumption
        // shows it; its quantity follows the rule of every order: a whole number above 0.
        const QString fhjxd = db().GetSqlValue(QStringLiteral("select fhjxd from zy_dm"));
        // For example, with fhjxd set to 是, price "0" and quantity "2", the call is queued and a
        // line with amount 0 is booked; quantity "0" is refused before anything is queued.
        const bool zeroPriceLine = fhjxd == QStringLiteral("是") && hubtexts::parseDecimal(price) == 0;
        if (zeroPriceLine && hubtexts::parseWhole(quantity) <= 0) {
            body = reply("f2", QStringLiteral("下单数量不能为零"));
            return;
        }
        queueBarRequest(room, staff, name, quantity, room + QStringLiteral("号房需要") + name + QStringLiteral("服务"));
        // An item that checks as called also goes out by voice, with no technician named.
        if (!checks.calledItem(id).isEmpty())
            clubrows::callTechnician(db(), {room, QString(), {}, name,
                                            QString(room + QStringLiteral("房需要") + name + QStringLiteral("服务")),
                                            nowValue(), {}});
        if (zeroPriceLine) {
            clubrows::BillLine line;
            // nobody serves it and nobody ordered it as such
            line.fygid = line.fygname = line.fld = line.fsdstate = QString();
            // The line keeps the item's price and the keyed quantity while its amount and total
            // stay 0.
            line.fxfdid = bill;
            line.froomname = room;
            line.fdatetime = nowValue();
            line.fspid = id;
            line.fspname = name;
            line.fjg = price;
            line.fcount = quantity;
            line.fxfje = QStringLiteral("0");
            line.ftotal = QStringLiteral("0");
            line.fddtime = nowValue();
            line.fxdid = staff;
            line.ftxygid = staff;
            clubrows::insertBillLine(db(), line);
        }
        body = reply("f1", QStringLiteral("呼叫服务成功"));
    } else if (flag == QLatin1String("1") || flag == QLatin1String("3")) {
        // Confirms every waiting request of this room, not only the oldest, recording who answered
        // and when.
        db().ExecSql(QStringLiteral("update zy_jshuiyy set fedatetime=?, fuser=?, fstate=? where froomname=? and fstate=?"),
                     {nowValue(), staff, Confirmed, room, Waiting});
        // The next job shown to the staff is the oldest waiting request of any room.
        const QString next = db().GetSqlValue(
            QStringLiteral("select ftext from zy_jshuiyy where %1 order by fid").arg(db().dialect().fewRows(QStringLiteral("fstate=?"))),
            {Waiting});
        body = next.isEmpty() ? reply("f1", QStringLiteral("服务完成"))
                              : reply("f1", QStringLiteral("服务成功下个服务：") + boardprotocol::ToFullWidth(next));
        // Clears the service mark that a queued seat call set on the room.
        clubrows::setRoomServiceState(db(), room, QString());
    } else if (flag == QLatin1String("2")) {
        // An empty key names nobody: a card-less call must not take some other member's cup.
        QString cup;
        // Member id, then card id, then the last four phone digits are tried in turn, and the
        // first that finds a member wins.
        if (!field4.isEmpty())
            cup = db().GetSqlValue(QStringLiteral("select fhybid from zy_hyxx where fhybid=? order by fid"), {field4});
        if (cup.isEmpty() && !field2.isEmpty())
            cup = db().GetSqlValue(QStringLiteral("select fhybid from zy_hyxx where fcardid=? order by fid"), {field2});
        if (cup.isEmpty() && !field3.isEmpty())
            cup = db().GetSqlValue(QStringLiteral("select fhybid from zy_hyxx where ") + db().dialect().rightChars(QStringLiteral("fphone"), 4)
                                       + QStringLiteral("=? and fhybid<>? order by fid"),
                                   {field3, QString()});
        // With none of the three keys matching a member, nothing is queued.
        if (cup.isEmpty()) {
            body = reply("f2", QStringLiteral("未查询到会员茶杯"));
            return;
        }
        // A member cup always goes to the bar as a single item.
        queueBarRequest(room, staff, QStringLiteral("会员杯"), QStringLiteral("1"),
                        room + QStringLiteral("号房需要") + cup + QStringLiteral("号会员杯"));
        body = reply("f1", QStringLiteral("会员茶杯请求已发送"));
    }
}

