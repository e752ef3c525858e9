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

namespace clubrows {

// A note for the bar about a room itself (opened, moved), with no one named as its sender:
// waiting, and left to the bar's voice to announce.
void queueBarNote(ClubDb &db, const QString &room, const QString &what, const QString &count, const QString &text,
                  const QVariant &at);

} // namespace clubrows

namespace clubrows {

// A line booked by rotation (轮单): the technician sent, or none ("") while the room waits for
// one; it waits to start ("等待上点"). The columns it leaves out keep their defaults (a count of
// one, no start or end yet).
struct RotationLine
{
    QString fxfdid;    // the bill
    QString froomname; // the room
    QString fygid;     // the technician, "" while the room waits for one
    QString fygname;
    QString fspid;     // the item
    QString fspname;
    QString fjg;       // the item's price, also the line's amount
    QString fsex;      // the sex the room asked for
    QVariant fddtime;  // ordered at
    QString fxdid;     // the operator who asked
};
void insertRotationLine(ClubDb &db, const RotationLine &line);

} // namespace clubrows

namespace clubrows {

// The words of the board command queue (zy_yycmd.flage): waiting for the 20-second tick, or
// handed to the boards' socket.
inline const QString BoardCommandWaiting = QStringLiteral("否");
inline const QString BoardCommandSent = QStringLiteral("是");

// Queues a whole datagram text for a board (its code), sent by the collector's 20-second tick
// to that board's address.
void queueBoardCommand(ClubDb &db, const QString &board, const QString &command, const QVariant &at);

} // namespace clubrows

namespace clubrows {

// A tip booked for a technician on a room's bill: item "0" "小费", one of it, ordered at the
// board. No service state, start or end: a tip is charged, never served.
struct TipLine
{
    QString fxfdid;    // the bill
    QString froomname; // the room
    QString fygid;     // the technician it is for
    QString fygname;
    QString amount;    // as the board keyed it; price and amount of the line
    QVariant fddtime;  // booked at
};
void insertTipLine(ClubDb &db, const TipLine &line);

} // namespace clubrows
