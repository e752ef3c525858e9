#pragma once

#include "voice.h"

#include <vector>

// The bar's voice: espeak-ng with its Mandarin pinyin voice. espeak-ng keeps its state in
// the process, so only one EspeakVoice at a time can be prepared; it is used from the one
// thread that prepared it.
class EspeakVoice final : public Voice
{
public:
    // Device: the workstation's audio output. Buffer: the samples are kept (samples()) and
    // nothing is played, so that a workstation without sound can still synthesise.
    enum class Output { Device, Buffer };

    explicit EspeakVoice(Output output);
    ~EspeakVoice() override;
    EspeakVoice(const EspeakVoice &) = delete;
    EspeakVoice &operator=(const EspeakVoice &) = delete;

    bool prepare(QString *why) override;
    bool say(const QString &text, QString *why) override;
    void interrupt() override;

    // How espeak-ng pronounces the text as say() would speak it, in espeak-ng's phoneme names
    // (one word of phonemes per spoken word, clauses joined by a blank): "j'i55" is one,
    // "l'i35N" zero. For checking how the bar's texts are read without listening. Needs
    // prepare(); "" with the reason when the voice is not ready.
    QString phonemes(const QString &text, QString *why);

    // Buffer output: 16-bit mono samples of the last text said, at sampleRate() per second.
    const std::vector<short> &samples() const;
    int sampleRate() const;

    // The espeak-ng voice the bar speaks with. Debian's plain "cmn" reads the tone digits of
    // its own pinyin as English numbers; the pinyin voice reads Mandarin as it should.
    static const char *voiceName() { return "cmn-latn-pinyin"; }

    struct Engine;

private:
    std::unique_ptr<Engine> d;
};
