#pragma once

// A tick's work must not start again while it runs: a message box it shows nests the event
// loop, and the window's other events (and a restarted timer) go on inside it.
class TickGuard
{
public:
    explicit TickGuard(bool &running) : m_running(running), m_entered(!running) { m_running = true; }
    ~TickGuard()
    {
        if (m_entered)
            m_running = false;
    }
    TickGuard(const TickGuard &) = delete;
    TickGuard &operator=(const TickGuard &) = delete;
    // False when the work was already under way: the caller returns at once.
    bool entered() const { return m_entered; }

private:
    bool &m_running;
    bool m_entered;
};
