#pragma once

#include <QString>

class ClubDb;

// The lookups every board request is checked with. Each gives back the value the handler keeps,
// or "" when the check fails (no row, or a NULL or empty value).
class RequestChecks
{
public:
    explicit RequestChecks(ClubDb &db) : m_db(db) {}

    // The operator's staff id behind a login card.
    QString staffCard(const QString &card);
    // Any login row of the card (room change, change of guests).
    QString staffCardByKey(const QString &card);
    // The technician id behind a card.
    QString techCard(const QString &card);
    // Any staff member's id behind a card (tip, add clock, order, service call).
    QString anyStaffCard(const QString &card);
    // The room of a board.
    QString room(const QString &boardCode);
    // The bill a room is linked to.
    QString openBill(const QString &room);
    // True when the cashier has settled the bill; a bill without its main row is not settled.
    bool settled(const QString &bill);
    // The item when it exists and is done by a technician.
    QString serviceItem(const QString &item);
    // The item when it is a service only called or ordered (no technician does it).
    QString calledItem(const QString &item);

private:
    ClubDb &m_db;
};
