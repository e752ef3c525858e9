#include "gatewayRecorder.h"

#include "iniFile.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

// Linear, case-insensitive search in the order received; the first match wins and a missing header
// gives an empty array.
QByteArray GatewayRecorder::Request::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QByteArray GatewayRecorder::Request::target() const
{
    const QList<QByteArray> parts = requestLine.split(' ');
    // Splits on single spaces, so only a line of exactly three parts yields a target; any other
    // shape gives an empty array.
    return parts.size() == 3 ? parts.at(1) : QByteArray();
}

GatewayRecorder::GatewayRecorder()
{
    // Port 0 lets the system pick a free port, read back into m_port so tests can write it into
    // connect.ini.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("the gateway stand-in cannot listen on 127.0.0.1");
    m_port = m_server.serverPort();
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one newConnection signal can cover several.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

void GatewayRecorder::refuse()
{
    // Only the listener closes; sockets already accepted keep being served.
    m_server.close();
}

GatewayRecorder::Reply GatewayRecorder::answer(const QByteArray &body, int status)
{
    Reply r;
    r.body = body;
    r.status = status;
    return r;
}

GatewayRecorder::Reply GatewayRecorder::silence()
{
    Reply r;
    r.silent = true;
    return r;
}

GatewayRecorder::Reply GatewayRecorder::late(int ms, const QByteArray &body)
{
    Reply r = answer(body);
    r.delayMs = ms;
    return r;
}

void GatewayRecorder::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    // Shared by the slot's captured copies, it holds partial reads across readyRead calls on this
    // connection.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
        request.requestLine = lines.first().trimmed();
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            if (line.left(colon).compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // With headers ending at offset 100 and Content-Length 5, the request is complete once the
        // buffer holds 100 + 4 + 5 = 109 bytes; until then the slot waits for more data.
        if (buffer->size() < headEnd + 4 + length)
            return;
        request.body = buffer->mid(headEnd + 4, length);
        // Clearing lets a later request on the same connection start fresh; any bytes past the
        // body are dropped with it.
        buffer->clear();
        requests.append(request);
        if (onRequest)
            onRequest(request);
        // The reply is taken before requestReceived is emitted, so a handler of that signal sees
        // the queue already advanced.
        const Reply reply = replies.isEmpty() ? defaultReply : replies.takeFirst();
        emit requestReceived();
        if (reply.silent)
            return;
        // QPointer guards the delayed send: the socket can be deleted through disconnected and
        // deleteLater before the timer fires.
        const QPointer<QTcpSocket> to(socket);
        const auto send = [to, reply] {
            if (!to || to->state() != QAbstractSocket::ConnectedState)
                return; // the client gave up waiting
            if (!reply.raw.isEmpty()) {
                to->write(reply.raw);
            } else {
                to->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\nContent-Type: " + reply.contentType
                          + "\r\nContent-Length: " + QByteArray::number(reply.body.size())
                          + "\r\nConnection: close\r\n\r\n" + reply.body);
            }
            to->disconnectFromHost();
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, send);
        else
            send();
    });
    // Deletion waits for the event loop, so the socket outlives the signal that announces its
    // disconnection.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// Writes every key to the connect section in one call; fautosend set to 1 is the key
// SmsWorkstation's constructor does not write.
void writeSendingWorkstation(const QString &iniPath, const QString &connectString, quint16 gatewayPort)
{
    const QList<IniFile::Entry> keys{
        {QStringLiteral("connectstring"), connectString},
        {QStringLiteral("smsuser"), QStringLiteral("club01")}, {QStringLiteral("smspwd"), QStringLiteral("pw9")},
        {QStringLiteral("smsid"), QStringLiteral("9001")},     {QStringLiteral("smsqm"), QStringLiteral("【泉舍】")},
        {QStringLiteral("smshost"), QStringLiteral("127.0.0.1")}, {QStringLiteral("smsport"), QString::number(gatewayPort)},
        {QStringLiteral("fautosend"), QStringLiteral("1")}};
    IniFile(iniPath).write(QStringLiteral("connect"), keys);
}
