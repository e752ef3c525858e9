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

    // What a unit of work changes outside the database (the log window, the waiting checkouts,
    // the checkout guard's counts) happens only once its rows are committed: a unit that is
    // rolled back, or carried out once more after a deadlock or a lost link, must not have
    // counted a try or taken a code's turn. Inside a unit `change` waits for its commit; outside
    // one it happens at once.
    void whenCommitted(std::function<void()> change);
    // A held change that also takes something only one request of a unit may take (a bill's
    // turn for a new code): from now on claimed() tells the unit's later requests that it is
    // taken, as the committed change will tell the units after it. It is given back with the
    // change when the request's work or the whole unit is rolled back or runs once more.
    void whenCommitted(const QString &claim, std::function<void()> change);
    // True while a request of the open unit holds a change that claimed `what`.
    bool claimed(const QString &what) const;
    // A log line that tells of work in the database, held like any other change (a clock-off
    // whose tick sent a technician to a room, say, may still fail and take the assignment back
    // with it).
    void logWhenCommitted(const QString &line);
    // The unit the held changes belong to has been committed: they happen, in their order.
    void applyCommitted();
    // The unit has been rolled back (or is about to run once more): what it would have changed
    // did not happen.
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
    struct Held
    {
        QString claim; // "" when the change claims nothing
        std::function<void()> change;
    };
    QList<Held> m_held; // changes waiting for their work's commit
};
