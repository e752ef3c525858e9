/*
 * Runs the real espeak-ng engine through EspeakVoice. prepare must succeed before say. Buffer
 * output keeps the synthesised samples, so the tests can measure them against sampleRate(). Device
 * output must report a missing sound card in the bar's own words. Only one prepared voice at a
 * time may hold the engine.
 */
#include "espeakVoice.h"

#include <QTest>

// The real espeak-ng behind the bar's voice.
class TestEspeakVoice : public QObject
{
    Q_OBJECT
private slots:
    void synthesisesASeatCall()
    {
        EspeakVoice voice(EspeakVoice::Output::Buffer);
        QString why;
        QVERIFY2(voice.prepare(&why), qPrintable(why));
        QVERIFY2(voice.say(QStringLiteral("101号房，第5号座位需要服务"), &why), qPrintable(why));
        QVERIFY(voice.sampleRate() > 0);
        // More than a second of sound: the whole sentence, not a click.
        QVERIFY(voice.samples().size() > static_cast<size_t>(voice.sampleRate()));
    }

    void fullWidthDigitsAreRead()
    {
        EspeakVoice voice(EspeakVoice::Output::Buffer);
        QString why;
        QVERIFY2(voice.prepare(&why), qPrintable(why));
        QVERIFY2(voice.say(QStringLiteral("１０１号房"), &why), qPrintable(why));
        const size_t fullWidth = voice.samples().size();
        QVERIFY2(voice.say(QStringLiteral("号房"), &why), qPrintable(why));
        // At any rate r, r/4 samples last a quarter second. The full-width 101 must add more than
        // that over the bare text, so the digits are spoken and not skipped.
        QVERIFY(fullWidth > voice.samples().size() + static_cast<size_t>(voice.sampleRate() / 4));
    }

    void oneVoiceHoldsTheEngine()
    {
        EspeakVoice first(EspeakVoice::Output::Buffer);
        QString why;
        QVERIFY2(first.prepare(&why), qPrintable(why));
        EspeakVoice second(EspeakVoice::Output::Buffer);
        // The first voice still holds the engine, so the second one's prepare fails and gives its
        // reason.
        QVERIFY(!second.prepare(&why));
        QCOMPARE(why, QStringLiteral("语音引擎正被本程序的另一个语音占用"));
    }

    void withoutAnAudioDeviceSayingFailsWithItsReason()
    {
        EspeakVoice voice(EspeakVoice::Output::Device);
        QString why;
        QVERIFY2(voice.prepare(&why), qPrintable(why));
        // With a working audio device this failure cannot be produced, so the test skips rather
        // than fails.
        if (voice.say(QStringLiteral("测试"), &why))
            QSKIP("this workstation has a working audio device");
        // The bar reads it in its status bar: its own words, not the sound system's.
        QCOMPARE(why, QStringLiteral("找不到音频设备（没有声卡、声卡被占用或未接音箱）"));
    }

    void interruptedVoiceSaysNothing()
    {
        EspeakVoice voice(EspeakVoice::Output::Buffer);
        QString why;
        QVERIFY2(voice.prepare(&why), qPrintable(why));
        // Interrupting before say makes the next say return false and produce no samples.
        voice.interrupt();
        QVERIFY(!voice.say(QStringLiteral("101号房"), &why));
        QVERIFY(voice.samples().empty());
    }
};

QTEST_APPLESS_MAIN(TestEspeakVoice)
#include "tst_espeakvoice.moc"
