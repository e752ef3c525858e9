#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QTextStream>

class QLocalSocket;

// The box on the telephone line, as the workstation sees it: it greets the programs that listen
// and passes every event the injector reports on to all of them, in the order they came.
class LineBoxServer : public QObject
{
    Q_OBJECT
public:
    LineBoxServer(QString path, QTextStream &log);

    // False, with the reason, when another box answers at the path or it cannot be taken.
    bool listen(QString *error);

private:
    struct Client
    {
        QByteArray buffer;
        bool listener = false;
    };

    void accept();
    void read(QLocalSocket *socket);
    void handleLine(QLocalSocket *socket, Client &client, const QByteArray &line);
    void drop(QLocalSocket *socket);

    QString m_path;
    QTextStream &m_log;
    QLocalServer m_server;
    QHash<QLocalSocket *, Client> m_clients;
};
