#pragma once

#include "clubDb.h"
#include "memberLookup.h"

#include <QMetaType>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <optional>

class Clock;

// What one lookup came to.
struct LookupAnswer
{
    quint64 ticket = 0;
    QString number;
    bool answered = false;        // false: the database could not be asked or did not answer
    std::optional<Member> member; // when answered: the member found, if any
    QString why;                  // when not answered: the reason in the desk's words
};
Q_DECLARE_METATYPE(LookupAnswer)

// The alert's member lookups, on a thread of their own with a connection of their own: a
// database server that has stopped answering holds up the lookup, never the window. The
// connection waits a few seconds for the server, not the usual half minute, and a lost one is
// opened anew as the window's would be. Only the newest number waits its turn: one asked while
// a lookup runs replaces the one waiting, so a slow database works through no backlog of digits.
class MemberLookupThread : public QThread
{
    Q_OBJECT
public:
    // How long a lookup waits for the database server, to connect and for its answer.
    static constexpr int ServerWaitSeconds = ConnectionSpec::DeskWaitSeconds;

    MemberLookupThread(ConnectionSpec spec, const Clock &clock, QObject *parent = nullptr);
    // The alert closes: no lookup starts any more, and one under way is waited for only until
    // its connection gives up on the database (to connect and to answer, on every engine, at
    // most ServerWaitSeconds at a time; a link found lost is tried once more); what it came to
    // reaches nobody. Then the connection closes.
    ~MemberLookupThread() override;

    // Looks the number up; the answer comes through `done` on the asker's thread.
    void lookUp(quint64 ticket, const QString &number);

signals:
    void done(const LookupAnswer &answer);
    // A lost database and its recovery, once each (for the program's log).
    void report(const QString &line);

protected:
    void run() override;

private:
    struct Request
    {
        quint64 ticket;
        QString number;
    };
    LookupAnswer answer(std::unique_ptr<ClubDb> &db, const Request &request);

    const ConnectionSpec m_spec;
    const Clock &m_clock;
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::optional<Request> m_waiting;
    bool m_stopping = false;
};
