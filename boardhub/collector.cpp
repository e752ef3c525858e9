#include "collector.h"

#include "boardProtocol.h"
#include "clock.h"
#include "clubDb.h"
#include "gbk.h"
#include "hubLog.h"
#include "iniFile.h"
#include "prompter.h"
#include "timeText.h"

#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUdpSocket>
#include <array>

namespace {
constexpr int LogLimit = 5000;
const QString Sent = QStringLiteral("发送成功");
const QString Failed = QStringLiteral("发送失败");

// Where a member checkout (code 09) carries the card password, field 4: {start, length} in the
// datagram, length 0 when it carries none. The rest of an unclosed payload counts as the field.
QPair<qsizetype, qsizetype> checkoutPassword(const QByteArray &datagram)
{
    const boardprotocol::Request r = boardprotocol::Request::parse(datagram);
    if (r.code != "09")
        return {0, 0};
    qsizetype at = datagram.size() - r.payload.size();
    for (int field = 1; field < 4; ++field) {
        const qsizetype end = datagram.indexOf('#', at);
        if (end < 0)
            return {0, 0};
        at = end + 1;
    }
    const qsizetype end = datagram.indexOf('#', at);
    return {at, (end < 0 ? datagram.size() : end) - at};
}

// Whoever watches the log window must not read a member's card password.
QString logText(const QByteArray &datagram)
{
    const auto [at, length] = checkoutPassword(datagram);
    QByteArray shown = datagram;
    if (length > 0)
        shown.replace(at, length, "******");
    return gbk::decode(shown);
}

// The journal does not keep the password either, but a keyed digest of it: a board's repeat of
// the same request still finds its stored answer, a request with another password does not.
// The key lives as long as this collector; a repeat that crosses a restart is carried out anew.
QString journalText(const QByteArray &datagram)
{
    const auto [at, length] = checkoutPassword(datagram);
    if (length == 0)
        return gbk::decode(datagram);
    static const QByteArray key = [] {
        std::array<quint32, 8> words;
        QRandomGenerator::system()->generate(words.begin(), words.end());
        return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words));
    }();
    const QByteArray digest =
        QMessageAuthenticationCode::hash(datagram.mid(at, length), key, QCryptographicHash::Sha256).toHex().left(16);
    const QByteArray masked = "******" + digest;
    QByteArray kept = datagram;
    kept.replace(at, length, masked);
    return gbk::decode(kept);
}
} // namespace

Collector::Collector(const Clock &clock, Prompter &prompter, HubLog &log, Ports ports, QObject *parent)
    : QObject(parent), IdUDPServer1(new QUdpSocket(this)), IdUDPServer2(new QUdpSocket(this)), m_clock(clock),
      m_prompter(prompter), m_log(log), m_ports(ports), m_handlers(*this),
      m_dispatcher(m_handlers, [this](const std::function<void()> &work) { inRequestUnit(work); })
{
    Timer1.setInterval(5000);
    Timer2.setInterval(20000);
    Timer3.setInterval(10000);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        try {
            Timer1Timer();
        } catch (const std::exception &e) {
            showTickError(e);
        }
    });
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(&Timer3, &QTimer::timeout, this, [this] {
        try {
            Timer3Timer();
        } catch (const std::exception &e) {
            showTickError(e);
        }
    });
    connect(IdUDPServer1, &QUdpSocket::readyRead, this, &Collector::readDatagrams);
    // The maintenance socket listens only to keep its port; what it receives is dropped.
    connect(IdUDPServer2, &QUdpSocket::readyRead, this, [this] {
        while (IdUDPServer2->hasPendingDatagrams())
            IdUDPServer2->readDatagram(nullptr, 0);
    });
    Timer3.start(); // the shift swap runs from the window's creation
}

Collector::~Collector() = default;

ClubDb &Collector::db()
{
    if (!m_db)
        throw ClubError(QStringLiteral("The club database is not open"));
    return *m_db;
}

QString Collector::now() const
{
    return timetext::format(m_clock.now());
}

bool Collector::FormCreate(const IniFile &ini)
{
    try {
        if (!gbk::available())
            throw ClubError(QStringLiteral("This Qt build cannot convert GBK text"));
        const QString connectString = ini.read(QStringLiteral("connect"), QStringLiteral("connectstring"));
        if (connectString.trimmed().isEmpty())
            throw ClubError(QStringLiteral("connect.ini (%1) names no club database").arg(ini.path()));
        m_db = ClubDb::open(connectString, QFileInfo(ini.path()).absolutePath(), m_clock, QStringLiteral("SQLOLEDB"));
        settings.readStartKeys(ini);
        settings.fczpb = m_db->GetSqlValue(QStringLiteral("select fczpb from zy_dm ")) == QStringLiteral("是")
                             ? QStringLiteral("1")
                             : QStringLiteral("0");
        settings.readReminderKeys(ini);
        settings.flzgz = m_db->GetSqlValue(QStringLiteral("select flzgz from zy_dm"));
        settings.fkfsb = m_db->GetSqlValue(QStringLiteral("select fkfsb from zy_dm"));
        settings.fhxm = m_db->GetSqlValue(QStringLiteral("select fhxm from zy_dm"));
        if (settings.autocj == QLatin1String("1"))
            Button3Click();
        Button5Click();
        m_started = true;
        return true;
    } catch (const std::exception &e) {
        failStartup(QString::fromUtf8(e.what()));
        return false;
    }
}

void Collector::failStartup(const QString &reason)
{
    Timer1.stop();
    Timer2.stop();
    IdUDPServer1->close();
    IdUDPServer2->close();
    m_db.reset();
    // The operator sees the club's message; the reason goes to the console for whoever set it up.
    qWarning("boardhub: start-up failed: %s", qUtf8Printable(reason));
    m_prompter.ask({QStringLiteral("系统提示"), QStringLiteral("连接数据库失败，请检查连接配置！"), Prompter::Icon::Critical,
                    Prompter::Buttons::OkCancel});
}

void Collector::Button3Click()
{
    if (IdUDPServer2->state() != QAbstractSocket::UnconnectedState)
        IdUDPServer2->close();
    if (IdUDPServer1->state() != QAbstractSocket::BoundState) {
        // Exclusive: a second collector on this workstation must fail, not share the boards.
        if (!IdUDPServer1->bind(m_ports.listenAddress, m_ports.listenPort, QAbstractSocket::DontShareAddress))
            throw ClubError(QStringLiteral("Could not bind socket. Address and port are already in use. (UDP %1: %2)")
                                .arg(m_ports.listenPort)
                                .arg(IdUDPServer1->errorString()));
    }
    Timer2.start();
    m_log.append(QStringLiteral("数据采集已开启"));
}

void Collector::Button2Click()
{
    IdUDPServer1->close();
    Timer2.stop();
    m_log.append(QStringLiteral("数据采集关闭"));
}

void Collector::Button5Click()
{
    Timer1.start();
    m_log.append(QStringLiteral("开启技师自动下班以及自动圈牌"));
    if (settings.autolp == QLatin1String("1"))
        m_log.append(QStringLiteral("开启缺技师时系统自动安排技师"));
}

void Collector::Timer1Timer()
{
    Timer1.stop();
    struct Restart
    {
        QTimer &t;
        ~Restart() { t.start(); }
    } restart{Timer1};
    if (!m_started)
        return;
}

void Collector::Timer2Timer()
{
    Timer2.stop();
    try {
        settings.FBusyFlag = QStringLiteral("0");
    } catch (...) {
        // the board pass drops its errors; the next tick tries again
    }
    Timer2.start();
}

void Collector::Timer3Timer()
{
    Timer3.stop();
    // A collector whose start-up failed is about to end: it must not swap shifts.
    if (!m_started) {
        Timer3.start();
        return;
    }
    const QString hour = m_clock.now().toString(QStringLiteral("HH"));
    if (hour == QLatin1String("00") || hour == QLatin1String("01") || hour == QLatin1String("03")
        || hour == QLatin1String("04")) {
        Timer3.start();
        return;
    }
    Timer3.start(); // only reached without an error
}

void Collector::showTickError(const std::exception &e)
{
    const QString text = QString::fromUtf8(e.what());
    m_prompter.showError(text, [this](const QString &t) { m_log.append(t); });
}

void Collector::inRequestUnit(const std::function<void()> &work)
{
    // a handler that fails leaves no row behind: rolled back before its error reply is built
    Transaction unit(db());
    work();
    unit.commit();
}

bool Collector::collecting() const
{
    return IdUDPServer1->state() == QAbstractSocket::BoundState && Timer2.isActive();
}

quint16 Collector::boundPort() const
{
    return IdUDPServer1->localPort();
}

bool Collector::isDottedIPv4(const QString &text)
{
    static const QRegularExpression dotted(
        QStringLiteral("^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}$"));
    return dotted.match(text).hasMatch();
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
    while (IdUDPServer1->hasPendingDatagrams()) {
        if (IdUDPServer1->pendingDatagramSize() > boardprotocol::MaxDatagramBytes) {
            IdUDPServer1->readDatagram(nullptr, 0); // not a board's: dropped unseen
            continue;
        }
        const QNetworkDatagram d = IdUDPServer1->receiveDatagram();
        if (!d.isValid())
            break;
        bool ok = false;
        const quint32 v4 = d.senderAddress().toIPv4Address(&ok);
        try {
            IdUDPServer1UDPRead(d.data(), ok ? QHostAddress(v4).toString() : d.senderAddress().toString());
        } catch (...) {
            // the listener drops what escapes a datagram and waits for the next one
        }
        emit datagramHandled();
    }
}

void Collector::journal(const QByteArray &datagram, const QByteArray &reply, const QString &sender, const QString &state)
{
    db().ExecSql(QStringLiteral("insert into zy_cmdata(fjscode,ffscode,fip,fdatetime,fstate) values (?,?,?,?,?)"),
                 {journalText(datagram), gbk::decode(reply), sender, db().dialect().dateTimeValue(m_clock.now()), state});
}

void Collector::IdUDPServer1UDPRead(const QByteArray &datagram, const QString &sender)
{
    settings.FBusyFlag = QStringLiteral("1");
    m_log.append(QStringLiteral("接收原始数据时间：") + now());
    if (datagram.contains('\''))
        return;

    const QString text = logText(datagram);
    QByteArray reply;
    try {
        ClubDb &d = db();
        const QString earlier = d.GetSqlValue(
            QStringLiteral("select fid from zy_cmdata where fjscode=? and ")
                + d.dialect().minutesBetween(QStringLiteral("fdatetime"), d.dialect().now())
                + QStringLiteral("<=1 and fstate=? and fip=? order by fid"),
            {journalText(datagram), Sent, sender});
        if (!earlier.isEmpty()) {
            const QString stored = d.GetSqlValue(QStringLiteral("select ffscode from zy_cmdata where fid=?"), {earlier.toLongLong()});
            reply = gbk::encode(stored);
            if (!stored.isEmpty())
                sendToBoard(reply, sender);
            m_log.append(QStringLiteral("接收重复数据") + text + QStringLiteral("发送重复命令") + stored + QLatin1Char(':') + now());
            return;
        }

        reply = m_dispatcher.ProcessDatagram(datagram);
        if (reply.isEmpty())
            return;
        sendToBoard(reply, sender);
        journal(datagram, reply, sender, Sent);
        m_log.append(QStringLiteral("接收：") + text + QStringLiteral("-----发送：") + gbk::decode(reply)
                     + QStringLiteral("-----发送成功-----") + now());
        if (m_log.lineCount() >= LogLimit)
            m_log.clear();
    } catch (const std::exception &) {
        m_log.append(QStringLiteral("接收：") + text + QStringLiteral("-----发送：") + gbk::decode(reply)
                     + QStringLiteral("-----发送失败-----") + now());
        journal(datagram, reply, sender, Failed);
    }
}
