#pragma once

class Clock;

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A MariaDB server of a test's own, on a socket in a temporary folder, that the test may stop
// and start again under a running program (the shared test server must stay up for the other
// tests).
class PrivateMariaDb
{
public:
    PrivateMariaDb();
    ~PrivateMariaDb();

    // False, with the reason, when the server cannot be set up here. `options`: the server's
    // start-up options beyond the test server's (kept for a start after stop()).
    bool start(QString *why, const QStringList &options = {});
    void stop();
    // Stops the server's process where it is and lets it go on (as a machine that hangs and comes
    // back): its clients get no answer, and no reset either.
    void freeze();
    void thaw();
    bool isRunning() const { return m_server.state() == QProcess::Running; }
    // The server's process (a test may freeze it).
    qint64 processId() const { return m_server.processId(); }

    // A connectstring for `database` on this server (as root, no password).
    QString connectString(const QString &database = {}) const;

    // Creates a club database named `database` on this server, with the demo rows when asked;
    // gives back its connectstring.
    QString createClub(const QString &database, bool demo, const Clock &clock) const;

private:
    bool launch(QString *why);

    QTemporaryDir m_dir;
    QProcess m_server;
    bool m_installed = false;
    QStringList m_options;
};
