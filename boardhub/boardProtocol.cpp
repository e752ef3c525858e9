/*
 * Builds reply bodies and frames for the boards, widens ASCII text to full width, and reads
 * request datagrams. Request::parse splits the fixed head by byte position and finds the card
 * password of a code-09 request. PayloadReader then consumes the payload field by field. On the
 * way out, BuildReply fills a body, and replyFrame puts the received head in front of it.
 */
#include "boardProtocol.h"

#include "gbk.h"
#include "textChecks.h"

namespace boardprotocol {

void BuildReply(const QString &code, const QString &a, const QString &b, const QString &num, const QString &text,
                QString &body)
{
    QString shown = text;
    // The text is padded two bytes at a time until it reaches ReplyTextBytes. For example, four
    // Chinese characters (8 bytes) get 96 blanks to make 200 bytes, and a 199-byte text ends at
    // 201.
    qsizetype bytes = gbk::byteLength(shown);
    while (bytes < ReplyTextBytes) {
        shown += QChar(0x3000); // full-width blank, two bytes in GBK
        bytes += 2;
    }
    const QString tail = QLatin1String(Fixed) + shown;
    const QString sep = QStringLiteral("#");
    if (code == QLatin1String("f0") || code == QLatin1String("f1") || code == QLatin1String("f2")
        || code == QLatin1String("q0") || code == QLatin1String("q1")) {
        body = code + sep + tail;
    } else if (code == QLatin1String("f3") || code == QLatin1String("f4")) {
        body = code + sep + b + sep + tail;
    } else if (code == QLatin1String("f5")) {
        body = code + sep + b + sep + a + sep + tail;
    } else if (code == QLatin1String("f6")) {
        // A short number is zero-filled on the left, so "42" becomes "00042"; a number already
        // five or more characters long is kept as it is.
        QString n = num;
        while (n.size() < 5)
            n.prepend(QLatin1Char('0'));
        body = code + sep + n + sep + tail;
    } else if (code == QLatin1String("f7")) {
        body = code + sep + a + sep + tail;
    }
}

QString ToFullWidth(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'.')
            out += QChar(0x3002); // the boards show the ideographic full stop
        else if (u >= 0x21 && u <= 0x7E && u != u'@' && u != u'*')
            out += QChar(static_cast<char16_t>(0xFF01 + (u - 0x21)));
        else
            out += c;
    }
    return trimControl(out);
}

QString errorText(const QString &commandCode)
{
    return ToFullWidth(commandCode) + QStringLiteral("号错误");
}

QByteArray replyFrame(const QByteArray &datagram, const QString &body)
{
    // An empty body yields an empty frame, which is how a handler asks for no reply.
    if (body.isEmpty())
        return {};
    return gbk::leftChars(datagram, 11) + gbk::encode(body) + '#';
}

QByteArray PayloadReader::field()
{
    const qsizetype hash = m_rest.indexOf('#');
    // With no '#' left, nothing is consumed, so every later read also comes back empty.
    if (hash < 0)
        return {};
    const QByteArray value = m_rest.left(hash);
    m_rest.remove(0, hash + 1);
    return value;
}

QByteArray PayloadReader::firstBytes(int n)
{
    const QByteArray value = m_rest.left(n);
    // If the field is not closed, the skip consumes nothing, even though the bytes were returned.
    field();
    return value;
}

Request Request::parse(const QByteArray &datagram)
{
    Request r;
    r.raw = datagram;
    r.boardCode = gbk::leftChars(datagram, 3);
    r.type = datagram.mid(4, 1);
    r.code = datagram.mid(6, 2);
    r.flag = datagram.mid(9, 1);
    r.payload = datagram.mid(11);
    // The scan starts at the payload and steps past three '#'-closed fields. For "A#B#C#pw#",
    // secretAt points at "pw" and secretLength is 2. With fewer than three closed fields,
    // secretLength stays 0.
    if (r.code == "09") {
        qsizetype at = datagram.size() - r.payload.size();
        bool closed = true;
        for (int field = 1; field < 4 && closed; ++field) {
            const qsizetype end = datagram.indexOf('#', at);
            closed = end >= 0;
            at = end + 1;
        }
        if (closed) {
            const qsizetype end = datagram.indexOf('#', at);
            r.secretAt = at;
            r.secretLength = (end < 0 ? datagram.size() : end) - at;
        }
    }
    return r;
}

QByteArray Request::withSecret(const QByteArray &replacement) const
{
    if (!hasSecret())
        return raw;
    QByteArray kept = raw;
    // Works on a copy, so raw and the secret offsets stay valid for later calls.
    kept.replace(secretAt, secretLength, replacement);
    return kept;
}

} // namespace boardprotocol
