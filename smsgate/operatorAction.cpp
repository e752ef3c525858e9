/*
 * Runs an operator's work as one database unit and turns any failure into a false result. The full
 * detail goes to the log, and a single error box shows the reason.
 */
#include "operatorAction.h"

#include "clubDb.h"
#include "coreLog.h"
#include "prompter.h"

OperatorActions::OperatorActions(ClubDb &db, Prompter &prompter, CoreLog &log)
    : m_db(db), m_prompter(prompter), m_log(log)
{
}

bool OperatorActions::run(const QString &failed, const std::function<void()> &work)
{
    QString reason;
    QString detail;
    try {
        m_db.runUnit(work);
        return true;
    } catch (const DbError &e) {
        detail = e.message();
        // Database errors get a reason worded for the operator; the fallback text carries the raw
        // message.
        reason = operatorReason(e, QStringLiteral("数据库拒绝了这项操作（%1）").arg(e.message()));
    } catch (const ClubError &e) {
        detail = e.message();
        reason = e.message();
    } catch (const std::exception &e) {
        detail = QString::fromUtf8(e.what());
        reason = detail;
    }
    // The log always gets the raw detail, even when the box shows a reworded reason.
    m_log.append(QStringLiteral("%1 (%2)").arg(failed, detail));
    try {
        // The callback sends the box's text to the log, with its own wording.
        m_prompter.showError(failed + QStringLiteral("：") + reason, [this](const QString &text) { m_log.append(text); });
    } catch (...) {
        // the failure is in the log; the event loop must never see an exception
    }
    return false;
}
