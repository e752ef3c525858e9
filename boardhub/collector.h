#pragma once

#include "boardDispatcher.h"
#include "clubHandlers.h"
#include "hubSettings.h"
#include "memberCheckout.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <memory>

class ClubDb;
class Clock;
class HubLog;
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

// The collector behind the main window: its connection, settings, sockets and timers, the road
// of each board datagram, and the buttons' work. Everything runs on the window thread.
class Collector : public QObject
{
    Q_OBJECT
public:
    using Ports = CollectorPorts;

    Collector(const Clock &clock, Prompter &prompter, HubLog &log, Ports ports = Ports(), QObject *parent = nullptr);
    ~Collector() override;

    // Start-up: connection, settings, options, collection when asked. On any failure the
    // operator sees the connection message and false comes back: the program ends.
    bool FormCreate(const IniFile &ini);
    bool started() const { return m_started; }

    void Button3Click(); // collection on; raises when the port is taken
    void Button2Click(); // collection off
    void Button5Click(); // staff housekeeping on

    void Timer1Timer(); // 5 s: staff states and rotation assignment
    void Timer2Timer(); // 20 s: reminders, queued commands, door lamps
    void Timer3Timer(); // 10 s: shift swap

    // The road of one datagram from a board.
    void IdUDPServer1UDPRead(const QByteArray &datagram, const QString &sender);
    // Sends a datagram to port 180 of a board's address through the collection socket.
    void sendToBoard(const QByteArray &datagram, const QString &address);

    // Runs one board request's work as one unit of the database: all of it, or none.
    void inRequestUnit(const std::function<void()> &work);

    bool collecting() const;
    quint16 boundPort() const; // the collection socket's port (tests bind port 0)
    ClubDb &db();
    bool hasDb() const { return m_db != nullptr; }
    const Clock &clock() const { return m_clock; }
    HubLog &log() { return m_log; }
    Prompter &prompter() { return m_prompter; }
    BoardDispatcher &dispatcher() { return m_dispatcher; }

    HubSettings settings;
    WaitingCheckouts waitingCheckouts; // code checkouts of the members, until the card is chosen
    QTimer Timer1, Timer2, Timer3;
    QUdpSocket *IdUDPServer1;
    QUdpSocket *IdUDPServer2;

    // True when text is a plain dotted IPv4 address (Qt would send a datagram for anything
    // else to this machine).
    static bool isDottedIPv4(const QString &text);

signals:
    // A datagram has been through the road (answered, dropped or failed).
    void datagramHandled();

private:
    void readDatagrams();
    void failStartup(const QString &reason);
    QString now() const;
    void journal(const QByteArray &datagram, const QByteArray &reply, const QString &sender, const QString &state);
    void showTickError(const std::exception &e);

    const Clock &m_clock;
    Prompter &m_prompter;
    HubLog &m_log;
    Ports m_ports;
    std::unique_ptr<ClubDb> m_db;
    ClubHandlers m_handlers;
    BoardDispatcher m_dispatcher;
    bool m_started = false;
};
