#include "callAlert.h"

#include "callAlertView.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "clubStartup.h"
#include "coreLog.h"
#include "lineBoxDevice.h"
#include "prompter.h"

#include <utility>

namespace {

// The desk's OK/Cancel question under the club's caption.
Prompter::Message question(const QString &text)
{
    Prompter::Message m;
    m.caption = QStringLiteral("系统提示");
    m.text = text;
    m.icon = Prompter::Icon::Question;
    m.buttons = Prompter::Buttons::OkCancel;
    return m;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

CallAlert::CallAlert(CallAlertView &view, LineBoxDevice &device, Prompter &prompter, CoreLog &log, QObject *parent)
    : QObject(parent), m_view(view), m_device(device), m_prompter(prompter), m_log(log)
{
    connect(&m_relay, &LineEventRelay::lineEvent, this, &CallAlert::handleLineEvent);
}

CallAlert::~CallAlert()
{
    shutdown();
}

bool CallAlert::start(const IniFile &ini)
{
    const std::unique_ptr<ClubDb> db = clubstartup::openClubDatabase(ini, m_clock, m_prompter, QStringLiteral("SQLOLEDB"));
    if (!db)
        return false;
    clubschema::reportMissingIndexes(*db, [this](const QString &line) { m_log.append(line); });
    // The lookups keep a connection of their own on their thread; this one has done its part.
    lookUpIn(db->spec());
    openDevice();
    return true;
}

void CallAlert::openDevice()
{
    const std::int32_t result = m_device.open();
    m_deviceOpen = true;
    m_view.showStatus(openResultText(result));
}

void CallAlert::askCloseDevice()
{
    const auto answer = m_prompter.ask(question(QStringLiteral("关闭设备将停止自动显示会员信息，您确定要退出系统吗？")));
    if (answer != Prompter::Answer::Ok)
        return;
    m_device.close();
    m_deviceOpen = false;
    m_view.showStatus(QStringLiteral("设备已关闭"));
}

bool CallAlert::askExit()
{
    return m_prompter.ask(question(QStringLiteral("退出系统将停止自动显示会员信息，您确定要退出系统吗？")))
        == Prompter::Answer::Ok;
}

void CallAlert::shutdown()
{
    if (!m_deviceOpen)
        return;
    m_deviceOpen = false;
    m_device.close();
}

void CallAlert::lookUpIn(const ConnectionSpec &spec)
{
    m_lookups = std::make_unique<MemberLookupThread>(spec, m_clock);
    // a lost database and its recovery show in the status bar, once each
    connect(m_lookups.get(), &MemberLookupThread::report, this, [this](const QString &line) { m_log.append(line); });
    connect(m_lookups.get(), &MemberLookupThread::done, this, &CallAlert::lookupDone);
}

void CallAlert::lookUp(const QString &number, Asker asker)
{
    ++m_ticket;
    m_asker = asker;
    // An empty number would stand in every member's phone and put an arbitrary member in front
    // of the desk.
    if (isBlank(number)) {
        m_view.showMember({});
        return;
    }
    // The previous caller's name must not stand beside this number while it is looked up.
    m_view.showLookupPending(number);
    if (m_lookups)
        m_lookups->lookUp(m_ticket, number);
    else
        lookupDone(LookupAnswer{m_ticket, number, false, std::nullopt, QStringLiteral("数据库出错")});
}

void CallAlert::lookupDone(const LookupAnswer &answer)
{
    try {
        if (answer.answered) {
            m_errorBoxShown = false;
            // the status bar's "查询会员失败" would stand on beside members that show again
            if (std::exchange(m_lookupFailed, false))
                m_log.append(QStringLiteral("查询会员已恢复正常"));
        }
        if (answer.ticket != m_ticket)
            return;
        // A call that has ended is not brought back in front of the desk.
        const bool bringForward = m_asker == Asker::Desk || m_callStanding;
        if (answer.answered && !answer.member) {
            m_view.showMember({});
            return;
        }
        if (answer.answered) {
            m_view.showMember(*answer.member);
        } else {
            // the desk still has to answer the call: the reason in the member boxes, the
            // failure in the status bar
            m_view.showLookupFailure(answer.number, answer.why);
            // every call is logged; a typed number once while the database keeps failing, as
            // its error box, not at every digit
            if (m_asker != Asker::Desk || !m_errorBoxShown)
                m_log.append(QStringLiteral("查询会员失败"));
            m_lookupFailed = true;
        }
        if (bringForward)
            m_view.bringToFront();
        if (!answer.answered && m_asker == Asker::Desk && !m_errorBoxShown) {
            m_errorBoxShown = true;
            m_view.showErrorBox(QStringLiteral("查询会员失败：") + answer.why);
        }
    } catch (...) {
        // A lookup's answer that cannot be shown leaves the window as it was.
    }
}

void CallAlert::numberTyped(const QString &text)
{
    try {
        lookUp(text, Asker::Desk);
    } catch (...) {
        if (!m_errorBoxShown) {
            m_errorBoxShown = true;
            m_view.showErrorBox(QStringLiteral("查询会员失败"));
        }
    }
}

void CallAlert::handleLineEvent(const LineEvent &event)
{
    if (!isKnownLineEvent(event.id))
        return;
    try {
        if (event.id == Ringing)
            m_keysSinceRinging = 0;
        else if (event.id == KeyPressed)
            ++m_keysSinceRinging;
        if (event.id == CallerNumber) {
            m_view.showCallerNumber(event.number);
            m_callStanding = true;
            // Every call is looked up, also a caller who called last: each call must reach the
            // desk, and the window may have been hidden at the last hang-up.
            lookUp(event.number, Asker::Call);
        }
        m_view.showStatus(statusText(event, m_keysSinceRinging));
        if (event.id == HungUp) {
            m_callStanding = false;
            m_view.hideWindow();
        }
    } catch (...) {
        // Whatever an event does wrong stays with that event; the next one is handled anew.
    }
}
