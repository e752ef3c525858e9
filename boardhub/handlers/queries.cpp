// What the boards ask to see (07) and a technician's own state (21). Both only read: the board
// shows the answer and nothing in the club changes, apart from the turn counts that "定位牌"
// brings up to date before it lists the head of the rotation.
#include "boardProtocol.h"
#include "clubDb.h"
#include "clubHandlers.h"
#include "clubRows.h"
#include "clubWords.h"
#include "gbk.h"
#include "hubContext.h"
#include "requestChecks.h"
#include "rotationPick.h"

using boardprotocol::ToFullWidth;
using clubhandlers::reply;

namespace {

const QString &Technician = clubword::Technician;
const QString &Free = clubword::Free;
const QString &OffDuty = clubword::OffDuty;
const QString &Busy = clubword::Busy;
const QString &Reserved = clubword::Reserved;
const QString &Serving = clubword::LineServing;
const QString &WaitingToStart = clubword::LineWaiting;
const QString &Done = clubword::LineEnded;
const QString &ByRotation = clubword::ByRotation;

// The boards show a list as lines of 20 bytes side by side; a longer line is shown whole.
constexpr int ListLineBytes = 20;
// The lists of technicians in service and at the head of the rotation fit one screen.
constexpr qint64 ListedAtMost = 10;

// Each line widened with ASCII blanks to the boards' line width, the lines joined as one text.
// An empty list shows `emptyText`, or nothing at all when the list has no such text.
QString listReply(const QStringList &lines, const QString &emptyText = {})
{
    if (lines.isEmpty() && !emptyText.isEmpty())
        return reply("f0", emptyText);
    QString text;
    for (QString line : lines) {
        while (gbk::byteLength(line) < ListLineBytes)
            line.append(QLatin1Char(' '));
        text += line;
    }
    return reply("f0", text);
}

// A technician's running service: its room ("" when he serves nowhere) and the minutes until
// its planned end, read from one line so the two always belong together (the first booked, when
// he is in service on more than one).
struct RunningService
{
    QString room;
    QString minutesLeft;
};

RunningService runningService(ClubDb &db, const QString &tech)
{
    const Dialect &d = db.dialect();
    const auto rows = db.textRows(d.selectTop(
        1,
        QStringLiteral("froomname, %1 from zy_xfclient where fygid=? and fsdstate=? order by fid")
            .arg(d.minutesBetween(d.now(), QStringLiteral("fedatetime"))),
        {tech, Serving}));
    if (rows.isEmpty())
        return {};
    return {rows.first().at(0), rows.first().at(1)};
}

// How many rooms wait for the technician to start there.
QString roomsWaitingFor(ClubDb &db, const QString &tech)
{
    return db.GetSqlValue(QStringLiteral("select count(fid) from zy_xfclient where fygid=? and fsdstate=?"),
                          {tech, WaitingToStart});
}

// Kind "0": where a technician is and who waits for him.
QString oneTechnician(ClubDb &db, const QString &tech)
{
    const auto rows = db.textRows(
        QStringLiteral("select fygid, fstate, fbc, fzw from zy_yg where fdept=? and fygid=? order by fid"),
        {Technician, tech});
    if (rows.isEmpty() || rows.first().at(0).isEmpty())
        return reply("f0", QStringLiteral("没有该技师，请确定后查找"));
    const QString &state = rows.first().at(1);
    const QString &shift = rows.first().at(2);
    const QString &group = rows.first().at(3);
    const QString who = ToFullWidth(tech);

    if (state != Busy && state != Reserved)
        return reply("f0", who + QStringLiteral("号技师") + state + shift + group);

    const RunningService service = runningService(db, tech);
    QString text;
    if (!service.room.isEmpty())
        text = who + QStringLiteral("号") + ToFullWidth(service.room) + QStringLiteral("房上点，") + ToFullWidth(service.minutesLeft)
               + QStringLiteral("分钟下点");
    const QString waiting = roomsWaitingFor(db, tech);
    if (waiting != QLatin1String("0")) {
        // the room that ordered him first is the one he goes to next
        const QString next = db.GetSqlValue(db.dialect().selectTop(
            1, QStringLiteral("froomname from zy_xfclient where fygid=? and fsdstate=? and fddtime is not null order by fddtime, fid"),
            {tech, WaitingToStart}));
        text += QStringLiteral("，") + ToFullWidth(next) + QStringLiteral("等待，共") + ToFullWidth(waiting) + QStringLiteral("个房间等待，");
        if (state == Reserved)
            text += QStringLiteral("有预约");
        return reply("f0", text + shift + group);
    }
    text += shift + group;
    if (state == Reserved)
        text += QStringLiteral("有预约");
    return reply("f0", text);
}

// Kind "1": free technicians by group and sex.
QString freeByGroup(ClubDb &db)
{
    QStringList lines;
    for (const QStringList &row :
         db.textRows(QStringLiteral("select fzw, fxb, count(fid) as fcount from zy_yg where fstate=? and fdept=? "
                                    "group by fzw, fxb order by fzw, fxb"),
                     {Free, Technician}))
        lines.append(row.at(0) + row.at(1) + ToFullWidth(row.at(2)) + QStringLiteral("位"));
    return listReply(lines);
}

// Kind "2": how many technicians the rooms' rotation orders still wait for, by item and sex.
QString missingForRotation(ClubDb &db)
{
    QStringList lines;
    for (const QStringList &row :
         db.textRows(QStringLiteral("select fspname, fsex, count(fid) as fcount from zy_xfclient "
                                    "where fygid=? and fsex<>? and fld=? and fddtime is not null "
                                    "group by fspname, fsex order by fspname, fsex"),
                     {QStringLiteral(""), QStringLiteral(""), ByRotation}))
        lines.append(row.at(0) + QStringLiteral("缺") + row.at(1) + ToFullWidth(row.at(2)) + QStringLiteral("位"));
    return listReply(lines, QStringLiteral("不缺技师"));
}

// Kind "3": technicians in service whom no room waits for, the soonest (or longest overdue) end
// first: those the floor can promise to the next room.
QString servingAndUnclaimed(ClubDb &db)
{
    const Dialect &d = db.dialect();
    // A line that waits for no technician yet names nobody: it must not count as waiting for
    // one (a NULL among the ids would even hide every technician in service).
    const auto rows = db.textRows(d.selectTop(
        ListedAtMost,
        QStringLiteral("c.fygid, %1 as fsj, c.fsex, y.fbc from zy_xfclient c left join zy_yg y on y.fygid=c.fygid and y.fdept=? "
                       "where c.fsdstate=? and c.fygid not in (select w.fygid from zy_xfclient w where w.fsdstate=? and %2) "
                       "order by fsj, c.fid")
            .arg(d.minutesBetween(d.now(), QStringLiteral("c.fedatetime")), d.differs(QStringLiteral("w.fygid"))),
        {Technician, Serving, WaitingToStart, QStringLiteral("")}));
    QStringList lines;
    for (const QStringList &row : rows)
        lines.append(ToFullWidth(row.at(0)) + QStringLiteral("号") + ToFullWidth(row.at(2)) + ToFullWidth(row.at(1))
                     + QStringLiteral("分钟") + row.at(3));
    return listReply(lines, QStringLiteral("没有技师上钟"));
}

// Kind "4": who is sent next by rotation, whatever the item.
QString headOfRotation(ClubDb &db, const QString &flzgz)
{
    QStringList lines;
    for (const rotation::HeadOfRotation &tech : rotation::head(db, flzgz, ListedAtMost, rotation::Counts::Refreshed))
        lines.append(ToFullWidth(tech.fygid) + ToFullWidth(tech.fxb) + ToFullWidth(tech.fzw));
    return listReply(lines, QStringLiteral("无头牌技师"));
}

// Kind "5": the technician who last ended a service in the room; the settled bills' lines count
// only when the room's open bill has no ended service.
QString lastToLeave(ClubDb &db, const QString &boardCode)
{
    const QString room = RequestChecks(db).room(boardCode);
    if (room.isEmpty())
        return reply("f2", QStringLiteral("房间未配置正确"));
    const Dialect &d = db.dialect();
    QString tech = db.GetSqlValue(d.selectTop(
        1, QStringLiteral("fygid from zy_xfclient where fsdstate=? and froomname=? order by fedatetime desc, fid desc"), {Done, room}));
    if (tech.isEmpty())
        tech = db.GetSqlValue(d.selectTop(
            1, QStringLiteral("fygid from zy_xfclienthis where fsdstate=? and froomname=? order by fedatetime desc, fid desc"),
            {Done, room}));
    if (tech.isEmpty())
        return reply("f0", QStringLiteral("无最后离房技师"));
    return reply("f0", QStringLiteral("最后离房技师：") + ToFullWidth(tech));
}

// Kind "6": technicians off duty, by group.
QString offDutyByGroup(ClubDb &db)
{
    QStringList lines;
    for (const QStringList &row :
         db.textRows(QStringLiteral("select fzw, count(fid) as fcount from zy_yg where fstate=? and fdept=? group by fzw order by fzw"),
                     {OffDuty, Technician}))
        lines.append(row.at(0) + ToFullWidth(row.at(1)) + QStringLiteral("位"));
    return listReply(lines, QStringLiteral("无未上班技师"));
}

// Kind "7": what the room's open bill adds up to so far.
QString roomTotal(ClubDb &db, const QString &boardCode)
{
    RequestChecks checks(db);
    const QString room = checks.room(boardCode);
    if (room.isEmpty())
        return reply("f0", QStringLiteral("房间未配置正确"));
    const QString bill = checks.openBill(room);
    if (bill.isEmpty())
        return reply("f0", QStringLiteral("该房间未开出，请到收银台查询上笔未结账消费明细"));
    const QString total = clubrows::billTotal(db, bill); // "" for a bill without lines
    QString body;
    boardprotocol::BuildReply(QStringLiteral("f6"), {}, {}, total,
                              QStringLiteral("该房间共消费：") + ToFullWidth(total) + QStringLiteral("元"), body);
    return body;
}

// Kinds "8" and "9": a member's cards and their balances, by phone or by card id.
const QString CardsByPhone = QStringLiteral("select fhyid, fye from zy_hyxx where fphone=? order by fid");
const QString CardsByCardId = QStringLiteral("select fhyid, fye from zy_hyxx where fcardid=? order by fid");

QString memberCards(ClubDb &db, const QString &statement, const QString &key)
{
    const QString none = QStringLiteral("该会员卡不存在");
    // a board that sends no number asks for nobody's cards, not for those of every member
    // without a phone
    if (key.isEmpty())
        return reply("f0", none);
    QStringList lines;
    for (const QStringList &row : db.textRows(statement, {key}))
        lines.append(row.at(0) + QStringLiteral("号") + ToFullWidth(row.at(1)) + QStringLiteral("元"));
    return listReply(lines, none);
}

} // namespace

void ClubHandlers::BoardQuery(const QString &, const QString &flag, const QString &techNo, const QString &boardCode,
                              QString &body)
{
    ClubDb &d = db();
    if (flag == QLatin1String("0"))
        body = oneTechnician(d, techNo);
    else if (flag == QLatin1String("1"))
        body = freeByGroup(d);
    else if (flag == QLatin1String("2"))
        body = missingForRotation(d);
    else if (flag == QLatin1String("3"))
        body = servingAndUnclaimed(d);
    else if (flag == QLatin1String("4"))
        body = headOfRotation(d, m_hub.settings.flzgz);
    else if (flag == QLatin1String("5"))
        body = lastToLeave(d, boardCode);
    else if (flag == QLatin1String("6"))
        body = offDutyByGroup(d);
    else if (flag == QLatin1String("7"))
        body = roomTotal(d, boardCode);
    else if (flag == QLatin1String("8"))
        body = memberCards(d, CardsByPhone, techNo);
    else if (flag == QLatin1String("9"))
        body = memberCards(d, CardsByCardId, techNo);
    // any other kind is no query of the boards: no reply
}

void ClubHandlers::TechStateQuery(const QString &staffCard, const QString &techNo, QString &body)
{
    ClubDb &d = db();
    if (RequestChecks(d).staffCard(staffCard).isEmpty()) {
        body = reply("f2", QStringLiteral("权限卡不存在，查询失败"));
        return;
    }
    const auto rows = d.textRows(QStringLiteral("select fygid, fstate from zy_yg where fdept=? and fygid=? order by fid"),
                                 {Technician, techNo});
    if (rows.isEmpty() || rows.first().at(0).isEmpty()) {
        body = reply("f0", QStringLiteral("没有该技师"));
        return;
    }
    const QString &state = rows.first().at(1);
    if (state != Busy) {
        body = reply("f0", ToFullWidth(techNo) + QStringLiteral("号技师") + state);
        return;
    }
    const RunningService service = runningService(d, techNo);
    const QString endsIn = service.room.isEmpty() ? QString() : ToFullWidth(service.minutesLeft) + QStringLiteral("分下点");
    const QString waiting = roomsWaitingFor(d, techNo);
    if (waiting != QLatin1String("0"))
        body = reply("f0", endsIn + ToFullWidth(waiting) + QStringLiteral("个等待"));
    else if (!endsIn.isEmpty())
        body = reply("f0", endsIn);
    // busy, yet neither serving nor awaited: the board is left without an answer
}
