#include "hubContext.h"

#include "clock.h"
#include "clubDb.h"
#include "coreLog.h"
#include "timeText.h"

#include <algorithm>
#include <utility>

HubContext::HubContext(const Clock &clock_, CoreLog &log_, Prompter &prompter_, BoardSender &boards_)
    : clock(clock_), log(log_), prompter(prompter_), boards(boards_)
{
}

HubContext::~HubContext() = default;

ClubDb &HubContext::db()
{
    if (!m_db)
        throw ClubError(QStringLiteral("The club database is not open"));
    return *m_db;
}

void HubContext::setDb(std::unique_ptr<ClubDb> db)
{
    m_db = std::move(db);
    // a lost database and its recovery show in the log window, once each
    if (m_db)
        m_db->setReporter([this](const QString &line) { log.append(line); });
}

void HubContext::closeDb()
{
    m_db.reset();
}

QVariant HubContext::nowValue()
{
    return db().dialect().dateTimeValue(clock.now());
}

QString HubContext::nowText() const
{
    return timetext::format(clock.now());
}

void HubContext::inRequestUnit(const std::function<void()> &work)
{
    // a handler that fails leaves no row behind, and has counted nothing: rolled back before
    // its error reply is built
    const qsizetype held = m_held.size();
    const Counts before = counts();
    try {
        if (std::exchange(m_lone, false)) {
            // the road's transaction is this request's unit; units nested in it keep their own
            try {
                work();
            } catch (...) {
                m_loneFailed = true;
                throw;
            }
            return; // the road commits, and applies what was held
        }
        Transaction unit(db());
        work();
        unit.commit();
    } catch (...) {
        m_held.resize(held);
        restore(before);
        throw;
    }
    if (!db().inTransaction())
        applyCommitted();
}

void HubContext::whenCommitted(std::function<void()> change)
{
    if (m_db && m_db->inTransaction())
        m_held.append(std::move(change));
    else
        change();
}

void HubContext::logWhenCommitted(const QString &line)
{
    whenCommitted([this, line] { log.append(line); });
}

void HubContext::beginUnit()
{
    dropUncommitted();
    m_unitBegan = counts();
}

void HubContext::applyCommitted()
{
    m_unitBegan.reset();
    for (const auto &change : std::exchange(m_held, {}))
        change();
}

void HubContext::dropUncommitted()
{
    m_held.clear();
    if (m_unitBegan)
        restore(*std::exchange(m_unitBegan, std::nullopt));
    m_lone = false;
    m_loneFailed = false;
}

void HubContext::restore(const Counts &counts)
{
    checkoutGuard = counts.guard;
    waitingCheckouts = counts.waiting;
}

bool HubContext::loneRequestFailed()
{
    m_lone = false;
    return std::exchange(m_loneFailed, false);
}
