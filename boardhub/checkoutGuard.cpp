/*
 * Keeps per-card wrong-password times and lock expiry, plus per-bill code-request times, all in
 * hashes. Old entries are pruned on each write and expired locks are removed when checked. A
 * caller checks cardLocked or codeRequestAllowed first, then reports the outcome with
 * wrongPassword, rightPassword or codeRequestSent.
 */
#include "checkoutGuard.h"

bool CheckoutGuard::recent(const QDateTime &t, const QDateTime &now, qint64 windowSecs)
{
    // a workstation clock put back makes old times look new: those do not count either
    const qint64 age = t.secsTo(now);
    return age >= 0 && age < windowSecs;
}

void CheckoutGuard::keepRecent(QList<QDateTime> &times, const QDateTime &now, qint64 windowSecs)
{
    times.removeIf([&](const QDateTime &t) { return !recent(t, now, windowSecs); });
}

bool CheckoutGuard::cardLocked(const QString &card, const QDateTime &now)
{
    const auto it = m_lockedUntil.constFind(card);
    if (it == m_lockedUntil.constEnd())
        return false;
    // The lock ends once now reaches the stored time, and the entry is removed at that first later
    // check.
    if (now < *it)
        return true;
    m_lockedUntil.remove(card);
    return false;
}

void CheckoutGuard::wrongPassword(const QString &card, const QDateTime &now)
{
    // cards nobody has tried for a while are forgotten, so the lists stay small
    for (auto it = m_wrongPasswords.begin(); it != m_wrongPasswords.end();) {
        keepRecent(it.value(), now, WrongPasswordWindowSecs);
        // The card being recorded keeps its entry even when empty, because it is appended to next.
        it = it->isEmpty() && it.key() != card ? m_wrongPasswords.erase(it) : std::next(it);
    }
    QList<QDateTime> &tries = m_wrongPasswords[card];
    tries.append(now);
    // The fifth wrong try within ten minutes locks the card for ten minutes; clearing the tries
    // lets counting start afresh after the lock.
    if (tries.size() >= WrongPasswordLimit) {
        m_lockedUntil.insert(card, now.addSecs(LockSecs));
        tries.clear();
    }
}

bool CheckoutGuard::codeRequestAllowed(const QString &bill, const QDateTime &now) const
{
    QList<QDateTime> sent = m_codeRequests.value(bill);
    keepRecent(sent, now, CodeWindowSecs);
    // With five codes sent at 0, 60, 120, 180 and 240 s, a request at 300 s is refused until 600
    // s, when the first one ages out.
    return sent.size() < CodesPerWindow && (sent.isEmpty() || !recent(sent.last(), now, CodeIntervalSecs));
}

void CheckoutGuard::codeRequestSent(const QString &bill, const QDateTime &now)
{
    for (auto it = m_codeRequests.begin(); it != m_codeRequests.end();) {
        keepRecent(it.value(), now, CodeWindowSecs);
        it = it->isEmpty() && it.key() != bill ? m_codeRequests.erase(it) : std::next(it);
    }
    m_codeRequests[bill].append(now);
}
