#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// Keeps the member checkout at the boards from being a way to guess: a card's password may be
// wrong only a few times before the card is refused for a while, and a bill gets codes sent
// to a phone only so often. Kept in memory, like the waiting codes.
class CheckoutGuard
{
public:
    static constexpr int WrongPasswordLimit = 5;
    static constexpr qint64 WrongPasswordWindowSecs = 10 * 60;
    static constexpr qint64 LockSecs = 10 * 60;
    static constexpr qint64 CodeIntervalSecs = 60;
    static constexpr int CodesPerWindow = 5;
    static constexpr qint64 CodeWindowSecs = 10 * 60;

    // True while the card is refused after too many wrong passwords.
    bool cardLocked(const QString &card, const QDateTime &now);
    void wrongPassword(const QString &card, const QDateTime &now);
    void rightPassword(const QString &card) { m_wrongPasswords.remove(card); }

    // True when the bill may have a new code sent now.
    bool codeRequestAllowed(const QString &bill, const QDateTime &now) const;
    // A code has been sent for the bill: it counts against the next ones.
    void codeRequestSent(const QString &bill, const QDateTime &now);

private:
    // times within the last `windowSecs`, oldest first
    static bool recent(const QDateTime &t, const QDateTime &now, qint64 windowSecs);
    static void keepRecent(QList<QDateTime> &times, const QDateTime &now, qint64 windowSecs);

    QHash<QString, QList<QDateTime>> m_wrongPasswords; // by card id
    QHash<QString, QDateTime> m_lockedUntil;           // by card id
    QHash<QString, QList<QDateTime>> m_codeRequests;   // by bill
};
