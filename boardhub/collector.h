#pragma once

#include "boardDispatcher.h"
#include "boardMaintenance.h"
#include "clubDb.h"
#include "clubError.h"
#include "datagramRoad.h"
#include "handlers/clubHandlers.h"
#include "hubContext.h"
#include "outageNotice.h"
#include "ticks/boardReminders.h"
#include "ticks/shiftSwap.h"
#include "ticks/staffStates.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <optional>

class Clock;
class CoreLog;
class IniFile;
class Prompter;
class QUdpSocket;

// The boards send to 8080 and listen on 180; tests move both to free ports on loopback.
struct CollectorPorts
{
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 listenPort = 8080;
    quint16 boardPort = 180;
};

// The collector behind the main window: the sockets, the timers, start-up and collection on and
// off. It owns what the requests and ticks work with (the request context) and hands it down;
// nothing below it knows the collector. Everything runs on the window thread.
class Collector : public QObject, private BoardSender
{
    Q_OBJECT
public:
    using Ports = CollectorPorts;

    Collector(const Clock &clock, Prompter &prompter, CoreLog &log, Ports ports = Ports(), QObject *parent = nullptr);
    ~Collector() override;

    // Start-up: connection, settings, options, collection when asked. On any failure the
    // operator sees the connection message and false comes back: the program ends.
    bool FormCreate(const IniFile &ini);
    bool started() const { return m_started; }

    void Button3Click(); // collection on; raises (in Chinese) when the port is taken
    void Button2Click(); // collection off
    void Button5Click(); // staff housekeeping on

    void Timer1Timer(); // 5 s: staff states and rotation assignment
    void Timer2Timer(); // 20 s: reminders, queued commands, door lamps
    void Timer3Timer(); // 10 s: shift swap

    bool collecting() const;
    quint16 boundPort() const; // the collection socket's port (tests bind port 0)
    HubContext &context() { return m_context; }
    ClubDb &db() { return m_context.db(); }
    BoardDispatcher &dispatcher() { return m_dispatcher; }
    // The catalogue download and the boards' network settings, through the second socket.
    BoardMaintenance &maintenance() { return m_maintenance; }
    // The shift swap; its re-sequencing by hand is the main window's 手动重置技师排位.
    ShiftSwap &shiftSwap() { return m_shiftSwap; }

    QTimer Timer1, Timer2, Timer3;
    QUdpSocket *IdUDPServer1;
    QUdpSocket *IdUDPServer2;

signals:
    // A datagram has been through the road (answered, dropped or failed).
    void datagramHandled();

private:
    // Sends through the collection socket to the board port of a board's address.
    void sendToBoard(const QByteArray &datagram, const QString &address) override;
    void readDatagrams();
    void enlargeReceiveBuffer();

    static constexpr qsizetype MaxBatch = 256;
    static constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;
    void failStartup(const QString &reason, const QString &detail);
    // The collection port is held by another program (a second collector, most likely): the
    // error the operator reads, at start-up and from 开始采集 alike.
    ClubError portTaken(const QUdpSocket &socket) const;
    // Runs a tick with its timer off, so it never overlaps itself; its error is told through
    // `outage`, in the operator's words, once per outage of the database. The timer is on again
    // afterwards, after an error only when `onAfterError`.
    void runTick(QTimer &timer, bool onAfterError, const std::function<void()> &work, OutageNotice &outage);
    // While it lives, the tick's waits for the server end within a window's wait.
    std::optional<ClubDb::AnswerBy> windowWait();

    Ports m_ports;
    HubContext m_context;
    ClubHandlers m_handlers;
    BoardDispatcher m_dispatcher;
    DatagramRoad m_road;
    StaffStates m_staffStates;
    BoardReminders m_boardReminders;
    ShiftSwap m_shiftSwap;
    class SecondSocket;
    std::unique_ptr<SecondSocket> m_secondSocket;
    BoardMaintenance m_maintenance;
    // The staff tick runs every 5 seconds: a lasting fault is told once, not at every tick.
    OutageNotice m_staffOutage;
    // The shift swap stops at its first error, which is told in the same words.
    OutageNotice m_swapOutage;
    bool m_started = false;
};
