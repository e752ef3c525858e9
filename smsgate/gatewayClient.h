#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

// Where the outside SMS gateway listens (connect.ini keys smshost and smsport).
struct GatewayAddress
{
    QString host;
    int port = 8800; // 0 when connect.ini holds something that is not a port number
};

// Why the gateway gave no answer: in the operator's words, and in the words of the console log
// for whoever sets up the workstation. Neither ever holds the request (it carries the password).
struct GatewayProblem
{
    QString forOperator;
    QString detail;

    bool isEmpty() const { return forOperator.isEmpty(); }
};

// One request to the gateway, under way until finished() is emitted (once). Afterwards the
// call deletes itself; read its outcome inside the slot.
//
// The gateway is reached over plain HTTP with a small client of our own: its requests must
// reach the gateway byte for byte as the gateway's protocol lays them out (a URL class would
// rewrite "%7E" and re-escape a query that holds a "%" from the password).
class GatewayCall : public QObject
{
    Q_OBJECT
public:
    // True when the gateway answered with a success status; answer() is then its body as text.
    bool succeeded() const { return m_ok; }
    const QString &answer() const { return m_answer; }
    // Why there is no answer, for the console log and for the operator.
    const QString &error() const { return m_problem.detail; }
    const QString &errorForOperator() const { return m_problem.forOperator; }
    // The request reached the gateway and no whole answer came back (it answered too late, or
    // closed the connection): the gateway may have taken the message all the same.
    bool unanswered() const { return m_unanswered; }

signals:
    void finished();

private:
    friend class GatewayClient;
    GatewayCall(const GatewayAddress &address, QByteArray request, int timeoutMs, QObject *parent);
    void start();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onTimeout();
    // Finishes the call when the answer is complete (or the connection has closed).
    void tryComplete(bool closed);
    void succeed(const QString &answer);
    void fail(const QString &forOperator, const QString &detail);
    void fail(const GatewayProblem &problem);
    void finish();

    GatewayAddress m_address;
    QByteArray m_request;
    int m_timeoutMs;
    QTcpSocket m_socket;
    QTimer m_timer;
    QByteArray m_received;
    qint64 m_unwritten = 0; // bytes of the request not yet handed to the network
    bool m_unanswered = false;
    bool m_done = false;
    bool m_ok = false;
    QString m_answer;
    GatewayProblem m_problem;
};

// The HTTP client of the gateway: POST with the values in the query, an empty form body and the
// headers the gateway has always been sent. Every request gives up after the time-out, so a
// gateway that never answers cannot hold the operator's window or the send queue.
class GatewayClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 30000;

    explicit GatewayClient(GatewayAddress address, int timeoutMs = DefaultTimeoutMs, QObject *parent = nullptr);
    const GatewayAddress &address() const { return m_address; }
    int timeoutMs() const { return m_timeoutMs; }
    // Why no request can reach the gateway at all (no host, no usable port); empty when the
    // address is usable.
    GatewayProblem addressProblem() const;

    // Starts a POST to the target ("/sendXSms.do?..."); the outcome arrives through the call's
    // finished(), never before this function has returned.
    GatewayCall *post(const QByteArray &target);

    // The bytes sent for a target, as the gateway receives them.
    QByteArray requestBytes(const QByteArray &target) const;

private:
    GatewayAddress m_address;
    int m_timeoutMs;
};
