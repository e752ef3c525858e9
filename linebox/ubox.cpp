#include "ubox.h"

#include "lineboxWire.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A box that takes longer than this to greet us is not answering.
constexpr auto GreetingWait = 2000ms;
constexpr std::int32_t UnpluggedEvent = 2;
constexpr std::int32_t KeyEvent = 22;

// One opening of the box: the connection, the pipe that wakes the reader when the program
// closes the box, and the reader thread that reports the events.
struct Session
{
    int sock = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::string pending;              // what arrived with the box's greeting
    std::atomic<bool> stopping{false};
    std::atomic<bool> alive{true};    // false once the box has gone away
    std::thread reader;

    ~Session()
    {
        for (int fd : {sock, wakeRead, wakeWrite})
            if (fd >= 0)
                ::close(fd);
    }
};

struct Library
{
    std::mutex mutex;                 // one open or close at a time
    std::atomic<UboxEventProc> callback{nullptr};
    std::shared_ptr<Session> session;

    ~Library() { stop(); }

    // Ends the session and waits for its reader. The reader never takes the mutex, so a close
    // that waits here cannot deadlock with a callback that is running.
    void stop()
    {
        std::shared_ptr<Session> s = std::move(session);
        if (!s)
            return;
        s->stopping = true;
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(s->wakeWrite, &wake, 1);
        if (s->reader.joinable())
            s->reader.join();
    }
};

Library &library()
{
    static Library lib;
    return lib;
}

// The session whose reader runs on this thread, so that a callback may close the box.
thread_local Session *readerSession = nullptr;

void deliver(Session &s, const linebox::WireEvent &event)
{
    if (s.stopping)
        return;
    const UboxEventProc callback = library().callback.load();
    if (!callback)
        return;
    std::string text1, text2;
    std::intptr_t param1 = 0, param2 = 0;
    if (event.id == KeyEvent) {
        if (!event.texts.empty() && !event.texts[0].empty())
            param1 = static_cast<unsigned char>(event.texts[0][0]);
    } else if (!event.texts.empty()) {
        text1 = event.texts[0];
        text2 = event.texts.size() > 1 ? event.texts[1] : std::string();
        param1 = reinterpret_cast<std::intptr_t>(text1.c_str());
        param2 = reinterpret_cast<std::intptr_t>(text2.c_str());
    }
    try {
        callback(0, event.id, param1, param2, 0, 0);
    } catch (...) {
        // A program's error never stops the reporting of the next event.
    }
}

void readEvents(Session &s)
{
    readerSession = &s;
    std::string buffer = std::move(s.pending);
    bool dropping = false; // inside a line too long to be an event
    for (;;) {
        for (std::size_t lf; !s.stopping && (lf = buffer.find('\n')) != std::string::npos;) {
            const std::string line = buffer.substr(0, lf);
            buffer.erase(0, lf + 1);
            if (dropping) {
                dropping = false;
                continue;
            }
            if (const auto event = linebox::parseEvent(line))
                deliver(s, *event);
        }
        if (s.stopping)
            return;
        if (buffer.size() > linebox::MaxLineBytes) {
            buffer.clear();
            dropping = true;
        }
        pollfd fds[2] = {{s.sock, POLLIN, 0}, {s.wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            return; // closed by the program: the box is still there
        char chunk[1024];
        const ssize_t got = ::recv(s.sock, chunk, sizeof chunk, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
    // The box went away, as when it is pulled out of the workstation.
    s.alive = false;
    deliver(s, {UnpluggedEvent, {}});
}

bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Connects to the box and waits for its greeting; -1 when no box answers.
int connectToBox(std::string *pending)
{
    const std::string path = linebox::socketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const auto fail = [fd] { ::close(fd); return -1; };
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail();
    if (!sendAll(fd, std::string(linebox::ListenLine) + '\n'))
        return fail();

    const auto deadline = std::chrono::steady_clock::now() + GreetingWait;
    std::string received;
    for (;;) {
        if (const std::size_t lf = received.find('\n'); lf != std::string::npos) {
            if (received.compare(0, lf, linebox::ReadyLine) != 0)
                return fail();
            *pending = received.substr(lf + 1);
            return fd;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || received.size() > linebox::MaxLineBytes)
            return fail();
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return fail();
        char chunk[256];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return fail();
        received.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace

extern "C" int32_t ubox_open(UboxEventProc callback, intptr_t)
{
    if (!callback)
        return UBOX_BAD_CALLBACK;
    if (Session *own = readerSession) {
        // Opened again from inside a callback: the reader cannot wait for itself, so it goes on
        // reporting, to the new callback, unless it is ending.
        if (own->stopping || !own->alive)
            return UBOX_NO_DEVICE;
        library().callback = callback;
        return 1;
    }
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    if (lib.session && lib.session->alive && !lib.session->stopping) {
        lib.callback = callback;
        return 1;
    }
    lib.stop();

    auto s = std::make_shared<Session>();
    s->sock = connectToBox(&s->pending);
    if (s->sock < 0)
        return UBOX_NO_DEVICE;
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0)
        return UBOX_NO_DEVICE;
    s->wakeRead = wake[0];
    s->wakeWrite = wake[1];
    lib.callback = callback;
    s->reader = std::thread([session = s.get()] { readEvents(*session); });
    lib.session = std::move(s);
    return 1;
}

extern "C" void ubox_close(void)
{
    if (Session *own = readerSession) {
        // Closed from inside a callback: the reader ends when the callback returns; the next
        // open or close waits for it.
        own->stopping = true;
        return;
    }
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    lib.stop();
}
