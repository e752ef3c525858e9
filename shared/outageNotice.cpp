#include "outageNotice.h"

#include "clubDb.h"
#include "prompter.h"

#include <QCoreApplication>

#include <utility>

OutageNotice::OutageNotice(Prompter &prompter, std::function<void(const QString &)> log, std::function<void()> changed)
    : m_prompter(prompter), m_log(std::move(log)), m_changed(std::move(changed))
{
}

QString OutageNotice::reasonFor(const std::exception &e)
{
    return operatorReason(e, QStringLiteral("数据库出错，详情见程序的控制台输出"));
}

void OutageNotice::answered()
{
    if (!m_out)
        return;
    m_out = false;
    m_reason.clear();
    if (std::exchange(m_logged, false))
        m_log(QStringLiteral("数据库连接已恢复"));
    if (m_changed)
        m_changed();
}

void OutageNotice::failed(const std::exception_ptr &error)
{
    // told already: the box of this outage is open, or has been seen
    if (m_out)
        return;
    bool lostLink = false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("%s: the club database: %s", qUtf8Printable(QCoreApplication::applicationName()), e.what());
        const auto *db = dynamic_cast<const DbError *>(&e);
        lostLink = db && db->connectionLost();
        m_reason = reasonFor(e);
    } catch (...) {
        m_reason = reasonFor(std::exception());
    }
    m_out = true;
    if (m_changed)
        m_changed();
    // The log tells the beginning once: a lost link through the database's reporter, anything
    // else here. So a box that cannot open beside another of the program's has nothing to add.
    if (!lostLink) {
        m_logged = true;
        m_log(m_reason);
    }
    try {
        m_prompter.showError(m_reason, {});
    } catch (...) {
        // the log has it; the event loop must never see an exception
    }
}
