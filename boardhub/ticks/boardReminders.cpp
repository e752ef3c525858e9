#include "boardReminders.h"
#include "clubWords.h"

#include "clubDb.h"
#include "clubRows.h"
#include "coreLog.h"
#include "doorLamps.h"
#include "gbk.h"
#include "hubContext.h"
#include "textChecks.h"
#include "tickGuard.h"
#include "timeText.h"

#include <QHostAddress>
#include <QSet>

namespace {

const QString &InService = clubword::LineServing;
const QString MarkNo = QStringLiteral("否");
const QString MarkYes = QStringLiteral("是");

struct UrgeRule
{
    const char *mark;    // the line's column that records this reminder
    const char *command; // what follows the board code, before the technician
    const char *logged;  // the log's name for it
};

UrgeRule ruleOf(BoardReminders::Urge kind)
{
    switch (kind) {
    case BoardReminders::Urge::FiveMinutes: return {"fcz", "#30#0#", "5分钟催钟"};
    case BoardReminders::Urge::TimeUp: return {"fcz1", "#30#1#", "0分钟催钟"};
    case BoardReminders::Urge::Overdue: return {"fcz2", "#30#1#", "0分钟催钟"};
    }
    return {};
}

// When a reminder is due, by minute boundaries between the server's clock and the planned end:
// the five-minute one from the minute five before the end's, the time-up one from the end's own
// minute, the overdue one from the second minute after it.
QString dueCondition(const Dialect &d, BoardReminders::Urge kind)
{
    const QString end = QStringLiteral("x.fedatetime");
    switch (kind) {
    case BoardReminders::Urge::FiveMinutes: return d.minutesBetween(d.now(), end) + QStringLiteral(" <= 5");
    case BoardReminders::Urge::TimeUp: return d.minutesBetween(d.now(), end) + QStringLiteral(" <= 0");
    case BoardReminders::Urge::Overdue: return d.minutesBetween(end, d.now()) + QStringLiteral(" >= 2");
    }
    return {};
}

// A board's address: a plain dotted IPv4 address of one host. "0.x.x.x" would reach this
// workstation itself, a broadcast or multicast address every board of the floor.
bool isBoardAddress(const QString &address)
{
    if (!isDottedIPv4(address))
        return false;
    const QHostAddress host(address);
    return !host.isBroadcast() && !host.isMulticast() && !host.isInSubnet(QHostAddress(QStringLiteral("0.0.0.0")), 8);
}

} // namespace

void BoardReminders::run()
{
    const TickGuard guard(m_running);
    if (!guard.entered())
        return;
    ClubDb &db = m_hub.db();
    // a database server restarted under the collector is opened again here too, not only when
    // the next board request comes in
    db.runUnit([&] { pass(db); });
}

void BoardReminders::pass(ClubDb &db)
{
    HubSettings &s = m_hub.settings;
    // whatever came in since the last tick: only this tick's own work holds the lamps back
    s.FBusyFlag = QStringLiteral("0");
    if (s.fcz1 == QLatin1String("1"))
        urge(db, Urge::FiveMinutes);
    if (s.fcz2 == QLatin1String("1"))
        urge(db, Urge::TimeUp);
    // two minutes overdue: always, whatever the settings say
    urge(db, Urge::Overdue);
    sendQueuedCommand(db);
    if (s.fmp == QLatin1String("1") && s.FBusyFlag == QLatin1String("0"))
        pushLamps(db);
}

void BoardReminders::urge(ClubDb &db, Urge kind)
{
    const UrgeRule rule = ruleOf(kind);
    // The due lines with their room's board, oldest line first; a room hears of one line per
    // tick, its next due line at a later tick.
    const auto lines = db.rows(QStringLiteral("select x.fid, x.fygid, x.froomname, r.fh, r.fip from zy_xfclient x "
                                              "left join zy_room r on r.froomname = x.froomname "
                                              "where %1 and %2 and x.%3 = ? order by x.fid, r.fid")
                                   .arg(db.dialect().fewRows(QStringLiteral("x.fsdstate = ?")), dueCondition(db.dialect(), kind),
                                        QLatin1String(rule.mark)),
                               {InService, MarkNo});
    if (lines.isEmpty())
        return;
    m_hub.settings.FBusyFlag = QStringLiteral("1");
    QSet<QString> roomsDone;
    for (const QVariantList &line : lines) {
        const QString room = textOf(line.at(2));
        // one room as the database sees it: letter case and trailing blanks do not count
        const QString roomKey = trimControl(room).toLower();
        if (roomsDone.contains(roomKey))
            continue;
        roomsDone.insert(roomKey);
        const QString technician = textOf(line.at(1));
        const QString board = textOf(line.at(3));
        m_hub.log.append(room + QStringLiteral("房间-") + technician + QStringLiteral("技师") + QString::fromUtf8(rule.logged));
        const QString datagram = board + QLatin1String(rule.command) + technician + QLatin1Char('#');
        m_hub.log.append(QStringLiteral("发送") + datagram);
        sendToBoard(datagram, textOf(line.at(4)), room + QStringLiteral("房间的房态板"));
        // marked also when the board was not reached: it is not reminded of this line again
        db.ExecSql(QStringLiteral("update zy_xfclient set %1 = ? where fid = ?").arg(QLatin1String(rule.mark)),
                   {MarkYes, line.at(0).toLongLong()});
    }
}

void BoardReminders::sendQueuedCommand(ClubDb &db)
{
    const auto waiting = db.rows(db.dialect().selectTop(1, QStringLiteral("fid, fh, fcmd from zy_yycmd where flage = ? order by fid"),
                                                        {clubrows::BoardCommandWaiting}));
    if (waiting.isEmpty())
        return;
    m_hub.settings.FBusyFlag = QStringLiteral("1");
    const QVariantList &row = waiting.first();
    const QString board = textOf(row.at(1));
    const QString command = textOf(row.at(2));
    // the queued row names the board that hears it, whatever board code its text begins with
    const QString fip = db.GetSqlValue(db.dialect().selectTop(1, QStringLiteral("fip from zy_room where fh = ? order by fid"), {board}));
    m_hub.log.append(QStringLiteral("发送") + command);
    if (!command.isEmpty())
        sendToBoard(command, fip, QStringLiteral("房态板") + board);
    // a board that cannot be reached must not hold the queue up for every other board
    db.ExecSql(QStringLiteral("update zy_yycmd set flage = ? where fid = ?"), {clubrows::BoardCommandSent, row.at(0).toLongLong()});
}

void BoardReminders::pushLamps(ClubDb &db)
{
    const auto rooms = db.textRows(QStringLiteral("select fh, fstate, ffzstate, fip from zy_room order by fid"));
    for (const QStringList &room : rooms) {
        const auto lamp = doorlamps::lampForRoom(room.at(1), room.at(2));
        if (!lamp)
            continue;
        const QString &board = room.at(0);
        sendLamp(doorlamps::lampCommand(board, *lamp), room.at(3), QStringLiteral("房态板") + board);
    }
}

void BoardReminders::sendToBoard(const QString &datagram, const QString &fip, const QString &whose)
{
    const QString address = trimControl(fip);
    if (address.isEmpty()) {
        m_hub.log.append(QStringLiteral("未发送：") + whose + QStringLiteral("没有地址"));
        return;
    }
    if (!isBoardAddress(address)) {
        m_hub.log.append(QStringLiteral("未发送：") + whose + QStringLiteral("地址“") + fip + QStringLiteral("”无效"));
        return;
    }
    try {
        m_hub.boards.sendToBoard(gbk::encode(datagram), address);
    } catch (const std::exception &) {
        m_hub.log.append(QStringLiteral("发送失败：") + whose + QStringLiteral("（") + address + QStringLiteral("）"));
    }
}

void BoardReminders::sendLamp(const QString &datagram, const QString &fip, const QString &whose)
{
    const QString address = trimControl(fip);
    // a room without a board address has no lamp to set
    if (address.isEmpty())
        return;
    QString trouble;
    if (!isBoardAddress(address)) {
        trouble = QStringLiteral("门灯未发送：") + whose + QStringLiteral("地址“") + fip + QStringLiteral("”无效");
    } else {
        try {
            m_hub.boards.sendToBoard(gbk::encode(datagram), address);
        } catch (const std::exception &) {
            trouble = QStringLiteral("门灯发送失败：") + whose + QStringLiteral("（") + address + QStringLiteral("）");
        }
    }
    if (trouble.isEmpty()) {
        m_lampTrouble.remove(whose);
        return;
    }
    if (m_lampTrouble.value(whose) != trouble) {
        m_lampTrouble.insert(whose, trouble);
        m_hub.log.append(trouble);
    }
}
