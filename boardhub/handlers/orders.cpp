// Orders from the room boards (06): goods from the bar and services of a technician, booked on
// the room's bill.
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

// Here Waiting is the queue's unconfirmed state, not a bill line's waiting state: the order turns
// matching open request rows from it to Confirmed.
const QString &Waiting = queuestate::Unconfirmed;
const QString &Confirmed = queuestate::Confirmed;

// A name inside a like pattern: its own % and _ are letters, not wildcards.
QString likeContaining(const QString &name)
{
    QString escaped = name;
    // '!' is the escape character named in the like clause, so it must be doubled first; done
    // later, it would double the '!' just added before % and _. Example: "50%_a" becomes
    // "%50!%!_a%".
    escaped.replace(QLatin1Char('!'), QStringLiteral("!!"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("!%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("!_"));
    // A '[' is escaped too, since some SQL dialects read brackets in a like pattern as a character
    // set.
    escaped.replace(QLatin1Char('['), QStringLiteral("!["));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

void ClubHandlers::PlaceOrder(const QString &card, const QString &item, const QString &count, const QString &operatorId,
                              const QString &boardCode, QString &body)
{
    // The operator is taken from the request, else the login user of the card, else the staff id
    // of the card; when all three are empty, ftxygid is booked empty.
    QString op = operatorId;
    if (op.isEmpty())
        op = db().GetSqlValue(QStringLiteral("select fuser from zy_login where fgkh=? order by fid"), {card});
    if (op.isEmpty())
        op = db().GetSqlValue(QStringLiteral("select fygid from zy_yg where fgkh=? order by fid"), {card});

    // Zero, or a negative count that would book a credit, is no order.
    bool isNumber = false;
    // Only the text "0" or a whole number of zero or less fails here ("-3" and "00" fail); text
    // that is no whole number passes this check and reaches parseWhole in amountOf.
    const qint64 quantityNumber = count.toLongLong(&isNumber);
    if (count == QLatin1String("0") || (isNumber && quantityNumber <= 0)) {
        body = reply("f2", QStringLiteral("下单数量不能为零"));
        return;
    }
    RequestChecks checks(db());
    // An unknown card or room gets no reply of its own here: only an empty open bill stops the
    // order.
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
    auto amountOf = [&](const QString &price) {
        qint64 amount = 0;
        // Price and count are both read as whole numbers and multiplied in 64 bits; a product past
        // qint64 fails the request instead of booking a wrapped amount. Example: price 88, count 3
        // gives "264".
        if (qMulOverflow(hubtexts::parseWhole(price), hubtexts::parseWhole(count), &amount))
            throw ClubError(QStringLiteral("The amount of %1 x %2 is too large").arg(price, count));
        return QString::number(amount);
    };
    // an order is booked as done at once: it has no clock of its own
    auto orderLine = [&](const QString &id, const QString &name, const QString &price, const QString &amount) {
        // Shared by both branches; start, end and booking time are all the same workstation time,
        // so the line has no length of its own.
        clubrows::BillLine line;
        // goods: no technician, no service state
        line.fygid = line.fygname = line.fsdstate = QString();
        line.fxfdid = bill;
        line.froomname = room;
        line.fdatetime = line.fedatetime = line.fddtime = nowValue();
        line.fspid = id;
        line.fspname = name;
        line.fjg = price;
        line.fcount = count;
        line.fxfje = line.ftotal = amount;
        line.fld = QStringLiteral("点单");
        // fxdid is the staff id of the ordering card, ftxygid the operator found above.
        line.fxdid = staff;
        line.ftxygid = op;
        return line;
    };

    // An item that is not a called item must be bar goods in zy_spxf; a called item goes on to the
    // technician branch below.
    if (checks.calledItem(item).isEmpty()) {
        const QString goods = db().GetSqlValue(QStringLiteral("select fspid from zy_spxf where fspid=? order by fid"), {item});
        if (goods.isEmpty()) {
            body = reply("f2", QStringLiteral("该项目不支持下单，下单失败"));
            return;
        }
        const QString price = db().GetSqlValue(QStringLiteral("select fjg from zy_spxf where fspid=? order by fid"), {goods});
        const QString name = db().GetSqlValue(QStringLiteral("select fspname from zy_spxf where fspid=? order by fid"), {goods});
        const QString amount = amountOf(price);
        clubrows::insertBillLine(db(), orderLine(goods, name, price, amount));
        // the room's open requests are done with the order; its confirmed ones of all the years
        // before stay as they are
        db().ExecSql(QStringLiteral("update zy_jshuiyy set fstate=? where froomname=? and fstate=?"),
                     {Confirmed, room, Waiting});
        body = reply("f1", QStringLiteral("下单成功"));
        return;
    }

    const QString name = db().GetSqlValue(QStringLiteral("select fspname from zy_sp where fspid=? order by fid"), {item});
    // The staff member must have the item's name among his service kinds; otherwise the reply is
    // f1, not f2, and nothing is booked.
    if (!db().RecordExists(QStringLiteral("select fygid from zy_jssdtype where fygid=? and fksdtype=?"), {staff, name})) {
        body = reply("f1", QStringLiteral("您不能上该项目，请直接呼叫服务"));
        return;
    }
    // Every call to this room whose text contains the item name is confirmed; the escaping keeps a
    // % or _ in the name from matching other texts.
    db().ExecSql(QStringLiteral("update zy_jsyy set fstate=? where froomname=? and ftext like ? escape '!'"),
                 {Confirmed, room, likeContaining(name)});
    // The service item's price comes first, the goods price only when it is empty.
    QString price = db().GetSqlValue(QStringLiteral("select fjg from zy_sp where fspid=? order by fid"), {item});
    if (price.isEmpty())
        price = db().GetSqlValue(QStringLiteral("select fjg from zy_spxf where fspid=? order by fid"), {item});
    const QString amount = amountOf(price);
    clubrows::BillLine line = orderLine(item, name, price, amount);
    line.fygid = staff;
    line.fygname = staffName;
    line.fsdstate = QStringLiteral("已下点");
    clubrows::insertBillLine(db(), line);
    // Only open requests for this item name are closed, stamped with the time and the staff who
    // took the order; open requests for other items stay open, unlike in the goods branch.
    db().ExecSql(QStringLiteral("update zy_jshuiyy set fedatetime=?, fuser=?, fstate=? where froomname=? and fstate=? and fshuiname=?"),
                 {nowValue(), staff, Confirmed, room, Waiting, name});
    body = reply("f1", QStringLiteral("下单成功"));
}
