#pragma once

#include "exchangeJournal.h"

#include <QByteArray>
#include <QString>

class BoardDispatcher;
class HubContext;

// The road of one datagram from a board: read once, looked up in the exchange journal,
// carried out, answered, journalled and logged.
class DatagramRoad
{
public:
    DatagramRoad(HubContext &hub, BoardDispatcher &dispatcher);

    // Never raises: whatever fails is answered, journalled or logged as the boards expect.
    void take(const QByteArray &datagram, const QString &sender);

private:
    HubContext &m_hub;
    BoardDispatcher &m_dispatcher;
    ExchangeJournal m_journal;
};
