#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gbk {

bool available()
{
    return QStringEncoder("GBK").isValid() && QStringDecoder("GBK").isValid();
}

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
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
