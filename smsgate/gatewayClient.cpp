/*
 * Sends one raw HTTP request to the SMS gateway over a QTcpSocket and turns the reply into text or
 * a GatewayProblem. GatewayClient::post builds the request bytes and creates a GatewayCall as the
 * client's child. The call checks the address, starts the timer and connects, and it writes the
 * request once connected. Each readyRead, disconnect or remote close runs tryComplete on the bytes
 * gathered so far. The first outcome, whether success, failure or time-out, goes through finish,
 * which stops the timer, detaches and aborts the socket, and queues finished() followed by
 * deleteLater. m_unwritten tells whether the gateway had the whole request when no answer came.
 */
#include "gatewayClient.h"

#include "gbk.h"

#include <QHostAddress>
#include <QStringDecoder>

namespace {

// What a gateway answer says about itself in its header block.
struct AnswerHead
{
    int status = 0;
    qsizetype contentLength = -1;
    bool chunked = false;
    QByteArray charset;
};

bool parseHead(const QByteArray &head, AnswerHead *out)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine.first().startsWith("HTTP/"))
        return false;
    bool ok = false;
    out->status = statusLine.at(1).toInt(&ok);
    if (!ok)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with nothing before it, is ignored rather than rejected.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            out->contentLength = value.toLongLong(&ok);
            // A Content-Length that is not a number, or is negative, rejects the whole head, and
            // the answer is reported as unrecognised.
            if (!ok || out->contentLength < 0)
                return false;
        } else if (name == "transfer-encoding") {
            out->chunked = value.toLower().contains("chunked");
        } else if (name == "content-type") {
            // The charset comes from Content-Type with quotes removed, e.g. text/html;
            // charset="GBK" gives GBK.
            for (const QByteArray &part : value.split(';')) {
                const QByteArray p = part.trimmed();
                if (p.toLower().startsWith("charset="))
                    out->charset = p.mid(8).trimmed().replace('"', QByteArray());
            }
        }
    }
    return true;
}

// The body of a chunked answer; false while it is incomplete.
bool dechunk(const QByteArray &data, QByteArray *body, bool *malformed)
{
    // Each chunk is a hex size line, its data and CRLF. "5\r\nhello\r\n0\r\n\r\n" gives "hello".
    // It returns false with malformed unset while bytes are still missing, so the caller waits for
    // more.
    body->clear();
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return false;
        QByteArray sizeText = data.mid(at, lineEnd - at);
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            *malformed = true;
            return false;
        }
        at = lineEnd + 2;
        if (size == 0)
            return true; // trailers, if any, do not matter
        // It waits until the chunk's data and the two bytes after it have all arrived before
        // taking any of it.
        if (data.size() < at + size + 2)
            return false;
        body->append(data.mid(at, size));
        at += size + 2;
    }
}

// The gateway's answer is text in the charset it names; without one it is the workstation's
// code page, as the club's gateway has always answered.
QString answerText(const QByteArray &body, const QByteArray &charset)
{
    // A charset that QStringDecoder does not know also falls back to gbk::decode.
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return gbk::decode(body);
}

QString hostForHeader(const QString &host)
{
    QHostAddress address;
    // An IPv6 literal is bracketed so that the port colon after it is unambiguous, e.g. ::1
    // becomes [::1].
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}

QString hostAndPort(const GatewayAddress &address)
{
    return hostForHeader(address.host) + QLatin1Char(':') + QString::number(address.port);
}

GatewayProblem addressProblemOf(const GatewayAddress &address)
{
    if (address.host.isEmpty())
        return {QStringLiteral("未设置短信网关地址（connect.ini 的 smshost）"),
                QStringLiteral("No SMS gateway host is set (key smshost in connect.ini)")};
    // The port is 0 when connect.ini holds something that is not a port number, so that case lands
    // here too.
    if (address.port <= 0 || address.port > 65535)
        return {QStringLiteral("connect.ini 的短信网关端口（smsport）不是端口号"),
                QStringLiteral("The SMS gateway port in connect.ini (key smsport) is not a port number")};
    return {};
}

} // namespace

GatewayCall::GatewayCall(const GatewayAddress &address, QByteArray request, int timeoutMs, QObject *parent)
    : QObject(parent), m_address(address), m_request(std::move(request)), m_timeoutMs(timeoutMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &GatewayCall::onTimeout);
    // This starts at the full request size and bytesWritten counts it down; at 0 or below, the
    // whole request has been handed over.
    m_unwritten = m_request.size();
    connect(&m_socket, &QTcpSocket::connected, this, [this] { m_socket.write(m_request); });
    connect(&m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) { m_unwritten -= bytes; });
    connect(&m_socket, &QTcpSocket::readyRead, this, &GatewayCall::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &GatewayCall::onSocketError);
    // When the connection ends, the remaining bytes are read first, so an answer that ends with
    // the connection can still complete.
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        m_received += m_socket.readAll();
        tryComplete(true);
    });
}

void GatewayCall::start()
{
    if (const GatewayProblem problem = addressProblemOf(m_address); !problem.isEmpty()) {
        // Even this failure goes through finish, whose queued report arrives only after post has
        // returned the call.
        fail(problem);
        return;
    }
    m_timer.start(m_timeoutMs);
    m_socket.connectToHost(m_address.host, static_cast<quint16>(m_address.port));
}

void GatewayCall::onReadyRead()
{
    m_received += m_socket.readAll();
    tryComplete(false);
}

void GatewayCall::onSocketError(QAbstractSocket::SocketError error)
{
    // Errors that arrive after the call has finished are ignored.
    if (m_done)
        return;
    const QString where = hostAndPort(m_address);
    switch (error) {
    // With Connection: close, a remote close is the normal end of an answer, so it is handled like
    // a disconnect.
    case QAbstractSocket::RemoteHostClosedError:
        m_received += m_socket.readAll();
        tryComplete(true);
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(QStringLiteral("短信网关 %1 拒绝连接").arg(where),
             QStringLiteral("The SMS gateway at %1 refused the connection").arg(where));
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(QStringLiteral("找不到短信网关主机 %1").arg(m_address.host),
             QStringLiteral("The SMS gateway host %1 was not found").arg(m_address.host));
        return;
    default:
        // The socket's own text names the host at most, never the request.
        fail(QStringLiteral("连接不上短信网关 %1").arg(where),
             QStringLiteral("The SMS gateway at %1 cannot be reached: %2").arg(where, m_socket.errorString()));
        return;
    }
}

void GatewayCall::onTimeout()
{
    const QString where = hostAndPort(m_address);
    const double seconds = m_timeoutMs / 1000.0;
    // The whole request has left, so the gateway may have acted on it; the call is marked
    // unanswered. Otherwise the gateway never received all of it.
    if (m_unwritten <= 0) {
        m_unanswered = true;
        fail(QStringLiteral("短信网关回答太慢：%1 秒内没有回答").arg(seconds),
             QStringLiteral("The SMS gateway at %1 took the request and did not answer within %2 s").arg(where).arg(seconds));
        return;
    }
    fail(QStringLiteral("短信网关 %1 在 %2 秒内没有回答").arg(where).arg(seconds),
         QStringLiteral("The SMS gateway at %1 did not answer within %2 s").arg(where).arg(seconds));
}

void GatewayCall::tryComplete(bool closed)
{
    static const GatewayProblem CutOff{QStringLiteral("短信网关的回答不完整"),
                                       QStringLiteral("The SMS gateway's answer was cut off")};
    if (m_done)
        return;
    // A bare "\n\n" between head and body is also accepted, and separator records how many bytes
    // to skip.
    qsizetype headEnd = m_received.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    if (headEnd < 0) {
        headEnd = m_received.indexOf("\n\n");
        separator = 2;
    }
    // Closed before a whole answer came: a request the gateway had may have been taken.
    const bool delivered = m_unwritten <= 0;
    if (headEnd < 0) {
        // With an incomplete head the call keeps waiting; only a closed connection fails it.
        m_unanswered = closed && delivered;
        if (closed)
            fail(QStringLiteral("短信网关没有回答就断开了连接"),
                 QStringLiteral("The SMS gateway closed the connection without an answer"));
        return;
    }
    AnswerHead head;
    if (!parseHead(m_received.left(headEnd), &head)) {
        fail(QStringLiteral("短信网关的回答无法识别"), QStringLiteral("The SMS gateway sent something that is not an HTTP answer"));
        return;
    }
    const QByteArray data = m_received.mid(headEnd + separator);
    QByteArray body;
    if (head.chunked) {
        bool malformed = false;
        if (!dechunk(data, &body, &malformed)) {
            // A malformed chunk is an answer that did arrive, so it is not counted as unanswered.
            m_unanswered = !malformed && closed && delivered;
            if (malformed || closed)
                fail(CutOff);
            return;
        }
    } else if (head.contentLength >= 0) {
        if (data.size() < head.contentLength) {
            m_unanswered = closed && delivered;
            if (closed)
                fail(CutOff);
            return;
        }
        body = data.left(head.contentLength);
    } else {
        if (!closed)
            return; // the answer ends with the connection
        body = data;
    }
    // A status outside 200–299 fails only once the whole body is in, and that body is discarded.
    if (head.status < 200 || head.status > 299) {
        fail(QStringLiteral("短信网关出错（HTTP 状态 %1）").arg(head.status),
             QStringLiteral("The SMS gateway answered with HTTP status %1").arg(head.status));
        return;
    }
    succeed(answerText(body, head.charset));
}

void GatewayCall::succeed(const QString &answer)
{
    m_ok = true;
    m_answer = answer;
    finish();
}

void GatewayCall::fail(const QString &forOperator, const QString &detail)
{
    fail(GatewayProblem{forOperator, detail});
}

void GatewayCall::fail(const GatewayProblem &problem)
{
    m_ok = false;
    m_problem = problem;
    finish();
}

void GatewayCall::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_timer.stop();
    // Dropping every socket connection before abort keeps abort's own signals from re-entering
    // tryComplete or onSocketError.
    m_socket.disconnect(this);
    m_socket.abort();
    // Reported from the event loop, so a caller always has its call in hand before it ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit finished();
            deleteLater();
        },
        Qt::QueuedConnection);
}

GatewayClient::GatewayClient(GatewayAddress address, int timeoutMs, QObject *parent)
    : QObject(parent), m_address(std::move(address)), m_timeoutMs(timeoutMs)
{
}

QByteArray GatewayClient::requestBytes(const QByteArray &target) const
{
    // The Host header leaves out port 80: host gw with port 8800 gives "Host: gw:8800", and with
    // port 80 it gives "Host: gw".
    QByteArray host = hostForHeader(m_address.host).toUtf8();
    if (m_address.port != 80)
        host += ':' + QByteArray::number(m_address.port);
    // The values travel in the target's query with an empty body, and Connection: close lets an
    // answer without a length end at the close.
    return "POST " + target + " HTTP/1.1\r\n"
        "Host: " + host + "\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 0\r\n"
        "Accept: text/html, */*\r\n"
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
        "Connection: close\r\n"
        "\r\n";
}

GatewayProblem GatewayClient::addressProblem() const
{
    return addressProblemOf(m_address);
}

GatewayCall *GatewayClient::post(const QByteArray &target)
{
    // The call is the client's child and deletes itself after emitting finished().
    auto *call = new GatewayCall(m_address, requestBytes(target), m_timeoutMs, this);
    call->start();
    return call;
}
