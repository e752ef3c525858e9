#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class ClubDb;

// The rows of the club database that the handlers and the ticks share: bill lines, rooms and
// staff.
namespace clubrows {

// A row to insert: column names are the program's own constants, values are bound.
using Columns = QList<QPair<const char *, QVariant>>;

// Inserts one row into a table of the club database (the name a constant of the program).
void insertRow(ClubDb &db, const char *table, const Columns &columns);

// One line of a room's bill (zy_xfclient). Every line the boards book is "正常消费".
struct BillLine
{
    QString fxfdid;      // the bill
    QString froomname;   // the room
    QVariant fdatetime;  // booked at
    QVariant fedatetime; // ended at (NULL while a service runs)
    QString fygid;       // the technician who does it ("" for goods)
    QString fygname;
    QString fspid;       // the item
    QString fspname;
    QString fjg;         // price
    QString fcount;      // quantity
    QString fxfje;       // amount
    QString ftotal;      // amount counted into the bill
    QString fld;         // how it came: "点单", "轮单", ...
    QVariant fddtime;    // ordered at
    QString fxdid;       // who ordered it at the board
    QString ftxygid;     // the operator it is booked for
    QString fsdstate;    // the technician's service state of the line
    QVariant fsex;       // the guest's wish for a technician's sex
    QVariant fnote;
};
void insertBillLine(ClubDb &db, const BillLine &line);

// The sum of a bill's line amounts, as text ("" for a bill without lines).
QString billTotal(ClubDb &db, const QString &bill);

// The room's state and its secondary state (the open seat call).
void setRoomState(ClubDb &db, const QString &room, const QString &state);
void setRoomServiceState(ClubDb &db, const QString &room, const QString &state);

// A staff member's state, only from the state given.
int setStaffState(ClubDb &db, const QString &staffId, const QString &state, const QString &onlyFrom);

} // namespace clubrows
