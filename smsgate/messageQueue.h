#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

class ClubDb;

// One message for the outgoing queue sms_mess, waiting for the send service.
struct QueuedMessage
{
    QString name;
    QString phone;
    QString text;
    QString productId; // fadg: the gateway product ID the message goes out with
    // ftype: the typed contact type of a message to one typed number; left empty (NULL) for
    // messages to checked recipients and imported numbers.
    std::optional<QString> type;
};

// What the operator is told after a list went into the queue: how many numbers were queued
// (`verb` names how: "导入", "保存") and how many skipped, and which ones are skipped.
QString queuedAndSkipped(const QString &verb, int queued, int skipped, const QString &skippedWhich);

// The outgoing queue as the operator's entry and the import write it: rows "等待发送" with
// the workstation's time; the attempt count is left to the database's 0.
class MessageQueue
{
public:
    MessageQueue(ClubDb &db, const QDateTime &queuedAt);

    // The numbers that have this text queued already, in any state and of any date: such a
    // number is not given the same text again. Read once for a whole list of numbers: one
    // statement, not one per number.
    void loadNumbersWith(const QString &text);
    // False when the number has the loaded text queued already; otherwise true, and from now
    // on the number counts as having it (a number twice in a list gets the text once).
    bool claim(const QString &phone);

    void add(const QueuedMessage &message);
    // Many messages at once, a hundred rows a statement, so ten thousand numbers go in without
    // holding the window up.
    void addAll(const QList<QueuedMessage> &messages);

private:
    // Numbers as the database compares them: trailing blanks do not count, and on the server
    // engines (case-insensitive collation) neither does letter case.
    QString numberKey(const QString &phone) const;

    ClubDb &m_db;
    QVariant m_queuedAt;
    QSet<QString> m_numbers;
};
