#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// A stand-in for the outside SMS gateway on 127.0.0.1: it records every request as received
// and answers from a script.
class GatewayRecorder : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray requestLine;
        QList<std::pair<QByteArray, QByteArray>> headers; // in the order received
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
        QByteArray target() const; // the request line's middle part
    };

    struct Reply
    {
        int status = 200;
        QByteArray body = "1,ok";
        QByteArray contentType = "text/html; charset=UTF-8";
        bool silent = false; // keeps the connection open and never answers
        int delayMs = 0;     // the answer comes this late (the request is taken at once)
        QByteArray raw;      // when set, sent instead of a composed answer, then the connection closes
    };

    GatewayRecorder();
    quint16 port() const { return m_port; }
    // Stops listening: the port refuses connections from now on.
    void refuse();

    static Reply answer(const QByteArray &body, int status = 200);
    static Reply silence();
    // Takes the request and answers it `ms` later.
    static Reply late(int ms, const QByteArray &body = "1,ok");

    QList<Request> requests;
    QList<Reply> replies; // taken from the front; then defaultReply
    Reply defaultReply;
    // Runs when a request has arrived, before it is answered.
    std::function<void(const Request &)> onRequest;

signals:
    void requestReceived();

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    quint16 m_port = 0;
};

// connect.ini of a workstation on the club `connectString` names, with the gateway account, the
// stand-in's address and the send service switched on at start (fautosend).
void writeSendingWorkstation(const QString &iniPath, const QString &connectString, quint16 gatewayPort);
