#include "datagramRoad.h"

#include "boardDispatcher.h"
#include "boardProtocol.h"
#include "clock.h"
#include "coreLog.h"
#include "gbk.h"
#include "hubContext.h"

DatagramRoad::DatagramRoad(HubContext &hub, BoardDispatcher &dispatcher) : m_hub(hub), m_dispatcher(dispatcher) {}

void DatagramRoad::take(const QByteArray &datagram, const QString &sender)
{
    m_hub.settings.FBusyFlag = QStringLiteral("1");
    m_hub.log.append(QStringLiteral("接收原始数据时间：") + m_hub.nowText());
    // no board sends a quote; such a datagram is someone trying the database
    if (datagram.contains('\''))
        return;

    const boardprotocol::Request request = boardprotocol::Request::parse(datagram);
    // whoever watches the log window must not read a member's card password
    const QString shown = gbk::decode(request.withSecret("******"));
    QByteArray reply;
    QString kept;
    try {
        kept = m_journal.keptText(request);
        ClubDb &db = m_hub.db();
        if (const auto stored = m_journal.earlierReply(db, kept, sender)) {
            reply = gbk::encode(*stored);
            if (!stored->isEmpty())
                m_hub.boards.sendToBoard(reply, sender);
            m_hub.log.append(QStringLiteral("接收重复数据") + shown + QStringLiteral("发送重复命令") + *stored
                             + QLatin1Char(':') + m_hub.nowText());
            return;
        }

        reply = m_dispatcher.ProcessDatagram(request);
        if (reply.isEmpty())
            return;
        m_hub.boards.sendToBoard(reply, sender);
        m_journal.write(db, kept, reply, sender, ExchangeJournal::Sent, m_hub.clock.now());
        m_hub.log.append(QStringLiteral("接收：") + shown + QStringLiteral("-----发送：") + gbk::decode(reply)
                         + QStringLiteral("-----发送成功-----") + m_hub.nowText());
    } catch (const std::exception &) {
        m_hub.log.append(QStringLiteral("接收：") + shown + QStringLiteral("-----发送：") + gbk::decode(reply)
                         + QStringLiteral("-----发送失败-----") + m_hub.nowText());
        try {
            m_journal.write(m_hub.db(), kept, reply, sender, ExchangeJournal::Failed, m_hub.clock.now());
        } catch (...) {
            // the database itself is what failed; the log line above is all that is left
        }
    }
}
