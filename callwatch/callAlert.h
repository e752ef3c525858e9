#pragma once

#include "clock.h"
#include "deviceEvents.h"

#include <QObject>
#include <memory>

class CallAlertView;
class ClubDb;
class CoreLog;
class IniFile;
class LineBoxDevice;
class Prompter;

// The member call alert: the line box's events as status texts, and the member behind an
// incoming call in front of the desk. Runs on the window thread; the box's events reach it
// through DeviceEventProc from whatever thread the box reports on. What goes wrong without a
// message (a call whose member could not be looked up) goes to the log, for the window.
class CallAlert : public QObject
{
    Q_OBJECT
public:
    CallAlert(CallAlertView &view, LineBoxDevice &device, Prompter &prompter, CoreLog &log,
              QObject *parent = nullptr);
    // Closes the box if it is open.
    ~CallAlert() override;

    // Start-up: the club database that connect.ini names, then the line box. False when the
    // database cannot be opened: the desk has been shown the club's message with the reason,
    // the box stays shut and the program ends.
    bool start(const IniFile &ini);

    // "打开设备": opens the box again, open or not, and shows its result.
    void openDevice();
    // "关闭设备": closes the box when the desk confirms, and says so in the status bar.
    void askCloseDevice();
    // "退出来显": true when the desk confirms the end of the program.
    bool askExit();
    // Every way out of the program: the box is closed.
    void shutdown();

    // The number box changed by typing: the member of that number, if any. A lookup that
    // fails empties the member boxes, says so in them and shows the program's error message.
    void numberTyped(const QString &text);
    // One event of the line box.
    void handleLineEvent(const LineEvent &event);

private:
    // Fills the member boxes for the number and brings the window to the front when a member
    // is found. A lookup that fails empties the boxes, says so in them, brings the window to
    // the front as a call would, and returns the reason in the desk's words ("" otherwise).
    QString showMemberFor(const QString &number);

    CallAlertView &m_view;
    LineBoxDevice &m_device;
    Prompter &m_prompter;
    CoreLog &m_log;
    SystemClock m_clock;
    std::unique_ptr<ClubDb> m_db;
    LineEventRelay m_relay;
    bool m_deviceOpen = false;
    int m_keysSinceRinging = 0;
};
