#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class ClubDb;
namespace boardprotocol {
struct Request;
}

// The exchange journal (zy_cmdata): every request a board sent, the answer it got, and whether
// the answer went out. A board that repeats a request within the minute (its answer was lost
// on the way) gets the stored answer again instead of a second order.
class ExchangeJournal
{
public:
    static const QString Sent;   // "发送成功"
    static const QString Failed; // "发送失败"

    ExchangeJournal();

    // The request as the journal keeps it. A member's card password is not kept, only a keyed
    // digest of it: a board's repeat of the same request still finds its stored answer, a
    // request with another password does not. The key lives as long as this journal; a repeat
    // that crosses a restart of the collector is carried out anew.
    QString keptText(const boardprotocol::Request &request) const;

    struct Asked
    {
        QString kept;
        QString sender;
        qint64 waitedMs = 0; // how long it waited in the collector's socket before it was read
    };
    // For each request, the answer sent to its sender for the same request in this or the last
    // minute by the server's clock (the first, when there were several); nothing when there is
    // none. The minutes are reckoned from when the request reached the collector: one that
    // waited in the socket (a collector held up) also finds what another collector answered to
    // the board's repeat meanwhile. A batch of requests is looked up in a few statements, as far
    // back as its longest-waiting request needs.
    QList<std::optional<QString>> earlierReplies(ClubDb &db, const QList<Asked> &asked);

    // While it lives, no other collector on the same database carries out a request from these
    // boards: two collectors that get the same datagram at once (a board's request that reaches
    // two workstations) take turns, and the second finds the first one's answer in the journal.
    // Taken before the journal is asked and released after the unit's commit or rollback, so it
    // must outlive the unit. A board's lock held elsewhere is waited for at most `waitMs` (all
    // the boards' waits together); such a board is refused, the others are taken all the same.
    class BoardLocks
    {
    public:
        BoardLocks(ClubDb &db, QStringList boards, int waitMs);
        ~BoardLocks();
        BoardLocks(const BoardLocks &) = delete;
        BoardLocks &operator=(const BoardLocks &) = delete;

        // The boards whose lock another collector held past the wait.
        const QStringList &refused() const { return m_refused; }

    private:
        void release() noexcept;
        ClubDb &m_db;
        QStringList m_held; // each name as often as it was taken
        QStringList m_refused;
    };

    struct Row
    {
        QString kept;
        QString reply; // as the board got it, in text
        QString sender;
        QString state;
        QDateTime when;
    };
    // Journals the rows in their order, several to a statement.
    void write(ClubDb &db, const QList<Row> &rows);
    // Turns the row written as sent into a failed one: the answer could not go out after all.
    void markFailed(ClubDb &db, const QString &kept, const QString &sender, const QDateTime &when);

private:
    QByteArray m_key;
};
