/*
 * Runs each board-request check as one parameterised query that yields a single value through the
 * shared ClubDb handle. The "order by fid" fixes which row comes first when a card, code or item
 * matches several rows.
 */
#include "requestChecks.h"

#include "clubDb.h"

QString RequestChecks::staffCard(const QString &card)
{
    return m_db.GetSqlValue(QStringLiteral("select fuser from zy_login where fgkh=? order by fid"), {card});
}

QString RequestChecks::staffCardByKey(const QString &card)
{
    // Returns fid rather than fuser, so a login row whose fuser is empty still passes this check.
    return m_db.GetSqlValue(QStringLiteral("select fid from zy_login where fgkh=? order by fid"), {card});
}

QString RequestChecks::techCard(const QString &card)
{
    return m_db.GetSqlValue(QStringLiteral("select fygid from zy_yg where fgkh=? and fdept=? order by fid"),
                            {card, QStringLiteral("技师")});
}

QString RequestChecks::anyStaffCard(const QString &card)
{
    return m_db.GetSqlValue(QStringLiteral("select fygid from zy_yg where fgkh=? order by fid"), {card});
}

QString RequestChecks::room(const QString &boardCode)
{
    return m_db.GetSqlValue(QStringLiteral("select froomname from zy_room where fh=? order by fid"), {boardCode});
}

QString RequestChecks::openBill(const QString &room)
{
    return m_db.GetSqlValue(QStringLiteral("select fxfdid from zy_xfdroombed where froomname=?"), {room});
}

bool RequestChecks::settled(const QString &bill)
{
    return m_db.GetSqlValue(QStringLiteral("select fstate from zy_xfmain where fxfdid=? order by fid"), {bill})
           == QStringLiteral("已结账");
}

QString RequestChecks::serviceItem(const QString &item)
{
    // serviceItem and calledItem read the same row and differ only in the ffjfw value they
    // require, so a given item can pass at most one of the two.
    return m_db.GetSqlValue(QStringLiteral("select fspid from zy_sp where fspid=? and ffjfw=? order by fid"),
                            {item, QStringLiteral("否")});
}

QString RequestChecks::calledItem(const QString &item)
{
    return m_db.GetSqlValue(QStringLiteral("select fspid from zy_sp where fspid=? and ffjfw=? order by fid"),
                            {item, QStringLiteral("是")});
}
