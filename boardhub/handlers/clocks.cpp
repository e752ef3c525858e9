// A technician's service clock at the room's board: start (00), end (01), added time (11), and
// the tip he books on the room's bill (13).
#include "boardProtocol.h"
#include "clock.h"
#include "clubDb.h"
#include "clubHandlers.h"
#include "clubRows.h"
#include "clubWords.h"
#include "hubContext.h"
#include "hubTexts.h"
#include "queueStates.h"

#include <QRegularExpression>
#include <optional>

using boardprotocol::ToFullWidth;
using clubhandlers::reply;

namespace {

// The service states of a technician's lines.
const QString &Waiting = clubword::LineWaiting;
const QString &Serving = clubword::LineServing;
const QString &Ended = clubword::LineEnded;

const QString &Free = clubword::Free;
const QString &Busy = clubword::Busy;

// The answers to a technician's own clock request carry his id, so the board knows whose.
QString techReply(const char *code, const QString &tech, const QString &text)
{
    QString body;
    boardprotocol::BuildReply(QLatin1String(code), {}, tech, {}, text, body);
    return body;
}

// A room where the technician is awaited, with the item and the kind of order that wait for
// him there, all of one line.
struct Awaited
{
    QString room;
    QString itemName;
    QString kind;
};

// After a clock-off he goes to the room that has waited longest for him; an added clock asks
// about the room that sent for him last.
enum class Which { Oldest, Newest };

std::optional<Awaited> awaitedElsewhere(ClubDb &db, const QString &tech, const QString &room, Which which)
{
    const QString body = QStringLiteral("froomname, fspname, fld from zy_xfclient where fygid=? and fsdstate=? and %1 order by %2")
                             .arg(db.dialect().differs(QStringLiteral("froomname")),
                                  which == Which::Oldest ? QStringLiteral("fddtime, fid") : QStringLiteral("fddtime desc, fid desc"));
    const auto rows = db.textRows(db.dialect().selectTop(1, body, {tech, Waiting, room}));
    if (rows.isEmpty())
        return std::nullopt;
    return Awaited{rows.first().at(0), rows.first().at(1), rows.first().at(2)};
}

// The service is over and another room waits for him: the board shows where to go next.
QString nextRoomReply(const QString &tech, const Awaited &next)
{
    QString body;
    boardprotocol::BuildReply(QStringLiteral("f5"), next.room, tech, {},
                              QStringLiteral("下钟成功，") + ToFullWidth(next.room) + QStringLiteral("房，") + next.kind
                                  + QStringLiteral("，") + next.itemName,
                              body);
    return body;
}

// An item whose minutes are missing, negative or start with a blank cannot be timed; the
// board's request is then left unanswered, as the boards have always known it.
bool untimed(const QString &minutes)
{
    return minutes.isEmpty() || minutes.at(0) < QLatin1Char('0');
}

// A time some seconds or minutes away. One the club's database cannot hold fails the request.
constexpr qint64 TenThousandYears = 10000LL * 366 * 24 * 3600;

QDateTime shifted(const QDateTime &from, qint64 seconds)
{
    const QDateTime t = seconds > -TenThousandYears && seconds < TenThousandYears ? from.addSecs(seconds) : QDateTime();
    if (!t.isValid() || t.date().year() < 1 || t.date().year() > 9999)
        throw ClubError(QStringLiteral("%1 seconds from %2 is no time of the club").arg(seconds).arg(from.toString(Qt::ISODate)));
    return t;
}

QDateTime shiftedMinutes(const QDateTime &from, qint64 minutes)
{
    if (minutes >= TenThousandYears / 60 || minutes <= -TenThousandYears / 60)
        throw ClubError(QStringLiteral("%1 minutes from %2 is no time of the club").arg(minutes).arg(from.toString(Qt::ISODate)));
    return shifted(from, minutes * 60);
}

// How many minutes before its planned end a clock may be ended: a whole number without sign,
// and "0" when the setting is left empty.
qint64 earlyMinutes(const QString &ftqxd)
{
    if (ftqxd.isEmpty() || ftqxd == QLatin1String("0"))
        return 0;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(ftqxd).hasMatch())
        throw ClubError(QStringLiteral("ftqxd=\"%1\" is not a whole number of minutes").arg(ftqxd));
    return hubtexts::parseWhole(ftqxd);
}

} // namespace

void ClubHandlers::StartClock(const QString &techCard, const QString &boardCode, QString &body)
{
    RequestChecks checks(db());
    const QString tech = checks.techCard(techCard);
    if (tech.isEmpty()) {
        body = reply("f2", QStringLiteral("技师不存在，上钟失败"));
        return;
    }
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间不存在，上钟失败"));
        return;
    }
    const QString bill = checks.openBill(room);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，上钟失败"));
        return;
    }
    // one room at a time: the service running elsewhere must be ended first
    const QString servingIn = db().GetSqlValue(
        QStringLiteral("select froomname from zy_xfclient where %1 and fygid=? and fsdstate=? order by fid")
            .arg(db().dialect().differs(QStringLiteral("froomname"))),
        {room, tech, Serving});
    if (!servingIn.isEmpty()) {
        body = techReply("f4", tech, ToFullWidth(servingIn) + QStringLiteral("房未下钟不能起钟"));
        return;
    }
    if (!db().RecordExists(QStringLiteral("select fid from zy_xfclient where froomname=? and fygid=? and fxfdid=?"),
                           {room, tech, bill})) {
        // not sent to this room: to the room that waits for him, if any
        const QString awaitedIn = db().GetSqlValue(
            QStringLiteral("select froomname from zy_xfclient where fygid=? and fsdstate=? order by fid"), {tech, Waiting});
        body = awaitedIn.isEmpty()
                   ? techReply("f4", tech, QStringLiteral("未被派工，上钟失败"))
                   : techReply("f4", tech, QStringLiteral("请到") + ToFullWidth(awaitedIn) + QStringLiteral("房起钟，起钟失败"));
        return;
    }
    // The lines that wait for him on this bill start together, timed by the item of the first
    // of them (an earlier service or a tip on the bill says nothing about this one).
    const auto waiting = db().textRows(
        QStringLiteral("select fspid from zy_xfclient where fxfdid=? and froomname=? and fygid=? and fsdstate=? order by fid"),
        {bill, room, tech, Waiting});
    if (waiting.isEmpty()) {
        // a second swipe after the start changes nothing
        body = techReply("f3", tech, QStringLiteral("已起钟，上钟成功"));
        return;
    }
    const QDateTime start = db().serverNow();
    const auto item = db().textRows(QStringLiteral("select ftimelong, fspname from zy_sp where fspid=? order by fid"),
                                    {waiting.first().at(0)});
    if (item.isEmpty() || untimed(item.first().at(0)))
        return;
    // the start is the server's clock; the planned end, which the reminders go by, the
    // workstation's
    const QDateTime plannedEnd = shiftedMinutes(m_hub.clock.now(), hubtexts::parseWhole(item.first().at(0)));
    const Dialect &d = db().dialect();
    db().ExecSql(QStringLiteral("update zy_xfclient set fsdstate=?, fdatetime=?, fedatetime=?"
                                " where fxfdid=? and froomname=? and fygid=? and fsdstate=?"),
                 {Serving, d.dateTimeValue(start), d.dateTimeValue(plannedEnd), bill, room, tech, Waiting});
    // he has come: the voice caller stops calling him to this room
    // only the calls still standing: those of his earlier visits to the room were confirmed then
    db().ExecSql(QStringLiteral("update zy_jsyy set fstate=? where froomname=? and fygid=? and (fstate<>? or fstate is null)"),
                 {queuestate::Confirmed, room, tech, queuestate::Confirmed});
    body = techReply("f3", tech, item.first().at(1) + QStringLiteral("起钟成功"));
}

void ClubHandlers::EndClock(const QString &techCard, const QString &boardCode, QString &body)
{
    RequestChecks checks(db());
    const QString tech = checks.techCard(techCard);
    if (tech.isEmpty()) {
        body = reply("f2", QStringLiteral("技师不存在，下钟失败"));
        return;
    }
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间不存在"));
        return;
    }
    const QString bill = checks.openBill(room);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，下钟失败"));
        return;
    }
    const QDateTime now = db().serverNow();

    // the service running in this room: its planned end and its item, of one line
    const QString servingSql = QStringLiteral("select fedatetime, fspid from zy_xfclient"
                                              " where fxfdid=? and fygid=? and froomname=? and fsdstate=? order by fid");
    const QVariantList servingBinds{bill, tech, room, Serving};
    QList<QStringList> serving;
    // the board has always gone by the state of his first line on the bill
    const QString state = db().GetSqlValue(
        QStringLiteral("select fsdstate from zy_xfclient where fxfdid=? and fygid=? and froomname=? order by fid"), {bill, tech, room});
    if (state.isEmpty()) {
        body = techReply("f4", tech, QStringLiteral("未在该房间起钟，落钟失败"));
        return;
    }
    if (state == Waiting) {
        body = techReply("f4", tech, QStringLiteral("请先上钟，下钟失败"));
        return;
    }
    if (state == Ended || state == Serving) {
        // his first line may be an earlier service, over by now: what counts is the one running
        serving = db().textRows(servingSql, servingBinds);
        if (serving.isEmpty()) {
            body = techReply("f4", tech, QStringLiteral("重复下钟"));
            return;
        }
    } else {
        // a state no board request writes: nothing is running here to end
        body = techReply("f3", tech, QStringLiteral("重复下钟，下钟成功"));
        return;
    }

    const QDateTime plannedEnd = hubtexts::parseTime(serving.first().at(0));
    const QDateTime allowedEnd = shiftedMinutes(plannedEnd, -earlyMinutes(m_hub.settings.ftqxd));
    if (untimed(db().GetSqlValue(QStringLiteral("select ftimelong from zy_sp where fspid=? order by fid"), {serving.first().at(1)})))
        return;

    if (!(now > allowedEnd)) {
        const qint64 minutes = qAbs(m_hub.clock.now().secsTo(plannedEnd)) / 60;
        body = techReply("f4", tech, QStringLiteral("还有") + ToFullWidth(QString::number(minutes)) + QStringLiteral("分钟下钟，下钟失败"));
        return;
    }

    // every line of his in this room and bill ends now, added clocks and the tip included
    db().ExecSql(QStringLiteral("update zy_xfclient set fsdstate=?, fedatetime=? where fxfdid=? and froomname=? and fygid=?"),
                 {Ended, db().dialect().dateTimeValue(now), bill, room, tech});
    auto next = awaitedElsewhere(db(), tech, room, Which::Oldest);
    if (!next) {
        // free again; a room that waits for a rotation technician may take him at once
        clubrows::setStaffState(db(), tech, Free, Busy);
        if (m_hub.staffTick)
            m_hub.staffTick();
        next = awaitedElsewhere(db(), tech, room, Which::Oldest);
    }
    body = next ? nextRoomReply(tech, *next) : techReply("f3", tech, QStringLiteral("下钟成功"));
}

void ClubHandlers::AddClock(const QString &techCard, const QString &item, const QString &count, const QString &boardCode,
                            const QString &confirm, QString &body)
{
    if (m_hub.settings.fjz == QLatin1String("0")) {
        body = reply("f2", QStringLiteral("不能在房间内加钟，加点失败"));
        return;
    }
    RequestChecks checks(db());
    const QString tech = checks.anyStaffCard(techCard);
    if (tech.isEmpty()) {
        body = reply("f2", QStringLiteral("技师不存在，加点失败"));
        return;
    }
    const auto person = db().textRows(QStringLiteral("select fygname, fxb from zy_yg where fygid=? order by fid"), {tech});
    const QString name = person.isEmpty() ? QString() : person.first().at(0);
    const QString sex = person.isEmpty() ? QString() : person.first().at(1);
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间不存在，加点失败"));
        return;
    }
    const QString bill = checks.openBill(room);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，加钟失败"));
        return;
    }
    if (checks.settled(bill)) {
        body = reply("f2", QStringLiteral("房间已结账，加钟失败"));
        return;
    }
    ClubDb &d = db();
    // the line the added clock follows: his latest by start, the last booked of equal starts
    const auto head = d.textRows(d.dialect().selectTop(1,
                                                       QStringLiteral("fid, fedatetime from zy_xfclient where fxfdid=? and froomname=? and fygid=?"
                                                                      " order by fdatetime desc, fid desc"),
                                                       {bill, room, tech}));
    if (head.isEmpty()) {
        body = reply("f2", QStringLiteral("无头钟，加点失败"));
        return;
    }
    const auto first = d.textRows(QStringLiteral("select fspid, fsdstate from zy_xfclient where fxfdid=? and froomname=? and fygid=? order by fid"),
                                  {bill, room, tech});
    if (first.first().at(1) == Waiting) {
        body = reply("f2", QStringLiteral("请先上钟后再加钟"));
        return;
    }
    // another item may be keyed; a confirmed request comes back without one
    const QString itemId = checks.serviceItem(item.isEmpty() ? first.first().at(0) : item);
    if (itemId.isEmpty()) {
        body = reply("f2", QStringLiteral("该项目不支持加钟，加钟失败"));
        return;
    }
    const auto sp = d.textRows(QStringLiteral("select fspname, fjzjg, fjztimelong from zy_sp where fspid=? order by fid"), {itemId});
    const QString itemName = sp.first().at(0);
    const QString price = sp.first().at(1);
    const QString clockMinutes = sp.first().at(2);
    if (price.isEmpty()) {
        body = reply("f2", QStringLiteral("未设置加钟价格，加钟失败"));
        return;
    }
    if (confirm.isEmpty()) {
        // another room waits for him: the board asks before he stays longer here
        if (const auto awaited = awaitedElsewhere(d, tech, room, Which::Newest)) {
            body = reply("q0", ToFullWidth(awaited->room) + QStringLiteral("房有等待上点，请确认加钟"));
            return;
        }
    }
    if (clockMinutes.isEmpty()) {
        body = reply("f2", QStringLiteral("未设置项目加钟时长，加钟失败"));
        return;
    }

    // A count of nothing or less would end the clock before it starts and charge nothing or
    // less: the request fails. The added time must come out in whole seconds.
    const double clocks = hubtexts::parseDecimal(count);
    if (!(clocks > 0))
        throw ClubError(QStringLiteral("%1 added clocks cannot be booked").arg(count));
    const qint64 seconds = hubtexts::parseWhole(hubtexts::decimalText(hubtexts::parseDecimal(clockMinutes) * clocks * 60));
    const QDateTime previousEnd = hubtexts::parseTime(head.first().at(1));
    const QDateTime newEnd = shifted(previousEnd, seconds);
    const QString amount = hubtexts::decimalText(hubtexts::parseDecimal(price) * clocks);

    // the added clock runs on from where the line before it was planned to end
    const Dialect &dialect = d.dialect();
    clubrows::BillLine line;
    line.fxfdid = bill;
    line.froomname = room;
    line.fdatetime = dialect.dateTimeValue(previousEnd);
    line.fedatetime = dialect.dateTimeValue(newEnd);
    line.fygid = tech;
    line.fygname = name;
    line.fspid = itemId;
    line.fspname = itemName;
    line.fjg = price;
    line.fcount = count;
    line.fxfje = amount;
    line.ftotal = amount;
    line.fld = QStringLiteral("加点");
    line.fddtime = nowValue();
    line.fxdid = tech;
    line.ftxygid = tech;
    line.fsdstate = Serving;
    line.fsex = sex;
    line.fnote = QStringLiteral("加点");
    clubrows::insertBillLine(d, line);
    d.ExecSql(QStringLiteral("update zy_xfclient set fedatetime=?, fsdstate=? where fid=?"),
              {dialect.dateTimeValue(previousEnd), Ended, hubtexts::parseWhole(head.first().at(0))});
    clubrows::setStaffState(d, tech, Busy, Free);
    clubrows::insertRow(d, "zy_lzqqyy",
                        {{"ftext", QString(room + QStringLiteral("房") + tech + QStringLiteral("号加钟"))},
                         {"fdatetime", nowValue()},
                         {"fpfstate", QStringLiteral("未播放")}});
    body = reply("f1", QStringLiteral("加钟成功"));
}

void ClubHandlers::InputTip(const QString &card, const QString &amount, const QString &boardCode, QString &body)
{
    RequestChecks checks(db());
    const QString tech = checks.anyStaffCard(card);
    if (tech.isEmpty()) {
        body = reply("f2", QStringLiteral("技师不存在，输入失败"));
        return;
    }
    const QString name = db().GetSqlValue(QStringLiteral("select fygname from zy_yg where fygid=? order by fid"), {tech});
    const QString room = checks.room(boardCode);
    if (room.isEmpty()) {
        body = reply("f2", QStringLiteral("房间不存在，输入失败"));
        return;
    }
    const QString bill = checks.openBill(room);
    if (bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，输入失败"));
        return;
    }
    if (checks.settled(bill)) {
        body = reply("f2", QStringLiteral("房间已结账，输入失败"));
        return;
    }
    // a tip is money on the guests' bill: a number, and never taken off it
    if (!(hubtexts::parseDecimal(amount) >= 0))
        throw ClubError(QStringLiteral("A tip of %1 cannot be booked").arg(amount));
    clubrows::insertTipLine(db(), {bill, room, tech, name, amount, nowValue()});
    // the boards have always shown this one as information
    body = reply("f0", QStringLiteral("输入成功"));
}
