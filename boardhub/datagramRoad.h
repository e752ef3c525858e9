#pragma once

#include "boardProtocol.h"
#include "exchangeJournal.h"

#include <QByteArray>
#include <QDateTime>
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
class DatagramRoad
{
public:
    struct Incoming
    {
        QByteArray datagram;
        QString sender;
    };

    DatagramRoad(HubContext &hub, BoardDispatcher &dispatcher);

    // Never raises: whatever fails is answered, journalled or logged as the boards expect.
    void take(const QList<Incoming> &batch);

private:
    enum class Outcome { Dropped, NoReply, Repeat, Answered, Failed };
    struct Exchange
    {
        boardprotocol::Request request;
        QString sender;
        QString shown; // the log's text: the card password masked
        QString kept;  // the journal's text: the card password as a keyed digest
        QByteArray reply;
        Outcome outcome = Outcome::Dropped;
        QDateTime journalledAt; // set once its row is written as sent
    };

    void carryOut(QList<Exchange> &exchanges);
    void answer(Exchange &e);
    void journalFailure(const Exchange &e);

    HubContext &m_hub;
    BoardDispatcher &m_dispatcher;
    ExchangeJournal m_journal;
};
