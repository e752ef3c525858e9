/*
 * Writes the shared club rows with bound parameters. Every insert goes through insertRow. Rotation
 * and tip lines are turned into BillLine and written by insertBillLine, which range-checks the
 * amounts and always marks the line as consumed. The remaining helpers are single update, select
 * or insert statements on rooms, staff and the voice and board queues.
 */
#include "clubRows.h"

#include "clubDb.h"
#include "clubWords.h"
#include "hubTexts.h"
#include "queueStates.h"

namespace clubrows {

// Each column gets one "?" mark and its value bound in the same order, so two columns a and b give
// "insert into t(a,b) values (?,?)".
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
// A column the row sets; one left unset keeps the table's default.
void addIfSet(Columns &columns, const char *name, const QVariant &value)
{
    // A default-constructed QVariant is skipped here, so its column keeps the table default.
    // null() is a valid variant, so it is written.
    if (value.isValid())
        columns.append({name, value});
}

// Prices, quantities and amounts are decimal(12,2): ten digits before the point. A value past
// that is refused the same way on every engine (the embedded file would store it as it came).
void checkFits(const QVariant &field, const char *column)
{
    const QString value = field.toString();
    if (value.isEmpty())
        return;
    constexpr double Limit = 1e10;
    const double v = hubtexts::parseDecimal(value);
    // This is written as a negated range test so that a NaN parse result is refused too;
    // "10000000000" (1e10) is refused.
    if (!(v < Limit && v > -Limit))
        throw ClubError(QStringLiteral("%1 does not fit %2").arg(value, QLatin1String(column)));
}
} // namespace

void insertBillLine(ClubDb &db, const BillLine &l)
{
    // All four checks run before any SQL, so a value that does not fit leaves no row.
    checkFits(l.fjg, "fjg");
    checkFits(l.fcount, "fcount");
    checkFits(l.fxfje, "fxfje");
    checkFits(l.ftotal, "ftotal");
    Columns columns;
    const auto add = [&](const char *name, const QVariant &value) { addIfSet(columns, name, value); };
    add("fxfdid", l.fxfdid);
    add("froomname", l.froomname);
    add("fdatetime", l.fdatetime);
    add("fedatetime", l.fedatetime);
    add("fygid", l.fygid);
    add("fygname", l.fygname);
    add("fspid", l.fspid);
    add("fspname", l.fspname);
    add("fjg", l.fjg);
    add("fcount", l.fcount);
    add("fxfje", l.fxfje);
    add("ftotal", l.ftotal);
    add("fld", l.fld);
    add("fddtime", l.fddtime);
    add("fxdid", l.fxdid);
    add("ftxygid", l.ftxygid);
    add("fsdstate", l.fsdstate);
    add("fsex", l.fsex);
    add("fnote", l.fnote);
    add("fxfnote", l.fxfnote);
    // fstate is appended unconditionally, so no BillLine field can set it.
    columns.append({"fstate", clubword::Consumed});
    insertRow(db, "zy_xfclient", columns);
}

void callTechnician(ClubDb &db, const TechnicianCall &c)
{
    Columns columns;
    const auto add = [&](const char *name, const QVariant &value) { addIfSet(columns, name, value); };
    add("froomname", c.froomname);
    add("fygid", c.fygid);
    add("fygname", c.fygname);
    add("fspname", c.fspname);
    add("ftext", c.ftext);
    add("fdatetime", c.fdatetime);
    columns.append({"fstate", queuestate::Unconfirmed});
    add("fpfstate", c.fpfstate);
    insertRow(db, "zy_jsyy", columns);
}

void toBackOfRotation(ClubDb &db, const QString &techId)
{
    // Uses the dialect's server-side now, so the rotation order follows the database server's
    // clock rather than the workstation's.
    db.ExecSql(QStringLiteral("update zy_yg set fsdtime=") + db.dialect().now() + QStringLiteral(" where fygid=?"), {techId});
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
    // Returns the affected-row count; 0 means the staff member was not in onlyFrom, or does not
    // exist.
    return db.execAffected(QStringLiteral("update zy_yg set fstate=? where fygid=? and fstate=?"), {state, staffId, onlyFrom});
}


void queueBarNote(ClubDb &db, const QString &room, const QString &what, const QString &count, const QString &text,
                  const QVariant &at)
{
    db.ExecSql(QStringLiteral("insert into zy_jshuiyy(froomname,fshuiname,fcount,ftext,fdatetime,fstate) values (?,?,?,?,?,?)"),
               {room, what, count, text, at, queuestate::Unconfirmed});
}


void insertRotationLine(ClubDb &db, const RotationLine &l)
{
    BillLine line;
    line.fxfdid = l.fxfdid;
    line.fygid = l.fygid;
    line.fygname = l.fygname;
    line.froomname = l.froomname;
    line.fspid = l.fspid;
    line.fspname = l.fspname;
    // The price becomes the amount and the total too; fcount is left unset, so the column default
    // applies.
    line.fjg = line.fxfje = line.ftotal = l.fjg;
    line.fld = clubword::ByRotation;
    line.fsdstate = clubword::LineWaiting;
    line.fsex = l.fsex;
    line.fddtime = l.fddtime;
    // The operator who asked is recorded both as the orderer and as the person the line is booked
    // for.
    line.fxdid = line.ftxygid = l.fxdid;
    insertBillLine(db, line);
}


void queueBoardCommand(ClubDb &db, const QString &board, const QString &command, const QVariant &at)
{
    db.ExecSql(QStringLiteral("insert into zy_yycmd(fh,fcmd,fdatetime,flage) values (?,?,?,?)"),
               {board, command, at, BoardCommandWaiting});
}


void insertTipLine(ClubDb &db, const TipLine &l)
{
    BillLine line;
    line.fxfdid = l.fxfdid;
    line.fygid = l.fygid;
    line.fygname = l.fygname;
    line.froomname = l.froomname;
    line.fspid = QStringLiteral("0");
    line.fspname = QStringLiteral("小费");
    // The amount keyed at the board becomes price, amount and total with a count of one; fsdstate
    // stays unset, so the line has no service state.
    line.fjg = line.fxfje = line.ftotal = l.amount;
    line.fcount = QStringLiteral("1");
    line.fld = clubword::ByName;
    line.fddtime = l.fddtime;
    line.ftxygid = QString();
    insertBillLine(db, line);
}

} // namespace clubrows
