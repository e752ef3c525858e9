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
    m_ownDb = clubstartup::openClubDatabase(ini, m_clock, m_prompter, QStringLiteral("SQLOLEDB"));
    if (!m_ownDb)
        return false;
    m_db = m_ownDb.get();
    // a lost database and its recovery show in the status bar, once each
    m_db->setReporter([this](const QString &line) { m_log.append(line); });
    clubschema::reportMissingIndexes(*m_db, [this](const QString &line) { m_log.append(line); });
    openDevice();
    return true;
}

void CallAlert::useDatabase(ClubDb &db)
{
    m_ownDb.reset();
    m_db = &db;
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

void CallAlert::showMemberFor(const QString &number)
{
    // An empty number would stand in every member's phone and put an arbitrary member in front
    // of the desk.
    if (isBlank(number)) {
        m_view.showMember({});
        return;
    }
    if (!m_db)
        throw ClubError(QStringLiteral("no club database is open"));
    // a restarted database server is opened anew and the lookup tried once more
    std::optional<Member> member;
    m_db->runUnit([&] { member = findMemberByPhone(*m_db, number); });
    if (!member) {
        m_view.showMember({});
        return;
    }
    m_view.showMember(*member);
    m_view.bringToFront();
}

void CallAlert::numberTyped(const QString &text)
{
    try {
        showMemberFor(text);
    } catch (const std::exception &e) {
        m_prompter.showError(QString::fromUtf8(e.what()), [this](const QString &more) { m_log.append(more); });
    } catch (...) {
        m_prompter.showError(QStringLiteral("unknown error in the member lookup"),
                             [this](const QString &more) { m_log.append(more); });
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
            try {
                showMemberFor(event.number);
            } catch (const std::exception &e) {
                m_log.append(QStringLiteral("来电 %1 查询会员失败：%2").arg(event.number, QString::fromUtf8(e.what())));
            }
        }
        m_view.showStatus(statusText(event, m_keysSinceRinging));
        if (event.id == HungUp)
            m_view.hideWindow();
    } catch (...) {
        // Whatever an event does wrong stays with that event; the next one is handled anew.
    }
}
