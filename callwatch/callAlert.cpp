#include "callAlert.h"

#include "callAlertView.h"
#include "clubDb.h"
#include "gbk.h"
#include "iniFile.h"
#include "lineBoxDevice.h"
#include "prompter.h"

#include <QDebug>

namespace {

const QString Caption = QStringLiteral("系统提示");

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

CallAlert::CallAlert(CallAlertView &view, LineBoxDevice &device, Prompter &prompter, QObject *parent)
    : QObject(parent), m_view(view), m_device(device), m_prompter(prompter)
{
    connect(&m_relay, &LineEventRelay::lineEvent, this, &CallAlert::handleLineEvent);
}

CallAlert::~CallAlert()
{
    shutdown();
}

bool CallAlert::start(const IniFile &ini, const QString &exeDir)
{
    if (!gbk::available())
        qWarning("callwatch: this Qt cannot convert GBK text; caller numbers may be unreadable");
    try {
        const QString connectString = ini.read(QStringLiteral("connect"), QStringLiteral("connectstring"));
        m_ownDb = ClubDb::open(connectString, exeDir, m_clock, QStringLiteral("SQLOLEDB"));
        m_db = m_ownDb.get();
    } catch (const std::exception &e) {
        // The reason names the provider and the server, never the password.
        qWarning().noquote() << "callwatch: the club database cannot be opened:" << QString::fromUtf8(e.what());
        m_prompter.ask({Caption, QStringLiteral("连接数据库失败，请检查连接配置！"), Prompter::Icon::Critical,
                        Prompter::Buttons::OkCancel});
        return false;
    } catch (...) {
        m_prompter.ask({Caption, QStringLiteral("连接数据库失败，请检查连接配置！"), Prompter::Icon::Critical,
                        Prompter::Buttons::OkCancel});
        return false;
    }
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
    m_view.showStatus(QString::number(result));
}

void CallAlert::askCloseDevice()
{
    const auto answer = m_prompter.ask({Caption, QStringLiteral("关闭设备将停止自动显示会员信息，您确定要退出系统吗？"),
                                        Prompter::Icon::Question, Prompter::Buttons::OkCancel});
    if (answer != Prompter::Answer::Ok)
        return;
    m_device.close();
    m_deviceOpen = false;
}

bool CallAlert::askExit()
{
    return m_prompter.ask({Caption, QStringLiteral("退出系统将停止自动显示会员信息，您确定要退出系统吗？"),
                           Prompter::Icon::Question, Prompter::Buttons::OkCancel})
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
    const std::optional<Member> member = findMemberByPhone(*m_db, number);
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
        m_prompter.showError(QString::fromUtf8(e.what()), [](const QString &more) {
            qWarning().noquote() << "callwatch:" << more;
        });
    } catch (...) {
        m_prompter.showError(QStringLiteral("unknown error in the member lookup"), {});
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
                qWarning().noquote() << "callwatch: no member lookup for the call:" << QString::fromUtf8(e.what());
            }
        }
        m_view.showStatus(statusText(event, m_keysSinceRinging));
        if (event.id == HungUp)
            m_view.hideWindow();
    } catch (...) {
        // Whatever an event does wrong stays with that event; the next one is handled anew.
    }
}
