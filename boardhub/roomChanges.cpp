/*
 * Handles the two board requests that change a room's open bill in place. Each request checks, in
 * order, the card, the board's room and that room's bill, and stops at the first failure with an
 * "f2" reply giving the reason. Nothing is written until every check has passed, and success
 * replies "f1". ChangeRoom also checks that the target room is free, then moves the bill and
 * notifies the technicians and the bar. ChangeGuestCount only rewrites the guest number on the
 * bill's main row.
 */
#include "roomChanges.h"

#include "clubDb.h"
#include "clubHandlers.h"
#include "clubRows.h"
#include "hubContext.h"
#include "queueStates.h"
#include "requestChecks.h"

using clubhandlers::reply;

namespace roomchanges {

void ChangeRoom(HubContext &hub, const QString &staffCard, const QString &boardCode, const QString &newBoardCode,
                QString &body)
{
    ClubDb &db = hub.db();
    RequestChecks checks(db);
    if (checks.staffCardByKey(staffCard).isEmpty()) {
        body = reply("f2", QStringLiteral("权限卡不存在，换房失败。"));
        return;
    }
    const QString oldRoom = checks.room(boardCode);
    if (oldRoom.isEmpty()) {
        body = reply("f2", QStringLiteral("请配置好正确的房间号，换房失败"));
        return;
    }
    const QString newRoom = checks.room(newBoardCode);
    if (newRoom.isEmpty()) {
        body = reply("f2", QStringLiteral("请输入正确的房间号，换房失败"));
        return;
    }
    const QString bill = checks.openBill(oldRoom);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("房间未开房，换房失败"));
        return;
    }
    // A new room with no state row reads as "" and is refused like a busy one. Naming the board's
    // own room is refused here as well, because that room is occupied by this very bill.
    if (db.GetSqlValue(QStringLiteral("select fstate from zy_room where froomname=? order by fid"), {newRoom})
        != QStringLiteral("空闲")) {
        body = reply("f2", QStringLiteral("新房间不处于空闲状态，换房失败"));
        return;
    }

    // All three updates are keyed by the bill id, not by the old room name, so only this party's
    // link, main and line rows move.
    db.ExecSql(QStringLiteral("update zy_xfdroombed set froomname=? where fxfdid=?"), {newRoom, bill});
    db.ExecSql(QStringLiteral("update zy_xfmain set froomname=? where fxfdid=?"), {newRoom, bill});
    db.ExecSql(QStringLiteral("update zy_xfclient set froomname=? where fxfdid=?"), {newRoom, bill});
    // The room states change only after the bill rows point to the new room.
    clubrows::setRoomState(db, oldRoom, QStringLiteral("空闲"));
    clubrows::setRoomState(db, newRoom, QStringLiteral("占用"));
    // the technicians called to the old room must find their guests
    clubrows::callTechnician(db, {oldRoom, QString(), QString(), {},
                                  QString(oldRoom + QStringLiteral("房技师换到") + newRoom + QStringLiteral("房")),
                                  hub.nowValue(), {}});
    const QString moved = oldRoom + QStringLiteral("换到") + newRoom;
    // The same text serves as both the note's key and its content, in the form "<old room>换到<new
    // room>", queued under the new room.
    clubrows::queueBarNote(db, newRoom, moved, QStringLiteral("1"), moved, hub.nowValue());
    body = reply("f1", QStringLiteral("换房成功"));
}

void ChangeGuestCount(HubContext &hub, const QString &staffCard, const QString &guests, const QString &boardCode,
                      QString &body)
{
    ClubDb &db = hub.db();
    RequestChecks checks(db);
    if (checks.staffCardByKey(staffCard).isEmpty()) {
        body = reply("f2", QStringLiteral("权限卡不存在，换人数失败"));
        return;
    }
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间不存在，换人数失败"));
        return;
    }
    const QString bill = checks.openBill(room);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，换人数失败"));
        return;
    }
    db.ExecSql(QStringLiteral("update zy_xfmain set frs=? where fxfdid=?"), {guests, bill});
    body = reply("f1", QStringLiteral("换人数成功"));
}

} // namespace roomchanges
