#include "collector.h"

#include "boardProtocol.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "clubStartup.h"
#include "coreLog.h"
#include "iniFile.h"
#include "prompter.h"
#include "textChecks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#endif

namespace {
// When the kernel took the last datagram read from the socket, in milliseconds since the epoch;
// 0 where it cannot tell. The first call on a socket starts the stamping and tells nothing.
qint64 kernelStampMs(qintptr socket)
{
#ifdef Q_OS_LINUX
    // Not SO_TIMESTAMP: with it the kernel hands the stamp only to recvmsg, never to this call.
    timeval stamp{};
    if (::ioctl(static_cast<int>(socket), SIOCGSTAMP, &stamp) == 0)
        return qint64(stamp.tv_sec) * 1000 + stamp.tv_usec / 1000;
#else
    Q_UNUSED(socket);
#endif
    return 0;
}
} // namespace

// The board maintenance sends from the collection port while collection is off: the boards
// know the collector by it. What the boards send meanwhile is dropped unanswered.
class Collector::SecondSocket final : public MaintenanceSocket
{
public:
    explicit SecondSocket(Collector &hub) : m_hub(hub) {}

    void stopCollection() override
    {
        m_hub.IdUDPServer1->close();
        m_hub.Timer2.stop();
    }

    void openSecondSocket() override
    {
        QUdpSocket *socket = m_hub.IdUDPServer2;
        if (socket->state() == QAbstractSocket::BoundState)
            return;
        if (!socket->bind(m_hub.m_ports.listenAddress, m_hub.m_ports.listenPort, QAbstractSocket::DontShareAddress))
            throw m_hub.portTaken(*socket);
    }

    void sendToBoard(const QByteArray &datagram, const QString &address) override
    {
        if (!isDottedIPv4(address))
            throw ClubError(QStringLiteral("\"%1\" is not a board address").arg(address));
        QUdpSocket *socket = m_hub.IdUDPServer2;
        if (socket->writeDatagram(datagram, QHostAddress(address), m_hub.m_ports.boardPort) != datagram.size())
            throw ClubError(QStringLiteral("Sending to %1 failed: %2").arg(address, socket->errorString()));
    }

private:
    Collector &m_hub;
};

Collector::Collector(const Clock &clock, Prompter &prompter, CoreLog &log, Ports ports, QObject *parent)
    : QObject(parent), IdUDPServer1(new QUdpSocket(this)), IdUDPServer2(new QUdpSocket(this)), m_ports(ports),
      m_context(clock, log, prompter, *this), m_handlers(m_context),
      m_dispatcher(m_handlers, [this](const std::function<void()> &work) { m_context.inRequestUnit(work); }),
      m_road(m_context, m_dispatcher), m_staffStates(m_context), m_boardReminders(m_context), m_shiftSwap(m_context),
      m_secondSocket(std::make_unique<SecondSocket>(*this)), m_maintenance(m_context, *m_secondSocket),
      m_staffOutage(prompter, [this](const QString &line) { m_context.log.append(line); }),
      m_swapOutage(prompter, [this](const QString &line) { m_context.log.append(line); })
{
    Timer1.setInterval(5000);
    Timer2.setInterval(20000);
    Timer3.setInterval(10000);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(&Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
    connect(IdUDPServer1, &QUdpSocket::readyRead, this, &Collector::readDatagrams);
    // The maintenance socket listens only to keep its port; what it receives is dropped.
    connect(IdUDPServer2, &QUdpSocket::readyRead, this, [this] {
        while (IdUDPServer2->hasPendingDatagrams())
            IdUDPServer2->readDatagram(nullptr, 0);
    });
    Timer3.start(); // the shift swap runs from the window's creation
    m_context.staffTick = [this] { m_staffStates.run(); };
}

Collector::~Collector() = default;

bool Collector::FormCreate(const IniFile &ini)
{
    m_context.iniPath = QFileInfo(ini.path()).absoluteFilePath();
    // The boards wait 3 s for an answer and the window must not freeze: a frozen server or a
    // held file is waited for only as long as a window waits, and one room's unit locks no other
    // room's rows.
    auto db = clubstartup::openClubDatabase(ini, m_context.clock, m_context.prompter, QStringLiteral("SQLOLEDB"),
                                            [](ConnectionSpec &spec) {
                                                clubstartup::deskWaits(spec);
                                                spec.readCommitted = true;
                                            });
    if (!db) {
        failStartup({}, {});
        return false;
    }
    m_context.setDb(std::move(db));
    clubschema::reportMissingIndexes(m_context.db(), [this](const QString &line) { m_context.log.append(line); });
    if (const QString warning = clubstartup::cannotWriteWarning(m_context.db()); !warning.isEmpty())
        m_context.log.append(warning);
    try {
        HubSettings &settings = m_context.settings;
        ClubDb &d = m_context.db();
        settings.readStartKeys(ini);
        settings.fczpb = d.GetSqlValue(QStringLiteral("select fczpb from zy_dm ")) == QStringLiteral("是") ? QStringLiteral("1")
                                                                                                          : QStringLiteral("0");
        settings.readReminderKeys(ini);
        settings.flzgz = d.GetSqlValue(QStringLiteral("select flzgz from zy_dm"));
        settings.fkfsb = d.GetSqlValue(QStringLiteral("select fkfsb from zy_dm"));
        settings.fhxm = d.GetSqlValue(QStringLiteral("select fhxm from zy_dm"));
    } catch (const std::exception &e) {
        failStartup(clubstartup::reasonForOperator(e), QString::fromUtf8(e.what()));
        return false;
    }
    try {
        if (m_context.settings.autocj == QLatin1String("1"))
            Button3Click();
    } catch (const std::exception &e) {
        failStartup(QString::fromUtf8(e.what()), QString::fromUtf8(e.what()));
        return false;
    }
    Button5Click();
    m_started = true;
    return true;
}

ClubError Collector::portTaken(const QUdpSocket &socket) const
{
    // Qt's reason is for whoever set the workstation up; the operator reads the club's words.
    qWarning("%s: cannot bind UDP port %u: %s", qUtf8Printable(QCoreApplication::applicationName()), unsigned(m_ports.listenPort),
             qUtf8Printable(socket.errorString()));
    return ClubError(QStringLiteral("端口 %1 已被占用（另一个数据采集程序可能正在运行）").arg(m_ports.listenPort));
}

void Collector::failStartup(const QString &reason, const QString &detail)
{
    Timer1.stop();
    Timer2.stop();
    IdUDPServer1->close();
    IdUDPServer2->close();
    m_context.closeDb();
    if (!reason.isEmpty())
        clubstartup::showStartupFailure(m_context.prompter, reason, detail);
}

void Collector::Button3Click()
{
    if (IdUDPServer2->state() != QAbstractSocket::UnconnectedState)
        IdUDPServer2->close();
    if (IdUDPServer1->state() != QAbstractSocket::BoundState) {
        // Exclusive: a second collector on this workstation must fail, not share the boards.
        if (!IdUDPServer1->bind(m_ports.listenAddress, m_ports.listenPort, QAbstractSocket::DontShareAddress))
            throw portTaken(*IdUDPServer1);
    }
    enlargeReceiveBuffer();
    kernelStampMs(IdUDPServer1->socketDescriptor()); // the kernel stamps what comes from now on
    Timer2.start();
    m_context.log.append(QStringLiteral("数据采集已开启"));
}

void Collector::Button2Click()
{
    IdUDPServer1->close();
    Timer2.stop();
    m_context.log.append(QStringLiteral("数据采集关闭"));
}

void Collector::Button5Click()
{
    Timer1.start();
    m_context.log.append(QStringLiteral("开启技师自动下班以及自动圈牌"));
    if (m_context.settings.autolp == QLatin1String("1"))
        m_context.log.append(QStringLiteral("开启缺技师时系统自动安排技师"));
}

std::optional<ClubDb::AnswerBy> Collector::windowWait()
{
    // a tick holds the window (and the boards' datagrams) no longer than a window waits for the
    // database, a reconnect included
    if (!m_context.hasDb())
        return std::nullopt;
    return std::make_optional<ClubDb::AnswerBy>(m_context.db(), QDeadlineTimer(ConnectionSpec::DeskWaitSeconds * 1000));
}

void Collector::runTick(QTimer &timer, bool onAfterError, const std::function<void()> &work, OutageNotice &outage)
{
    timer.stop();
    try {
        // a collector whose start-up failed is about to end: its ticks do nothing
        const auto bounded = windowWait();
        if (m_started)
            work();
    } catch (const std::exception &) {
        if (onAfterError)
            timer.start();
        outage.failed(std::current_exception());
        return;
    }
    if (m_started)
        outage.answered();
    timer.start();
}

void Collector::Timer1Timer()
{
    runTick(Timer1, true, [this] {
        // from the timer the tick is a unit of its own: a restarted server is reopened for it
        m_context.db().runUnit([this] { m_staffStates.run(); });
    }, m_staffOutage);
}

void Collector::Timer2Timer()
{
    Timer2.stop();
    try {
        const auto bounded = windowWait();
        m_boardReminders.run();
    } catch (...) {
        // the board pass drops its errors; the next tick tries again
    }
    Timer2.start();
}

void Collector::Timer3Timer()
{
    // A swap that failed (nothing of it stays) waits for the operator: the timer stays off until
    // the collector starts again. One its settings hold back is told and tried again at the next
    // tick. The swap's statements run as a unit of their own that reopens a restarted server;
    // ticks that swap nothing never touch the database, so a server that is away then cannot
    // stop the timer.
    runTick(Timer3, false, [this] { m_shiftSwap.run(); }, m_swapOutage);
}

void Collector::enlargeReceiveBuffer()
{
    // A whole floor of boards answering a door-lamp round at once must not overflow the
    // kernel's queue while a batch is being committed.
    IdUDPServer1->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
#ifdef SO_RCVBUFFORCE
    // the kernel caps the size above at net.core.rmem_max; a collector running as root may
    // go past it
    if (IdUDPServer1->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt() < ReceiveBufferBytes) {
        const int bytes = ReceiveBufferBytes;
        ::setsockopt(static_cast<int>(IdUDPServer1->socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes);
    }
#endif
}

bool Collector::collecting() const
{
    return IdUDPServer1->state() == QAbstractSocket::BoundState && Timer2.isActive();
}

quint16 Collector::boundPort() const
{
    return IdUDPServer1->localPort();
}

void Collector::sendToBoard(const QByteArray &datagram, const QString &address)
{
    if (!isDottedIPv4(address))
        throw ClubError(QStringLiteral("\"%1\" is not a board address").arg(address));
    if (IdUDPServer1->writeDatagram(datagram, QHostAddress(address), m_ports.boardPort) != datagram.size())
        throw ClubError(QStringLiteral("Sending to %1 failed: %2").arg(address, IdUDPServer1->errorString()));
}

void Collector::readDatagrams()
{
    // What already waits in the socket is carried out together and committed once; a quiet
    // socket gives batches of one.
    while (IdUDPServer1->hasPendingDatagrams()) {
        QList<DatagramRoad::Incoming> batch;
        while (batch.size() < MaxBatch && IdUDPServer1->hasPendingDatagrams()) {
            if (IdUDPServer1->pendingDatagramSize() > boardprotocol::MaxDatagramBytes) {
                IdUDPServer1->readDatagram(nullptr, 0); // not a board's: dropped unseen
                continue;
            }
            const QNetworkDatagram d = IdUDPServer1->receiveDatagram();
            if (!d.isValid())
                break;
            // A collector held up (a frozen process, a long batch) reads what waited meanwhile;
            // its board has been waiting since the datagram came.
            const qint64 stamp = kernelStampMs(IdUDPServer1->socketDescriptor());
            const qint64 ageMs = stamp > 0 ? std::max<qint64>(0, QDateTime::currentMSecsSinceEpoch() - stamp) : 0;
            bool ok = false;
            const quint32 v4 = d.senderAddress().toIPv4Address(&ok);
            batch.append({d.data(), ok ? QHostAddress(v4).toString() : d.senderAddress().toString(), ageMs});
        }
        if (batch.isEmpty())
            break;
        m_road.take(batch);
        for (qsizetype i = 0; i < batch.size(); ++i)
            emit datagramHandled();
    }
}
