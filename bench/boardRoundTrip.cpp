// How the board road holds up as a board sees it: the real collector with its log window,
// measured with the same tight client as a bare UDP echo that answers with a reply of the same
// shape, in one run. Loads: one board one request at a time, 20 and 100 boards with 4 requests
// each in flight; on a fresh database and on one whose journal holds 10^6 rows; on SQLite and,
// when CLUB_TEST_MARIADB names a server, on MariaDB. Measured, never asserted.
//
//   bench_boardroundtrip [--requests N] [--journal N] [--soak N] [--engine sqlite|mariadb|both]
#include "benchOptions.h"
#include "boardClient.h"
#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "iniFile.h"
#include "scriptedPrompter.h"
#include "tfmmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock_ = benchboard::Clock;

struct Figures
{
    double perSec = 0;
    double p50us = 0;
    double p99us = 0;
    long lost = 0;
};

// One board keeping `inFlight` requests under way.
void runBoard(int index, quint16 target, quint16 boardPort, int requests, int inFlight,
              const std::function<std::string(int board, int seq)> &datagram, std::vector<double> &latencies, long &lost,
              bool timed)
{
    benchboard::BoardSocket board(index, boardPort);
    if (!board.bound()) {
        lost = requests;
        return;
    }
    std::deque<Clock_::time_point> sentAt;
    int sent = 0, received = 0;
    auto sendOne = [&] {
        sentAt.push_back(Clock_::now());
        board.send(target, datagram(index, sent));
        ++sent;
    };
    while (sent < std::min(inFlight, requests))
        sendOne();
    std::string answer;
    while (received < requests) {
        if (!board.receive(answer, 3000))
            break; // what has not come by now is lost
        // answers come in the order of the requests: the collector takes one board's datagrams in turn
        if (timed)
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock_::now() - sentAt.front()).count());
        sentAt.pop_front();
        ++received;
        if (sent < requests)
            sendOne();
    }
    lost = requests - received;
}

// Untimed loads (the soak) keep no figure per request, so that the process's size is the
// collector's and not the bench's own.
Figures runLoad(quint16 target, quint16 boardPort, int boards, int inFlight, int total,
                const std::function<std::string(int, int)> &datagram, bool timed = true)
{
    std::vector<std::vector<double>> latencies(boards);
    std::vector<long> lost(boards, 0);
    std::vector<std::thread> threads;
    const auto start = Clock_::now();
    for (int b = 0; b < boards; ++b)
        threads.emplace_back(runBoard, b, target, boardPort, total / boards, inFlight, std::cref(datagram),
                             std::ref(latencies[b]), std::ref(lost[b]), timed);
    for (std::thread &t : threads)
        t.join();
    const double secs = std::chrono::duration<double>(Clock_::now() - start).count();
    std::vector<double> all;
    Figures f;
    for (int b = 0; b < boards; ++b) {
        all.insert(all.end(), latencies[b].begin(), latencies[b].end());
        f.lost += lost[b];
    }
    const long answered = static_cast<long>(total / boards) * boards - f.lost;
    f.perSec = static_cast<double>(answered) / secs;
    if (all.empty())
        return f;
    std::sort(all.begin(), all.end());
    f.p50us = all[all.size() / 2];
    f.p99us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return f;
}

// The bare echo: answers every datagram with the head of the request and a reply body of the
// collector's size, to the board port of the sender's address.
class Echo
{
public:
    explicit Echo(quint16 boardPort) : m_boardPort(boardPort)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        // the same receive buffer as the collector's, so a burst is measured alike
        const int buffer = 4 * 1024 * 1024;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
        sockaddr_in me{};
        me.sin_family = AF_INET;
        me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&me), sizeof me);
        socklen_t len = sizeof me;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&me), &len);
        m_port = ntohs(me.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Echo()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }

private:
    void run()
    {
        char in[2048];
        std::string body(236, '\xa1');
        pollfd p{m_fd, POLLIN, 0};
        while (!m_stop) {
            if (::poll(&p, 1, 100) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, in, sizeof in, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0)
                continue;
            std::string reply(in, static_cast<size_t>(std::min<ssize_t>(n, 11)));
            reply += body;
            from.sin_port = htons(m_boardPort);
            ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
        }
    }
    quint16 m_boardPort;
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// the bench's board codes start with a letter: no demo room's code does
constexpr int FirstRoomCode = 10 * 36 * 36;

// Board codes of three characters for the bench's rooms, so that every seat call comes from a
// room without a waiting call and writes its row.
std::string roomCode(int n)
{
    // digits and capitals only: the server compares board codes without regard to case
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s(3, '0');
    for (int i = 2; i >= 0; --i) {
        s[static_cast<size_t>(i)] = digits[n % 36];
        n /= 36;
    }
    return s;
}

void addRooms(ClubDb &db, int rooms)
{
    Transaction unit(db);
    for (int n = 0; n < rooms; ++n)
        db.ExecSql(QStringLiteral("insert into zy_room (froomname, fh, fip, flc, fstate) values (?, ?, ?, ?, ?)"),
                   {QStringLiteral("B%1").arg(n), QString::fromStdString(roomCode(n + FirstRoomCode)), QStringLiteral("127.0.0.10"),
                    QStringLiteral("9"), QStringLiteral("空闲")});
    unit.commit();
}

void fillJournal(ClubDb &db, int rows)
{
    // one row in a hundred from the asking board, all older than the repeat window
    if (db.engine() == Engine::SQLite)
        db.ExecSql(QStringLiteral(
            "insert into zy_cmdata (fjscode, ffscode, fip, fdatetime, fstate) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
            "select '601#3#12#0#old' || i || '#', 'reply', case when i % 100 = 0 then '127.0.0.10' else '127.0.1.' || (i % 200) end, "
            "datetime('now', 'localtime', '-' || (120 + i % 86400) || ' seconds'), '发送成功' from n"),
                   {rows});
    else {
        db.ExecSql(QStringLiteral("set session max_recursive_iterations = ?"), {rows + 10});
        db.ExecSql(QStringLiteral(
            "insert into zy_cmdata (fjscode, ffscode, fip, fdatetime, fstate) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
            "select concat('601#3#12#0#old', i, '#'), 'reply', if(i % 100 = 0, '127.0.0.10', concat('127.0.1.', i % 200)), "
            "now() - interval (120 + i % 86400) second, '发送成功' from n"),
                   {rows});
    }
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

struct Setup
{
    QString name;
    QString connectString; // for the collector
};

// The engine's durable floor: one row committed after another on a file of its own beside the
// club's, with the club's settings (WAL, every commit on the disk before it returns). No board
// that waits for each answer is answered faster than this; a figure of the road reads best
// as its share of this one, measured in the same run, since the disk's pace varies.
double sqliteDurableFloor(const QString &file, int commits)
{
    sqlite3 *raw = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        return 0;
    }
    sqlite3_exec(raw, "pragma journal_mode=wal", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "pragma synchronous=full", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "create table if not exists floor (fid integer primary key, ftext text)", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(raw, "insert into floor (ftext) values (?)", -1, &insert, nullptr);
    const auto start = Clock_::now();
    int done = 0;
    for (; insert && done < commits; ++done) {
        sqlite3_exec(raw, "begin", nullptr, nullptr, nullptr);
        sqlite3_bind_int(insert, 1, done);
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE || sqlite3_exec(raw, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
            break;
    }
    const double secs = std::chrono::duration<double>(Clock_::now() - start).count();
    sqlite3_finalize(insert);
    sqlite3_close(raw);
    return done == commits && secs > 0 ? done / secs : 0;
}

void print(const char *what, const Figures &f, const Figures &echo)
{
    printf("  %-44s %9.0f req/s  p50 %8.1f us  p99 %9.1f us  lost %ld   (echo %8.0f req/s, p50 %5.1f us: 1/%.0f)\n", what,
           f.perSec, f.p50us, f.p99us, f.lost, echo.perSec, echo.p50us, f.perSec > 0 ? echo.perSec / f.perSec : 0.0);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int exitCode = 0;
    const BenchOptions options = readBenchOptions(
        argc, argv, QStringLiteral("The board road against a bare UDP echo with the same client."),
        {{QStringLiteral("requests"), QStringLiteral("Requests per load"), 4000, 100},
         {QStringLiteral("soak"), QStringLiteral("Requests for the memory figure (0: none)"), 0, 0},
         {QStringLiteral("journal"), QStringLiteral("Rows of the filled journal"), 1000000, 0}},
        exitCode);
    if (exitCode >= 0)
        return exitCode;
    QApplication app(argc, argv);
    const int requests = options.number(QStringLiteral("requests"));
    // every seat call of a run comes from a room of its own, and three characters hold so many
    if (requests * 6 + 10 > 36 * 36 * 36 - FirstRoomCode) {
        fprintf(stderr, "--requests takes at most %d: the seat calls would run out of board codes\n",
                (36 * 36 * 36 - FirstRoomCode - 10) / 6);
        return 2;
    }
    const int soak = options.number(QStringLiteral("soak"));
    const int journalRows = options.number(QStringLiteral("journal"));

    const quint16 boardPort = benchboard::freeBoardPort();

    // the echo's figures, once, with the same client and loads
    Echo echo(boardPort);
    auto code12 = [](int, int seq) { return "601#3#12#0#" + std::to_string(seq) + "#"; };
    const Figures echo1 = runLoad(echo.port(), boardPort, 1, 1, requests, code12);
    const Figures echo20 = runLoad(echo.port(), boardPort, 20, 4, requests * 5, code12);
    const Figures echo100 = runLoad(echo.port(), boardPort, 100, 4, requests * 5, code12);

    QList<Setup> setups;
    QTemporaryDir dir;
    SystemClock clock;
    if (options.sqlite) {
        const QString file = dir.filePath(QStringLiteral("club.db"));
        QFile(file).open(QIODevice::WriteOnly);
        setups.append({QStringLiteral("SQLite"), QStringLiteral("Provider=SQLite;Data Source=") + file});
    }
    const QString server = options.server;
    QString mariaDatabase;
    if (options.mariadb) {
        mariaDatabase = QStringLiteral("clubbench_%1").arg(QCoreApplication::applicationPid());
        auto admin = ClubDb::open(server, dir.path(), clock, QStringLiteral("MariaDB"));
        admin->ExecSql(QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_general_ci").arg(mariaDatabase));
        setups.append({QStringLiteral("MariaDB"), server + QStringLiteral(";Database=") + mariaDatabase});
    }

    printf("bare UDP echo, same client: 1 board %.0f req/s p50 %.1f us; 20x4 %.0f req/s; 100x4 %.0f req/s, lost %ld\n",
           echo1.perSec, echo1.p50us, echo20.perSec, echo100.perSec, echo100.lost);
    for (const Setup &s : setups) {
        // every seat call of the run from a room of its own
        const int rooms = requests * 6 + 10;
        {
            auto db = ClubDb::open(s.connectString, dir.path(), clock, QStringLiteral("MariaDB"));
            clubschema::load(*db, true);
            addRooms(*db, rooms);
        }
        IniFile ini(dir.filePath(s.name + QStringLiteral(".ini")));
        ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), s.connectString);
        ini.write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));
        ScriptedPrompter prompter;
        CollectorPorts ports;
        ports.listenAddress = QHostAddress::LocalHost;
        ports.listenPort = 0;
        ports.boardPort = boardPort;
        Tfmmain window(clock, ports, &prompter);
        if (!window.FormCreate(ini)) {
            printf("%s: the collector did not start\n", qPrintable(s.name));
            continue;
        }
        window.showMaximized();
        const quint16 target = window.hub().boundPort();
        if (s.name == QLatin1String("SQLite"))
            printf("SQLite durable floor: %.0f commits/s (one row a commit, one after another, WAL, synchronous=full)\n",
                   sqliteDurableFloor(dir.filePath(QStringLiteral("floor.db")), requests));

        // the collector runs on this thread's event loop, the boards on their own
        auto measure = [&](int boards, int inFlight, int total, const std::function<std::string(int, int)> &d,
                           bool timed = true) {
            Figures f;
            benchboard::runBesideEventLoop([&] { f = runLoad(target, boardPort, boards, inFlight, total, d, timed); });
            return f;
        };
        std::atomic<int> nextRoom{0};
        auto seatCall = [&](int, int) { return roomCode(FirstRoomCode + nextRoom++ % rooms) + "#3#20#0#1#"; };
        const int seatCalls100 = requests * 2;
        int round = 0;
        auto fresh12 = [&round](int board, int seq) {
            return "601#3#12#0#" + std::to_string(round) + "-" + std::to_string(board) + "-" + std::to_string(seq) + "#";
        };

        for (const bool filled : {false, true}) {
            if (filled) {
                auto db = ClubDb::open(s.connectString, dir.path(), clock, QStringLiteral("MariaDB"));
                QElapsedTimer t;
                t.start();
                fillJournal(*db, journalRows);
                printf("%s: journal filled with %d rows in %.1f s\n", qPrintable(s.name), journalRows, t.elapsed() / 1000.0);
            }
            printf("%s, %s journal:\n", qPrintable(s.name), filled ? "filled" : "fresh");
            ++round;
            print("code 12, 1 board, one at a time", measure(1, 1, requests, fresh12), echo1);
            print("code 20 writing a row, 1 board, one at a time", measure(1, 1, requests, seatCall), echo1);
            ++round;
            print("code 12, 20 boards x 4 in flight", measure(20, 4, requests * 5, fresh12), echo20);
            ++round;
            print("code 12, 100 boards x 4 in flight", measure(100, 4, requests * 5, fresh12), echo100);
            print("code 20, 100 boards x 4 in flight", measure(100, 4, seatCalls100, seatCall), echo100);
        }
        if (soak > 0) {
            ++round;
            const Figures f = measure(20, 4, soak, fresh12, false);
            printf("%s: %d requests at %.0f req/s, lost %ld; the process holds %.1f MB\n", qPrintable(s.name), soak, f.perSec,
                   f.lost, residentKb() / 1024.0);
        }
    }
    if (!mariaDatabase.isEmpty()) {
        auto admin = ClubDb::open(server, dir.path(), clock, QStringLiteral("MariaDB"));
        admin->ExecSql(QStringLiteral("drop database `%1`").arg(mariaDatabase));
    }
    return 0;
}
