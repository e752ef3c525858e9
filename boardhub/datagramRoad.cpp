#include "datagramRoad.h"

#include "boardDispatcher.h"
#include "clock.h"
#include "clubDb.h"
#include "coreLog.h"
#include "gbk.h"
#include "hubContext.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace {
// The failure road must not hold the boards up for another full busy wait.
constexpr int FailureJournalWaitMs = 200;

// Why a request could not be carried out, in the operator's words where there are some.
QString reasonOf(const std::exception &e)
{
    if (dynamic_cast<const DbUnitRolledBack *>(&e) && !dynamic_cast<const DbLockTimeoutEndedUnit *>(&e))
        return QStringLiteral("数据库为解除与其他程序的死锁撤销了该请求");
    return operatorReason(e, QString::fromUtf8(e.what()));
}
} // namespace

DatagramRoad::DatagramRoad(HubContext &hub, BoardDispatcher &dispatcher) : m_hub(hub), m_dispatcher(dispatcher) {}

void DatagramRoad::take(const QList<Incoming> &batch)
{
    QList<Exchange> exchanges;
    exchanges.reserve(batch.size());
    for (const Incoming &in : batch) {
        m_hub.settings.FBusyFlag = QStringLiteral("1");
        m_hub.log.append(QStringLiteral("接收原始数据时间：") + m_hub.nowText());
        // no board sends a quote; such a datagram is someone trying the database
        if (in.datagram.contains('\''))
            continue;
        Exchange e;
        e.request = boardprotocol::Request::parse(in.datagram);
        e.sender = in.sender;
        e.ageMs = in.ageMs;
        // the board has waited since it sent, not since the collector got round to reading
        e.boardWaits = QDeadlineTimer(std::max<qint64>(0, BoardWaitMs - in.ageMs));
        // whoever watches the log window must not read a member's card password
        e.shown = gbk::decode(e.request.withSecret("******"));
        e.kept = m_journal.keptText(e.request);
        exchanges.append(std::move(e));
    }
    if (exchanges.isEmpty())
        return;

    QList<Exchange *> all;
    for (Exchange &e : exchanges)
        all.append(&e);
    carryOut(all, false);
    // A board whose lock another collector holds is waited for alone, once the other boards
    // have their answers.
    QList<Exchange *> waiting;
    for (Exchange &e : exchanges) {
        if (e.outcome == Outcome::Waiting)
            waiting.append(&e);
        else
            answer(e);
    }
    if (!waiting.isEmpty()) {
        carryOut(waiting, true);
        for (Exchange *e : std::as_const(waiting))
            answer(*e);
    }
    // every board has its answer: the failures are journalled only now, so that a journal held
    // by another program holds up no board's error reply
    journalFailures(exchanges);
}

// One unit of requests, carried out in one transaction: the boards' locks, the journal's look-up,
// each request in a unit of its own (or, alone, in the transaction itself), the journal's rows,
// the commit. Its lock waits last only as long as its boards still wait; a request whose lock
// time-out ended the whole unit leaves it, and the unit runs again without it.
class DatagramRoad::Unit
{
public:
    Unit(DatagramRoad &road, ClubDb &db, const QList<Exchange *> &work, bool boardLocksHeld)
        : m_road(road), m_hub(road.m_hub), m_db(db), m_work(work), m_boardLocksHeld(boardLocksHeld),
          m_wait(db, lockWaitMs())
    {
    }

    void run()
    {
        QStringList boards;
        for (const Exchange *e : std::as_const(m_work))
            boards.append(e->sender);
        const ExchangeJournal::BoardLocks locks(m_db, boards, m_boardLocksHeld ? lockWaitMs() : 0);
        QList<Exchange *> granted;
        for (Exchange *e : std::as_const(m_work)) {
            if (!locks.refused().contains(e->sender))
                granted.append(e);
            else if (!m_boardLocksHeld)
                e->outcome = Outcome::Waiting;
            else
                m_road.failed(*e, QStringLiteral("另一台数据采集程序正在处理该面板的请求，面板等待期间未让出"));
        }
        if (granted.isEmpty())
            return;
        // A request alone in the transaction needs no savepoint: should it fail, the whole
        // transaction (its own work and a read) is rolled back and its answer journalled anew.
        const bool lone = granted.size() == 1;
        std::optional<Transaction> transaction(std::in_place, m_db);
        const QList<std::optional<QString>> earlier = m_road.m_journal.earlierReplies(m_db, asked(granted));
        // what this batch answered, for a board that asks twice within it
        QHash<QPair<QString, QString>, QByteArray> answeredHere;
        QList<ExchangeJournal::Row> journal;
        for (qsizetype i = 0; i < granted.size(); ++i) {
            Exchange &e = *granted[i];
            e.why.clear();
            e.replyText.clear();
            e.journalledAt = {};
            const auto here = answeredHere.constFind({e.sender, e.kept});
            if (earlier.at(i) || here != answeredHere.cend()) {
                e.reply = earlier.at(i) ? gbk::encode(*earlier.at(i)) : *here;
                e.outcome = Outcome::Repeat;
                continue;
            }
            m_wait.bound(lockWaitMs());
            carryOut(e, lone);
            if (m_hub.loneRequestFailed()) {
                transaction.reset();
                transaction.emplace(m_db);
            }
            if (e.outcome != Outcome::Answered)
                continue;
            e.journalledAt = m_hub.clock.now();
            e.replyText = gbk::decode(e.reply);
            journal.append({e.kept, e.replyText, e.sender, ExchangeJournal::Sent, e.journalledAt});
            answeredHere.insert({e.sender, e.kept}, e.reply);
        }
        m_road.m_journal.write(m_db, journal);
        transaction->commit();
        m_hub.applyCommitted();
    }

private:
    // The dispatcher runs the handler in a unit of its own and answers its failure. A lost link
    // or a deadlock ends the whole transaction: runUnit carries it out again. A lock not granted
    // ends this request only, unless the server rolled the whole unit back with it.
    void carryOut(Exchange &e, bool lone)
    {
        if (lone)
            m_hub.startLoneRequest();
        try {
            e.reply = m_road.m_dispatcher.ProcessDatagram(e.request);
            e.outcome = e.reply.isEmpty() ? Outcome::NoReply : Outcome::Answered;
        } catch (const DbLockNotGranted &refused) {
            m_road.failed(e, reasonOf(refused));
        } catch (const DbLockTimeoutEndedUnit &ended) {
            m_road.failed(e, reasonOf(ended));
            e.endedUnit = true;
            throw;
        }
    }

    // Only a request whose board has stopped waiting (a collector held up) may have been
    // answered through another collector meanwhile; one that waited less reaches no further
    // back than a fresh one, so a board that truly asks again a minute later is carried out.
    static QList<ExchangeJournal::Asked> asked(const QList<Exchange *> &granted)
    {
        QList<ExchangeJournal::Asked> asked;
        asked.reserve(granted.size());
        for (const Exchange *e : granted)
            asked.append({e->kept, e->sender, e->ageMs >= BoardWaitMs ? e->ageMs : 0});
        return asked;
    }

    // What the board that has waited longest still has, less what its answer needs after the
    // wait: every answer of the unit goes out after its commit.
    int lockWaitMs() const
    {
        qint64 left = BoardWaitMs;
        for (const Exchange *e : std::as_const(m_work))
            left = std::min(left, e->boardWaits.remainingTime());
        return static_cast<int>(std::max<qint64>(0, left - AnswerReserveMs));
    }

    DatagramRoad &m_road;
    HubContext &m_hub;
    ClubDb &m_db;
    const QList<Exchange *> &m_work;
    const bool m_boardLocksHeld;
    ClubDb::QuickWait m_wait;
};

void DatagramRoad::carryOut(const QList<Exchange *> &exchanges, bool boardLocksHeld)
{
    QList<Exchange *> work = exchanges;
    // a board whose lock another collector held is not waited for past its own wait
    bool again = boardLocksHeld;
    try {
        ClubDb &db = m_hub.db();
        // a server that does not answer while the boards wait (frozen, or behind a pulled cable)
        // is given up on in time for their error replies
        const ClubDb::AnswerBy answerBy(db, answerDeadline(work), ClubDb::AnswerBy::Reopen::AtOnce);
        for (;;) {
            try {
                db.runUnit([&] {
                    // of an attempt the server ended or a connection that was lost
                    m_hub.beginUnit();
                    if (std::exchange(again, true))
                        dropLate(work);
                    // a request whose lock time-out ended the unit has its error reply
                    work.removeIf([](const Exchange *e) { return e->endedUnit; });
                    if (!work.isEmpty())
                        Unit(*this, db, work, boardLocksHeld).run();
                });
                return;
            } catch (const DbLockTimeoutEndedUnit &) {
                // runUnit runs an ended unit once more; should a lock time-out end that run too,
                // the requests it ended leave it, and the rest run again
                if (std::none_of(work.cbegin(), work.cend(), [](const Exchange *e) { return e->endedUnit; }))
                    throw;
            }
        }
    } catch (const std::exception &failure) {
        m_hub.dropUncommitted();
        // Nothing of these requests reached the database: each board that still waits hears
        // that its request failed, rather than nothing.
        dropLate(work);
        for (Exchange *e : std::as_const(work))
            failed(*e, reasonOf(failure));
    }
}

QDeadlineTimer DatagramRoad::answerDeadline(const QList<Exchange *> &exchanges)
{
    // a board that has given up already sets no deadline: its request is carried out as usual
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    for (const Exchange *e : exchanges)
        if (!e->boardWaits.hasExpired() && e->boardWaits < deadline)
            deadline = e->boardWaits;
    if (!deadline.isForever())
        deadline -= AnswerSendMs;
    return deadline;
}

void DatagramRoad::dropLate(QList<Exchange *> &exchanges)
{
    // Carried out once more after its board stopped waiting, a request could be booked twice:
    // the board's repeat may have gone through another collector meanwhile, beyond the reach
    // of the journal's look-up.
    exchanges.removeIf([this](Exchange *e) {
        if (!e->boardWaits.hasExpired())
            return false;
        e->outcome = Outcome::Late;
        m_hub.log.append(QStringLiteral("接收：") + e->shown + QStringLiteral("-----面板已不再等待回复，未重新执行-----")
                         + m_hub.nowText());
        return true;
    });
}

void DatagramRoad::failed(Exchange &e, const QString &why)
{
    e.reply = BoardDispatcher::failureReply(e.request);
    e.replyText = gbk::decode(e.reply);
    e.outcome = Outcome::Failed;
    e.journalledAt = {};
    e.why = why;
}

void DatagramRoad::answer(Exchange &e)
{
    switch (e.outcome) {
    case Outcome::Dropped:
    case Outcome::NoReply:
    case Outcome::Waiting:
    case Outcome::Late:
        return;
    case Outcome::Repeat: {
        const QString stored = gbk::decode(e.reply);
        try {
            if (!e.reply.isEmpty())
                m_hub.boards.sendToBoard(e.reply, e.sender);
        } catch (const std::exception &) {
            // the board asks again
        }
        m_hub.log.append(QStringLiteral("接收重复数据") + e.shown + QStringLiteral("发送重复命令") + stored + QLatin1Char(':')
                         + m_hub.nowText());
        return;
    }
    case Outcome::Answered:
        try {
            m_hub.boards.sendToBoard(e.reply, e.sender);
            m_hub.log.append(QStringLiteral("接收：") + e.shown + QStringLiteral("-----发送：") + e.replyText
                             + QStringLiteral("-----发送成功-----") + m_hub.nowText());
            return;
        } catch (const std::exception &unsent) {
            e.outcome = Outcome::Failed;
            e.why = QStringLiteral("回复未能发出：") + QString::fromUtf8(unsent.what());
        }
        break;
    case Outcome::Failed:
        if (!e.reply.isEmpty()) {
            try {
                m_hub.boards.sendToBoard(e.reply, e.sender);
            } catch (const std::exception &) {
                // logged below as failed in any case
            }
        }
        break;
    }
    m_hub.log.append(QStringLiteral("接收：") + e.shown + QStringLiteral("-----发送：") + e.replyText
                     + QStringLiteral("-----发送失败-----") + m_hub.nowText());
    if (!e.why.isEmpty())
        m_hub.log.append(QStringLiteral("失败原因：") + e.why);
}

void DatagramRoad::journalFailures(const QList<Exchange> &exchanges)
{
    std::optional<ClubDb::QuickWait> quick;
    for (const Exchange &e : exchanges) {
        if (e.outcome != Outcome::Failed)
            continue;
        try {
            ClubDb &db = m_hub.db();
            if (db.isLost())
                throw DbError(QStringLiteral("The club database is out of reach"));
            if (!quick)
                quick.emplace(db, FailureJournalWaitMs);
            if (e.journalledAt.isValid())
                m_journal.markFailed(db, e.kept, e.sender, e.journalledAt);
            else
                m_journal.write(db, {{e.kept, e.replyText, e.sender, ExchangeJournal::Failed, m_hub.clock.now()}});
        } catch (const std::exception &failure) {
            // a journal another program holds is not waited for again for the rest
            if (quick && dynamic_cast<const DbLockNotGranted *>(&failure))
                quick->bound(0);
            m_hub.log.append(QStringLiteral("交换日志未能记录：") + e.shown);
        }
    }
}
