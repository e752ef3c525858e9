// A technician asked for by number (03), and the changes a room asks for afterwards (10):
// another technician, another item, another room, another number of guests.
#include "boardProtocol.h"
#include "clubDb.h"
#include "clubHandlers.h"
#include "clubRows.h"
#include "clubWords.h"
#include "hubContext.h"
#include "hubTexts.h"
#include "queueStates.h"
#include "roomChanges.h"
#include "rotationPick.h"

#include <algorithm>
#include <cmath>

using boardprotocol::ToFullWidth;
using clubhandlers::reply;

namespace {

const QString &Free = clubword::Free;
const QString &Busy = clubword::Busy;
const QString &Reserved = clubword::Reserved;
const QString &Waiting = clubword::LineWaiting;
const QString &InService = clubword::LineServing;
const QString &Ended = clubword::LineEnded;
const QString &RotationOrder = clubword::ByRotation;
const QString &NamedOrder = clubword::ByName;
const QString CallOrder = QStringLiteral("CALL钟");
const QString AddedClock = QStringLiteral("加点");

// A price as the item list holds it. An item the club has given no price books its line
// without an amount rather than with an empty text in a number column.
QVariant priceValue(const QString &price)
{
    return price.isEmpty() ? clubrows::null() : QVariant(price);
}

// Taking a technician changes his row only while he is still as the request saw him: one sent
// meanwhile by another workstation or the front desk fails the whole request.
void takeOrFail(int changed, const QString &techId)
{
    if (changed != 1)
        throw ClubError(QStringLiteral("Technician %1 was sent elsewhere meanwhile").arg(techId));
}

// One technician asked for by number, once every check has passed.
struct Assignment
{
    QString op;       // the operator of the staff card
    QString room;
    QString bill;
    QString item;     // the item code as the board sent it
    QString itemName;
    QString price;    // the item's price when the guest names the technician
    QString techId;   // as the board sent it
    QString techName;
    QString techSex;  // his own
    QVariant orderedAt;
};

// Books the technician on the room's bill and calls him by voice. Taking him (his state) is
// the caller's, as each kind takes him from other states.
void book(ClubDb &db, const Assignment &a, const QString &kind, const QString &callText)
{
    clubrows::BillLine line;
    line.fxfdid = a.bill;
    line.fygid = a.techId;
    line.fygname = a.techName;
    line.froomname = a.room;
    line.fspid = a.item;
    line.fspname = a.itemName;
    line.fjg = line.fxfje = line.ftotal = priceValue(a.price);
    line.fld = kind;
    line.fsdstate = Waiting;
    line.fsex = a.techSex;
    line.fddtime = a.orderedAt;
    line.fxdid = line.ftxygid = a.op;
    line.fxfnote = QString();
    clubrows::insertBillLine(db, line);
    clubrows::callTechnician(db, {a.room, a.techId, a.techName, a.itemName, callText, a.orderedAt, {}});
}

// His reservations are given up once he is sent to a room on purpose.
void dropReservations(ClubDb &db, const QString &techId)
{
    db.ExecSql(QStringLiteral("delete from zy_yyxx where fygid=?"), {techId});
}

QString namedCallText(const Assignment &a)
{
    return a.techId + QStringLiteral("号,") + a.itemName + QLatin1Char(',') + a.room + QStringLiteral("房,点钟");
}

// The staff confirmed a named technician who is busy or away: he is sent whatever his state,
// and the board of the room where he serves or is awaited is told that another room wants him.
QString confirmedNamed(HubContext &hub, const Assignment &a, const QString &boardCode)
{
    ClubDb &db = hub.db();
    auto roomWith = [&](const QString &serviceState) {
        return db.GetSqlValue(QStringLiteral("select froomname from zy_xfclient where fygid=? and fsdstate=? order by fid"),
                              {a.techId, serviceState});
    };
    QString busyRoom = roomWith(InService);
    if (busyRoom.isEmpty())
        busyRoom = roomWith(Waiting);
    if (!busyRoom.isEmpty()) {
        const QString busyBoard = db.GetSqlValue(QStringLiteral("select fh from zy_room where froomname=? order by fid"), {busyRoom});
        // queued for the asking board, the text naming the busy room's board first, as the
        // boards have always received it
        clubrows::queueBoardCommand(db, boardCode, busyBoard + QStringLiteral("#31#1#") + a.techId + QLatin1Char('#') + boardCode + QLatin1Char('#'),
                                    a.orderedAt);
    }
    db.ExecSql(QStringLiteral("update zy_yg set fstate=? where fygid=?"), {Busy, a.techId});
    book(db, a, NamedOrder, namedCallText(a));
    dropReservations(db, a.techId);
    return reply("f1", QStringLiteral("点钟成功"));
}

// The question the board puts to the staff when the named technician is busy: where he serves
// and for how long, and how many rooms wait for him already.
QString busyQuestion(ClubDb &db, const QString &techId)
{
    const Dialect &d = db.dialect();
    QString text;
    const auto serving = db.textRows(QStringLiteral("select froomname, %1 from zy_xfclient where fygid=? and fsdstate=? order by fid")
                                         .arg(d.minutesBetween(d.now(), QStringLiteral("fedatetime"))),
                                     {techId, InService});
    if (!serving.isEmpty() && !serving.first().at(0).isEmpty())
        text = QStringLiteral("技师") + ToFullWidth(serving.first().at(0)) + QStringLiteral("房上点") + ToFullWidth(serving.first().at(1))
               + QStringLiteral("分钟下钟");
    const QString awaited = db.GetSqlValue(QStringLiteral("select count(fid) from zy_xfclient where fygid=? and fsdstate=?"), {techId, Waiting});
    if (hubtexts::parseWhole(awaited) > 0)
        text += QStringLiteral("，还有") + ToFullWidth(awaited) + QStringLiteral("个房在等待");
    return reply("q0", text + QStringLiteral("，是否派工"));
}

// A technician's item changed for one of the same service (10, kind 2): his first unfinished
// line in the room gets the new item at the price of the line's kind; a running service keeps
// running and ends by the new item's time.
void ChangeItem(HubContext &hub, const QString &techCard, const QString &newItem, const QString &boardCode, QString &body)
{
    ClubDb &db = hub.db();
    RequestChecks checks(db);
    const QString techId = checks.techCard(techCard);
    if (techId.isEmpty()) {
        body = reply("f2", QStringLiteral("技师不存在，换项目失败"));
        return;
    }
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间不存在，换项目失败"));
        return;
    }
    const QString bill = checks.openBill(room);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，换项目失败"));
        return;
    }
    if (checks.settled(bill)) {
        body = reply("f2", QStringLiteral("房间已结账，输入失败"));
        return;
    }
    const QString itemId = checks.serviceItem(newItem);
    if (itemId.isEmpty()) {
        body = reply("f2", QStringLiteral("该项目不支持换项目，换项目失败"));
        return;
    }
    const QStringList sp = db.textRows(QStringLiteral("select fspname, ftimelong, fjg, fdzjg, fjzjg from zy_sp where fspid=? order by fid"),
                                       {itemId})
                               .first();
    const auto lines = db.textRows(QStringLiteral("select fid, fld, fjg, fcount, fdatetime from zy_xfclient"
                                                  " where fxfdid=? and froomname=? and fygid=? and %1 order by fid")
                                       .arg(db.dialect().differs(QStringLiteral("fsdstate"))),
                                   {bill, room, techId, Ended});
    if (lines.isEmpty()) {
        body = reply("f2", QStringLiteral("项目已下点，不能换项目"));
        return;
    }
    const QStringList &line = lines.first();
    const QString &kind = line.at(1);

    // the price of the new item for the way the line was ordered
    QString newPrice;
    if (kind == RotationOrder)
        newPrice = sp.at(2);
    else if (kind == NamedOrder || kind == CallOrder)
        newPrice = sp.at(3);
    else if (kind == AddedClock)
        newPrice = sp.at(4);
    else
        throw ClubError(QStringLiteral("A line ordered as \"%1\" has no price rule for a change of item").arg(kind));
    const double price = hubtexts::parseDecimal(newPrice);
    if (hub.settings.fhxm == QStringLiteral("是") && hubtexts::parseDecimal(line.at(2)) > price) {
        body = reply("f2", QStringLiteral("高价项目不能换低价项目"));
        return;
    }
    const double amount = hubtexts::parseDecimal(line.at(3)) * price;
    if (!(std::fabs(amount) < 1e10)) // the amount columns hold ten digits before the point
        throw ClubError(QStringLiteral("An amount of %1 does not fit the bill").arg(amount));
    const QString amountText = hubtexts::decimalText(amount);
    const qint64 lineId = hubtexts::parseWhole(line.at(0));

    const QString &start = line.at(4);
    if (!start.isEmpty()) {
        const QDateTime end = hubtexts::parseTime(start).addSecs(hubtexts::parseWhole(sp.at(1)) * 60);
        db.ExecSql(QStringLiteral("update zy_xfclient set fedatetime=?, fspid=?, fspname=?, fjg=?, fxfje=?, ftotal=? where fid=?"),
                   {db.dialect().dateTimeValue(end), itemId, sp.at(0), newPrice, amountText, amountText, lineId});
    } else {
        db.ExecSql(QStringLiteral("update zy_xfclient set fspid=?, fspname=?, fjg=?, fxfje=?, ftotal=? where fid=?"),
                   {itemId, sp.at(0), newPrice, amountText, amountText, lineId});
    }
    body = reply("f1", QStringLiteral("换项目成功"));
}

} // namespace

void ClubHandlers::AssignTech(const QString &item, const QString &staffCard, const QString &techNo, const QString &flag,
                              const QString &boardCode, const QString &confirm, QString &body)
{
    ClubDb &db = this->db();
    RequestChecks checks(db);
    Assignment a;
    a.op = checks.staffCard(staffCard);
    if (a.op.isEmpty()) {
        body = reply("f2", QStringLiteral("权限卡不存在，派工失败"));
        return;
    }
    a.room = checks.room(boardCode);
    a.bill = checks.openBill(a.room);
    if (a.bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，派工失败"));
        return;
    }
    if (checks.settled(a.bill)) {
        body = reply("f2", QStringLiteral("房间已结账，派工失败"));
        return;
    }
    if (checks.serviceItem(item).isEmpty()) {
        body = reply("f2", QStringLiteral("该项目不支持派工，派工失败"));
        return;
    }
    const auto tech = db.textRows(QStringLiteral("select fygname, fxb, fstate, fyy from zy_yg where fygid=? order by fid"), {techNo});
    if (tech.isEmpty() || tech.first().at(0).isEmpty()) {
        body = reply("f2", QStringLiteral("技师不存在，派工失败"));
        return;
    }
    // any line of his on this bill, a finished one or a tip too: more time is an added clock
    if (db.RecordExists(QStringLiteral("select fid from zy_xfclient where froomname=? and fygid=? and fxfdid=?"), {a.room, techNo, a.bill})) {
        body = reply("f2", QStringLiteral("技师已经有头钟，添加服务请加钟操作"));
        return;
    }
    const QStringList sp = db.textRows(QStringLiteral("select fspname, fdzjg from zy_sp where fspid=? order by fid"), {item}).first();
    a.item = item;
    a.itemName = sp.at(0);
    if (!db.RecordExists(QStringLiteral("select fid from zy_jssdtype where fygid=? and fksdtype=?"), {techNo, a.itemName})) {
        body = reply("f2", QStringLiteral("技师不能上该项目，派工失败"));
        return;
    }
    a.price = sp.at(1);
    a.techId = techNo;
    a.techName = tech.first().at(0);
    a.techSex = tech.first().at(1);
    a.orderedAt = nowValue();
    const QString state = tech.first().at(2);

    // the staff answered the question with yes, whatever kind the board sends along
    if (confirm == QLatin1String("q")) {
        body = confirmedNamed(m_hub, a, boardCode);
        return;
    }

    const bool freeOrReserved = state == Free || state == Reserved;
    if (flag == QLatin1String("0")) {
        if (state == Busy) {
            body = busyQuestion(db, techNo);
        } else if (state == QStringLiteral("休假") || state == QStringLiteral("圈牌") || state == QStringLiteral("下班")) {
            body = reply("q0", QStringLiteral("技师为") + state + QStringLiteral("状态，是否继续派工"));
        } else if (state == Reserved) {
            body = reply("q0", QStringLiteral("技师被") + ToFullWidth(tech.first().at(3)) + state + QStringLiteral("是否继续派工"));
        } else if (state == Free) {
            takeOrFail(clubrows::setStaffState(db, techNo, Busy, Free), techNo);
            book(db, a, NamedOrder, namedCallText(a));
            body = reply("f1", QStringLiteral("点钟成功。"));
        }
        // any other state: the board gets no answer
    } else if (flag == QLatin1String("1")) {
        if (!freeOrReserved) {
            body = reply("f2", QStringLiteral("技师为") + state + QStringLiteral("状态，跳牌派工失败"));
            return;
        }
        // out of turn: he goes to the back of the rotation as if the rotation had sent him
        takeOrFail(db.execAffected(QStringLiteral("update zy_yg set fstate=?, fsdtime=%1 where fygid=? and fstate=?").arg(db.dialect().now()),
                                   {Busy, techNo, state}),
                   techNo);
        book(db, a, RotationOrder, techNo + QStringLiteral("号") + a.itemName + QStringLiteral(",跳牌轮钟,") + a.room + QStringLiteral("房"));
        dropReservations(db, techNo);
        body = reply("f1", QStringLiteral("跳牌点钟成功"));
    } else if (flag == QLatin1String("2")) {
        body = reply("f0", QStringLiteral("留牌功能未启用"));
    } else if (flag == QLatin1String("3")) {
        if (!freeOrReserved) {
            body = reply("f2", QStringLiteral("技师为") + state + QStringLiteral("状态，CALL钟失败"));
            return;
        }
        takeOrFail(clubrows::setStaffState(db, techNo, Busy, state), techNo);
        book(db, a, CallOrder, techNo + QStringLiteral("号") + a.itemName + QStringLiteral(",CALL钟,") + a.room + QStringLiteral("房"));
        dropReservations(db, techNo);
        body = reply("f1", QStringLiteral("CALL钟成功"));
    }
    // any other kind: no answer
}

void ClubHandlers::ChangeRequest(const QString &field1, const QString &flag, const QString &field2, const QString &boardCode,
                                 QString &body)
{
    if (flag == QLatin1String("2")) {
        ChangeItem(m_hub, field1, field2, boardCode, body);
        return;
    }
    if (flag == QLatin1String("3")) {
        roomchanges::ChangeRoom(m_hub, field1, boardCode, field2, body);
        return;
    }
    if (flag == QLatin1String("4")) {
        roomchanges::ChangeGuestCount(m_hub, field1, field2, boardCode, body);
        return;
    }

    // another technician of the rotation for the one the room has (kinds 0 and 1)
    ClubDb &db = this->db();
    RequestChecks checks(db);
    const QString oldId = checks.techCard(field1);
    if (oldId.isEmpty()) {
        body = reply("f2", QStringLiteral("技师卡不存在，更换失败"));
        return;
    }
    const QString room = checks.room(boardCode);
    const QString bill = checks.openBill(room);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，更换失败"));
        return;
    }
    if (checks.settled(bill)) {
        body = reply("f2", QStringLiteral("该房间已经结账，更换失败"));
        return;
    }
    if (flag != QLatin1String("0") && flag != QLatin1String("1"))
        return;
    const QString sex = flag == QLatin1String("0") ? QStringLiteral("女") : QStringLiteral("男");

    // the rotation line he has not finished in the room: the one line the change replaces
    const auto lines = db.textRows(QStringLiteral("select fid, fspid from zy_xfclient where fygid=? and fxfdid=? and froomname=? and fld=?"
                                                  " and %1 order by fid")
                                       .arg(db.dialect().differs(QStringLiteral("fsdstate"))),
                                   {oldId, bill, room, RotationOrder, Ended});
    if (lines.isEmpty()) {
        body = reply("f2", QStringLiteral("没有未下钟的轮钟，换技师失败"));
        return;
    }
    const qint64 lineId = hubtexts::parseWhole(lines.first().at(0));
    const QString item = lines.first().at(1);
    if (checks.serviceItem(item).isEmpty()) {
        body = reply("f2", QStringLiteral("该项目不支持轮单，换技师失败"));
        return;
    }
    const QStringList sp = db.textRows(QStringLiteral("select fspname, fjg from zy_sp where fspid=? order by fid"), {item}).first();
    const QString &itemName = sp.at(0);

    // the next free one in turn; the technician being replaced is never his own replacement,
    // even when someone has set him free meanwhile
    const auto picked = rotation::pick(db, m_hub.settings.flzgz, {room, itemName, sex, 2}, rotation::Counts::AsStored);
    const auto next = std::find_if(picked.begin(), picked.end(), [&](const rotation::Technician &t) { return t.fygid != oldId; });
    if (next == picked.end()) {
        body = reply("f2", QStringLiteral("没有空闲技师，请手动更换技师，换技师失败"));
        return;
    }
    const rotation::Technician &newTech = *next;
    const QVariant orderedAt = nowValue();

    // the new one is sent first, then the old one released
    takeOrFail(clubrows::setStaffState(db, newTech.fygid, Busy, Free), newTech.fygid);
    clubrows::callTechnician(db, {room, newTech.fygid, newTech.fygname, itemName,
                                  QString(newTech.fygid + QStringLiteral("号 ,") + itemName + QStringLiteral("，") + room
                                          + QStringLiteral("房轮单")),
                                  orderedAt, {}});
    clubrows::BillLine line;
    line.fxfdid = bill;
    line.fygid = newTech.fygid;
    line.fygname = newTech.fygname;
    line.froomname = room;
    line.fspid = item;
    line.fspname = itemName;
    line.fjg = line.fxfje = line.ftotal = priceValue(sp.at(1));
    line.fld = RotationOrder;
    line.fsdstate = Waiting;
    line.fsex = sex;
    line.fddtime = orderedAt;
    line.ftxygid = QString();
    clubrows::insertBillLine(db, line);
    clubrows::toBackOfRotation(db, newTech.fygid);

    // the old one: his calls to the room and the replaced line go; his finished services,
    // added clocks and tips stay on the bill
    db.ExecSql(QStringLiteral("delete from zy_jsyy where fygid=? and froomname=?"), {oldId, room});
    db.ExecSql(QStringLiteral("delete from zy_xfclient where fid=?"), {lineId});
    // his place in the rotation back: the time he had before the rotation took him
    db.ExecSql(QStringLiteral("update zy_yg set fsdtime=flztime where fygid=?"), {oldId});
    const auto awaited = db.textRows(db.dialect().selectTop(
        1, QStringLiteral("froomname from zy_xfclient where fygid=? and fsdstate=? and %1 order by fddtime desc, fid desc")
               .arg(db.dialect().differs(QStringLiteral("froomname"))),
        {oldId, Waiting, room}));
    if (!awaited.isEmpty()) {
        body = reply("f1", QStringLiteral("换技师成功，") + ToFullWidth(awaited.first().at(0)) + QStringLiteral("房有等待上钟"));
        return;
    }
    // a service he runs elsewhere keeps him busy until he ends it there
    if (!db.RecordExists(QStringLiteral("select fid from zy_xfclient where fygid=? and (fsdstate=? or fsdstate=?)"), {oldId, InService, Waiting}))
        clubrows::setStaffState(db, oldId, Free, Busy);
    body = reply("f1", QStringLiteral("换技师成功"));
}
