/*
 * Gives the room-board benches a UDP board on its own loopback address plus helpers around it. A
 * BoardSocket sends to the collector's port and waits for the reply on the board port, and ask
 * times that round trip. runBesideEventLoop keeps the collector's Qt loop on the calling thread
 * while the boards run on a second thread. percentile, shownText and isErrorReply reduce the
 * replies to figures and text.
 */
#include "boardClient.h"

#include "gbk.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUdpSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace benchboard {

BoardSocket::BoardSocket(int index, quint16 boardPort)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int reuse = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_port = htons(boardPort);
    // Each board gets address 127.0.0.(index + 10), so index 0 binds 127.0.0.10. SO_REUSEADDR lets
    // every board bind the same port on its own address.
    me.sin_addr.s_addr = htonl(0x7f000000u | static_cast<quint32>(index + 10));
    m_bound = ::bind(m_fd, reinterpret_cast<sockaddr *>(&me), sizeof me) == 0;
}

BoardSocket::~BoardSocket()
{
    ::close(m_fd);
}

void BoardSocket::send(quint16 target, const std::string &datagram)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(target);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
}

bool BoardSocket::receive(std::string &answer, int timeoutMs)
{
    char buffer[2048];
    pollfd p{m_fd, POLLIN, 0};
    // The deadline is fixed once, so datagrams that come back empty and are retried still stay
    // within timeoutMs overall.
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // A poll timeout or error ends the wait with false.
        if (left < 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.assign(buffer, static_cast<size_t>(n));
            return true;
        }
    }
}

double BoardSocket::ask(quint16 target, const std::string &datagram, std::string &answer, int timeoutMs)
{
    // The time counts from before the send, so it is the whole round trip.
    const auto start = Clock::now();
    send(target, datagram);
    if (!receive(answer, timeoutMs)) {
        answer.clear();
        return -1;
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

quint16 freeBoardPort()
{
    QUdpSocket probe;
    // Port 0 lets the system choose; the probe closes on return, which frees the port for the
    // boards to bind.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

void runBesideEventLoop(const std::function<void()> &boards)
{
    std::thread client([&] {
        boards();
        // A queued call runs exit on the application's own thread, inside exec, once the boards
        // are done.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    client.join();
}

double percentile(std::vector<double> &figures, double p)
{
    if (figures.empty())
        return 0;
    std::sort(figures.begin(), figures.end());
    // Nearest rank, rounded: with 5 figures and p 50, 4 × 0.5 + 0.5 = 2.5 gives index 2, the
    // middle one.
    const auto at = static_cast<size_t>(static_cast<double>(figures.size() - 1) * p / 100.0 + 0.5);
    return figures[std::min(at, figures.size() - 1)];
}

QString shownText(const std::string &answer)
{
    if (answer.size() <= 11)
        return {};
    QString text = gbk::decode(QByteArray::fromStdString(answer.substr(11)));
    // The frame ends in '#', so section -2 is the last non-empty field.
    text = text.section(QLatin1Char('#'), -2, -2); // the text is the last field
    while (text.endsWith(QChar(0x3000)))
        text.chop(1);
    return text;
}

bool isErrorReply(const std::string &answer)
{
    return shownText(answer).endsWith(QStringLiteral("号错误"));
}

} // namespace benchboard
