#include "waitingCheckouts.h"

#include <QRandomGenerator>

void WaitingCheckouts::remember(const QString &bill, const WaitingCheckout &checkout)
{
    // bills whose code has run out are of no use to anyone
    for (auto it = m_byBill.begin(); it != m_byBill.end();) {
        if (expired(it.value(), checkout.sentAt))
            it = m_byBill.erase(it);
        else
            ++it;
    }
    m_byBill.insert(bill, checkout);
}

WaitingCheckout *WaitingCheckouts::live(const QString &bill, const QDateTime &now)
{
    auto it = m_byBill.find(bill);
    if (it == m_byBill.end() || expired(it.value(), now) || it->wrongCodes >= WrongCodeLimit)
        return nullptr;
    return &it.value();
}

void WaitingCheckouts::wrongCode(const QString &bill)
{
    const auto it = m_byBill.find(bill);
    if (it != m_byBill.end())
        ++it->wrongCodes;
}

bool WaitingCheckouts::expired(const WaitingCheckout &c, const QDateTime &now)
{
    const qint64 age = c.sentAt.secsTo(now);
    // a workstation clock put back makes the age negative: such a code is not trusted either
    return age < 0 || age > CodeLifeSecs;
}

QString WaitingCheckouts::drawCode()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}
