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

// One line of a room's bill (zy_xfclient). Every line the boards book is "正常消费". A field
// left unset is not written, so its column keeps its default (a count of one, no start or end
// yet); a field set to an empty text writes '' and one set to `null()` writes NULL.
struct BillLine
{
    QVariant fxfdid;     // the bill
    QVariant froomname;  // the room
    QVariant fdatetime;  // booked at
    QVariant fedatetime; // ended at
    QVariant fygid;      // the technician who does it ("" for goods)
    QVariant fygname;
    QVariant fspid;      // the item
    QVariant fspname;
    QVariant fjg;        // price
    QVariant fcount;     // quantity
    QVariant fxfje;      // amount
    QVariant ftotal;     // amount counted into the bill
    QVariant fld;        // how it came: "点单", "轮单", ...
    QVariant fddtime;    // ordered at
    QVariant fxdid;      // who ordered it at the board
    QVariant ftxygid;    // the operator it is booked for
    QVariant fsdstate;   // the technician's service state of the line
    QVariant fsex;       // the guest's wish for a technician's sex
    QVariant fnote;
    QVariant fxfnote;
};
void insertBillLine(ClubDb &db, const BillLine &line);
// A field value that writes NULL (an unset field is not written at all).
inline QVariant null() { return QVariant::fromValue(nullptr); }

// A call for the technicians' voice caller (zy_jsyy), waiting ("未确定"). As with a bill line,
// a field left unset is not written.
struct TechnicianCall
{
    QVariant froomname;
    QVariant fygid;     // the technician called, "" for whoever serves the room
    QVariant fygname;
    QVariant fspname;   // the item he is called for
    QVariant ftext;     // what the caller says
    QVariant fdatetime;
    QVariant fpfstate;  // announced or not (the column's default: not yet)
};
void callTechnician(ClubDb &db, const TechnicianCall &call);

// A technician goes to the back of the rotation: his rotation time becomes the server's now.
void toBackOfRotation(ClubDb &db, const QString &techId);

// The sum of a bill's line amounts, as text ("" for a bill without lines).
QString billTotal(ClubDb &db, const QString &bill);

// The room's state and its secondary state (the open seat call).
void setRoomState(ClubDb &db, const QString &room, const QString &state);
void setRoomServiceState(ClubDb &db, const QString &room, const QString &state);

// A staff member's state, only from the state given.
int setStaffState(ClubDb &db, const QString &staffId, const QString &state, const QString &onlyFrom);


// A note for the bar about a room itself (opened, moved), with no one named as its sender:
// waiting, and left to the bar's voice to announce.
void queueBarNote(ClubDb &db, const QString &room, const QString &what, const QString &count, const QString &text,
                  const QVariant &at);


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


// The words of the board command queue (zy_yycmd.flage): waiting for the 20-second tick, or
// handed to the boards' socket.
inline const QString BoardCommandWaiting = QStringLiteral("否");
inline const QString BoardCommandSent = QStringLiteral("是");

// Queues a whole datagram text for a board (its code), sent by the collector's 20-second tick
// to that board's address.
void queueBoardCommand(ClubDb &db, const QString &board, const QString &command, const QVariant &at);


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
