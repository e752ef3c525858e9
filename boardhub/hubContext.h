#pragma once

#include "checkoutGuard.h"
#include "hubSettings.h"
#include "waitingCheckouts.h"

#include <QByteArray>
#include <QString>
#include <QList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class ClubDb;
class Clock;
class CoreLog;
class Prompter;

// Sends a datagram to a board's address (the boards listen on one port).
class BoardSender
{
public:
    virtual ~BoardSender() = default;
    // Raises when the address is not a board's or the datagram cannot be sent.
    virtual void sendToBoard(const QByteArray &datagram, const QString &address) = 0;
};

// What the board requests and the collector's ticks work with: the club database, the
// workstation's clock, the settings, the log window, the operator's boxes, the boards, and the
// member checkouts that wait for their code. The collector owns it.
class HubContext
{
public:
    HubContext(const Clock &clock, CoreLog &log, Prompter &prompter, BoardSender &boards);
    ~HubContext();
    HubContext(const HubContext &) = delete;
    HubContext &operator=(const HubContext &) = delete;

    // Raises while the database is not open.
    ClubDb &db();
    bool hasDb() const { return m_db != nullptr; }
    void setDb(std::unique_ptr<ClubDb> db);
    void closeDb();

    // Runs one board request's work (or one tick's unit) as one unit of the database: all of
    // it, or none. Raises what the work raised, after the rollback.
    void inRequestUnit(const std::function<void()> &work);
    // While the board road carries out a request that is alone in its transaction, that
    // transaction is the request's unit and the request takes no savepoint of its own (on a
    // database server each savepoint is a round trip). loneRequestFailed() ends it, true when
    // the request's work failed: the road then rolls the whole transaction back.
    void startLoneRequest() { m_lone = true; }
    bool loneRequestFailed();

    // What a unit of work changes outside the database (the log window) happens only once its
    // rows are committed: a unit that is rolled back, or carried out once more after a deadlock
    // or a lost link, must not have told of it. Inside a unit `change` waits for its commit;
    // outside one it happens at once.
    void whenCommitted(std::function<void()> change);
    // A log line that tells of work in the database, held like any other change (a clock-off
    // whose tick sent a technician to a room, say, may still fail and take the assignment back
    // with it).
    void logWhenCommitted(const QString &line);
    // A unit of the board road begins (or begins once more after a deadlock or a lost link):
    // the checkouts' counts as they stand are kept. The unit's requests change the counts at
    // once (a wrong password or code counted, a code's turn taken), so the later requests of
    // the unit see them, as they would see them one request at a time.
    void beginUnit();
    // The unit the held changes belong to has been committed: they happen, in their order, and
    // its counts stand.
    void applyCommitted();
    // The unit has been rolled back (or is about to run once more): what it would have changed
    // did not happen, and its counts go back to where they stood when it began.
    void dropUncommitted();

    // The workstation's clock, as a date-time column value and as the log's text.
    QVariant nowValue();
    QString nowText() const;

    const Clock &clock;
    CoreLog &log;
    Prompter &prompter;
    BoardSender &boards;
    HubSettings settings;
    QString iniPath; // the collector's connect.ini, which the shift swap and the settings write
    WaitingCheckouts waitingCheckouts;
    CheckoutGuard checkoutGuard;
    // The staff tick (shift states, rooms waiting for a rotation technician). A clock-off runs
    // it at once, so that a room waiting for the technician just freed gets him in the same
    // request. Set by the collector; a hub without it ends a clock all the same.
    std::function<void()> staffTick;

private:
    std::unique_ptr<ClubDb> m_db;
    bool m_lone = false;
    bool m_loneFailed = false;
    // What the member checkouts count, as a unit or a request found it: put back when its work
    // is rolled back.
    struct Counts
    {
        CheckoutGuard guard;
        WaitingCheckouts waiting;
    };
    Counts counts() const { return {checkoutGuard, waitingCheckouts}; }
    void restore(const Counts &counts);

    QList<std::function<void()>> m_held; // changes waiting for their work's commit
    std::optional<Counts> m_unitBegan;   // while a unit of the board road is open
};
