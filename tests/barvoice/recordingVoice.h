#pragma once

#include "voice.h"

#include <QStringList>
#include <condition_variable>
#include <mutex>

// A voice that writes down what it is asked to say. A test can make it fail, or hold it while
// it gets ready or in the middle of a text (as a long announcement would) until the test lets
// it go.
class RecordingVoice final : public Voice
{
public:
    bool prepare(QString *why) override;
    bool say(const QString &text, QString *why) override;
    void interrupt() override;

    // What the test sets.
    void failPrepare(const QString &why);
    void failNextSays(int count, const QString &why);
    void holdReady();  // every prepare() from now on waits, as a voice being made ready ...
    void hold();       // every say() from now on waits in the middle of its text ...
    void release();    // ... until this

    // What the test reads.
    QStringList said() const;  // each text as often as it was said
    bool speaking() const;     // a say() is held in the middle of its text
    bool interrupted() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QStringList m_said;
    QString m_prepareFailure;
    QString m_sayFailure;
    int m_failingSays = 0;
    bool m_holdingReady = false;
    bool m_holding = false;
    bool m_speaking = false;
    bool m_interrupted = false;
};
