/*
 * Runs the speech queue on its own thread. speak appends a text under the mutex and wakes the
 * thread; Execute takes one text at a time, marks it as being spoken and speaks it twice outside
 * the lock. close sets the closing flag, empties the queue, interrupts the voice and joins. One
 * condition variable wakes both the thread and waitUntilQuiet, and note logs a failure only until
 * noteSpoken clears it.
 */
#include "theadvoice.h"

#include "coreLog.h"

namespace {

// Sets the speech-idle flag when a text is done, however it ended.
class IdleAgain
{
public:
    explicit IdleAgain(std::atomic<bool> &fpf) : m_fpf(fpf) {}
    // Runs on every way out of speakTwice after the flag was cleared, returns and exceptions
    // alike.
    ~IdleAgain() { m_fpf = true; }
    IdleAgain(const IdleAgain &) = delete;
    IdleAgain &operator=(const IdleAgain &) = delete;

private:
    std::atomic<bool> &m_fpf;
};

} // namespace

Tvoicespeak::Tvoicespeak(std::unique_ptr<Voice> voice, std::atomic<bool> &fpf, CoreLog &log)
    : m_voice(std::move(voice)), m_fpf(fpf), m_log(log), m_thread([this] { Execute(); })
{
}

Tvoicespeak::~Tvoicespeak()
{
    close();
}

void Tvoicespeak::speak(const QString &sptext)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closing)
            return;
        m_waiting.push_back(sptext);
    }
    // Notified after the lock is released, so the woken thread does not block on the mutex at
    // once.
    m_changed.notify_all();
}

void Tvoicespeak::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_waiting.clear();
    }
    // Set before the voice is interrupted, so a say that fails because of the close is not logged
    // as a failure.
    m_interrupted = true;
    m_voice->interrupt();
    m_changed.notify_all();
    // Skips the join when close runs on the speech thread itself, where joining would throw.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool Tvoicespeak::waitUntilQuiet(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_waiting.empty() && !m_speaking; });
}

void Tvoicespeak::Execute()
{
    for (;;) {
        QString sptext;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_closing || !m_waiting.empty(); });
            // Closing wins even if texts arrived, so a close never waits for the queue to be
            // spoken.
            if (m_closing)
                return;
            sptext = m_waiting.front();
            m_waiting.pop_front();
            // Set in the same locked step as the pop, so waitUntilQuiet never sees an empty queue
            // with nothing marked as spoken while a text is still to be said.
            m_speaking = true;
        }
        speakTwice(sptext);
        {
            std::lock_guard lock(m_mutex);
            m_speaking = false;
        }
        m_changed.notify_all();
    }
}

void Tvoicespeak::speakTwice(const QString &sptext)
{
    try {
        QString why;
        // A voice that cannot be made ready speaks nothing and leaves the flag as it was.
        if (!m_voice->prepare(&why)) {
            note(why);
            return;
        }
        m_fpf = false;
        const IdleAgain idleAgain(m_fpf);
        for (int time = 0; time < 2; ++time) {
            if (m_interrupted)
                return;
            if (!m_voice->say(sptext, &why)) {
                if (!m_interrupted)
                    note(why);
                return;
            }
        }
        noteSpoken();
    } catch (const std::exception &e) {
        qWarning("barvoice: speaking failed: %s", e.what());
        note(QStringLiteral("语音播报出错"));
    } catch (...) {
        note(QStringLiteral("语音播报出错"));
    }
}

void Tvoicespeak::note(const QString &failure)
{
    if (failure == m_lastFailure)
        return;
    m_lastFailure = failure;
    try {
        m_log.append(QStringLiteral("语音播报失败：") + failure);
    } catch (...) {
        // nothing more can be done with a log that fails
    }
}

void Tvoicespeak::noteSpoken()
{
    if (m_lastFailure.isEmpty())
        return;
    m_lastFailure.clear();
    try {
        m_log.append(QStringLiteral("语音播报恢复正常"));
    } catch (...) {
        // nothing more can be done with a log that fails
    }
}
