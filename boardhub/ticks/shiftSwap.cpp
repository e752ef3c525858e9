#include "clubWords.h"
#include "shiftSwap.h"

#include "clock.h"
#include "clubDb.h"
#include "coreLog.h"
#include "hubContext.h"
#include "iniFile.h"
#include "prompter.h"
#include "rotationPick.h"
#include "tickGuard.h"
#include "timeText.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

const QString Section = QStringLiteral("connect");
const QString On = QStringLiteral("1");
const QString &Technician = clubword::Technician;
const QString Morning = QStringLiteral("早班");
const QString Middle = QStringLiteral("中班");
const QString Evening = QStringLiteral("晚班");
const QString Done = QStringLiteral("更换技师班次成功！");

// The small hours, when the club closes its day: no swap then. Two o'clock has always been a
// working hour, and clubs rely on the swap at its first tick.
bool smallHours(const QDateTime &now)
{
    const QString hour = now.toString(QStringLiteral("HH"));
    return hour == QLatin1String("00") || hour == QLatin1String("01") || hour == QLatin1String("03")
        || hour == QLatin1String("04");
}

// The days from one swap to the next: a whole number of at least one. Anything else would set
// the next swap for today or a day gone by, and the shifts would swap at every tick.
int daysBetweenSwaps(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return 0;
    return text.toInt();
}

// connect.ini cannot take the new fdate: the swap is held back, and the operator told why.
QString notSwapped(const QString &whyNotWritten)
{
    return whyNotWritten + QStringLiteral("（换班日期 fdate 写不进去），未换班");
}

// connect.ini refused the new fdate: the swap is held back like one whose file was found
// read-only before it began.
class DateNotWritten : public ClubError
{
public:
    using ClubError::ClubError;
};

QDateTime wholeSecond(const QDateTime &t)
{
    const QTime time = t.time();
    return QDateTime(t.date(), QTime(time.hour(), time.minute(), time.second()));
}

} // namespace

void ShiftSwap::run()
{
    const TickGuard guard(m_running);
    if (!guard.entered())
        return;
    const QDateTime now = m_hub.clock.now();
    if (smallHours(now))
        return;
    readKeys();
    const HubSettings &s = m_hub.settings;
    const QString today = timetext::formatDate(now.date());

    Plan plan;
    plan.swapShifts = true;
    // Both swaps on comes only from a hand-edited file: the swap every N days wins, as the
    // settings dialog shows it. Alternating the two would swap the shifts at every tick.
    if (s.fdshb == On) {
        // on the very date fdate names; a date missed waits until the dialog sets a new one
        if (s.fdate != today) {
            m_heldBack.clear();
            return;
        }
        const int days = daysBetweenSwaps(s.fdatelong);
        if (days < 1) {
            holdBack(QStringLiteral("固定换班的天数必须是不小于1的整数（connect.ini 的 fdatelong 为“%1”），未换班，请在系统设置中改正")
                         .arg(s.fdatelong));
            return;
        }
        plan.numberMiddle = false;
        plan.nextDate = timetext::formatDate(now.date().addDays(days));
    } else if (s.autohb == On && s.fdate != today) {
        plan.clearExtraTurns = true;
        plan.nextDate = today;
    } else {
        m_heldBack.clear();
        return;
    }
    // A swap whose date cannot be written would run again at the next tick and swap back.
    if (QString why; !IniFile(m_hub.iniPath).canWrite(&why)) {
        holdBack(notSwapped(why));
        return;
    }
    try {
        m_hub.db().runUnit([&] { carryOut(plan); });
    } catch (const DateNotWritten &e) {
        // a full disk refuses the date at every tick until room is made: told once too
        holdBack(e.message());
        return;
    } catch (...) {
        m_heldBack.clear();
        throw;
    }
    m_heldBack.clear();
    m_hub.settings.fdate = plan.nextDate;
    m_hub.log.append(Done);
}

void ShiftSwap::resetByHand()
{
    Prompter &prompter = m_hub.prompter;
    const auto sure = prompter.ask({QStringLiteral("系统提示"), QStringLiteral("您确定要手动重置排位吗？"), Prompter::Icon::Question,
                                    Prompter::Buttons::OkCancel});
    if (sure != Prompter::Answer::Ok)
        return;
    readKeys();
    Plan plan;
    plan.swapShifts = prompter.ask({QStringLiteral("系统提示"), QStringLiteral("是否更换技师班次"), Prompter::Icon::Question,
                                    Prompter::Buttons::OkCancel})
        == Prompter::Answer::Ok;
    plan.clearExtraTurns = true;
    m_hub.db().runUnit([&] { carryOut(plan); });
    // also when only the order was set anew
    m_hub.log.append(Done);
}

void ShiftSwap::readKeys()
{
    // a change saved in the settings dialog counts from the next tick or click
    const IniFile ini(m_hub.iniPath);
    HubSettings &s = m_hub.settings;
    s.fdate = ini.read(Section, QStringLiteral("fdate"));
    s.autohb = ini.read(Section, QStringLiteral("autohb"));
    s.fdshb = ini.read(Section, QStringLiteral("fdshb"), QStringLiteral("0"));
    s.fdatelong = ini.read(Section, QStringLiteral("fdatelong"));
    s.fczpb = ini.read(Section, QStringLiteral("fczpb"), QStringLiteral("0"));
}

void ShiftSwap::holdBack(const QString &reason)
{
    // the tick tries again every 10 seconds: one box, not one every time
    if (reason == m_heldBack)
        return;
    m_heldBack = reason;
    // Nobody may be at the desk to click the box away: it opens once this tick is over, and the
    // next ticks go on trying while it waits. Another reason meanwhile goes to the log, as the
    // program's error box is taken.
    QTimer::singleShot(0, &m_boxes, [this, reason] {
        m_hub.prompter.showError(reason, [this](const QString &t) { m_hub.log.append(t); });
    });
}

void ShiftSwap::carryOut(const Plan &plan)
{
    ClubDb &db = m_hub.db();
    Transaction unit(db);
    if (plan.swapShifts)
        SwapShifts(db);
    if (m_hub.settings.fczpb == On)
        ResequenceShifts(db, plan.numberMiddle);
    else if (rotation::ruleOf(m_hub.settings.flzgz) == rotation::Rule::ByCount)
        NumberAllTechnicians(db);
    if (plan.clearExtraTurns)
        db.ExecSql(QStringLiteral("update zy_yg set fjl=?"), {0});
    if (plan.nextDate.isEmpty()) {
        unit.commit();
        return;
    }
    // The date is written last, before the commit: a file that refuses it leaves the shifts
    // as they were. Should the commit fail, the date goes back, so the swap is not lost.
    const IniFile ini(m_hub.iniPath);
    const QString before = m_hub.settings.fdate;
    try {
        ini.write(Section, QStringLiteral("fdate"), plan.nextDate);
    } catch (const IniWriteError &e) {
        throw DateNotWritten(notSwapped(e.forOperator()));
    }
    try {
        unit.commit();
    } catch (...) {
        try {
            ini.write(Section, QStringLiteral("fdate"), before);
        } catch (const std::exception &) {
            // the commit's error is the one the operator must see
        }
        throw;
    }
}

void ShiftSwap::SwapShifts(ClubDb &db)
{
    // zy_jspb keeps the morning shift as it stood before the swap until the next one; it is
    // emptied row by row, as emptying it whole would end the swap's transaction on some engines
    db.ExecSql(QStringLiteral("delete from zy_jspb"));
    db.ExecSql(QStringLiteral("insert into zy_jspb (fygid,fygname,fpb) select fygid,fygname,fbc from zy_yg where fbc=?"), {Morning});
    db.ExecSql(QStringLiteral("update zy_yg set fbc=? where fbc=?"), {Morning, Evening});
    db.ExecSql(QStringLiteral("update zy_yg set fbc=? where fygid in (select fygid from zy_jspb)"), {Evening});
}

void ShiftSwap::ResequenceShifts(ClubDb &db, bool numberMiddle)
{
    const auto rule = rotation::ruleOf(m_hub.settings.flzgz);
    if (!rule)
        return;
    if (*rule == rotation::Rule::ByCount) {
        // the swap every N days leaves the middle shift its places
        numberShifts(db, numberMiddle ? QStringList{Morning, Middle, Evening} : QStringList{Morning, Evening});
        return;
    }
    // 大轮牌: the middle shift, then the evening shift, one second apart after the latest
    // rotation time of the morning shift, each in its own old order
    static const QString latestMorning = QStringLiteral("select max(fsdtime) from zy_yg where fdept=? and fbc=?");
    static const QString ofShift =
        QStringLiteral("select fid from zy_yg where fdept=? and fbc=? order by ") + rotation::staffOrder(rotation::Rule::ByRotationTime);
    const QString latest = db.GetSqlValue(latestMorning, {Technician, Morning});
    QDateTime at = wholeSecond(m_hub.clock.now());
    if (!latest.isEmpty()) {
        const auto t = timetext::parse(latest);
        if (!t)
            throw ClubError(QStringLiteral("The rotation time \"%1\" of the morning shift is not a date-time").arg(latest));
        at = wholeSecond(*t);
    }
    for (const QString &shift : {Middle, Evening}) {
        // fetched whole before the first write, so a time written does not move a row still to come
        const auto rows = db.rows(ofShift, {Technician, shift});
        for (const QVariantList &row : rows) {
            at = at.addSecs(1);
            db.ExecSql(QStringLiteral("update zy_yg set fsdtime=? where fid=?"), {db.dialect().dateTimeValue(at), row.first().toLongLong()});
        }
    }
}

void ShiftSwap::numberShifts(ClubDb &db, const QStringList &shifts)
{
    static const QString ofShift =
        QStringLiteral("select fid from zy_yg where fdept=? and fbc=? order by ") + rotation::staffOrder(rotation::Rule::ByCount);
    // the places go by today's turns
    db.execProcedure(QStringLiteral("jslzcount"));
    qint64 place = 0;
    for (const QString &shift : shifts) {
        const auto rows = db.rows(ofShift, {Technician, shift});
        for (const QVariantList &row : rows)
            db.ExecSql(QStringLiteral("update zy_yg set fxh=? where fid=?"), {++place, row.first().toLongLong()});
    }
}

void ShiftSwap::NumberAllTechnicians(ClubDb &db)
{
    // every technician, the fixed shift too, by the turns as last counted
    static const QString all =
        QStringLiteral("select fid from zy_yg where fdept=? order by ") + rotation::staffOrder(rotation::Rule::ByCount);
    const auto rows = db.rows(all, {Technician});
    qint64 place = 0;
    for (const QVariantList &row : rows)
        db.ExecSql(QStringLiteral("update zy_yg set fxh=? where fid=?"), {++place, row.first().toLongLong()});
}
