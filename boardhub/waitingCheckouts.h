#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

// A member's self-checkout by text message, between the code being queued for the member's phone
// and the card being chosen at the board. The club database has no room for the phone or the
// wrong tries, so they are kept here, in memory: after a restart of the collector no waiting code
// is accepted any more, and the member asks the board for a new one.
struct WaitingCheckout
{
    QString phone;   // the number the code was sent to: only its cards are listed and charged
    qint64 row = 0;  // its zy_zzjz row, "等待验证"
    QDateTime sentAt; // workstation clock
    int wrongCodes = 0;
};

// The waiting code checkouts, one per bill: a new code request of a bill replaces the earlier one.
class WaitingCheckouts
{
public:
    // A code is a payment's only proof: it is short-lived and may be guessed only a few times.
    static constexpr qint64 CodeLifeSecs = 10 * 60;
    static constexpr int WrongCodeLimit = 5;

    void remember(const QString &bill, const WaitingCheckout &checkout);
    // The bill's checkout while its code still counts at `now`: younger than its life and
    // fewer than the limit of wrong codes. nullptr otherwise.
    WaitingCheckout *live(const QString &bill, const QDateTime &now);
    void forget(const QString &bill) { m_byBill.remove(bill); }
    // A wrong code was keyed for the bill's checkout (nothing when it is gone meanwhile).
    void wrongCode(const QString &bill);

    // Six decimal digits from the system's cryptographic source, so a code cannot be foreseen.
    static QString drawCode();

private:
    static bool expired(const WaitingCheckout &c, const QDateTime &now);
    QHash<QString, WaitingCheckout> m_byBill;
};
