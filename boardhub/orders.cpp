// Seat calls, service calls and orders: the work the boards put in front of the bar and the
// floor staff, and what a room consumes.
#include "billRows.h"
#include "boardProtocol.h"
#include "clock.h"
#include "clubDb.h"
#include "clubHandlers.h"
#include "collector.h"
#include "hubTexts.h"

using boardprotocol::BuildReply;

namespace {

// The two states of a bar request or a called item. Queued rows start as the first, and the
// handlers move them to the second when they are served or ordered.
const QString Waiting = QStringLiteral("未确定");
const QString Confirmed = QStringLiteral("已确定");

// Only the code and the text vary here; the three other reply fields are left empty.
QString reply(const char *code, const QString &text)
{
    QString body;
    BuildReply(QLatin1String(code), {}, {}, {}, text, body);
    return body;
}

// A name inside a like pattern: its own % and _ are letters, not wildcards.
QString likeContaining(const QString &name)
{
    // '!' is doubled first, so the escapes added below are not escaped again. A name "50%_off"
    // becomes "%50!%!_off%", matched with escape '!'. '[' is escaped for engines that read
    // brackets as a character class.
    QString escaped = name;
    escaped.replace(QLatin1Char('!'), QStringLiteral("!!"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("!%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("!_"));
    escaped.replace(QLatin1Char('['), QStringLiteral("!["));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

void ClubHandlers::queueBarRequest(const QString &room, const QString &sender, const QString &what,
                                   const QString &count, const QString &text)
{
    // Every queued bar request starts as waiting, stamped with the workstation clock's time as a
    // column value.
    db().ExecSql(QStringLiteral("insert into zy_jshuiyy(froomname,fsender,fshuiname,fcount,ftext,fdatetime,fstate) values(?,?,?,?,?,?,?)"),
                 {room, sender, what, count, text, nowValue(), Waiting});
}

void ClubHandlers::SeatServiceCall(const QString &seat, const QString &boardCode, QString &body)
{
    // A board whose code maps to no room gets f2, and nothing is written.
    RequestChecks checks(db());
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间号配置不正确"));
        return;
    }
    // While the room has a request from this or the last minute, the bar already knows.
    const bool recent = db().RecordExists(
        QStringLiteral("select fid from zy_jshuiyy where fstate=? and froomname=? and ")
            + db().dialect().minutesBetween(QStringLiteral("fdatetime"), db().dialect().now()) + QStringLiteral("<=1"),
        {Waiting, room});
    // A repeated call inside the window queues nothing more and leaves the service state alone,
    // yet it still gets the success reply.
    if (!recent) {
        queueBarRequest(room, QString(), QString(), QString(),
                        room + QStringLiteral("号房，第") + seat + QStringLiteral("号座位需要服务"));
        billrows::setRoomServiceState(db(), room, QStringLiteral("服务"));
    }
    body = reply("f1", QStringLiteral("呼叫服务成功"));
}

void ClubHandlers::ServiceCall(const QString &card, const QString &field2, const QString &field3, const QString &flag,
                               const QString &field4, const QString &boardCode, QString &body)
{
    RequestChecks checks(db());
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间号配置不正确"));
        return;
    }
    // The checks run in the order room, open bill, staff card. The first one that fails picks the
    // f2 text, and nothing is written.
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

    // For flag 0, field3 is the item id and field2 the quantity. The name and price come from
    // zy_sp first, and from zy_spxf when zy_sp has none. A flag other than 0 to 3 writes nothing
    // and leaves body as it came.
    if (flag == QLatin1String("0")) {
        const QString &id = field3;
        const QString &quantity = field2;
        QString name = db().GetSqlValue(QStringLiteral("select fspname from zy_sp where fspid=? order by fid"), {id});
        if (name.isEmpty())
            name = db().GetSqlValue(QStringLiteral("select fspname from zy_spxf where fspid=? order by fid"), {id});
        QString price = db().GetSqlValue(QStringLiteral("select fjg from zy_sp where fspid=? order by fid"), {id});
        if (price.isEmpty())
            price = db().GetSqlValue(QStringLiteral("select fjg from zy_spxf where fspid=? order by fid"), {id});
        queueBarRequest(room, staff, name, quantity, room + QStringLiteral("号房需要") + name + QStringLiteral("服务"));
        // An item known to calledItem also gets a waiting row in zy_jsyy, besides the bar request.
        if (!checks.calledItem(id).isEmpty())
            db().ExecSql(QStringLiteral("insert into zy_jsyy (froomname,fygid,fspname,ftext,fdatetime,fstate) values(?,?,?,?,?,?)"),
                         {room, QString(), name, QString(room + QStringLiteral("房需要") + name + QStringLiteral("服务")), nowValue(), Waiting});
        const QString fhjxd = db().GetSqlValue(QStringLiteral("select fhjxd from zy_dm"));
        // A free bill line is added only when zy_dm's fhjxd is "是" and the price reads as zero.
        // With that setting on, an empty or non-numeric price raises and fails the request.
        if (fhjxd == QStringLiteral("是") && hubtexts::parseDecimal(price) == 0) {
            // the count column holds numbers: a quantity that is none fails the call on every engine
            hubtexts::parseDecimal(quantity);
            billrows::insertBillLine(db(), {{"fxfdid", bill}, {"froomname", room}, {"fdatetime", nowValue()},
                                            {"fygid", QString()}, {"fygname", QString()}, {"fspid", id}, {"fspname", name},
                                            {"fjg", price}, {"fcount", quantity}, {"fxfje", QStringLiteral("0")},
                                            {"ftotal", QStringLiteral("0")}, {"fld", QString()}, {"fddtime", nowValue()},
                                            {"fxdid", staff}, {"ftxygid", staff}, {"fsdstate", QString()}});
        }
        body = reply("f1", QStringLiteral("呼叫服务成功"));
    } else if (flag == QLatin1String("1") || flag == QLatin1String("3")) {
        // Flags 1 and 3 confirm every waiting request of this room, then offer as the next one the
        // waiting request with the lowest fid, from any room, in full-width text.
        db().ExecSql(QStringLiteral("update zy_jshuiyy set fedatetime=?, fuser=?, fstate=? where froomname=? and fstate=?"),
                     {nowValue(), staff, Confirmed, room, Waiting});
        const QString next = db().GetSqlValue(QStringLiteral("select ftext from zy_jshuiyy where fstate=? order by fid"), {Waiting});
        body = next.isEmpty() ? reply("f1", QStringLiteral("服务完成"))
                              : reply("f1", QStringLiteral("服务成功下个服务：") + boardprotocol::ToFullWidth(next));
        billrows::setRoomServiceState(db(), room, QString());
    } else if (flag == QLatin1String("2")) {
        // An empty key names nobody: a card-less call must not take some other member's cup.
        QString cup;
        // The member is sought by member id, then by card, then by the last four digits of the
        // phone, each only when its field is not empty. The first hit wins.
        if (!field4.isEmpty())
            cup = db().GetSqlValue(QStringLiteral("select fhybid from zy_hyxx where fhybid=? order by fid"), {field4});
        if (cup.isEmpty() && !field2.isEmpty())
            cup = db().GetSqlValue(QStringLiteral("select fhybid from zy_hyxx where fcardid=? order by fid"), {field2});
        if (cup.isEmpty() && !field3.isEmpty())
            cup = db().GetSqlValue(QStringLiteral("select fhybid from zy_hyxx where ") + db().dialect().rightChars(QStringLiteral("fphone"), 4)
                                       + QStringLiteral("=? and fhybid<>? order by fid"),
                                   {field3, QString()});
        if (cup.isEmpty()) {
            body = reply("f2", QStringLiteral("未查询到会员茶杯"));
            return;
        }
        // The cup goes to the bar as one member cup, with the found member id in the request text.
        queueBarRequest(room, staff, QStringLiteral("会员杯"), QStringLiteral("1"),
                        room + QStringLiteral("号房需要") + cup + QStringLiteral("号会员杯"));
        body = reply("f1", QStringLiteral("会员茶杯请求已发送"));
    }
}

void ClubHandlers::PlaceOrder(const QString &card, const QString &item, const QString &count, const QString &operatorId,
                              const QString &boardCode, QString &body)
{
    // The operator is the given id, else the login row of the card, else the staff row of the
    // card. It may stay empty.
    QString op = operatorId;
    if (op.isEmpty())
        op = db().GetSqlValue(QStringLiteral("select fuser from zy_login where fgkh=? order by fid"), {card});
    if (op.isEmpty())
        op = db().GetSqlValue(QStringLiteral("select fygid from zy_yg where fgkh=? order by fid"), {card});

    // Zero, or a negative count that would book a credit, is no order.
    bool isNumber = false;
    // A count such as "00" or "-2" is refused here. A non-numeric count passes this check and is
    // refused later, when amountOf raises on it.
    const qint64 quantityNumber = count.toLongLong(&isNumber);
    if (count == QLatin1String("0") || (isNumber && quantityNumber <= 0)) {
        body = reply("f2", QStringLiteral("下单数量不能为零"));
        return;
    }
    RequestChecks checks(db());
    const QString staff = checks.anyStaffCard(card);
    const QString staffName = db().GetSqlValue(QStringLiteral("select fygname from zy_yg where fygid=? order by fid"), {staff});
    const QString room = checks.room(boardCode);
    const QString bill = checks.openBill(room);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，下单失败"));
        return;
    }
    if (checks.settled(bill)) {
        body = reply("f2", QStringLiteral("房间已结账，下单失败"));
        return;
    }
    // Price and count must both be whole numbers: "30" times "3" gives "90", while a price like
    // "12.5", or a product beyond qint64, raises and fails the request.
    auto amountOf = [&](const QString &price) {
        qint64 amount = 0;
        if (__builtin_mul_overflow(hubtexts::parseWhole(price), hubtexts::parseWhole(count), &amount))
            throw ClubError(QStringLiteral("The amount of %1 x %2 is too large").arg(price, count));
        return QString::number(amount);
    };

    // An item calledItem does not know is treated as goods. It must exist in zy_spxf, is billed
    // without a technician, and confirms all the room's bar requests whatever their state.
    if (checks.calledItem(item).isEmpty()) {
        const QString goods = db().GetSqlValue(QStringLiteral("select fspid from zy_spxf where fspid=? order by fid"), {item});
        if (goods.isEmpty()) {
            body = reply("f2", QStringLiteral("该项目不支持下单，下单失败"));
            return;
        }
        const QString price = db().GetSqlValue(QStringLiteral("select fjg from zy_spxf where fspid=? order by fid"), {goods});
        const QString name = db().GetSqlValue(QStringLiteral("select fspname from zy_spxf where fspid=? order by fid"), {goods});
        const QString amount = amountOf(price);
        billrows::insertBillLine(db(), {{"fxfdid", bill}, {"froomname", room}, {"fdatetime", nowValue()}, {"fedatetime", nowValue()},
                                        {"fygid", QString()}, {"fygname", QString()}, {"fspid", goods}, {"fspname", name},
                                        {"fjg", price}, {"fcount", count}, {"fxfje", amount}, {"ftotal", amount},
                                        {"fld", QStringLiteral("点单")}, {"fddtime", nowValue()}, {"fxdid", staff},
                                        {"ftxygid", op}, {"fsdstate", QString()}});
        db().ExecSql(QStringLiteral("update zy_jshuiyy set fstate=? where froomname=?"), {Confirmed, room});
        body = reply("f1", QStringLiteral("下单成功"));
        return;
    }

    const QString name = db().GetSqlValue(QStringLiteral("select fspname from zy_sp where fspid=? order by fid"), {item});
    // A technician item is billed only when the staff member has a zy_jssdtype row for its name.
    // Otherwise the board gets this text with code f1, and nothing is written.
    if (!db().RecordExists(QStringLiteral("select fygid from zy_jssdtype where fygid=? and fksdtype=?"), {staff, name})) {
        body = reply("f1", QStringLiteral("您不能上该项目，请直接呼叫服务"));
        return;
    }
    // The room's called-item rows whose text contains the name are confirmed, and likeContaining
    // keeps any % or _ in the name literal.
    db().ExecSql(QStringLiteral("update zy_jsyy set fstate=? where froomname=? and ftext like ? escape '!'"),
                 {Confirmed, room, likeContaining(name)});
    QString price = db().GetSqlValue(QStringLiteral("select fjg from zy_sp where fspid=? order by fid"), {item});
    if (price.isEmpty())
        price = db().GetSqlValue(QStringLiteral("select fjg from zy_spxf where fspid=? order by fid"), {item});
    const QString amount = amountOf(price);
    billrows::insertBillLine(db(), {{"fxfdid", bill}, {"froomname", room}, {"fdatetime", nowValue()}, {"fedatetime", nowValue()},
                                    {"fygid", staff}, {"fygname", staffName}, {"fspid", item}, {"fspname", name},
                                    {"fjg", price}, {"fcount", count}, {"fxfje", amount}, {"ftotal", amount},
                                    {"fld", QStringLiteral("点单")}, {"fddtime", nowValue()}, {"fxdid", staff},
                                    {"ftxygid", op}, {"fsdstate", QStringLiteral("已下点")}});
    // Only this room's waiting bar requests for the same item name are confirmed, unlike the goods
    // path, which confirms every row of the room.
    db().ExecSql(QStringLiteral("update zy_jshuiyy set fedatetime=?, fuser=?, fstate=? where froomname=? and fstate=? and fshuiname=?"),
                 {nowValue(), staff, Confirmed, room, Waiting, name});
    body = reply("f1", QStringLiteral("下单成功"));
}
