/*
 * Drives Tvoicespeak through a RecordingVoice that can be held mid-text, made to fail, and asked
 * what it said. Each test hands the voice over as a unique_ptr but keeps the raw pointer to
 * inspect it. It shares the atomic flag fpf with the speaker and reads what the CoreLog collected.
 * Results are compared only after waitUntilQuiet returns true.
 */
#include "coreLog.h"
#include "recordingVoice.h"
#include "theadvoice.h"

#include <QTest>

using namespace std::chrono_literals;

// The bar's speech thread: each text twice, one at a time, and the idle flag the tick reads.
class TestSpeech : public QObject
{
    Q_OBJECT
private slots:
    void speaksEachTextTwiceOneAfterTheOther()
    {
        // Starts true, meaning idle; the speaker clears it while speaking and must set it back
        // when done.
        std::atomic<bool> fpf{true};
        CoreLog log;
        // Raw pointer stays usable only while speech, which takes ownership below, is alive.
        auto *voice = new RecordingVoice;
        // Held, the voice stays on its first text until release, so the flag can be checked
        // mid-speech.
        voice->hold();
        Tvoicespeak speech(std::unique_ptr<Voice>(voice), fpf, log);

        speech.speak(QStringLiteral("1\"0\"1号房，第5号座位需要服务"));
        speech.speak(QStringLiteral("1\"0\"2号房，第1号座位需要服务"));
        // Polled, since the speech thread picks up the text on its own time.
        QTRY_VERIFY(voice->speaking());
        QVERIFY(!fpf);  // speaking: the tick starts no announcement

        voice->release();
        QVERIFY(speech.waitUntilQuiet(10s));
        QVERIFY(fpf);
        // Both readings of the first text come before the second text starts.
        QCOMPARE(voice->said(), QStringList({QStringLiteral("1\"0\"1号房，第5号座位需要服务"),
                                             QStringLiteral("1\"0\"1号房，第5号座位需要服务"),
                                             QStringLiteral("1\"0\"2号房，第1号座位需要服务"),
                                             QStringLiteral("1\"0\"2号房，第1号座位需要服务")}));
        QVERIFY(log.waitingLines().isEmpty());
    }

    // Whatever goes wrong, the flag ends idle and the next text is tried again; the log
    // gets a repeated failure once, and hears when speech works again.
    void failures_data()
    {
        QTest::addColumn<QString>("prepareFailure");
        QTest::addColumn<int>("failingSays");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("log");

        const QString noDevice = QStringLiteral("找不到音频设备（没有声卡、声卡被占用或未接音箱）");
        // Preparing fails, so nothing is said at all and the prepare error is logged once.
        QTest::newRow("voice cannot be made ready")
            << QStringLiteral("espeak-ng cannot start") << 0 << QStringList()
            << QStringList{QStringLiteral("语音播报失败：espeak-ng cannot start")};
        // Only A's first reading fails, yet both readings of A are dropped; B then works and the
        // recovery is logged.
        QTest::newRow("first text fails, second is spoken")
            << QString() << 1 << QStringList{QStringLiteral("B"), QStringLiteral("B")}
            << QStringList{QStringLiteral("语音播报失败：") + noDevice, QStringLiteral("语音播报恢复正常")};
        // Far more failures than the four readings of two texts, so every say fails, yet the
        // failure is logged only once.
        QTest::newRow("no audio device at all")
            << QString() << 100 << QStringList() << QStringList{QStringLiteral("语音播报失败：") + noDevice};
    }
    void failures()
    {
        QFETCH(QString, prepareFailure);
        QFETCH(int, failingSays);
        QFETCH(QStringList, said);
        QFETCH(QStringList, log);

        std::atomic<bool> fpf{true};
        CoreLog speechLog;
        auto *voice = new RecordingVoice;
        if (!prepareFailure.isEmpty())
            voice->failPrepare(prepareFailure);
        // A count of 0 injects no failing says.
        voice->failNextSays(failingSays, QStringLiteral("找不到音频设备（没有声卡、声卡被占用或未接音箱）"));
        Tvoicespeak speech(std::unique_ptr<Voice>(voice), fpf, speechLog);

        speech.speak(QStringLiteral("A"));
        speech.speak(QStringLiteral("B"));
        QVERIFY(speech.waitUntilQuiet(10s));
        QVERIFY(fpf);
        QCOMPARE(voice->said(), said);
        QCOMPARE(speechLog.waitingLines(), log);
    }

    void closingEndsTheSpeechAndTheThread()
    {
        std::atomic<bool> fpf{true};
        CoreLog log;
        auto *voice = new RecordingVoice;
        voice->hold();
        auto speech = std::make_unique<Tvoicespeak>(std::unique_ptr<Voice>(voice), fpf, log);
        speech->speak(QStringLiteral("A"));
        speech->speak(QStringLiteral("B"));
        QTRY_VERIFY(voice->speaking());

        // Close does not wait for release; it interrupts the held voice.
        speech->close();  // returns once the thread has ended
        QVERIFY(voice->interrupted());
        // An interrupted reading does not count as said.
        QVERIFY(voice->said().isEmpty());
        QVERIFY(fpf);
        speech->speak(QStringLiteral("C"));  // after closing: dropped
        // Nothing is queued after closing, so quiet is reached within the short timeout.
        QVERIFY(speech->waitUntilQuiet(1s));
        QVERIFY(voice->said().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSpeech)
#include "tst_speech.moc"
