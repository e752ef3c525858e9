#pragma once

#include <QDateTime>
#include <QString>

class ClubDb;

// A club database as the bench measures it: the demo club grown to a floor of forty rooms and
// thirty-six technicians, today's open work, and, for an aged club, three years of history.
namespace agedclub {

// How much history three years leave behind. The default is a busy club's: 300,000 settled
// bills with 1.5 million bill lines, and about a million rows each of bar requests, text
// messages and exchange journal.
struct HistorySize
{
    int bills = 300000;
    int days = 3 * 365;

    int linesPerBill() const { return 5; }
    int archivedBills() const { return bills / 4; } // older bills whose lines went to zy_xfclienthis
    int barRequests() const { return bills / 3 * 10; }
    int messages() const { return bills / 3 * 10; }
    int journalRows() const { return bills / 3 * 10; }
    int rotationRequests() const { return bills / 3; }
    int members() const { return bills / 100; }
};

// The rooms, room cards, technicians, their items and floor staff the demo club lacks for a
// floor of forty rooms: the same on a fresh and an aged database.
void addFloor(ClubDb &db, const QDateTime &now);

// Three years of settled history up to yesterday, in bulk statements; returns a line per table
// with its rows for the run's log.
QString addHistory(ClubDb &db, const HistorySize &size, const QDateTime &now);

// Today's open work, as a fresh and an aged club have it alike: rooms in service, a rotation
// order waiting, a settled room waiting for cleaning, open bar requests and waiting messages.
void openToday(ClubDb &db, const QDateTime &now);

// The rooms of the floor that the bench's guests go through (none of the demo's six, which hold
// today's open work), and the technicians it names for 点钟.
QStringList benchRooms();
QStringList benchTechnicians();

} // namespace agedclub
