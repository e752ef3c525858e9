#pragma once

#include "clock.h"

#include <QMutex>

// A clock that stands still until a test moves it; with the embedded database it is the
// server's clock too.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime now() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_now;
    }
    void set(const QDateTime &t)
    {
        QMutexLocker lock(&m_mutex);
        m_now = t;
    }
    void advanceSecs(qint64 s)
    {
        QMutexLocker lock(&m_mutex);
        m_now = m_now.addSecs(s);
    }

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};
