#pragma once

#include "voice.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class CoreLog;

// The bar's speech thread. It owns the voice, so that the speech engine has one user, and
// speaks the texts handed to it one after another: each twice, back to back. The window
// hands a text over and goes on at once; it never waits for speech.
//
// fpf, the bar's speech-idle flag, is shared with the window thread: the thread clears it
// once its voice is ready and sets it again when a text is done, also when speaking failed,
// so that announcements never stop for good.
class Tvoicespeak
{
public:
    // log gets each speech failure once (a failure repeated at every text is noted only
    // until speech succeeds again), and a line when speech works again after a failure, so
    // that the bar does not go on reading an old failure; written on the speech thread.
    Tvoicespeak(std::unique_ptr<Voice> voice, std::atomic<bool> &fpf, CoreLog &log);
    // Closes: the bar never leaves a speech thread behind.
    ~Tvoicespeak();
    Tvoicespeak(const Tvoicespeak &) = delete;
    Tvoicespeak &operator=(const Tvoicespeak &) = delete;

    // Hands a text over to be spoken after those already waiting; returns at once.
    void speak(const QString &sptext);

    // Ends the text being spoken, drops those waiting and joins the thread. Texts handed
    // over afterwards are dropped.
    void close();

    // True once nothing waits and nothing is being spoken (false when the time ran out).
    bool waitUntilQuiet(std::chrono::milliseconds timeout);

private:
    void Execute();
    void speakTwice(const QString &sptext);
    void note(const QString &failure);
    void noteSpoken();

    std::unique_ptr<Voice> m_voice;
    std::atomic<bool> &m_fpf;
    CoreLog &m_log;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QString> m_waiting;  // guarded by m_mutex
    bool m_speaking = false;        // guarded by m_mutex
    bool m_closing = false;         // guarded by m_mutex
    std::atomic<bool> m_interrupted{false};

    QString m_lastFailure;  // speech thread only
    std::thread m_thread;   // last: starts once everything above is in place
};
