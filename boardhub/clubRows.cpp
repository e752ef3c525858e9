#include "clubRows.h"

#include "clubDb.h"
#include "clubWords.h"
#include "hubTexts.h"
#include "queueStates.h"

namespace clubrows {

void insertRow(ClubDb &db, const char *table, const Columns &columns)
{
    QStringList names, marks;
    QVariantList values;
    for (const auto &[name, value] : columns) {
        names.append(QLatin1String(name));
        marks.append(QStringLiteral("?"));
        values.append(value);
    }
    db.ExecSql(QStringLiteral("insert into %1(%2) values (%3)")
                   .arg(QLatin1String(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
               values);
}

namespace {
// Prices, quantities and amounts are decimal(12,2): ten digits before the point. A value past
// that is refused the same way on every engine (the embedded file would store it as it came).
void checkFits(const QString &value, const char *column)
{
    if (value.isEmpty())
        return;
    constexpr double Limit = 1e10;
    const double v = hubtexts::parseDecimal(value);
    if (!(v < Limit && v > -Limit))
        throw ClubError(QStringLiteral("%1 does not fit %2").arg(value, QLatin1String(column)));
}
} // namespace

void insertBillLine(ClubDb &db, const BillLine &l)
{
    checkFits(l.fjg, "fjg");
    checkFits(l.fcount, "fcount");
    checkFits(l.fxfje, "fxfje");
    checkFits(l.ftotal, "ftotal");
    db.ExecSql(QStringLiteral("insert into zy_xfclient(fxfdid,froomname,fdatetime,fedatetime,fygid,fygname,fspid,fspname,"
                              "fjg,fcount,fxfje,ftotal,fld,fddtime,fxdid,ftxygid,fsdstate,fsex,fnote,fstate) "
                              "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {l.fxfdid, l.froomname, l.fdatetime, l.fedatetime, l.fygid, l.fygname, l.fspid, l.fspname, l.fjg, l.fcount,
                l.fxfje, l.ftotal, l.fld, l.fddtime, l.fxdid, l.ftxygid, l.fsdstate, l.fsex, l.fnote,
                clubword::Consumed});
}

QString billTotal(ClubDb &db, const QString &bill)
{
    return db.GetSqlValue(QStringLiteral("select sum(ftotal) from zy_xfclient where fxfdid=?"), {bill});
}

void setRoomState(ClubDb &db, const QString &room, const QString &state)
{
    db.ExecSql(QStringLiteral("update zy_room set fstate=? where froomname=?"), {state, room});
}

void setRoomServiceState(ClubDb &db, const QString &room, const QString &state)
{
    db.ExecSql(QStringLiteral("update zy_room set ffzstate=? where froomname=?"), {state, room});
}

int setStaffState(ClubDb &db, const QString &staffId, const QString &state, const QString &onlyFrom)
{
    return db.execAffected(QStringLiteral("update zy_yg set fstate=? where fygid=? and fstate=?"), {state, staffId, onlyFrom});
}

} // namespace clubrows

namespace clubrows {

void queueBarNote(ClubDb &db, const QString &room, const QString &what, const QString &count, const QString &text,
                  const QVariant &at)
{
    db.ExecSql(QStringLiteral("insert into zy_jshuiyy(froomname,fshuiname,fcount,ftext,fdatetime,fstate) values (?,?,?,?,?,?)"),
               {room, what, count, text, at, queuestate::Unconfirmed});
}

} // namespace clubrows

namespace clubrows {

void insertRotationLine(ClubDb &db, const RotationLine &l)
{
    checkFits(l.fjg, "fjg");
    insertRow(db, "zy_xfclient",
              {{"fxfdid", l.fxfdid},
               {"fygid", l.fygid},
               {"fygname", l.fygname},
               {"froomname", l.froomname},
               {"fspid", l.fspid},
               {"fspname", l.fspname},
               {"fjg", l.fjg},
               {"fxfje", l.fjg},
               {"ftotal", l.fjg},
               {"fld", clubword::ByRotation},
               {"fsdstate", clubword::LineWaiting},
               {"fsex", l.fsex},
               {"fddtime", l.fddtime},
               {"fxdid", l.fxdid},
               {"ftxygid", l.fxdid},
               {"fstate", clubword::Consumed}});
}

} // namespace clubrows

namespace clubrows {

void queueBoardCommand(ClubDb &db, const QString &board, const QString &command, const QVariant &at)
{
    db.ExecSql(QStringLiteral("insert into zy_yycmd(fh,fcmd,fdatetime,flage) values (?,?,?,?)"),
               {board, command, at, BoardCommandWaiting});
}

} // namespace clubrows

namespace clubrows {

void insertTipLine(ClubDb &db, const TipLine &l)
{
    checkFits(l.amount, "fjg");
    insertRow(db, "zy_xfclient",
              {{"fxfdid", l.fxfdid},
               {"fygid", l.fygid},
               {"fygname", l.fygname},
               {"froomname", l.froomname},
               {"fspid", QStringLiteral("0")},
               {"fspname", QStringLiteral("小费")},
               {"fjg", l.amount},
               {"fcount", QStringLiteral("1")},
               {"fxfje", l.amount},
               {"ftotal", l.amount},
               {"fld", QStringLiteral("点单")},
               {"fddtime", l.fddtime},
               {"ftxygid", QString()},
               {"fstate", clubword::Consumed}});
}

} // namespace clubrows
