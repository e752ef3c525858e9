#pragma once

#include "clock.h"
#include "deviceEvents.h"
#include "memberLookupThread.h"

#include <QObject>
#include <memory>

class CallAlertView;
class CoreLog;
class IniFile;
class LineBoxDevice;
class Prompter;

// The member call alert: the line box's events as status texts, and the member behind an
// incoming call in front of the desk. Runs on the window thread; the box's events reach it
// through DeviceEventProc from whatever thread the box reports on. The members are looked up on
// a thread of their own, so the caller's number shows at once whatever the database does. What
// goes wrong without a message (a call whose member could not be looked up) goes to the log, for
// the window.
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

    // The number box changed by typing: the member of that number, if any, once the database
    // answers. A lookup that fails empties the member boxes, says so in them and in the status
    // bar, and shows the program's error message: once, until the database answers again.
    void numberTyped(const QString &text);
    // One event of the line box.
    void handleLineEvent(const LineEvent &event);

    // Where the members are looked up from now on (start-up sets the club database it opened).
    void lookUpIn(const ConnectionSpec &spec);

private:
    // Who asked for a lookup: a call on the line, or the desk typing into the number box.
    enum class Asker { Call, Desk };
    // Empties the member boxes and looks the number up on the lookup thread; the newest number
    // wins, whatever an earlier one answers later.
    void lookUp(const QString &number, Asker asker);
    // Fills the member boxes with what the lookup came to and brings the window to the front
    // when a member is found or the lookup failed, unless the call has ended meanwhile. A
    // lookup that fails says so in the boxes, not the previous caller.
    void lookupDone(const LookupAnswer &answer);

    CallAlertView &m_view;
    LineBoxDevice &m_device;
    Prompter &m_prompter;
    CoreLog &m_log;
    SystemClock m_clock;
    std::unique_ptr<MemberLookupThread> m_lookups;
    LineEventRelay m_relay;
    bool m_deviceOpen = false;
    int m_keysSinceRinging = 0;
    quint64 m_ticket = 0; // the newest lookup; an answer to an older one is out of date
    Asker m_asker = Asker::Call;
    bool m_callStanding = false;  // from the caller's number until the hang-up (the line rings on meanwhile)
    bool m_errorBoxShown = false; // the desk has had the error box since the database last answered
    bool m_lookupFailed = false;  // the log's last word on the lookups is a failure
};
