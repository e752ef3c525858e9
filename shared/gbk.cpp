#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gbk {

bool available()
{
    return QStringEncoder("GBK").isValid() && QStringDecoder("GBK").isValid();
}

// Opening a converter looks its name up in ICU's tables, which costs more than converting a
// board's datagram: each thread keeps one of each and starts it afresh for every text.
QByteArray encode(const QString &text)
{
    thread_local QStringEncoder encoder("GBK");
    encoder.resetState();
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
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
