#pragma once

#include <QHash>
#include <QString>

class ClubDb;
class HubContext;

// The collector's tick every 20 seconds while collecting: the boards are reminded of services
// ending, queued board commands go out one at a time, the door lamps follow the rooms.
class BoardReminders
{
public:
    explicit BoardReminders(HubContext &hub) : m_hub(hub) {}
    // One pass. A failing statement raises and ends the pass; what was sent and marked before
    // it stays so.
    void run();

    // The three reminders of a running service, each sent once per line.
    enum class Urge { FiveMinutes, TimeUp, Overdue };

private:
    void pass(ClubDb &db);
    void urge(ClubDb &db, Urge kind);
    void sendQueuedCommand(ClubDb &db);
    void pushLamps(ClubDb &db);
    // Sends to a board's address, or logs why the board (`whose`, as the log names it) was not
    // reached; never raises.
    void sendToBoard(const QString &datagram, const QString &fip, const QString &whose);
    // The same for the lamp push, which repeats every quiet tick: a board that cannot be
    // reached is logged once, not every 20 seconds.
    void sendLamp(const QString &datagram, const QString &fip, const QString &whose);

    HubContext &m_hub;
    bool m_running = false;
    QHash<QString, QString> m_lampTrouble; // board -> the line logged for it
};
