#pragma once

#include "boardProtocol.h"
#include "collector.h"
#include "gbk.h"
#include "memoryLog.h"
#include "iniFile.h"
#include "scriptedPrompter.h"
#include "testDb.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <atomic>
#include <functional>
#include <thread>

// What the board shows: the reply code and the text without its padding ("(none)": no reply).
inline QString shown(const QByteArray &reply)
{
    if (reply.isEmpty())
        return QStringLiteral("(none)");
    QString text = gbk::decode(reply.mid(11));
    text.chop(1);
    while (text.endsWith(QChar(0x3000)))
        text.chop(1);
    return text.replace(QLatin1String(boardprotocol::Fixed), QStringLiteral(" "));
}

// Asks `holds` every 25 ms for about half a minute (from a thread of the test's own, while the
// collector works); true once it holds.
inline bool comesTrue(const std::function<bool()> &holds)
{
    for (int i = 0; i < 1200; ++i) {
        QThread::msleep(25);
        if (holds())
            return true;
    }
    return false;
}

// True while the database server shows its connection `id` held up in a change for a fifth of a
// second or more (waiting for another connection's lock); asked on another connection.
inline bool waitsForLock(ClubDb &db, const QString &id)
{
    return db.GetSqlValue(QStringLiteral("select count(*) from information_schema.processlist where id = ?"
                                         " and state = 'Updating' and time_ms >= 200"),
                          {id})
           != QLatin1String("0");
}

// A collector of the test's own on a club database, collecting on a free loopback port and
// answering to a board socket of its own. Requests go out as real datagrams.
struct LoopbackCollector
{
    LoopbackCollector(const Clock &clock, const QString &ini, const QString &connectString, const QStringList &iniLines)
        : iniPath(ini)
    {
        board.bind(QHostAddress::LocalHost, 0);
        IniFile file(iniPath);
        file.write(QStringLiteral("connect"), QStringLiteral("connectstring"), connectString);
        for (const QString &line : iniLines)
            file.write(QStringLiteral("connect"), line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        CollectorPorts ports;
        ports.listenAddress = QHostAddress::LocalHost;
        ports.listenPort = 0;
        ports.boardPort = board.localPort();
        hub = std::make_unique<Collector>(clock, prompter, log, ports);
        started = hub->FormCreate(file);
    }

    // Sends a datagram from `from` and gives back the reply the board got on its port ("" for none).
    // `leftInSocketMs`: how long the datagram waits in the collector's socket before its event
    // loop runs again (a collector held up).
    QByteArray request(const QByteArray &datagram, quint16 fromPort = 0, int leftInSocketMs = 0)
    {
        QUdpSocket sender;
        sender.bind(QHostAddress::LocalHost, fromPort);
        QSignalSpy handled(hub.get(), &Collector::datagramHandled);
        sender.writeDatagram(datagram, QHostAddress::LocalHost, hub->boundPort());
        if (leftInSocketMs > 0)
            QThread::msleep(leftInSocketMs);
        if (!handled.wait(30000))
            return "(not handled)";
        return takeReply();
    }

    QByteArray takeReply()
    {
        if (!board.hasPendingDatagrams())
            board.waitForReadyRead(200);
        if (!board.hasPendingDatagrams())
            return {};
        QByteArray data(static_cast<int>(board.pendingDatagramSize()), '\0');
        board.readDatagram(data.data(), data.size());
        return data;
    }

    QString iniPath;
    QUdpSocket board;
    MemoryLog log;
    ScriptedPrompter prompter;
    std::unique_ptr<Collector> hub;
    bool started = false;
};

// The fresh club database of a HubFixture, made before its collector.
struct FreshClub
{
    explicit FreshClub(bool demo) : t(demo) {}
    TestDb t;
};

// A collector on a fresh club database.
struct HubFixture : FreshClub, LoopbackCollector
{
    explicit HubFixture(const QStringList &iniLines = {QStringLiteral("autocj=1")}, bool demo = true)
        : FreshClub(demo), LoopbackCollector(t.clock(), t.dir() + QStringLiteral("/connect.ini"), t.connectString(), iniLines)
    {
        if (started)
            setTime(t.clock().now()); // one clock for the workstation and the server
    }

    // The server's clock for the collector's connection and the workstation clock.
    void setTime(const QDateTime &when)
    {
        t.clock().set(when);
        if (t.engine() == Engine::MariaDB)
            hub->db().ExecSql(QStringLiteral("set timestamp = ?"), {when.toSecsSinceEpoch()});
    }

    int journalRows(const QString &state = QString())
    {
        if (state.isEmpty())
            return t.db().GetSqlCount(QStringLiteral("select fid from zy_cmdata"));
        return t.db().GetSqlCount(QStringLiteral("select fid from zy_cmdata where fstate = ?"), {state});
    }
};

// Another workstation on the club database of `f`: `work` runs on a thread of its own, on its own
// connection, in one transaction that is committed when `work` returns. The constructor returns once
// `work` has called `holding()` (it holds what it wrote) or failed.
class OtherWorkstation
{
public:
    using Work = std::function<void(ClubDb &db, const std::function<void()> &holding)>;

    OtherWorkstation(HubFixture &f, const Work &work)
        : m_thread([this, &f, work] {
              try {
                  auto db = ClubDb::open(f.t.connectString(), f.t.dir(), f.t.clock(), QStringLiteral("MariaDB"));
                  Transaction unit(*db);
                  work(*db, [this] { m_holding = true; });
                  unit.commit();
              } catch (const std::exception &e) {
                  m_failed = QString::fromUtf8(e.what());
              }
              m_holding = true;
          })
    {
        while (!m_holding)
            QThread::msleep(10);
    }
    ~OtherWorkstation()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    OtherWorkstation(const OtherWorkstation &) = delete;
    OtherWorkstation &operator=(const OtherWorkstation &) = delete;

    // Waits for the other workstation to end; what went wrong there ("" for nothing).
    QString finished()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_failed;
    }

private:
    std::atomic<bool> m_holding = false;
    QString m_failed;
    std::thread m_thread;
};
