#pragma once

#include "dialect.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class ClubDb;
class OperatorActions;
class QTimer;
class ResultSet;
class SendService;

// The days and the state the queue view shows (发送日期, 查找日期, 发送状态). Only the date
// of each box counts; "全部" or nothing means every state.
struct QueueRange
{
    QDate firstDay;
    QDate lastDay;
    QString state;
};

// The boxes 查找 filters by besides the range; an empty box does not filter.
struct SearchBoxes
{
    QString name;
    QString phone;
    QString address; // fadg
    QString type;    // ftype
};

// The statements of the queue monitor; values are bound, never joined into the text.
namespace queuesql {
// The columns of sms_mess the views hold (fid keeps the operator's row across a refresh).
QStringList viewFields();
Statement view(const Dialect &dialect, const QueueRange &range);
Statement count(const Dialect &dialect, const QString &state, const QueueRange &range);
Statement search(const Dialect &dialect, const SearchBoxes &boxes, const QueueRange &range);
} // namespace queuesql

// The operator's watch over the outgoing queue sms_mess: the queue view refreshed every ten
// seconds with its three counters, the search, and what the operator does to the row they are
// on in the queue view (修改, 删除, 重发).
class QueueMonitor : public QObject
{
    Q_OBJECT
public:
    QueueMonitor(OperatorActions &actions, SendService &sender, QTimer &timer1, ResultSet &queueView,
                 ResultSet &searchView, QObject *parent = nullptr);

    // The range boxes as the operator leaves them; the next refresh uses them.
    void setRange(const QueueRange &range) { m_range = range; }
    const QueueRange &range() const { return m_range; }

    // The refresh (Timer1's tick): the queue view, then the counters. The timer is off while it
    // works. Errors are logged once and dropped; the next tick tries again.
    void Timer1Timer();
    // 查找: the search view opened anew.
    void search(const SearchBoxes &boxes);
    // 删除 and 修改 of the chosen row of the queue view; refused for a sent message, also for
    // one that was sent after the view was loaded, and for the one the service is sending.
    // Without a chosen row the operator is told to pick one first.
    void deleteCurrent();
    void changeCurrent(const QString &name, const QString &phone, const QString &text);
    // 修改 while the queue view is out of sight (the search tab shows): refused with a hint,
    // since the row it would change is not the one the operator sees.
    void refuseChangeOutOfSight();
    // 重发: the chosen row waits to be sent again, in any state but the one the service is
    // sending, then the view is refreshed.
    void resendCurrent();

    struct Message
    {
        QString name;
        QString phone;
        QString text;
    };
    // The operator clicks a row of the queue view: it becomes the chosen row, the one 删除, 修改
    // and 重发 act on, and its texts go into the entry boxes. A refresh keeps the choice while the
    // message is listed; once it is gone, no row is chosen.
    std::optional<Message> choose(int row);
    // The entry boxes no longer show the chosen row's texts (复位, a new message queued).
    void forgetChoice();

signals:
    void countersChanged(const QStringList &texts);

private:
    void refresh();
    // The key of the chosen row; 0 when none is chosen (the operator has been told to pick
    // one, `pickFirst`).
    qint64 chosenKey(const QString &pickFirst);
    // True (and the operator told) when the send service holds the row: it is with the gateway.
    bool refusedInHand(qint64 fid, const QString &refusal);
    // After a guarded 删除 or 修改 changed nothing: why, told to the operator.
    void refuse(qint64 fid, const QString &sentRefusal);

    OperatorActions &m_actions;
    ClubDb &m_db;
    SendService &m_sender;
    QTimer &m_timer;
    ResultSet &m_queue;
    ResultSet &m_search;
    QueueRange m_range;
    QString m_lastRefreshError;
};
