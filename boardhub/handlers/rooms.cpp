// Opening a room for guests (02) and the cleaning of a room after they left (08).
#include "boardProtocol.h"
#include "clubDb.h"
#include "clubHandlers.h"
#include "clubRows.h"
#include "hubContext.h"
#include "hubTexts.h"
#include "queueStates.h"

using clubhandlers::reply;

namespace {

const QString Unpaid = QStringLiteral("未结账");
const QString NotAnnounced = QStringLiteral("未播放");

// Why a room in this state cannot be opened; "" when it can (free, or a state the club's own
// software gave it that says nothing against guests).
QString openingRefusal(const QString &state)
{
    if (state == QStringLiteral("占用") || state == QStringLiteral("下点") || state == QStringLiteral("超时"))
        return QStringLiteral("房间处于开房状态，开房失败");
    if (state == QStringLiteral("清洁"))
        return QStringLiteral("清洁房间中，请先清洁完成再开房，开房失败");
    if (state == QStringLiteral("停用"))
        return QStringLiteral(" 房间已停用，开房失败"); // the boards have always shown it with its blank
    if (state == QStringLiteral("结账"))
        return QStringLiteral("请先清洁完成再开房，开房失败");
    return {};
}

// The next bill number. The number's row is counted up before it is read: that locks it until
// the opening is committed, so an opening at the same moment (another workstation, the front
// desk) waits and takes the number after this one. A value that is not a whole number, or no
// row at all, fails the opening.
QString issueBillNumber(ClubDb &db)
{
    db.ExecSql(QStringLiteral("update zy_maxxfd set fmaxxfdid=fmaxxfdid+1"));
    return QString::number(hubtexts::parseWhole(db.GetSqlValue(QStringLiteral("select fmaxxfdid from zy_maxxfd"))));
}

// Technicians kept away from a room are kept away from one party of guests only.
void clearKeptAway(ClubDb &db, const QString &room)
{
    db.ExecSql(QStringLiteral("delete from zy_hjs where froomname=?"), {room});
}

// Once cleaning is asked for or done, the bill (settled by then) is no longer the room's.
void unlinkBill(ClubDb &db, const QString &room)
{
    db.ExecSql(QStringLiteral("delete from zy_xfdroombed where froomname=?"), {room});
}

} // namespace

void ClubHandlers::OpenRoom(const QString &staffCard, const QString &roomCard, const QString &boardCode,
                            const QString &guests, QString &body)
{
    RequestChecks checks(db());
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间不存在，开房失败"));
        return;
    }
    const QString op = checks.staffCard(staffCard);
    if (op.isEmpty()) {
        body = reply("f2", QStringLiteral("权限卡不存在，开房失败"));
        return;
    }
    if (db().GetSqlValue(QStringLiteral("select fcardid from zy_cardset where fcardid=? order by fid"), {roomCard}).isEmpty()) {
        body = reply("f2", QStringLiteral("房卡不存在，开房失败"));
        return;
    }
    if (db().RecordExists(QStringLiteral("select fid from zy_xfmain where froomname=? and fstate=?"), {room, Unpaid})) {
        body = reply("f2", QStringLiteral("该房间有未结账账单，不能开房"));
        return;
    }
    if (db().RecordExists(QStringLiteral("select fid from zy_xfmain where ffkh=? and fstate=? and %1")
                              .arg(db().dialect().differs(QStringLiteral("froomname"))),
                          {roomCard, Unpaid, room})) {
        body = reply("f2", QStringLiteral("房卡已被使用，开房失败"));
        return;
    }
    const QString refusal =
        openingRefusal(db().GetSqlValue(QStringLiteral("select fstate from zy_room where froomname=? order by fid"), {room}));
    if (!refusal.isEmpty()) {
        body = reply("f2", refusal);
        return;
    }

    const QString bill = issueBillNumber(db());
    clubrows::insertRow(db(), "zy_xfmain",
                        {{"fxfdid", bill},
                         {"froomname", room},
                         {"fdatetime", nowValue()},
                         {"fkduser", op},
                         {"ffkh", roomCard},
                         {"frs", guests},
                         {"fstate", Unpaid}});
    clearKeptAway(db(), room);
    clubrows::setRoomState(db(), room, QStringLiteral("占用"));
    clubrows::insertRow(db(), "zy_xfdroombed", {{"fxfdid", bill}, {"froomname", room}});
    if (m_hub.settings.fkfsb == QLatin1String("1"))
        clubrows::queueBarNote(db(), room, QStringLiteral("开房"), QStringLiteral("1"),
                               room + QStringLiteral("房开房,人数") + guests + QStringLiteral("人"), nowValue());

    // The items the room charges on opening (a tea seat, say), from the service list or the
    // bar's goods. The price comes from the list that knows the name: a goods id may also be a
    // service item's id, and must not be charged that item's price.
    const auto items = db().textRows(QStringLiteral("select fspname from zy_roomxf where froomname=? order by fid"), {room});
    for (const QStringList &item : items) {
        const QString &name = item.at(0);
        QString id = db().GetSqlValue(QStringLiteral("select fspid from zy_sp where fspname=? order by fid"), {name});
        QString price;
        if (!id.isEmpty()) {
            price = db().GetSqlValue(QStringLiteral("select fjg from zy_sp where fspid=? order by fid"), {id});
        } else {
            id = db().GetSqlValue(QStringLiteral("select fspid from zy_spxf where fspname=? order by fid"), {name});
            if (id.isEmpty())
                continue; // an item the club no longer sells
            price = db().GetSqlValue(QStringLiteral("select fjg from zy_spxf where fspid=? order by fid"), {id});
        }
        // an amount column holds a number or nothing, never an empty text
        const QVariant amount = price.isEmpty() ? clubrows::null() : QVariant(price);
        // no technician, kind or service state: the line is charged, not served
        clubrows::BillLine line;
        line.fxfdid = bill;
        line.froomname = room;
        line.fdatetime = nowValue();
        line.fspid = id;
        line.fspname = name;
        line.fjg = line.ftotal = line.fxfje = amount;
        line.fcount = QStringLiteral("1");
        line.fxdid = op;
        clubrows::insertBillLine(db(), line);
    }
    body = reply("f1", QStringLiteral("开房成功"));
}

void ClubHandlers::CleanRoom(const QString &staffCard, const QString &flag, const QString &boardCode, QString &body)
{
    RequestChecks checks(db());
    const QString staff = checks.staffCard(staffCard);
    if (staff.isEmpty()) {
        body = reply("f2", QStringLiteral("权限卡不存在，清洁失败"));
        return;
    }
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间不存在"));
        return;
    }
    // any line with the room's name counts, of whatever bill
    const QString inRoom = QStringLiteral("select fsdstate from zy_xfclient where froomname=? and fsdstate=?");
    if (db().RecordExists(inRoom, {room, QStringLiteral("上点")})) {
        body = reply("f2", QStringLiteral("该房间还有未下点的技师，请下点后清洁"));
        return;
    }
    if (db().RecordExists(QStringLiteral("select fid from zy_xfmain where fstate=? and froomname=?"), {Unpaid, room})) {
        body = reply("f2", QStringLiteral("该房间没有结账，不能清洁房间！"));
        return;
    }
    if (db().RecordExists(inRoom, {room, QStringLiteral("等待上点")})) {
        body = reply("f2", QStringLiteral("该房间还有等待上点的技师，请下点后清洁"));
        return;
    }
    const QString staffName = db().GetSqlValue(QStringLiteral("select fygname from zy_yg where fygid=? order by fid"), {staff});

    if (flag == QLatin1String("0")) {
        clubrows::insertRow(db(), "zy_cleanyy",
                            {{"froomname", room},
                             {"fsygid", staff},
                             {"fsygname", staffName},
                             {"frygid", QString()},
                             {"frygname", QString()},
                             {"fbdatetime", nowValue()},
                             {"ftext", QString(QStringLiteral("请到") + room + QStringLiteral("房间清洁卫生"))},
                             {"fstate", queuestate::Unconfirmed},
                             {"fpfstate", NotAnnounced}});
        clubrows::setRoomState(db(), room, QStringLiteral("清洁"));
        clubrows::setRoomServiceState(db(), room, QString());
        unlinkBill(db(), room);
        clearKeptAway(db(), room);
        body = reply("f1", QStringLiteral("清洁请求发送成功"));
    } else if (flag == QLatin1String("1")) {
        const QString floor = db().GetSqlValue(QStringLiteral("select flc from zy_room where froomname=? order by fid"), {room});
        clubrows::setRoomState(db(), room, QStringLiteral("空闲"));
        // every open request of the room is done with this one
        db().ExecSql(QStringLiteral("update zy_cleanyy set fstate=?, frygid=?, frygname=?, fedatetime=? where froomname=? and fstate=?"),
                     {queuestate::Confirmed, staff, staffName, nowValue(), room, queuestate::Unconfirmed});
        unlinkBill(db(), room);
        // the cleaner goes on to the room of the same floor that has waited longest
        const QString next = db().GetSqlValue(
            QStringLiteral("select froomname from zy_cleanyy where %1 and froomname in (select froomname from zy_room where flc=?) order by fid")
                .arg(db().dialect().fewRows(QStringLiteral("fstate=?"))),
            {queuestate::Unconfirmed, floor});
        clearKeptAway(db(), room);
        body = next.isEmpty() ? reply("f1", QStringLiteral("清房成功"))
                              : reply("f1", QStringLiteral("清房成功下个房间") + boardprotocol::ToFullWidth(next));
    }
    // any other flag is no request the boards send: it gets no answer
}
