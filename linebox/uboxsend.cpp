// uboxsend: the line box on the club's telephone line, for the workstation without one and for
// the tests. `uboxsend serve` is the box; the other commands are what happens on the line.

#include "commandLine.h"
#include "gbk.h"
#include "lineBoxServer.h"
#include "lineboxWire.h"
#include "timeText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The ids the box gives to what happens on the line.
enum LineEventId : std::int32_t {
    // The ids follow the events ubox.h lists for its callback: 21 carries the caller number and
    // the call time as texts, and 22 carries the key as its only text.
    Plugged = 1, Unplugged = 2, Ringing = 11, CallerNumber = 21, KeyPressed = 22, HungUp = 30
};

// A wrong use ends with 2, as with every program of the club; a box that is not there with 1.
constexpr int UsageError = 2;
// Given when the socket cannot be listened on, when the signal pipe cannot be made, or when an
// event sent to the box gets no answer or no "ok".
constexpr int NoBox = 1;

// Self-pipe: the signal handler writes into the write end, and serve watches the read end, so
// quitting happens in the event loop and not inside the handler.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // write is async-signal-safe, unlike any Qt call. The byte's value does not matter: only the
    // read end becoming readable is watched.
    const char c = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &c, 1);
}

// Runs the box until SIGINT or SIGTERM; the programs listening then see it unplugged.
int serve(QCoreApplication &app, const QString &path)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    LineBoxServer box(path, out);
    QString error;
    // On failure, listen fills error, which is printed after the program's name.
    if (!box.listen(&error)) {
        err << "uboxsend: " << error << Qt::endl;
        return NoBox;
    }
    // O_CLOEXEC keeps both ends of the pipe out of any program this process starts.
    if (::pipe2(signalPipe, O_CLOEXEC) != 0) {
        err << "uboxsend: cannot watch for signals" << Qt::endl;
        return NoBox;
    }
    // The handlers are set only once listening succeeded; until then SIGINT and SIGTERM keep their
    // default action. sa_flags stays 0 from the value-initialisation.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    // When the handler's byte arrives, quit makes app.exec return, and box is then destroyed as
    // serve returns.
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    out << "line box at " << path << Qt::endl;
    return app.exec();
}

// One event as given on the command line, with its texts still in Unicode; they are encoded to GBK
// only when sent.
struct Event
{
    std::int32_t id;
    QStringList texts;
};

// Sends the events to the box, one at a time, each once the box has passed the one before on.
int inject(const QString &path, const QList<Event> &events)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Every event is formatted before the box is connected to, so a bad text ends with UsageError
    // and nothing reaches the box.
    QList<std::string> lines;
    for (const Event &e : events) {
        linebox::WireEvent wire{e.id, {}};
        for (const QString &text : e.texts)
            wire.texts.push_back(gbk::encode(text).toStdString());
        const auto line = linebox::formatEvent(wire);
        // An empty result means the line could not be formatted, which the message puts down to a
        // tab, a line break, or more than MaxLineBytes.
        if (!line) {
            err << "uboxsend: a text may hold no tab or line break and an event is at most "
                << linebox::MaxLineBytes << " bytes" << Qt::endl;
            return UsageError;
        }
        lines.append(*line);
    }

    QLocalSocket box;
    box.connectToServer(path);
    if (!box.waitForConnected(2000)) {
        err << "uboxsend: no line box answers at " << path << " (start one with: uboxsend serve)" << Qt::endl;
        return NoBox;
    }
    // Each event waits for its answer before the next is written, so for `call` the ring is passed
    // on before the number.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        box.write(lines[i].data(), static_cast<qint64>(lines[i].size()));
        // A read may bring part of a line only: the loop waits, two seconds at a time, until a
        // whole answer line is in.
        while (!box.canReadLine()) {
            if (!box.waitForReadyRead(2000)) {
                err << "uboxsend: the line box did not answer" << Qt::endl;
                return NoBox;
            }
        }
        // The answer is expected as "ok N", where N is the count printed as programs reached; "ok
        // 2\n" trims to "ok 2", and mid(3) gives "2".
        const QByteArray answer = box.readLine().trimmed();
        if (!answer.startsWith("ok ")) {
            err << "uboxsend: the line box refused event " << events[i].id << Qt::endl;
            return NoBox;
        }
        out << "event " << events[i].id;
        for (const QString &text : events[i].texts)
            out << " \"" << text << '"';
        out << " -> " << answer.mid(3) << " program(s)" << Qt::endl;
    }
    return 0;
}

const char *const Usage =
    "commands:\n"
    "  serve                  be the line box until stopped (SIGINT, SIGTERM)\n"
    "  ring                   the line rings (11)\n"
    "  number NUMBER [TIME]   the caller's number and the call time, now by default (21)\n"
    "  call NUMBER [TIME]     ring, then the caller's number\n"
    "  key KEY                a key pressed: 0-9, *, #, A-D (22)\n"
    "  hangup                 the caller hangs up (30)\n"
    "  plug | unplug          the box is plugged in (1) or pulled out (2)\n"
    "  event ID [TEXT1 [TEXT2]]  any event of the box\n";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("uboxsend"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The club's line box, and the events on its telephone line.\n\n")
                                     + QString::fromLatin1(Usage));
    const QCommandLineOption socketOption(
        {QStringLiteral("s"), QStringLiteral("socket")},
        QStringLiteral("The line box's socket (default: LINEBOX_SOCKET, else $XDG_RUNTIME_DIR/linebox.sock, else /tmp/linebox-<uid>.sock)."),
        QStringLiteral("path"));
    parser.addOption(socketOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What happens on the line (see above)."));
    // A status returned by readToolOptions is taken as the program's exit code.
    if (const auto status = commandline::readToolOptions(parser, QCoreApplication::arguments(), QStringLiteral("uboxsend")))
        return *status;

    // --socket wins over linebox::socketPath(), whose fallbacks the option's help text describes.
    const QString path = parser.isSet(socketOption) ? parser.value(socketOption)
                                                    : QString::fromStdString(linebox::socketPath());
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    // Counts the words after the command: `uboxsend number 1234` gives 1, so the call time
    // defaults to now().
    const qsizetype operands = args.size() - 1;
    const auto usage = [&]() {
        QTextStream(stderr) << "uboxsend: " << (command.isEmpty() ? QStringLiteral("no command") : QStringLiteral("bad use of ") + command)
                            << "\n" << Usage;
        return UsageError;
    };
    const auto now = [] { return timetext::format(QDateTime::currentDateTime()); };

    QList<Event> events;
    if (command == QLatin1String("serve") && operands == 0) {
        return serve(app, path);
    } else if (command == QLatin1String("ring") && operands == 0) {
        events = {{Ringing, {}}};
    } else if ((command == QLatin1String("number") || command == QLatin1String("call")) && (operands == 1 || operands == 2)) {
        if (command == QLatin1String("call"))
            events.append(Event{Ringing, {}});
        events.append(Event{CallerNumber, {args[1], operands == 2 ? args[2] : now()}});
    } else if (command == QLatin1String("key") && operands == 1) {
        const QString key = args[1];
        // Exactly one of the sixteen characters is accepted. The match is case-sensitive, so "a"
        // fails, as does "10" by its length.
        if (key.size() != 1 || !QStringLiteral("0123456789*#ABCD").contains(key))
            return usage();
        events = {{KeyPressed, {key}}};
    } else if (command == QLatin1String("hangup") && operands == 0) {
        events = {{HungUp, {}}};
    } else if (command == QLatin1String("plug") && operands == 0) {
        events = {{Plugged, {}}};
    } else if (command == QLatin1String("unplug") && operands == 0) {
        events = {{Unplugged, {}}};
    } else if (command == QLatin1String("event") && operands >= 1 && operands <= 3) {
        bool ok = false;
        const std::int32_t id = args[1].toInt(&ok);
        if (!ok)
            return usage();
        events = {{id, args.mid(2)}};
    } else {
        return usage();
    }
    return inject(path, events);
}
