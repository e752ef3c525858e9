#pragma once

#include "boardProtocol.h"
#include "exchangeJournal.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

class BoardDispatcher;
class HubContext;

// The road of the datagrams from the boards: each read once, looked up in the exchange
// journal, carried out, journalled, committed, then answered and logged.
//
// Datagrams that wait together in the socket are carried out in one transaction, each request
// in a unit of its own (a failing one rolls back only itself and gets its error reply), and
// committed once: one durable write to the disk for the lot. Only then do the boards get their
// answers, so a board told "done" finds its rows after a power cut. When the database cannot
// be reached, every request is answered with its code's error reply.
//
// A transaction the server ended (a deadlock, a lost link, a lock time-out on a server that
// then rolls the whole unit back) is carried out once more, a lone request as a batch, but only
// with the requests whose boards still wait for their answers. An error reply that such a
// failure produced is sent, never journalled as the answer: the board's repeat is carried out.
//
// Every board hears its answer within its wait: a row or file another program holds is waited
// for only as long as the batch's board that has waited longest still has, and then its
// request gets its error reply.
class DatagramRoad
{
public:
    // How long a board waits for its answer before it gives up on it (and mostly asks again).
    static constexpr int BoardWaitMs = 3000;
    // What a board's wait keeps back from waiting for a lock: the rest of its batch, the commit
    // and the answer must still reach it in time.
    static constexpr int AnswerReserveMs = 500;
    // What a board's wait keeps back from waiting for the server itself: the error reply goes
    // out in time.
    static constexpr int AnswerSendMs = 200;

    struct Incoming
    {
        QByteArray datagram;
        QString sender;
        qint64 ageMs = 0; // how long it had waited in the socket when it was read
    };

    DatagramRoad(HubContext &hub, BoardDispatcher &dispatcher);

    // Never raises: whatever fails is answered, journalled or logged as the boards expect.
    void take(const QList<Incoming> &batch);

private:
    class Unit;
    // Waiting: its board's lock is held by another collector; Late: its board no longer waits
    enum class Outcome { Dropped, NoReply, Repeat, Answered, Failed, Waiting, Late };
    struct Exchange
    {
        boardprotocol::Request request;
        QString sender;
        QString shown; // the log's text: the card password masked
        QString kept;  // the journal's text: the card password as a keyed digest
        qint64 ageMs = 0;
        QDeadlineTimer boardWaits; // until the board gives up on its answer
        QByteArray reply;
        QString replyText; // the reply as the journal and the log show it, read once
        Outcome outcome = Outcome::Dropped;
        QDateTime journalledAt; // set once its row is written as sent
        QString why;            // why it failed, for the log
        bool endedUnit = false; // its lock time-out ended the whole unit: not run with it again
    };

    // `boardLocksHeld`: the second pass, for the boards whose lock another collector held
    void carryOut(const QList<Exchange *> &exchanges, bool boardLocksHeld);
    // When the server must have answered the unit of these requests: just before the board that
    // has waited longest stops waiting.
    static QDeadlineTimer answerDeadline(const QList<Exchange *> &exchanges);
    void dropLate(QList<Exchange *> &exchanges);
    void failed(Exchange &e, const QString &why);
    void answer(Exchange &e);
    void journalFailures(const QList<Exchange> &exchanges);

    HubContext &m_hub;
    BoardDispatcher &m_dispatcher;
    ExchangeJournal m_journal;
};
