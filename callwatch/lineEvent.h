#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <optional>

// What the line box reports about the club's telephone line, by the box's own event ids.
enum LineEventId : int {
    DeviceFound = 1,
    DeviceUnplugged = 2,
    DeviceFault = 3,
    LineReset = 10,
    Ringing = 11,
    OffHook = 12,
    LineOpen = 13,
    RingingCancelled = 15,
    Recording = 20,
    CallerNumber = 21,
    KeyPressed = 22,
    DeviceFaultAgain = 24,
    PlaybackEnded = 25,
    PlaybackFileError = 26,
    BusyTone = 27,
    DialingDone = 28,
    PolarityReversed = 29,
    HungUp = 30,
    RingingStopped = 31,
};

// One event, copied out of the box's callback: its texts are valid only during the call.
struct LineEvent
{
    int id = 0;
    QString number; // CallerNumber: the caller's number
    QString time;   // CallerNumber: the call time, as the box gives it
    QChar key;      // KeyPressed

    // The event as the box reports it to the callback; nothing for an event the alert does not
    // know, which changes nothing.
    static std::optional<LineEvent> fromDevice(std::int32_t id, std::intptr_t param1, std::intptr_t param2);
};
Q_DECLARE_METATYPE(LineEvent)

bool isKnownLineEvent(int id);

// The text the status bar shows for the event. keysSinceRinging counts the key presses of the
// call so far, this one included.
QString statusText(const LineEvent &event, int keysSinceRinging);
