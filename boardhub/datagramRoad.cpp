#include "datagramRoad.h"

#include "boardDispatcher.h"
#include "clock.h"
#include "clubDb.h"
#include "coreLog.h"
#include "gbk.h"
#include "hubContext.h"

#include <QHash>
#include <optional>

namespace {
// The failure road must not hold the boards up for another full busy wait.
constexpr int FailureJournalWaitMs = 200;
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
        // whoever watches the log window must not read a member's card password
        e.shown = gbk::decode(e.request.withSecret("******"));
        e.kept = m_journal.keptText(e.request);
        exchanges.append(std::move(e));
    }
    if (exchanges.isEmpty())
        return;

    carryOut(exchanges);
    for (Exchange &e : exchanges)
        answer(e);
}

void DatagramRoad::carryOut(QList<Exchange> &exchanges)
{
    try {
        ClubDb &db = m_hub.db();
        // A request alone in the transaction needs no savepoint: should it fail, the whole
        // transaction (its own work and a read) is rolled back and its answer journalled anew.
        const bool lone = exchanges.size() == 1;
        db.runUnit([&] {
            m_hub.dropHeldLog(); // of an attempt on a connection that was lost
            QList<ExchangeJournal::Asked> asked;
            asked.reserve(exchanges.size());
            for (const Exchange &e : exchanges)
                asked.append({e.kept, e.sender});
            const ExchangeJournal::BoardLocks locks(db, asked);
            std::optional<Transaction> unit(std::in_place, db);
            const QList<std::optional<QString>> earlier = m_journal.earlierReplies(db, asked);
            // what this batch answered, for a board that asks twice within it
            QHash<QPair<QString, QString>, QByteArray> answeredHere;
            QList<ExchangeJournal::Row> journal;
            for (qsizetype i = 0; i < exchanges.size(); ++i) {
                Exchange &e = exchanges[i];
                const auto here = answeredHere.constFind({e.sender, e.kept});
                if (earlier.at(i) || here != answeredHere.cend()) {
                    e.reply = earlier.at(i) ? gbk::encode(*earlier.at(i)) : *here;
                    e.outcome = Outcome::Repeat;
                    continue;
                }
                // the dispatcher runs the handler in a unit of its own and answers its failure
                if (lone)
                    m_hub.startLoneRequest();
                e.reply = m_dispatcher.ProcessDatagram(e.request);
                if (m_hub.loneRequestFailed()) {
                    unit.reset();
                    unit.emplace(db);
                }
                if (e.reply.isEmpty()) {
                    e.outcome = Outcome::NoReply;
                    continue;
                }
                e.journalledAt = m_hub.clock.now();
                journal.append({e.kept, e.reply, e.sender, ExchangeJournal::Sent, e.journalledAt});
                answeredHere.insert({e.sender, e.kept}, e.reply);
                e.outcome = Outcome::Answered;
            }
            m_journal.write(db, journal);
            unit->commit();
            m_hub.releaseHeldLog();
        });
    } catch (const std::exception &) {
        m_hub.dropHeldLog();
        // Nothing of these requests reached the database: each board hears that its request
        // failed, rather than nothing.
        for (Exchange &e : exchanges) {
            e.reply = BoardDispatcher::failureReply(e.request);
            e.outcome = Outcome::Failed;
            e.journalledAt = {};
        }
    }
}

void DatagramRoad::answer(Exchange &e)
{
    switch (e.outcome) {
    case Outcome::Dropped:
    case Outcome::NoReply:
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
            m_hub.log.append(QStringLiteral("接收：") + e.shown + QStringLiteral("-----发送：") + gbk::decode(e.reply)
                             + QStringLiteral("-----发送成功-----") + m_hub.nowText());
            return;
        } catch (const std::exception &) {
            e.outcome = Outcome::Failed;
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
    m_hub.log.append(QStringLiteral("接收：") + e.shown + QStringLiteral("-----发送：") + gbk::decode(e.reply)
                     + QStringLiteral("-----发送失败-----") + m_hub.nowText());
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
            m_journal.write(db, {{e.kept, e.reply, e.sender, ExchangeJournal::Failed, m_hub.clock.now()}});
    } catch (const std::exception &) {
        m_hub.log.append(QStringLiteral("交换日志未能记录：") + e.shown);
    }
}
