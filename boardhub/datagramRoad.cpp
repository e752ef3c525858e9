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
    if (dynamic_cast<const DbUnitRolledBack *>(&e))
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
    carryOut(all, 0);
    // A board whose lock another collector holds is waited for alone, once the other boards
    // have their answers.
    QList<Exchange *> waiting;
    for (Exchange &e : exchanges) {
        if (e.outcome == Outcome::Waiting)
            waiting.append(&e);
        else
            answer(e);
    }
    if (waiting.isEmpty())
        return;
    carryOut(waiting, BoardLockWaitMs);
    for (Exchange *e : std::as_const(waiting))
        answer(*e);
}

void DatagramRoad::carryOut(const QList<Exchange *> &exchanges, int lockWaitMs)
{
    QList<Exchange *> work = exchanges;
    bool again = false;
    try {
        ClubDb &db = m_hub.db();
        db.runUnit([&] {
            // of an attempt the server ended or a connection that was lost
            m_hub.beginUnit();
            if (std::exchange(again, true))
                dropLate(work);
            QStringList boards;
            for (const Exchange *e : std::as_const(work))
                boards.append(e->sender);
            const ExchangeJournal::BoardLocks locks(db, boards, lockWaitMs);
            QList<Exchange *> granted;
            for (Exchange *e : std::as_const(work)) {
                if (!locks.refused().contains(e->sender))
                    granted.append(e);
                else if (lockWaitMs == 0)
                    e->outcome = Outcome::Waiting;
                else
                    failed(*e, QStringLiteral("另一台数据采集程序正在处理该面板的请求，%1秒内未让出").arg(lockWaitMs / 1000.0));
            }
            if (granted.isEmpty())
                return;
            // A request alone in the transaction needs no savepoint: should it fail, the whole
            // transaction (its own work and a read) is rolled back and its answer journalled anew.
            const bool lone = granted.size() == 1;
            std::optional<Transaction> unit(std::in_place, db);
            QList<ExchangeJournal::Asked> asked;
            asked.reserve(granted.size());
            // Only a request whose board has stopped waiting (a collector held up) may have been
            // answered through another collector meanwhile; one that waited less reaches no further
            // back than a fresh one, so a board that truly asks again a minute later is carried out.
            for (const Exchange *e : std::as_const(granted))
                asked.append({e->kept, e->sender, e->ageMs >= BoardWaitMs ? e->ageMs : 0});
            const QList<std::optional<QString>> earlier = m_journal.earlierReplies(db, asked);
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
                // The dispatcher runs the handler in a unit of its own and answers its failure.
                // A lost link or a deadlock ends the whole transaction: runUnit carries it out
                // again. A lock not granted ends this request only.
                if (lone)
                    m_hub.startLoneRequest();
                try {
                    e.reply = m_dispatcher.ProcessDatagram(e.request);
                    e.outcome = e.reply.isEmpty() ? Outcome::NoReply : Outcome::Answered;
                } catch (const DbLockNotGranted &refused) {
                    failed(e, reasonOf(refused));
                }
                if (m_hub.loneRequestFailed()) {
                    unit.reset();
                    unit.emplace(db);
                }
                if (e.outcome != Outcome::Answered)
                    continue;
                e.journalledAt = m_hub.clock.now();
                e.replyText = gbk::decode(e.reply);
                journal.append({e.kept, e.replyText, e.sender, ExchangeJournal::Sent, e.journalledAt});
                answeredHere.insert({e.sender, e.kept}, e.reply);
            }
            m_journal.write(db, journal);
            unit->commit();
            m_hub.applyCommitted();
        });
    } catch (const std::exception &failure) {
        m_hub.dropUncommitted();
        // Nothing of these requests reached the database: each board hears that its request
        // failed, rather than nothing.
        for (Exchange *e : std::as_const(work))
            failed(*e, reasonOf(failure));
    }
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
    journalFailure(e);
}

void DatagramRoad::journalFailure(const Exchange &e)
{
    try {
        ClubDb &db = m_hub.db();
        if (db.isLost())
            throw DbError(QStringLiteral("The club database is out of reach"));
        const ClubDb::QuickWait quick(db, FailureJournalWaitMs);
        if (e.journalledAt.isValid())
            m_journal.markFailed(db, e.kept, e.sender, e.journalledAt);
        else
            m_journal.write(db, {{e.kept, e.replyText, e.sender, ExchangeJournal::Failed, m_hub.clock.now()}});
    } catch (const std::exception &) {
        m_hub.log.append(QStringLiteral("交换日志未能记录：") + e.shown);
    }
}
