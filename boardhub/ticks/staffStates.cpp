#include "clubWords.h"
#include "staffStates.h"

#include "clock.h"
#include "clubDb.h"
#include "clubRows.h"
#include "coreLog.h"
#include "hubContext.h"
#include "hubTexts.h"
#include "queueStates.h"
#include "rotationPick.h"
#include "tickGuard.h"

// A rotation line that waits for a technician, as the tick found it.
struct StaffStates::WaitingLine
{
    qint64 fid = 0;
    QString room;
    QString sex;
    QString itemName;
};

namespace {

const QString &Free = clubword::Free;
const QString &OnDuty = clubword::OnDuty;
const QString &OffDuty = clubword::OffDuty;
const QString &Circle = clubword::Circle;

// Idle staff of a shift who are on duty move to another state.
const QString MoveIdleOfShift = QStringLiteral("update zy_yg set fstate=? where fstate=? and fbc=? and fdb=?");

// A shift end is reached from that time to midnight. An end in the day's last seconds (the
// default 23:59:59) may fall between two ticks: the day's last tick counts as reaching it. The
// timer starts again only after a tick's work, so ticks come a little more than TickSeconds
// apart; a second more keeps the last one inside.
bool endReachedToday(const QTime &now, const QTime &end)
{
    static const QTime lastTick = QTime(0, 0).addSecs(-(StaffStates::TickSeconds + 1));
    return now >= end || now >= lastTick;
}

// A morning or middle shift may end after midnight (an end before 10:00): then it is reached
// from that end until 10:00 of the morning.
bool dayShiftEndReached(const QTime &now, const QTime &end)
{
    static const QTime morning(10, 0, 0);
    if (end < morning)
        return now >= end && now < morning;
    return endReachedToday(now, end);
}

} // namespace

void StaffStates::run()
{
    const TickGuard guard(m_running);
    if (!guard.entered())
        return;
    // the shift rules go by the workstation's time of day
    const QTime now = m_hub.clock.now().time();
    markOnDuty(now);
    clockOut(now);
    circleWindows(now);
    assignWaitingLines();
}

void StaffStates::markOnDuty(const QTime &now)
{
    // every tick from 11:00:00 to 12:10:59; rows already marked are left as they are
    if (now < QTime(11, 0) || now >= QTime(12, 11))
        return;
    m_hub.db().ExecSql(QStringLiteral("update zy_yg set fdb=? where fdb is null or fdb<>?"), {OnDuty, OnDuty});
}

void StaffStates::clockOut(const QTime &now)
{
    const HubSettings &s = m_hub.settings;
    if (s.fautoxb != QLatin1String("1"))
        return;
    ClubDb &db = m_hub.db();
    // the fixed shift goes by the time of day alone, also for an end before 10:00
    if (const auto end = shiftTime("gdbxbtime", s.gdbxbtime, QStringLiteral("固定班自动下班")); end && endReachedToday(now, *end))
        db.ExecSql(MoveIdleOfShift, {OffDuty, Free, QStringLiteral("固定班"), OnDuty});
    if (const auto end = shiftTime("zbxbtime", s.zbxbtime, QStringLiteral("早班自动下班")); end && dayShiftEndReached(now, *end))
        db.ExecSql(MoveIdleOfShift, {OffDuty, Free, QStringLiteral("早班"), OnDuty});
    if (const auto end = shiftTime("zhbxbtime", s.zhbxbtime, QStringLiteral("中班自动下班")); end && dayShiftEndReached(now, *end))
        db.ExecSql(MoveIdleOfShift, {OffDuty, Free, QStringLiteral("中班"), OnDuty});
}

void StaffStates::circleWindows(const QTime &now)
{
    const HubSettings &s = m_hub.settings;
    struct Window
    {
        const QString &flag;
        const char *startKey;
        const QString &start;
        const char *endKey;
        const QString &end;
        QString shift;
    };
    const Window windows[] = {
        {s.zbqpflag, "zbbqptime", s.zbbqptime, "zbeqptime", s.zbeqptime, QStringLiteral("早班")},
        {s.zhbqpflag, "zhbbqptime", s.zhbbqptime, "zhbeqptime", s.zhbeqptime, QStringLiteral("中班")},
        {s.wbqpflag, "wbbqptime", s.wbbqptime, "wbeqptime", s.wbeqptime, QStringLiteral("晚班")},
    };
    for (const Window &w : windows) {
        if (w.flag != QLatin1String("1"))
            continue;
        const QString step = w.shift + QStringLiteral("自动圈牌");
        const auto start = shiftTime(w.startKey, w.start, step);
        const auto end = shiftTime(w.endKey, w.end, step);
        if (!start || !end)
            continue;
        // the circle closes a quarter of an hour before the end the club set
        const QTime closes = end->addSecs(-15 * 60);
        if (now >= *start && now < closes)
            m_hub.db().ExecSql(MoveIdleOfShift, {Circle, Free, w.shift, OnDuty});
    }
}

void StaffStates::assignWaitingLines()
{
    const HubSettings &s = m_hub.settings;
    if (s.autolp != QLatin1String("1") || !rotation::ruleOf(s.flzgz))
        return;
    ClubDb &db = m_hub.db();
    // rotation lines that still wait for a technician, oldest order first; taken whole before
    // any is served
    QList<WaitingLine> lines;
    for (const QStringList &row :
         db.textRows(QStringLiteral("select fid, froomname, fsex, fspname from zy_xfclient"
                                    " where fygid=? and fsex<>? and fld=? and fddtime is not null order by fddtime, fid"),
                     {QString(), QString(), QStringLiteral("轮单")})) {
        // a line asking for anything but a woman is served from the men
        const QString sex = row.at(2) == QStringLiteral("女") ? QStringLiteral("女") : QStringLiteral("男");
        lines.append({hubtexts::parseWhole(row.at(0)), row.at(1), sex, row.at(3)});
    }
    for (const WaitingLine &line : lines) {
        // the counts of 定位牌 as last counted: only a rotation request counts them anew
        const auto picked = rotation::pick(db, s.flzgz, {line.room, line.itemName, line.sex, 1}, rotation::Counts::AsStored);
        if (picked.isEmpty())
            continue; // nobody free: the room waits for a later tick
        const rotation::Technician &tech = picked.first();
        const QString text = tech.fygid + QStringLiteral("号,") + line.itemName + QStringLiteral(",系统轮钟,") + line.room + QStringLiteral("房");
        if (assign(line, tech.fygid, tech.fygname, text))
            m_hub.logWhenCommitted(text);
    }
}

bool StaffStates::assign(const WaitingLine &line, const QString &techId, const QString &techName, const QString &text)
{
    ClubDb &db = m_hub.db();
    // the room gets the technician, the voice caller his call, and he goes to the back of the
    // rotation, all together or not at all
    Transaction unit(db);
    // taken first, and only while still free: a technician sent meanwhile by a board or another
    // program is never given a second room
    if (clubrows::setStaffState(db, techId, QStringLiteral("占用"), Free) != 1)
        return false;
    if (db.execAffected(QStringLiteral("update zy_xfclient set fygid=?, fygname=?, fld=?, fddtime=%1 where fid=? and fygid=?")
                            .arg(db.dialect().now()),
                        {techId, techName, QStringLiteral("轮单"), line.fid, QString()})
        != 1)
        return false; // the line was served meanwhile
    clubrows::callTechnician(db, {line.room, techId, techName, {}, text, m_hub.nowValue(), QStringLiteral("未播放")});
    // the time he had is kept for a change of technician, which gives it back
    db.ExecSql(QStringLiteral("update zy_yg set flztime=fsdtime where fygid=?"), {techId});
    clubrows::toBackOfRotation(db, techId);
    unit.commit();
    return true;
}

std::optional<QTime> StaffStates::shiftTime(const char *key, const QString &value, const QString &step)
{
    const auto t = HubSettings::timeOfDay(value);
    if (!t) {
        const QString seen = QLatin1String(key) + QLatin1Char('=') + value;
        if (!m_reported.contains(seen)) {
            m_reported.insert(seen);
            m_hub.log.append(QStringLiteral("%1已停用：%2 的时间“%3”不是 时:分:秒（HH:mm:ss）").arg(step, QLatin1String(key), value));
        }
    }
    return t;
}
