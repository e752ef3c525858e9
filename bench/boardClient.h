#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// What the benches share to play room boards against a real collector on loopback: a board's
// socket, the free board port, the collector's event loop with the boards on a thread of their
// own, and the figures of a list of round trips.
namespace benchboard {

using Clock = std::chrono::steady_clock;

// One board: a UDP socket on its own loopback address and the board port, where the collector
// answers it.
class BoardSocket
{
public:
    // 127.0.0.10 + index
    BoardSocket(int index, quint16 boardPort);
    ~BoardSocket();
    BoardSocket(const BoardSocket &) = delete;
    BoardSocket &operator=(const BoardSocket &) = delete;

    bool bound() const { return m_bound; }
    void send(quint16 target, const std::string &datagram);
    // The next answer, or false when none came within `timeoutMs`.
    bool receive(std::string &answer, int timeoutMs);
    // Sends and waits for the answer; its time in microseconds, or -1 when none came.
    double ask(quint16 target, const std::string &datagram, std::string &answer, int timeoutMs = 10000);

private:
    int m_fd = -1;
    bool m_bound = false;
};

// A free UDP port on loopback for the boards to listen on.
quint16 freeBoardPort();

// Runs `boards` on a thread of their own while this thread runs the collector's event loop;
// back when they are done.
void runBesideEventLoop(const std::function<void()> &boards);

// The p-th percentile (0-100) of the figures, sorted in place; 0 for none.
double percentile(std::vector<double> &figures, double p);

// True when the board was told that its request failed: the code's error reply ("０６号错误").
bool isErrorReply(const std::string &answer);
// The text a board shows, without the reply head, the fields and the padding.
QString shownText(const std::string &answer);

} // namespace benchboard
