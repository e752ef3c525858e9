#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class ClubDb;

// Row operations on bills, bill lines, rooms and staff that the handlers and ticks share.
namespace billrows {

// A row to insert: column names are the program's own constants, values are bound.
using Columns = QList<QPair<const char *, QVariant>>;

// Inserts one row into a table of the club database (the name a constant of the program).
void insertRow(ClubDb &db, const char *table, const Columns &columns);

// A bill line: every line the boards book is "正常消费".
void insertBillLine(ClubDb &db, Columns columns);

// The sum of a bill's line amounts, as text ("" for a bill without lines).
QString billTotal(ClubDb &db, const QString &bill);

// The room's state and its secondary state (the open seat call).
void setRoomState(ClubDb &db, const QString &room, const QString &state);
void setRoomServiceState(ClubDb &db, const QString &room, const QString &state);

// A staff member's state, only from the state given.
int setStaffState(ClubDb &db, const QString &staffId, const QString &state, const QString &onlyFrom);

} // namespace billrows
