#pragma once

#include <QSet>
#include <QString>
#include <QTime>
#include <optional>

class HubContext;

// The collector's tick every 5 seconds: staff move between their shift states, and technicians are assigned where a room waits for one.
class StaffStates
{
public:
    // Timer1's interval, in seconds.
    static constexpr int TickSeconds = 5;

    explicit StaffStates(HubContext &hub) : m_hub(hub) {}

    // One tick, on the workstation's time of day: the on-duty mark, the clock-out at the shifts'
    // ends, the circle windows and the rooms waiting for a rotation technician. A failing
    // statement ends the tick and is raised; rooms served before it keep their technicians.
    // Inside a board request's unit (a technician's clock-off) each room served is part of that
    // unit and stands or falls with it.
    void run();

private:
    struct WaitingLine;
    void markOnDuty(const QTime &now);
    void clockOut(const QTime &now);
    void circleWindows(const QTime &now);
    void assignWaitingLines();
    // Gives the line the technician; false when either was taken meanwhile (nothing written).
    bool assign(const WaitingLine &line, const QString &techId, const QString &techName, const QString &text);
    // A shift time of the settings, or none when it is empty or malformed: its step then does
    // nothing, and the log says so once.
    std::optional<QTime> shiftTime(const char *key, const QString &value, const QString &step);

    HubContext &m_hub;
    bool m_running = false;
    QSet<QString> m_reported; // unusable settings already reported, as "key=value"
};
