// Technicians asked for by rotation (04): the next ones in turn, or a place in the queue.
#include "boardProtocol.h"
#include "clubDb.h"
#include "clubHandlers.h"
#include "clubRows.h"
#include "hubContext.h"
#include "hubTexts.h"
#include "queueStates.h"
#include "rotationPick.h"

using boardprotocol::ToFullWidth;
using clubhandlers::reply;

namespace {

const QString Men = QStringLiteral("男");
const QString Women = QStringLiteral("女");

// zy_lzqq keeps the counts as whole numbers of the server's usual size.
constexpr qint64 LargestQueuedCount = 2147483647;

// A number of technicians as the board keyed it: a whole number, never below zero. Anything
// else fails the request, before a row is written.
qint64 technicianCount(const QString &text)
{
    const qint64 n = hubtexts::parseWhole(text);
    if (n < 0)
        throw ClubError(QStringLiteral("\"%1\" technicians cannot be asked for").arg(text));
    return n;
}

// What one rotation request works with, once its checks have passed.
struct Request
{
    explicit Request(HubContext &h) : hub(h) {}
    HubContext &hub;
    QString op;       // the operator of the staff card
    QString room;
    QString bill;
    QString item;     // the item code as the board sent it
    QString itemId;   // the item as found
    QString itemName;
    QString category;
    QString price;
    QVariant orderedAt;
};

// Only queued for the front desk, which sends the technicians itself.
QString queueRequest(Request &r, const QString &women, const QString &men)
{
    ClubDb &db = r.hub.db();
    // an empty count is a sex not asked for; a count the front desk could not add up is refused
    // here, not at the next request of the category
    const qint64 womenCount = women.isEmpty() ? 0 : technicianCount(women);
    const qint64 menCount = men.isEmpty() ? 0 : technicianCount(men);
    if (womenCount > LargestQueuedCount || menCount > LargestQueuedCount)
        throw ClubError(QStringLiteral("%1 women and %2 men cannot be queued").arg(women, men));

    // the technicians still owed to the requests of the category queued ahead of this one
    const Dialect &d = db.dialect();
    auto ahead = [&](const QString &asked, const char *wanted, const char *sent) {
        if (asked == QLatin1String("0"))
            return QString();
        const QString owed = db.GetSqlValue(QStringLiteral("select sum(%1 - %2) from zy_lzqq"
                                                           " where fspname in (select fspname from zy_sp where fsptype=?) and %3")
                                                .arg(d.castInt(QLatin1String(wanted)), d.castInt(QLatin1String(sent)),
                                                     d.fewRows(QStringLiteral("fstate=?"))),
                                            {r.category, queuestate::Unconfirmed});
        return owed.isEmpty() ? QStringLiteral("0") : owed;
    };
    const QString menAhead = ahead(men, "fnanjs", "fpnanjs");
    const QString womenAhead = ahead(women, "fnvjs", "fpnvjs");
    const QString wait = rotation::RotationWaitText(r.hub, menAhead, womenAhead, r.itemId);

    clubrows::insertRow(db, "zy_lzqq",
                        {{"froomname", r.room},
                         {"fxfdid", r.bill},
                         {"fspid", r.itemId},
                         {"fspname", r.itemName},
                         {"fnvjs", womenCount},
                         {"fnanjs", menCount},
                         {"fstate", queuestate::Unconfirmed},
                         {"fdatetime", r.orderedAt},
                         {"fuser", r.op}});
    clubrows::insertRow(db, "zy_lzqqyy",
                        {{"ftext", QString(r.room + QStringLiteral("房有轮钟请求"))},
                         {"fdatetime", r.orderedAt},
                         {"fpfstate", QStringLiteral("未播放")}});
    return reply("f1", QStringLiteral("轮钟请求发送成功") + ToFullWidth(wait));
}

// Sends a picked technician to the room: occupied, called by the voice caller, booked on the
// bill, and to the back of the rotation, k seconds behind the first one this request sent.
void send(Request &r, const rotation::Technician &tech, const QString &sex, qint64 k)
{
    ClubDb &db = r.hub.db();
    // another program may have sent him since he was picked: the request fails whole rather
    // than send him to two rooms
    if (clubrows::setStaffState(db, tech.fygid, QStringLiteral("占用"), QStringLiteral("空闲")) != 1)
        throw ClubError(QStringLiteral("Technician %1 is no longer free").arg(tech.fygid));
    clubrows::callTechnician(db, {r.room, tech.fygid, tech.fygname, r.itemName,
                                  QString(tech.fygid + QStringLiteral("号,") + r.itemName + QLatin1Char(',') + r.room
                                          + QStringLiteral("房,轮钟")),
                                  r.orderedAt, {}});
    clubrows::insertRotationLine(db, {r.bill, r.room, tech.fygid, tech.fygname, r.item, r.itemName, r.price, sex, r.orderedAt, r.op});
    const QDateTime rotationTime = db.serverNow().addSecs(k);
    // the time he had is kept for a change of technician, which gives it back
    db.ExecSql(QStringLiteral("update zy_yg set flztime=fsdtime where fygid=?"), {tech.fygid});
    db.ExecSql(QStringLiteral("update zy_yg set fsdtime=? where fygid=?"), {db.dialect().dateTimeValue(rotationTime), tech.fygid});
}

// Sends the next technicians of the rotation at once; for each one missing the room gets a
// waiting line, which the collector fills as soon as someone is free.
QString assignAtOnce(Request &r, const QString &women, const QString &men)
{
    const qint64 womenCount = technicianCount(women);
    const qint64 menCount = technicianCount(men);
    if (womenCount > 10 || menCount > 10 || womenCount + menCount > 10)
        return reply("f2", QStringLiteral("男女技师一起最多只能轮十位，轮钟失败"));

    ClubDb &db = r.hub.db();
    auto sendSex = [&](const QString &sex, qint64 wanted) -> qint64 {
        if (wanted < 1)
            return 0;
        const auto picked = rotation::pick(db, r.hub.settings.flzgz, {r.room, r.itemName, sex, wanted}, rotation::Counts::Refreshed);
        const qint64 missing = wanted - picked.size();
        // the waiting lines first, so that they are served before later rooms
        for (qint64 i = 0; i < missing; ++i)
            clubrows::insertRotationLine(db, {r.bill, r.room, QString(), QString(), r.item, r.itemName, r.price, sex, r.orderedAt, r.op});
        for (qsizetype k = 0; k < picked.size(); ++k)
            send(r, picked.at(k), sex, k);
        return missing;
    };
    const qint64 menMissing = sendSex(Men, menCount);
    const qint64 womenMissing = sendSex(Women, womenCount);

    // the counts as asked, then what is missing
    QString text = QStringLiteral("已轮出女") + ToFullWidth(women) + QStringLiteral("人，男") + ToFullWidth(men) + QStringLiteral("人");
    if (menMissing > 0)
        text += QStringLiteral("，男缺") + ToFullWidth(QString::number(menMissing)) + QStringLiteral("人");
    if (womenMissing > 0)
        text += QStringLiteral("，女缺") + ToFullWidth(QString::number(womenMissing)) + QStringLiteral("人");
    if (menMissing > 0 || womenMissing > 0)
        text += ToFullWidth(rotation::RotationWaitText(r.hub, QString::number(menMissing), QString::number(womenMissing), r.itemId));
    return reply("f1", text);
}

} // namespace

void ClubHandlers::RotationRequest(const QString &staffCard, const QString &item, const QString &women, const QString &men,
                                   const QString &boardCode, QString &body)
{
    RequestChecks checks(db());
    Request r(m_hub);
    r.op = checks.staffCard(staffCard);
    if (r.op.isEmpty()) {
        body = reply("f2", QStringLiteral("权限卡不存在，轮单失败"));
        return;
    }
    r.room = checks.room(boardCode);
    r.bill = checks.openBill(r.room);
    if (r.bill.isEmpty()) {
        body = reply("f2", QStringLiteral("未开房，轮单失败"));
        return;
    }
    if (checks.settled(r.bill)) {
        body = reply("f2", QStringLiteral("房间已结账，轮单失败"));
        return;
    }
    r.itemId = checks.serviceItem(item);
    if (r.itemId.isEmpty()) {
        body = reply("f2", QStringLiteral("该项目不支持轮单，轮单失败"));
        return;
    }
    r.item = item;
    const auto sp = db().textRows(QStringLiteral("select fspname, fsptype, fjg from zy_sp where fspid=? order by fid"), {item});
    r.itemName = sp.first().at(0);
    r.category = sp.first().at(1);
    r.price = sp.first().at(2);
    r.orderedAt = nowValue();

    // the club may switch between the two ways at any time
    m_hub.settings.fautolz = db().GetSqlValue(QStringLiteral("select fautolz from zy_dm"));
    if (m_hub.settings.fautolz == QStringLiteral("否"))
        body = queueRequest(r, women, men);
    else
        body = assignAtOnce(r, women, men);
}
