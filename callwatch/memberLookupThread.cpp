#include "memberLookupThread.h"

#include <QMutexLocker>

namespace {

// Why a member could not be looked up, in the desk's words; the database's own text goes to
// the console for whoever looks after the workstation.
QString reasonForDesk(const std::exception &e)
{
    return operatorReason(e, QStringLiteral("数据库出错"));
}

} // namespace

MemberLookupThread::MemberLookupThread(ConnectionSpec spec, const Clock &clock, QObject *parent)
    : QThread(parent), m_spec(std::move(spec)), m_clock(clock)
{
    qRegisterMetaType<LookupAnswer>();
}

MemberLookupThread::~MemberLookupThread()
{
    {
        const QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeAll();
    }
    wait();
}

void MemberLookupThread::lookUp(quint64 ticket, const QString &number)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_waiting = Request{ticket, number};
        m_wake.wakeAll();
    }
    if (!isRunning())
        start();
}

void MemberLookupThread::run()
{
    // the connection belongs to this thread: opened, used and closed here
    std::unique_ptr<ClubDb> db;
    for (;;) {
        Request request;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_stopping && !m_waiting)
                m_wake.wait(&m_mutex);
            if (m_stopping)
                return;
            request = *m_waiting;
            m_waiting.reset();
        }
        const LookupAnswer a = answer(db, request);
        {
            const QMutexLocker lock(&m_mutex);
            if (m_stopping)
                return;
        }
        emit done(a);
    }
}

LookupAnswer MemberLookupThread::answer(std::unique_ptr<ClubDb> &db, const Request &request)
{
    LookupAnswer a;
    a.ticket = request.ticket;
    a.number = request.number;
    try {
        if (!db) {
            ConnectionSpec spec = m_spec;
            spec.serverWaitSeconds = ServerWaitSeconds;
            db = ClubDb::open(spec, m_clock);
            db->setReporter([this](const QString &line) { emit report(line); });
        }
        // a restarted database server is opened anew and the lookup tried once more
        db->runUnit([&] { a.member = findMemberByPhone(*db, request.number); });
        a.answered = true;
    } catch (const std::exception &e) {
        qWarning("callwatch: the member of %s could not be looked up: %s", qUtf8Printable(request.number), e.what());
        a.member.reset();
        a.why = reasonForDesk(e);
    }
    return a;
}
