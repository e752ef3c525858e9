// How long a board waits for its answer: the collector's round trip (datagram in, journal
// lookup, handler, reply out, journal row) against a bare UDP echo on loopback, in one run.
#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "collector.h"
#include "memoryLog.h"
#include "iniFile.h"
#include "scriptedPrompter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <algorithm>
#include <thread>

namespace {

// Sends `count` datagrams one after another from a board socket and gives back the median
// microseconds until each answer arrived.
double roundTrips(quint16 target, quint16 boardPort, int count, bool distinct)
{
    QUdpSocket board;
    board.bind(QHostAddress::LocalHost, boardPort);
    QUdpSocket sender;
    std::vector<double> micros;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        // distinct datagrams, so none is answered from the journal
        const QByteArray d = distinct ? QByteArray("601#3#12#0#") + QByteArray::number(i) + '#' : QByteArray("ping");
        t.start();
        sender.writeDatagram(d, QHostAddress::LocalHost, target);
        if (!board.waitForReadyRead(5000))
            return -1;
        QByteArray reply(static_cast<int>(board.pendingDatagramSize()), '\0');
        board.readDatagram(reply.data(), reply.size());
        micros.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(10, atoi(argv[1])) : 500;
    QTemporaryDir dir;
    SystemClock clock;
    const QString file = dir.filePath(QStringLiteral("club.db"));
    QFile(file).open(QIODevice::WriteOnly);
    {
        auto db = ClubDb::open(QStringLiteral("Provider=SQLite;Data Source=") + file, dir.path(), clock);
        clubschema::load(*db, true);
    }
    IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), QStringLiteral("Provider=SQLite;Data Source=club.db"));
    ini.write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));

    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 boardPort = probe.localPort();
    probe.close();

    MemoryLog log;
    ScriptedPrompter prompter;
    CollectorPorts ports;
    ports.listenAddress = QHostAddress::LocalHost;
    ports.listenPort = 0;
    ports.boardPort = boardPort;
    Collector hub(clock, prompter, log, ports);
    if (!hub.FormCreate(ini))
        return 1;

    // The bare echo answers on the same board port, from a thread of its own.
    QUdpSocket echo;
    echo.bind(QHostAddress::LocalHost, 0);
    const quint16 echoPort = echo.localPort();
    double boardMicros = 0, echoMicros = 0;
    std::thread client([&] {
        boardMicros = roundTrips(hub.boundPort(), boardPort, count, true);
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    app.exec();
    client.join();

    std::thread echoer([&] {
        QUdpSocket s;
        s.bind(QHostAddress::LocalHost, echoPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        for (int i = 0; i < count && s.waitForReadyRead(5000); ++i) {
            QByteArray d(static_cast<int>(s.pendingDatagramSize()), '\0');
            s.readDatagram(d.data(), d.size());
            s.writeDatagram(d, QHostAddress::LocalHost, boardPort);
        }
    });
    echo.close();
    echoMicros = roundTrips(echoPort, boardPort, count, false);
    echoer.join();

    printf("board round trip (code 12, journalled, SQLite): median %.1f us over %d requests\n", boardMicros, count);
    printf("bare UDP echo on loopback:                      median %.1f us\n", echoMicros);
    printf("ratio: %.1f\n", echoMicros > 0 ? boardMicros / echoMicros : 0.0);
    return 0;
}
