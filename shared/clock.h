#pragma once

#include <QDateTime>
#include <QMutex>

// The workstation's time. With the embedded database it is also the server's clock
// (getdate()), so tests that set a clock set both.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until moved; tests and the demo set it.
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
