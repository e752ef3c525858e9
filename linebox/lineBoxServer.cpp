/*
 * A local-socket server that stands in for the line box. Each connection gets a Client with its
 * own byte buffer; read cuts the buffer into LF-ended lines, and handleLine either makes the
 * connection a listener after "listen" or takes the line as an event from an injector, formats it
 * again and writes it to every listener. A listener's later lines are ignored. Disconnected
 * sockets leave through a queued drop, so the client hash never shrinks while handleLine walks it.
 */
#include "lineBoxServer.h"

#include "gbk.h"
#include "lineboxWire.h"

#include <QLocalSocket>

LineBoxServer::LineBoxServer(QString path, QTextStream &log) : m_path(std::move(path)), m_log(log)
{
    connect(&m_server, &QLocalServer::newConnection, this, &LineBoxServer::accept);
}

bool LineBoxServer::listen(QString *error)
{
    {
        // A connection made within a second means a live server owns the path, so it is refused
        // here rather than having its socket removed below.
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(1000)) {
            *error = QStringLiteral("a line box already answers at %1").arg(m_path);
            return false;
        }
    }
    // Nothing answers: what lies at the path is left over from a box that was killed.
    QLocalServer::removeServer(m_path);
    // Only this workstation user's programs hear the calls.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_path)) {
        *error = QStringLiteral("cannot listen at %1: %2").arg(m_path, m_server.errorString());
        return false;
    }
    return true;
}

void LineBoxServer::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        m_clients.insert(socket, Client{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Later, so that no client goes while the clients are walked to pass an event on.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); }, Qt::QueuedConnection);
        // Reads what may already be buffered, since readyRead reports only data that arrives after
        // it is connected.
        read(socket);
    }
}

void LineBoxServer::read(QLocalSocket *socket)
{
    auto it = m_clients.find(socket);
    // A socket already dropped has no entry, and whatever it still reports is ignored.
    if (it == m_clients.end())
        return;
    it->buffer += socket->readAll();
    for (qsizetype lf; (lf = it->buffer.indexOf('\n')) >= 0;) {
        const QByteArray line = it->buffer.left(lf);
        // Each line leaves the buffer with its LF before it is handled; e.g. "11\n30\n" gives
        // "11", then "30".
        it->buffer.remove(0, lf + 1);
        handleLine(socket, *it, line);
    }
    // What is left is a partial line; past MaxLineBytes it can never become an event, so the
    // client gets "bad" and is cut off.
    if (it->buffer.size() > static_cast<qsizetype>(linebox::MaxLineBytes)) {
        socket->write(QByteArray(linebox::BadLine.data(), linebox::BadLine.size()) + '\n');
        socket->disconnectFromServer();
    }
}

void LineBoxServer::handleLine(QLocalSocket *socket, Client &client, const QByteArray &line)
{
    if (client.listener)
        return; // the programs only listen
    const std::string_view bytes(line.constData(), static_cast<std::size_t>(line.size()));
    if (bytes == linebox::ListenLine) {
        client.listener = true;
        socket->write(QByteArray(linebox::ReadyLine.data(), linebox::ReadyLine.size()) + '\n');
        m_log << "a program listens" << Qt::endl;
        return;
    }
    const auto event = linebox::parseEvent(bytes);
    // Formatting again gives listeners the event's plain form, e.g. "011" goes out as "11" and
    // "-0" as "0".
    const auto wire = event ? linebox::formatEvent(*event) : std::nullopt;
    if (!wire) {
        socket->write(QByteArray(linebox::BadLine.data(), linebox::BadLine.size()) + '\n');
        return;
    }
    // Counts the listeners written to, for the injector's "ok <n>"; the injector itself is no
    // listener and does not receive its own event.
    int reached = 0;
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (!it->listener)
            continue;
        it.key()->write(wire->data(), static_cast<qint64>(wire->size()));
        ++reached;
    }
    socket->write("ok " + QByteArray::number(reached) + '\n');
    QString shown = QString::number(event->id);
    for (const std::string &text : event->texts)
        shown += QLatin1Char(' ') + gbk::decode(QByteArray::fromStdString(text));
    m_log << "event " << shown << " -> " << reached << " program(s)" << Qt::endl;
}

void LineBoxServer::drop(QLocalSocket *socket)
{
    // deleteLater lets any event still queued for the socket run before it is freed.
    m_clients.remove(socket);
    socket->deleteLater();
}
