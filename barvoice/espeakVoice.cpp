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
        if (engineOwner) {
            *why = QStringLiteral("espeak-ng is in use by another voice of this program");
            return false;
        }
        if (!engineStarted) {
            // espeak-ng switches the process's LC_CTYPE to a UTF-8 locale as it starts; Qt's
            // texts do not depend on it.
            espeak_ng_InitializePath(nullptr);
            espeak_ng_ERROR_CONTEXT context = nullptr;
            espeak_ng_STATUS status = espeak_ng_Initialize(&context);
            espeak_ng_ClearErrorContext(&context);
            if (status != ENS_OK) {
                *why = QStringLiteral("espeak-ng cannot start: ") + statusText(status);
                return false;
            }
            // Synchronous: each text is synthesised on the calling thread, and the sound
            // comes back through takeSound, which plays it or keeps it.
            status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
            if (status != ENS_OK) {
                *why = QStringLiteral("espeak-ng cannot start: ") + statusText(status);
                return false;
            }
            espeak_SetSynthCallback(takeSound);
            engineStarted = true;
        }
        engineOwner = d.get();
        d->owner = true;
    }
    espeak_ng_STATUS status = espeak_ng_SetVoiceByName(voiceName());
    if (status != ENS_OK) {
        *why = QStringLiteral("espeak-ng has no voice %1: ").arg(QLatin1String(voiceName())) + statusText(status);
        return false;
    }
    // 100 is espeak-ng's full volume; above it the sound is compressed or distorted.
    status = espeak_ng_SetParameter(espeakVOLUME, 100, 0);
    if (status != ENS_OK) {
        *why = QStringLiteral("espeak-ng refuses the volume: ") + statusText(status);
        return false;
    }
    d->rate = espeak_ng_GetSampleRate();
    if (d->output == Output::Device && !d->audio) {
        d->audio = create_audio_device_object(nullptr, "barvoice", "bar announcements");
        if (!d->audio) {
            *why = QStringLiteral("no audio output can be created");
            return false;
        }
    }
    d->ready = true;
    return true;
}

bool EspeakVoice::say(const QString &text, QString *why)
{
    if (!d->ready) {
        *why = QStringLiteral("the voice is not ready");
        return false;
    }
    if (d->interrupted) {
        *why = QStringLiteral("the bar is closing");
        return false;
    }
    d->samples.clear();
    d->audioError = 0;
    if (d->output == Output::Device) {
        const int error = audio_object_open(d->audio, AUDIO_OBJECT_FORMAT_S16LE, static_cast<uint32_t>(d->rate), 1);
        if (error != 0) {
            *why = QStringLiteral("no audio device: ") + audioText(d->audio, error);
            return false;
        }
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
        *why = QStringLiteral("the bar is closing");
    else if (d->audioError != 0)
        *why = QStringLiteral("the audio device failed: ") + audioText(d->audio, d->audioError);
    else
        *why = QStringLiteral("espeak-ng cannot speak: ") + statusText(status);
    return false;
}

QString EspeakVoice::phonemes(const QString &text, QString *why)
{
    if (!d->ready) {
        *why = QStringLiteral("the voice is not ready");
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
