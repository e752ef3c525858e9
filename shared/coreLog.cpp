/*
 * Collects log lines under a mutex from any thread and hands them to a window in batches. append
 * keeps the limit and signals once per batch. take moves the waiting lines out and re-arms the
 * signal. subscribe ties the signal to a single-shot timer on the window, so show runs intervalMs
 * after the first waiting line, with every line gathered by then.
 */
#include "coreLog.h"

#include <QTimer>

CoreLog::CoreLog(int limit, QObject *parent) : QObject(parent), m_limit(limit) {}

void CoreLog::append(const QString &line)
{
    bool signal = false;
    {
        QMutexLocker lock(&m_mutex);
        // take does not reset m_count, so the limit counts the lines shown since the last
        // emptying. With a limit of 5000, the 5001st append drops any waiting lines, marks the
        // batch cleared and starts over at 1.
        if (m_limit > 0 && m_count >= m_limit) {
            m_waiting.clear();
            m_count = 0;
            m_cleared = true;
        }
        m_waiting.append(line);
        ++m_count;
        signal = !m_signalled;
        m_signalled = true;
    }
    if (signal)
        emit linesWaiting();
}

CoreLog::Batch CoreLog::take()
{
    QMutexLocker lock(&m_mutex);
    Batch batch{m_cleared, std::move(m_waiting)};
    m_waiting = {};
    m_cleared = false;
    m_signalled = false;
    return batch;
}

int CoreLog::lineCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}

void CoreLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_waiting.clear();
    m_count = 0;
    m_cleared = true;
}

QStringList CoreLog::waitingLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}

void CoreLog::subscribe(QObject *window, int intervalMs, std::function<void(const Batch &)> show)
{
    auto *drain = new QTimer(window);
    drain->setSingleShot(true);
    drain->setInterval(intervalMs);
    QObject::connect(drain, &QTimer::timeout, window, [this, show = std::move(show)] { show(take()); });
    QObject::connect(this, &CoreLog::linesWaiting, drain, [drain] {
        if (!drain->isActive())
            drain->start();
    });
}
