#include "espeakVoice.h"

#include "spokenText.h"

#include <QStringList>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <pcaudiolib/audio.h>

#include <mutex>

struct EspeakVoice::Engine
{
    explicit Engine(Output o) : output(o) {}

    const Output output;
    std::atomic<bool> interrupted{false};
    bool owner = false;  // this voice holds the process's espeak-ng
    bool ready = false;  // voice and volume are set
    int rate = 0;
    audio_object *audio = nullptr;
    int audioError = 0;  // the device refused samples during the text being said
    std::vector<short> samples;
};

namespace {

// espeak-ng is one engine per process: initialised once, held by one voice at a time.
std::mutex engineMutex;
const EspeakVoice::Engine *engineOwner = nullptr;
bool engineStarted = false;

QString statusText(espeak_ng_STATUS status)
{
    char text[256] = {};
    espeak_ng_GetStatusCodeMessage(status, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

QString audioText(audio_object *audio, int error)
{
    const char *text = audio ? audio_object_strerror(audio, error) : nullptr;
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("error %1").arg(error);
}

// Called by espeak-ng on the speaking thread with each piece of synthesised sound; a
// non-zero answer stops the synthesis.
int takeSound(short *wav, int count, espeak_EVENT *events)
{
    auto *e = events ? static_cast<EspeakVoice::Engine *>(events->user_data) : nullptr;
    if (!e)
        return 0;
    if (e->interrupted)
        return 1;
    if (!wav || count <= 0)
        return 0;
    if (e->output == EspeakVoice::Output::Buffer) {
        try {
            e->samples.insert(e->samples.end(), wav, wav + count);
        } catch (...) {
            return 1;  // nothing may be thrown through espeak-ng
        }
        return 0;
    }
    const int error = audio_object_write(e->audio, wav, static_cast<size_t>(count) * sizeof(short));
    if (error != 0) {
        e->audioError = error;
        return 1;
    }
    return 0;
}

// The bar reads why it hears nothing in its status bar, in its own words; espeak-ng's and the
// sound system's own text goes to the console for whoever looks after the workstation.
bool failed(QString *why, const QString &forBar, const QString &detail = {})
{
    *why = forBar;
    if (!detail.isEmpty())
        qWarning("barvoice: %s: %s", qUtf8Printable(forBar), qUtf8Printable(detail));
    return false;
}

const QString Closing = QStringLiteral("程序正在关闭");
const QString NotReady = QStringLiteral("语音尚未准备好");

} // namespace

EspeakVoice::EspeakVoice(Output output) : d(std::make_unique<Engine>(output))
{
}

EspeakVoice::~EspeakVoice()
{
    if (d->audio)
        audio_object_destroy(d->audio);
    if (d->owner) {
        // The engine stays initialised for the next voice of the process.
        std::lock_guard lock(engineMutex);
        engineOwner = nullptr;
    }
}

bool EspeakVoice::prepare(QString *why)
{
    if (d->ready)
        return true;
    if (!d->owner) {
        std::lock_guard lock(engineMutex);
        if (engineOwner)
            return failed(why, QStringLiteral("语音引擎正被本程序的另一个语音占用"));
        if (!engineStarted) {
            // espeak-ng switches the process's LC_CTYPE to a UTF-8 locale as it starts; Qt's
            // texts do not depend on it.
            espeak_ng_InitializePath(nullptr);
            espeak_ng_ERROR_CONTEXT context = nullptr;
            espeak_ng_STATUS status = espeak_ng_Initialize(&context);
            espeak_ng_ClearErrorContext(&context);
            if (status != ENS_OK)
                return failed(why, QStringLiteral("语音引擎 espeak-ng 无法启动"), statusText(status));
            // Synchronous: each text is synthesised on the calling thread, and the sound
            // comes back through takeSound, which plays it or keeps it.
            status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
            if (status != ENS_OK)
                return failed(why, QStringLiteral("语音引擎 espeak-ng 无法启动"), statusText(status));
            espeak_SetSynthCallback(takeSound);
            engineStarted = true;
        }
        engineOwner = d.get();
        d->owner = true;
    }
    espeak_ng_STATUS status = espeak_ng_SetVoiceByName(voiceName());
    if (status != ENS_OK)
        return failed(why, QStringLiteral("语音引擎缺少普通话语音 %1（请安装 espeak-ng-data）").arg(QLatin1String(voiceName())),
                      statusText(status));
    // 100 is espeak-ng's full volume; above it the sound is compressed or distorted.
    status = espeak_ng_SetParameter(espeakVOLUME, 100, 0);
    if (status != ENS_OK)
        return failed(why, QStringLiteral("语音引擎不接受音量设置"), statusText(status));
    d->rate = espeak_ng_GetSampleRate();
    if (d->output == Output::Device && !d->audio) {
        d->audio = create_audio_device_object(nullptr, "barvoice", "bar announcements");
        if (!d->audio)
            return failed(why, QStringLiteral("无法建立声音输出"));
    }
    d->ready = true;
    return true;
}

bool EspeakVoice::say(const QString &text, QString *why)
{
    if (!d->ready)
        return failed(why, NotReady);
    if (d->interrupted)
        return failed(why, Closing);
    d->samples.clear();
    d->audioError = 0;
    if (d->output == Output::Device) {
        const int error = audio_object_open(d->audio, AUDIO_OBJECT_FORMAT_S16LE, static_cast<uint32_t>(d->rate), 1);
        if (error != 0)
            return failed(why, QStringLiteral("找不到音频设备（没有声卡、声卡被占用或未接音箱）"), audioText(d->audio, error));
    }
    const QByteArray utf8 = espeakText(text).toUtf8();
    const espeak_ng_STATUS status = espeak_ng_Synthesize(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0,
                                                         POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakENDPAUSE,
                                                         nullptr, d.get());
    const bool spoken = status == ENS_OK && d->audioError == 0 && !d->interrupted;
    if (d->output == Output::Device) {
        if (spoken)
            audio_object_drain(d->audio);
        else
            audio_object_flush(d->audio);
        audio_object_close(d->audio);
    }
    if (spoken)
        return true;
    if (d->interrupted)
        return failed(why, Closing);
    if (d->audioError != 0)
        return failed(why, QStringLiteral("音频设备出错，播报中断"), audioText(d->audio, d->audioError));
    return failed(why, QStringLiteral("语音引擎无法朗读这段文字"), statusText(status));
}

QString EspeakVoice::phonemes(const QString &text, QString *why)
{
    if (!d->ready) {
        failed(why, NotReady);
        return {};
    }
    const QByteArray utf8 = espeakText(text).toUtf8();
    QStringList clauses;
    // espeak-ng translates one clause per call and moves the pointer on; null at the end.
    const void *rest = utf8.constData();
    while (rest) {
        const char *clause = espeak_TextToPhonemes(&rest, espeakCHARS_UTF8, 0);
        if (clause && *clause)
            clauses.append(QString::fromUtf8(clause));
    }
    return clauses.join(QLatin1Char(' '));
}

void EspeakVoice::interrupt()
{
    d->interrupted = true;
}

const std::vector<short> &EspeakVoice::samples() const
{
    return d->samples;
}

int EspeakVoice::sampleRate() const
{
    return d->rate;
}
