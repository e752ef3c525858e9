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
        QVERIFY(fullWidth > voice.samples().size() + static_cast<size_t>(voice.sampleRate() / 4));
    }

    void oneVoiceHoldsTheEngine()
    {
        EspeakVoice first(EspeakVoice::Output::Buffer);
        QString why;
        QVERIFY2(first.prepare(&why), qPrintable(why));
        EspeakVoice second(EspeakVoice::Output::Buffer);
        QVERIFY(!second.prepare(&why));
        QVERIFY(why.contains(QStringLiteral("in use")));
    }

    void withoutAnAudioDeviceSayingFailsWithItsReason()
    {
        EspeakVoice voice(EspeakVoice::Output::Device);
        QString why;
        QVERIFY2(voice.prepare(&why), qPrintable(why));
        if (voice.say(QStringLiteral("测试"), &why))
            QSKIP("this workstation has a working audio device");
        QVERIFY2(why.contains(QStringLiteral("audio")), qPrintable(why));
    }

    void interruptedVoiceSaysNothing()
    {
        EspeakVoice voice(EspeakVoice::Output::Buffer);
        QString why;
        QVERIFY2(voice.prepare(&why), qPrintable(why));
        voice.interrupt();
        QVERIFY(!voice.say(QStringLiteral("101号房"), &why));
        QVERIFY(voice.samples().empty());
    }
};

QTEST_APPLESS_MAIN(TestEspeakVoice)
#include "tst_espeakvoice.moc"
