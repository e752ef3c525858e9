#pragma once

#include <QString>
#include <atomic>
#include <memory>

// What reads the bar's announcements aloud. The speech thread owns it and calls prepare()
// and say() from that thread only; interrupt() may come from any thread.
class Voice
{
public:
    virtual ~Voice() = default;

    // Gets the voice ready to speak; false, with the reason, when it cannot speak at all.
    virtual bool prepare(QString *why) = 0;

    // Speaks the text once and returns when it has been spoken; false, with the reason, when
    // it could not be spoken or was interrupted.
    virtual bool say(const QString &text, QString *why) = 0;

    // Makes a say() under way return soon, and every later one at once: the bar is closing.
    virtual void interrupt() = 0;
};

// Prints each text it is given as one line "voice: <text>" on standard output and speaks
// nothing: for workstations without speakers and for runs that check what would be said.
class LogVoice final : public Voice
{
public:
    bool prepare(QString *why) override;
    bool say(const QString &text, QString *why) override;
    void interrupt() override { m_interrupted = true; }

private:
    std::atomic<bool> m_interrupted{false};
};

// The voice barvoice speaks with: espeak-ng on the audio device, or, when the environment
// variable CLUB_VOICE is "log", a LogVoice.
std::unique_ptr<Voice> voiceFromEnvironment();
