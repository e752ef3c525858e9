#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class BoardHandlers;
namespace boardprotocol {
struct Request;
}

// Reads a board's request, calls the handler its command code names with the fields that
// handler takes, and turns a handler's error into the code's error reply.
class BoardDispatcher
{
public:
    // `unit` wraps each handler call; the collector runs it in one database transaction, so a
    // failing request leaves no row behind.
    using Unit = std::function<void(const std::function<void()> &)>;

    explicit BoardDispatcher(BoardHandlers &handlers, Unit unit = {});

    // The reply body for a request (empty: no reply). Raises only a passing failure of the
    // database (a lost link, a deadlock, a lock not granted): the request was not carried out.
    void DispatchBoardCommand(const boardprotocol::Request &request, QString &body);
    void DispatchBoardCommand(const QByteArray &datagram, QString &body);

    // The reply frame for a request: head + body + "#", or empty.
    QByteArray ProcessDatagram(const boardprotocol::Request &request);
    QByteArray ProcessDatagram(const QByteArray &datagram);

    // The code's error reply frame, for a request that could not be carried out at all (the
    // database out of reach); empty for the codes that are never answered.
    static QByteArray failureReply(const boardprotocol::Request &request);

private:
    BoardHandlers &m_handlers;
    Unit m_unit;
};
