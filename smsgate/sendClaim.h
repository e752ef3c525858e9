#pragma once

#include <QString>

class ClubDb;

// The send service's claim on the club's queue: while one service holds it, a service on another
// workstation (or a second program on this one) sends nothing, so a member never gets a text
// twice. A claim never outlives its holder: on a database server it is a lock of the holder's
// session, which the server drops when the session ends (the program ended, or its link was
// lost and the server ended the session); on an embedded file it is a lock on a file beside the
// database, which the system drops when the process ends.
class SendClaim
{
public:
    explicit SendClaim(ClubDb &db);
    ~SendClaim();
    SendClaim(const SendClaim &) = delete;
    SendClaim &operator=(const SendClaim &) = delete;

    // True when this service holds the claim, taking it when it is free. A link opened anew has
    // lost the old session's lock: it is taken again, unless another service has it by now.
    // Raises what the database raises. When it is false, problem() says why.
    bool hold();
    // Lets another service take over (the service stopped). A lost link has let it go already.
    void release();
    // Why the claim is not held, in the operator's words.
    const QString &problem() const { return m_problem; }

    // The lock file beside an embedded club database.
    static QString lockFileOf(const QString &databaseFile);

private:
    bool holdFile();
    bool holdSessionLock();

    ClubDb &m_db;
    QString m_problem;
    int m_fd = -1;      // embedded file: the open lock file while held
    QString m_session;  // database server: the connection whose session holds the lock
};
