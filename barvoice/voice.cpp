/*
 * Implements the log voice, which always prepares and prints each text as one line on standard
 * output, and picks the voice from the CLUB_VOICE environment variable.
 */
#include "voice.h"

#include "espeakVoice.h"

#include <cstdio>

bool LogVoice::prepare(QString *)
{
    return true;
}

bool LogVoice::say(const QString &text, QString *why)
{
    // After interrupt each say fails at once with the closing reason.
    if (m_interrupted) {
        *why = QStringLiteral("程序正在关闭");
        return false;
    }
    // Whoever reads the line may be waiting for it: flush at once.
    const QByteArray line = QByteArrayLiteral("voice: ") + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
    return true;
}

std::unique_ptr<Voice> voiceFromEnvironment()
{
    if (qEnvironmentVariable("CLUB_VOICE") == QLatin1String("log"))
        return std::make_unique<LogVoice>();
    return std::make_unique<EspeakVoice>(EspeakVoice::Output::Device);
}
