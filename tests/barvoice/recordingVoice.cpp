/*
 * A test voice behind one mutex. prepare() and say() block on one shared condition variable while
 * the test holds them, and release() or interrupt() wakes every waiter. Interruption is never
 * cleared, so once it is set, every later say() fails with "interrupted". The test-side setters
 * and readers take the same lock, so the test thread can call them while the speaking thread is
 * blocked.
 */
#include "recordingVoice.h"

bool RecordingVoice::prepare(QString *why)
{
    std::unique_lock lock(m_mutex);
    // Waits out holdReady() unless interrupted; an interrupted prepare still succeeds when no
    // failure was set.
    while (m_holdingReady && !m_interrupted)
        m_released.wait(lock);
    if (m_prepareFailure.isEmpty())
        return true;
    *why = m_prepareFailure;
    return false;
}

bool RecordingVoice::say(const QString &text, QString *why)
{
    std::unique_lock lock(m_mutex);
    if (m_interrupted) {
        *why = QStringLiteral("interrupted");
        return false;
    }
    // Each failing say uses up one of the count given to failNextSays; its text is not recorded.
    if (m_failingSays > 0) {
        --m_failingSays;
        *why = m_sayFailure;
        return false;
    }
    m_speaking = true;
    while (m_holding && !m_interrupted)
        m_released.wait(lock);
    m_speaking = false;
    // A release that comes together with an interrupt still fails the say, and the text is not
    // recorded.
    if (m_interrupted) {
        *why = QStringLiteral("interrupted");
        return false;
    }
    m_said.append(text);
    return true;
}

void RecordingVoice::interrupt()
{
    std::unique_lock lock(m_mutex);
    m_interrupted = true;
    m_released.notify_all();
}

void RecordingVoice::failPrepare(const QString &why)
{
    std::unique_lock lock(m_mutex);
    m_prepareFailure = why;
}

void RecordingVoice::failNextSays(int count, const QString &why)
{
    std::unique_lock lock(m_mutex);
    m_failingSays = count;
    m_sayFailure = why;
}

void RecordingVoice::holdReady()
{
    std::unique_lock lock(m_mutex);
    m_holdingReady = true;
}

void RecordingVoice::hold()
{
    std::unique_lock lock(m_mutex);
    m_holding = true;
}

void RecordingVoice::release()
{
    std::unique_lock lock(m_mutex);
    m_holdingReady = false;
    m_holding = false;
    m_released.notify_all();
}

QStringList RecordingVoice::said() const
{
    std::unique_lock lock(m_mutex);
    return m_said;
}

bool RecordingVoice::speaking() const
{
    std::unique_lock lock(m_mutex);
    return m_speaking;
}

bool RecordingVoice::interrupted() const
{
    std::unique_lock lock(m_mutex);
    return m_interrupted;
}
