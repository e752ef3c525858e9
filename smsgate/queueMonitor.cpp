/*
 * Builds the queue statements and drives the monitor of sms_mess. On each tick, Timer1Timer runs
 * refresh, which reloads the queue view and then the three state counters, using the stored range.
 * Search fills a separate view through OperatorActions, so its failures are shown to the operator.
 * Delete, change and resend act on the queue view's current row in a fixed order: chosenKey finds
 * the row, refusedInHand checks it against the send service, and a statement writes it. When a
 * guarded statement changes no row, refuse tells the operator why. Each successful write ends with
 * refresh.
 */
#include "queueMonitor.h"

#include "clubDb.h"
#include "coreLog.h"
#include "operatorAction.h"
#include "prompter.h"
#include "queueStates.h"
#include "resultSet.h"
#include "sendService.h"

#include <QTimer>

namespace {

const QString Caption = QStringLiteral("系统提示");
const QString AllStates = QStringLiteral("全部");
// The split of this text gives the view column names, so they match the select order exactly.
const QString Fields = QStringLiteral("fid, fname, fphone, fmess, fdatetime, fstate, ftype, fadg, fcount");

bool filtersState(const QueueRange &range)
{
    // An empty box and "全部" both leave the state unfiltered.
    return !range.state.isEmpty() && range.state != AllStates;
}

// The range binds: from the start of the first day to the last second of the last.
void bindRange(const Dialect &dialect, const QueueRange &range, QString &sql, QVariantList &binds)
{
    // Both bounds are inclusive. When firstDay and lastDay are the same day, the range runs from
    // 00:00:00 to 23:59:59 of that day.
    sql += QStringLiteral(" and fdatetime >= ? and fdatetime <= ?");
    binds << dialect.dateTimeValue(QDateTime(range.firstDay, QTime(0, 0, 0)))
          << dialect.dateTimeValue(QDateTime(range.lastDay, QTime(23, 59, 59)));
}

} // namespace

namespace queuesql {

QStringList viewFields()
{
    return Fields.split(QStringLiteral(", "));
}

Statement view(const Dialect &dialect, const QueueRange &range)
{
    // "1=1" lets every later condition be appended with " and ", whether or not the state filter
    // comes first.
    Statement s{QStringLiteral("select ") + Fields + QStringLiteral(" from sms_mess where 1=1"), {}};
    if (filtersState(range)) {
        s.sql += QStringLiteral(" and fstate = ?");
        s.binds << range.state;
    }
    bindRange(dialect, range, s.sql, s.binds);
    // fid after the time: rows queued in the same second keep one order on every engine
    s.sql += QStringLiteral(" order by fdatetime, fid");
    return s;
}

Statement count(const Dialect &dialect, const QString &state, const QueueRange &range)
{
    // A count always filters by its own state, whatever state the range box holds.
    Statement s{QStringLiteral("select count(*) from sms_mess where fstate = ?"), {state}};
    bindRange(dialect, range, s.sql, s.binds);
    return s;
}

Statement search(const Dialect &dialect, const SearchBoxes &boxes, const QueueRange &range)
{
    Statement s{QStringLiteral("select ") + Fields + QStringLiteral(" from sms_mess where 1=1"), {}};
    // Each non-empty box appends its condition and its bind together, so the placeholders and the
    // values stay in the same order.
    const std::pair<const char *, const QString *> filters[] = {
        {" and fname = ?", &boxes.name},
        {" and fphone = ?", &boxes.phone},
        {" and fadg = ?", &boxes.address},
        {" and ftype = ?", &boxes.type},
    };
    for (const auto &[condition, value] : filters) {
        if (value->isEmpty())
            continue;
        s.sql += QLatin1String(condition);
        s.binds << *value;
    }
    if (filtersState(range)) {
        s.sql += QStringLiteral(" and fstate = ?");
        s.binds << range.state;
    }
    bindRange(dialect, range, s.sql, s.binds);
    // Search results follow insertion order by fid alone, unlike the view's time order.
    s.sql += QStringLiteral(" order by fid");
    return s;
}

} // namespace queuesql

QueueMonitor::QueueMonitor(OperatorActions &actions, SendService &sender, QTimer &timer1, ResultSet &queueView,
                           ResultSet &searchView, QObject *parent)
    : QObject(parent),
      m_actions(actions),
      m_db(actions.db()),
      m_sender(sender),
      m_timer(timer1),
      m_queue(queueView),
      m_search(searchView)
{
    // Each timeout triggers a refresh. The timer stays owned by the caller, which passes it in as
    // a reference.
    connect(&m_timer, &QTimer::timeout, this, &QueueMonitor::Timer1Timer);
}

void QueueMonitor::Timer1Timer()
{
    // Stopping the timer keeps ticks from piling up behind a slow refresh, and restarting it
    // afterwards measures the next wait from the end of this refresh.
    m_timer.stop();
    refresh();
    m_timer.start();
}

void QueueMonitor::refresh()
{
    QString error;
    // Each part runs as its own unit, and only the first error message is kept. Exceptions without
    // a message are swallowed silently.
    auto attempt = [this, &error](const std::function<void()> &work) {
        try {
            m_db.runUnit(work);
        } catch (const std::exception &e) {
            if (error.isEmpty())
                error = QString::fromUtf8(e.what());
        } catch (...) {
        }
    };
    // A view that cannot be read does not keep the counters from being counted.
    attempt([this] {
        const QList<QVariantList> rows = m_db.rows(queuesql::view(m_db.dialect(), m_range));
        m_queue.open(queuesql::viewFields(), rows);
    });
    attempt([this] {
        const QStringList captions{QStringLiteral("等待发送信息为："), QStringLiteral("已发送信息为："),
                                   QStringLiteral("发送失败信息为：")};
        const QStringList states{queuestate::SmsWaiting, queuestate::SmsSent, queuestate::SmsFailed};
        QStringList texts;
        // The captions and states are paired by index, so their order must stay the same.
        for (int i = 0; i < states.size(); ++i)
            texts << captions.at(i) + m_db.GetSqlValue(queuesql::count(m_db.dialect(), states.at(i), m_range));
        emit countersChanged(texts);
    });
    // The refresh comes back every ten seconds: its trouble is logged when it changes, and not
    // at all while the database is out of reach (the database tells that itself, once).
    if (m_db.isLost())
        error.clear();
    // An error is logged only when it is non-empty and differs from the last one. Storing an empty
    // error resets that memory, so the same fault is logged again if it returns after a clean
    // refresh.
    if (error != m_lastRefreshError && !error.isEmpty())
        m_actions.log().append(QStringLiteral("信息列表刷新出错，稍后再试 (%1)").arg(error));
    m_lastRefreshError = error;
}

void QueueMonitor::search(const SearchBoxes &boxes)
{
    m_actions.run(QStringLiteral("查找失败"), [this, &boxes] {
        // This read goes through run, unlike refresh, so a failed search shows an error box.
        const QList<QVariantList> rows = m_db.rows(queuesql::search(m_db.dialect(), boxes, m_range));
        m_search.open(queuesql::viewFields(), rows);
    });
}

qint64 QueueMonitor::chosenKey(const QString &pickFirst)
{
    // The view's current row is the operator's choice: a refresh keeps it or drops it, never
    // moves it to another message.
    const qint64 fid = m_queue.currentRow() < 0 ? 0 : m_queue.key(m_queue.currentRow());
    if (fid == 0)
        m_actions.prompter().information(Caption, pickFirst);
    return fid;
}

bool QueueMonitor::refusedInHand(qint64 fid, const QString &refusal)
{
    // A row that is not the one the service holds passes silently.
    if (m_sender.rowInHand() != fid)
        return false;
    m_actions.prompter().information(Caption, refusal);
    return true;
}

std::optional<QueueMonitor::Message> QueueMonitor::choose(int row)
{
    if (row < 0 || row >= m_queue.rowCount())
        return std::nullopt;
    // Setting the current row is what makes chosenKey find this message later.
    m_queue.setCurrentRow(row);
    return Message{m_queue.text(row, QStringLiteral("fname")), m_queue.text(row, QStringLiteral("fphone")),
                   m_queue.text(row, QStringLiteral("fmess"))};
}

void QueueMonitor::forgetChoice()
{
    m_queue.setCurrentRow(-1);
}

void QueueMonitor::refuse(qint64 fid, const QString &sentRefusal)
{
    QList<QVariantList> rows;
    // This reads whether the row still exists, so the operator learns which of the two refusals
    // applies: the row is gone, or it was sent.
    if (!m_actions.run(QStringLiteral("读取信息失败"), [&] {
            rows = m_db.rows(QStringLiteral("select fstate from sms_mess where fid = ?"), {fid});
        }))
        return;
    if (rows.isEmpty())
        m_actions.prompter().information(Caption, QStringLiteral("此信息已不存在"));
    else
        m_actions.prompter().information(Caption, sentRefusal);
    // The refresh drops the vanished row, or shows its new state.
    refresh();
}

void QueueMonitor::deleteCurrent()
{
    const qint64 fid = chosenKey(QStringLiteral("请先在列表中点选要删除的信息"));
    if (fid == 0 || refusedInHand(fid, QStringLiteral("此信息正在发送 不能删除。")))
        return;
    const QString refusal = QStringLiteral("此信息已发送 不能删除。");
    int deleted = 0;
    // The guard is in the statement: the view may show a message as waiting that the service
    // has sent since; the record of a sent message is never lost.
    if (!m_actions.run(QStringLiteral("信息删除失败"), [&] {
            // The null test is needed because "fstate <> ?" is not true when fstate is NULL, and
            // without it unsent rows with no state could not be deleted.
            deleted = m_db.execAffected(QStringLiteral("delete from sms_mess where fid = ? and (fstate is null or fstate <> ?)"),
                                        {fid, queuestate::SmsSent});
        }))
        return;
    // Zero rows means the row was sent or was removed after the view was loaded.
    if (deleted == 0) {
        refuse(fid, refusal);
        return;
    }
    refresh();
}

void QueueMonitor::changeCurrent(const QString &name, const QString &phone, const QString &text)
{
    const qint64 fid = chosenKey(QStringLiteral("请先在列表中点选要修改的信息"));
    if (fid == 0 || refusedInHand(fid, QStringLiteral("此信息正在发送 不能修改。")))
        return;
    const QString refusal = QStringLiteral("此信息已发送 不能修改。");
    int changed = 0;
    // This flag tells an unchanged but changeable row apart from a sent or missing one.
    bool sameAsBefore = false;
    if (!m_actions.run(QStringLiteral("信息修改失败"), [&] {
            changed = m_db.execAffected(
                QStringLiteral("update sms_mess set fname = ?, fphone = ?, fmess = ? where fid = ? and (fstate is null or fstate <> ?)"),
                {name, phone, text, fid, queuestate::SmsSent});
            // MariaDB counts only the rows whose values changed: the same texts again are no refusal.
            if (changed == 0)
                sameAsBefore = m_db.RecordExists(
                    QStringLiteral("select fid from sms_mess where fid = ? and (fstate is null or fstate <> ?)"),
                    {fid, queuestate::SmsSent});
        }))
        return;
    // The change is refused only when nothing changed and no unsent row with this fid exists.
    if (changed == 0 && !sameAsBefore) {
        refuse(fid, refusal);
        return;
    }
    m_actions.prompter().information(Caption, QStringLiteral("信息修改成功"));
    refresh();
}

void QueueMonitor::refuseChangeOutOfSight()
{
    m_actions.prompter().information(Caption, QStringLiteral("请在实时信息发送页点选要修改的信息"));
}

void QueueMonitor::resendCurrent()
{
    const qint64 fid = chosenKey(QStringLiteral("请先在列表中点选要重发的信息"));
    // Its outcome is about to be written with the count it was sent with.
    if (fid == 0 || refusedInHand(fid, QStringLiteral("此信息正在发送 不能重发。")))
        return;
    if (!m_actions.run(QStringLiteral("重发失败"), [&] {
            // Here there is no state guard: any row, sent or failed, goes back to waiting with its
            // attempt count set to zero.
            m_db.ExecSql(QStringLiteral("update sms_mess set fstate = ?, fcount = ? where fid = ?"),
                         {queuestate::SmsWaiting, 0, fid});
        }))
        return;
    refresh();
}
