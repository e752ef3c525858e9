#include "callAlert.h"

#include "callAlertView.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "clubStartup.h"
#include "coreLog.h"
#include "lineBoxDevice.h"
#include "prompter.h"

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

// Why a member could not be looked up, in the desk's words; the database's own text goes to
// the console for whoever looks after the workstation.
QString reasonForDesk(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e); db && !db->forOperator().isEmpty())
        return db->forOperator();
    return QStringLiteral("数据库出错");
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
    m_db = clubstartup::openClubDatabase(ini, m_clock, m_prompter, QStringLiteral("SQLOLEDB"));
    if (!m_db)
        return false;
    // a lost database and its recovery show in the status bar, once each
    m_db->setReporter([this](const QString &line) { m_log.append(line); });
    clubschema::reportMissingIndexes(*m_db, [this](const QString &line) { m_log.append(line); });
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

QString CallAlert::showMemberFor(const QString &number)
{
    // An empty number would stand in every member's phone and put an arbitrary member in front
    // of the desk.
    if (isBlank(number)) {
        m_view.showMember({});
        return {};
    }
    std::optional<Member> member;
    try {
        if (!m_db)
            throw ClubError(QStringLiteral("no club database is open"));
        // a restarted database server is opened anew and the lookup tried once more
        m_db->runUnit([&] { member = findMemberByPhone(*m_db, number); });
    } catch (const std::exception &e) {
        qWarning("callwatch: the member of %s could not be looked up: %s", qUtf8Printable(number), e.what());
        // The previous caller's name must not stand beside this number; the desk still has to
        // answer the call.
        const QString why = reasonForDesk(e);
        m_view.showLookupFailure(number, why);
        m_view.bringToFront();
        return why;
    }
    if (!member) {
        m_view.showMember({});
        return {};
    }
    m_view.showMember(*member);
    m_view.bringToFront();
    return {};
}

void CallAlert::numberTyped(const QString &text)
{
    const auto overflow = [this](const QString &more) { m_log.append(more); };
    try {
        const QString why = showMemberFor(text);
        if (!why.isEmpty())
            m_prompter.showError(QStringLiteral("查询会员失败：") + why, overflow);
    } catch (...) {
        m_prompter.showError(QStringLiteral("查询会员失败"), overflow);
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
            // Every call is looked up, also a caller who called last: each call must reach the
            // desk, and the window may have been hidden at the last hang-up.
            // the number stands in the status, the reason in the member boxes
            if (!showMemberFor(event.number).isEmpty())
                m_log.append(QStringLiteral("查询会员失败"));
        }
        m_view.showStatus(statusText(event, m_keysSinceRinging));
        if (event.id == HungUp)
            m_view.hideWindow();
    } catch (...) {
        // Whatever an event does wrong stays with that event; the next one is handled anew.
    }
}
