// boardsim: stands in for the club's room boards. Sends a request datagram (GBK on the wire)
// from a chosen loopback address to the collector, waits for the answer on the board port of
// that address and prints both; or plays a script of such requests.
#include "commandLine.h"
#include "gbk.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <QUdpSocket>

namespace {

// Settings for one run; main overwrites every field from the parser, whose defaults repeat these,
// so the initialisers only matter to other callers of play.
struct Options
{
    QHostAddress hub{QHostAddress::LocalHost};
    quint16 hubPort = 8080;
    quint16 boardPort = 180;
    QString from = QStringLiteral("127.0.0.11");
    int waitMs = 3000;
    int attempts = 1;
};

// The answer as a person reads it: the padding of full-width blanks shown as a count.
QString readable(const QByteArray &reply)
{
    QString text = gbk::decode(reply);
    // Matches a run of U+3000 directly before a final '#': "OK" plus five blanks plus "#" prints
    // as "OK[5 full-width blanks]#", while a reply not ending in '#' is printed unchanged.
    static const QRegularExpression padding(QStringLiteral("(\\x{3000}+)#$"));
    const auto m = padding.match(text);
    if (m.hasMatch())
        text = text.left(m.capturedStart(1)) + QStringLiteral("[%1 full-width blanks]#").arg(m.capturedLength(1));
    return text;
}

bool isDottedIPv4(const QString &s)
{
    // Only addresses shaped 127.a.b.c pass, so the same test is the loopback guard for --from and
    // the sender check for script lines.
    static const QRegularExpression dotted(QStringLiteral("^127\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    return dotted.match(s).hasMatch();
}

// CannotListen ends the whole run with exit code 2, while Unanswered only turns the final exit
// code into 1.
enum class Outcome { Answered, Unanswered, CannotListen };

// One request.
Outcome play(const Options &o, const QString &from, const QString &datagram, QTextStream &out)
{
    // The answer goes to the board port of the sending address, so the socket listens on
    // from:boardPort; the share and reuse flags let later requests bind the same address and port
    // again.
    QUdpSocket board;
    if (!board.bind(QHostAddress(from), o.boardPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        // Port 180 of the real boards needs root; a plain user moves both ends of the road.
        out << "boardsim: cannot listen on " << from << ':' << o.boardPort << ": " << board.errorString() << Qt::endl
            << "boardsim: give free ports with --port and --board-port (ports below 1024 need root), "
               "e.g. --port 18080 --board-port 18180, and start boardhub with the same ones in "
               "BOARDHUB_LISTEN_PORT and BOARDHUB_BOARD_PORT"
            << Qt::endl;
        return Outcome::CannotListen;
    }
    // Encoded once, so every attempt resends the same bytes.
    const QByteArray bytes = gbk::encode(datagram);
    // At least one attempt always runs, because main clamps attempts to 1 or more.
    for (int attempt = 1; attempt <= o.attempts; ++attempt) {
        out << "-> " << from << "  " << datagram << Qt::endl;
        board.writeDatagram(bytes, o.hub, o.hubPort);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < o.waitMs) {
            // Each wait is only the time left: with waitMs 3000 and 1200 ms gone, it blocks for at
            // most 1800 ms. With waitMs 0 or less the loop never runs and "(no answer)" is printed
            // at once.
            if (board.hasPendingDatagrams() || board.waitForReadyRead(static_cast<int>(o.waitMs - waited.elapsed()))) {
                // Only the first datagram is read; anything queued after it is dropped with the
                // socket when play returns.
                QByteArray reply(static_cast<int>(board.pendingDatagramSize()), '\0');
                board.readDatagram(reply.data(), reply.size());
                out << "<- " << readable(reply) << "  (" << reply.size() << " bytes)" << Qt::endl;
                return Outcome::Answered;
            }
        }
        out << "<- (no answer)" << Qt::endl;
    }
    return Outcome::Unanswered;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends board datagrams to the collector and prints its answers."));
    parser.addOption({QStringLiteral("hub"), QStringLiteral("Collector address (loopback)."), QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Collector port."), QStringLiteral("port"), QStringLiteral("8080")});
    parser.addOption({QStringLiteral("board-port"), QStringLiteral("Port the boards listen on."), QStringLiteral("port"), QStringLiteral("180")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("The board's address (127.x.x.x)."), QStringLiteral("address"), QStringLiteral("127.0.0.11")});
    parser.addOption({QStringLiteral("wait"), QStringLiteral("Milliseconds to wait for an answer."), QStringLiteral("ms"), QStringLiteral("3000")});
    parser.addOption({QStringLiteral("attempts"), QStringLiteral("Send again when unanswered, this many times in all."), QStringLiteral("n"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("script"), QStringLiteral("Play the requests of a file: one per line, \"[address] datagram\"; # starts a comment."), QStringLiteral("file")});
    parser.addPositionalArgument(QStringLiteral("datagram"), QStringLiteral("Request text, e.g. 601#3#12#0#"));
    // A returned status ends the run with that exit code; an empty result lets the tool go on.
    if (const auto status = commandline::readToolOptions(parser, QCoreApplication::arguments(), QStringLiteral("boardsim")))
        return *status;

    QTextStream out(stdout);
    Options o;
    o.hub = QHostAddress(parser.value(QStringLiteral("hub")));
    // A port that is not a number becomes 0.
    o.hubPort = static_cast<quint16>(parser.value(QStringLiteral("port")).toUInt());
    o.boardPort = static_cast<quint16>(parser.value(QStringLiteral("board-port")).toUInt());
    o.from = parser.value(QStringLiteral("from"));
    o.waitMs = parser.value(QStringLiteral("wait")).toInt();
    // Zero, negative or non-numeric attempts all become a single attempt.
    o.attempts = qMax(1, parser.value(QStringLiteral("attempts")).toInt());
    // Only this machine's boards: a simulator must never send to the club's real network.
    if (!o.hub.isLoopback() || !isDottedIPv4(o.from)) {
        return commandline::refuseToolUse(QStringLiteral("boardsim"),
                                          QStringLiteral("the collector and the board address must be loopback addresses"));
    }

    // Pairs of (sender address, datagram), played in order: positional datagrams first, then the
    // script lines.
    QList<QPair<QString, QString>> requests;
    for (const QString &d : parser.positionalArguments())
        requests.append({o.from, d});
    if (parser.isSet(QStringLiteral("script"))) {
        QFile file(parser.value(QStringLiteral("script")));
        if (!file.open(QIODevice::ReadOnly)) {
            out << "boardsim: cannot read " << file.fileName() << Qt::endl;
            return 2;
        }
        // trimmed() also strips a trailing '\r', so scripts with CRLF line ends work. A '#' counts
        // as a comment only at the start of a line.
        for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QString first = line.section(QLatin1Char(' '), 0, 0);
            if (isDottedIPv4(first))
                requests.append({first, line.section(QLatin1Char(' '), 1).trimmed()});
            else
                requests.append({o.from, line});
        }
    }
    if (requests.isEmpty())
        return commandline::refuseToolUse(QStringLiteral("boardsim"), QStringLiteral("give a datagram or --script"));

    bool allAnswered = true;
    for (const auto &[from, datagram] : requests) {
        // Each request binds its own socket, so one script can play several boards one after
        // another.
        const Outcome outcome = play(o, from, datagram, out);
        if (outcome == Outcome::CannotListen)
            return 2; // the rest of a session would fail the same way
        // Once any request goes unanswered the flag stays false, so the exit code is 0 only when
        // every request was answered.
        allAnswered = outcome == Outcome::Answered && allAnswered;
    }
    return allAnswered ? 0 : 1;
}
