#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

bool ascii(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool ascii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

namespace gbk {

bool available()
{
    return QStringEncoder("GBK").isValid() && QStringDecoder("GBK").isValid();
}

// GBK writes the characters below 0x80 as their one ASCII byte: a text of those alone (a
// board's datagram, most of the journal) needs no converter.
QByteArray encode(const QString &text)
{
    if (!text.isEmpty() && ascii(text))
        return text.toLatin1();
    // Opening a converter looks its name up in ICU's tables, which costs more than converting a
    // board's datagram: each thread keeps one of each and starts it afresh for every text.
    thread_local QStringEncoder encoder("GBK");
    encoder.resetState();
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    if (!bytes.isEmpty() && ascii(bytes))
        return QString::fromLatin1(bytes);
    thread_local QStringDecoder decoder("GBK");
    decoder.resetState();
    return decoder.decode(bytes);
}

qsizetype byteLength(const QString &text)
{
    return encode(text).size();
}

QByteArray leftChars(const QByteArray &bytes, qsizetype n)
{
    qsizetype pos = 0;
    for (qsizetype chars = 0; chars < n && pos < bytes.size(); ++chars)
        pos += (isLeadByte(bytes.at(pos)) && pos + 1 < bytes.size()) ? 2 : 1;
    return bytes.left(pos);
}

} // namespace gbk
