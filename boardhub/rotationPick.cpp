#include "clubWords.h"
#include "rotationPick.h"

#include "clubDb.h"
#include "hubContext.h"
#include "hubTexts.h"

namespace rotation {

namespace {

const QString BigRotation = QStringLiteral("大轮牌");
const QString CountRotation = QStringLiteral("定位牌");
const QString &Free = clubword::Free;
const QString Men = QStringLiteral("男");
const QString Women = QStringLiteral("女");

// Free technicians who may do the item, of the sex asked for, not kept away from the room.
const QString Candidates = QStringLiteral("fygid, fygname, fstate from %1 where fygid not in (select fygid from zy_hjs where froomname=?)"
                                          " and fksdtype=? and fxb=? and fstate=? order by %2");

// The place of a room's missing technicians among the club's: how many of the sex could come
// at all, and when the one the room waits for ends his running service.
void positionRule(HubContext &hub, const QString &sex, qint64 rank, const QString &itemName, bool assignAtOnce, QString &text)
{
    ClubDb &db = hub.db();
    const bool men = sex == Men;
    // technicians of the sex who may do the item, are at work and not yet awaited in a room
    const qint64 able = hubtexts::parseWhole(db.GetSqlValue(
        QStringLiteral("select count(distinct fygid) from zy_jssdtype where fksdtype=?"
                       " and fygid in (select fygid from zy_yg where fxb=? and fstate<>? and fstate<>? and fstate<>? and fstate<>?)"
                       " and fygid not in (select distinct fygid from zy_xfclient where fsdstate=?)"),
        {itemName, sex, QStringLiteral("休假"), QStringLiteral("下班"), QStringLiteral("预约"), QStringLiteral("圈牌"),
         QStringLiteral("等待上点")}));
    if (able <= rank) {
        text += men ? QStringLiteral("缺一轮男技师，") : QStringLiteral("缺一轮女技师");
        return;
    }
    // the services now running on lines of the sex, by technicians who may do the item and are
    // not awaited elsewhere, earliest end first: the rank-th to end frees the room's man
    QString minutes;
    bool found = false;
    if (rank >= 1) {
        const Dialect &d = db.dialect();
        const auto running = db.textRows(d.selectTop(
            rank,
            QStringLiteral("fid, %1 from zy_xfclient where fygid in (select distinct fygid from zy_jssdtype where fksdtype=?)"
                           " and fygid not in (select distinct fygid from zy_xfclient where fsdstate=?)"
                           " and fsdstate=? and fsex=?"
                           " and fygid in (select fygid from zy_yg where fstate<>? and fstate<>? and fdept=?)"
                           " order by fedatetime, fid")
                .arg(d.minutesBetween(d.now(), QStringLiteral("fedatetime"))),
            {itemName, QStringLiteral("等待上点"), QStringLiteral("上点"), sex, QStringLiteral("圈牌"), QStringLiteral("预约"),
             QStringLiteral("技师")}));
        if (!running.isEmpty()) {
            minutes = running.last().at(1);
            found = true;
        }
    }
    if (men)
        text += QStringLiteral("等男技师至少") + minutes + QStringLiteral("分钟，");
    else if (found || !assignAtOnce) // a club that assigns at once says nothing of women it cannot time
        text += QStringLiteral("等女技师至少") + minutes + QStringLiteral("分钟");
}

} // namespace

NoRule::NoRule(const QString &flzgz)
    : ClubError(QStringLiteral("The rotation rule \"%1\" is neither 大轮牌 nor 定位牌").arg(flzgz))
{
}

std::optional<Rule> ruleOf(const QString &flzgz)
{
    if (flzgz == BigRotation)
        return Rule::ByRotationTime;
    if (flzgz == CountRotation)
        return Rule::ByCount;
    return std::nullopt;
}

QString staffOrder(Rule rule)
{
    if (rule == Rule::ByRotationTime)
        return QStringLiteral("fsdtime, fygid");
    return QStringLiteral("flzcount + fjl, fxh, fygid");
}

QList<Technician> pick(ClubDb &db, const QString &flzgz, const Wanted &wanted, Counts counts)
{
    const auto rule = ruleOf(flzgz);
    if (!rule)
        throw NoRule(flzgz);
    if (wanted.count < 1)
        return {};
    static const QString byTime = Candidates.arg(QStringLiteral("Vzy_jsld"), QStringLiteral("fsdtime, fygid"));
    static const QString byCount = Candidates.arg(QStringLiteral("Vzy_jsldcount"), QStringLiteral("flzs, fxh, fygid"));
    if (*rule == Rule::ByCount && counts == Counts::Refreshed)
        db.execProcedure(QStringLiteral("jslzcount"));
    const auto rows = db.textRows(db.dialect().selectTop(wanted.count, *rule == Rule::ByRotationTime ? byTime : byCount,
                                                         {wanted.room, wanted.itemName, wanted.sex, Free}));
    QList<Technician> picked;
    picked.reserve(rows.size());
    for (const QStringList &row : rows)
        picked.append({row.at(0), row.at(1), row.at(2)});
    return picked;
}

QList<HeadOfRotation> head(ClubDb &db, const QString &flzgz, qint64 count, Counts counts)
{
    const auto rule = ruleOf(flzgz);
    if (!rule || count < 1)
        return {};
    if (*rule == Rule::ByCount && counts == Counts::Refreshed)
        db.execProcedure(QStringLiteral("jslzcount"));
    // the technicians' own rows: the views would list a technician once per item he does
    const auto rows = db.textRows(db.dialect().selectTop(
        count, QStringLiteral("fygid, fxb, fzw from zy_yg where fdept=? and fstate=? order by ") + staffOrder(*rule),
        {QStringLiteral("技师"), Free}));
    QList<HeadOfRotation> listed;
    listed.reserve(rows.size());
    for (const QStringList &row : rows)
        listed.append({row.at(0), row.at(1), row.at(2)});
    return listed;
}

QString RotationWaitText(HubContext &hub, const QString &men, const QString &women, const QString &item)
{
    ClubDb &db = hub.db();
    HubSettings &settings = hub.settings;
    settings.fautolz = db.GetSqlValue(QStringLiteral("select fautolz from zy_dm"));
    const auto sp = db.textRows(QStringLiteral("select fsptype, fspname from zy_sp where fspid=? order by fid"), {item});
    const QString category = sp.isEmpty() ? QString() : sp.first().at(0);
    const QString itemName = sp.isEmpty() ? QString() : sp.first().at(1);

    QString text;
    if (settings.fautolz == QStringLiteral("是")) {
        // the counts are the numbers short; the room's missing ones stand last among the
        // waiting lines of the category, those just written included
        auto part = [&](const QString &sex, const QString &shortText) {
            if (!(shortText > QLatin1String("0")))
                return;
            const qint64 waiting = hubtexts::parseWhole(db.GetSqlValue(
                QStringLiteral("select count(fid) from zy_xfclient where fygid=? and fsex=?"
                               " and fspname in (select fspname from zy_sp where fsptype=?)"),
                {QString(), sex, category}));
            positionRule(hub, sex, waiting - hubtexts::parseWhole(shortText) + 1, itemName, true, text);
        };
        part(Men, men);
        part(Women, women);
    } else if (settings.fautolz == QStringLiteral("否")) {
        // the counts are the technicians still owed to the requests queued ahead
        const QString view = settings.flzgz == BigRotation ? QStringLiteral("Vzy_jsld") : QStringLiteral("Vzy_jsldcount");
        auto part = [&](const QString &sex, QString ahead) {
            if (ahead == QLatin1String("0")) {
                // nobody queued ahead: a wait only when nobody of the sex does the item at all
                const QString listed = db.GetSqlValue(
                    QStringLiteral("select count(fygid) from %1 where fksdtype=? and fxb=?").arg(view), {itemName, sex});
                if (listed == QLatin1String("0"))
                    ahead = QStringLiteral("-1");
            }
            if (ahead == QLatin1String("0") || ahead.isEmpty())
                return;
            if (ahead == QLatin1String("-1"))
                ahead = QStringLiteral("0");
            positionRule(hub, sex, hubtexts::parseWhole(ahead) + 1, itemName, false, text);
        };
        part(Men, men);
        part(Women, women);
    }
    return text;
}

} // namespace rotation
