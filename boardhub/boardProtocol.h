#pragma once

#include <QByteArray>
#include <QString>

// The room boards' protocol: GBK datagrams of '#'-closed fields, and the reply frames the boards
// show.
namespace boardprotocol {

// The fixed field every reply carries; the boards do not read it, but expect it.
inline constexpr char Fixed[] = "10101010101010101010#";
// Reply texts are widened with full-width blanks to at least this many GBK bytes.
inline constexpr int ReplyTextBytes = 200;
// The boards never send more; anything longer is not a board's.
inline constexpr int MaxDatagramBytes = 8192;

// Builds the reply body of a reply code ("f0" to "f7", "q0", "q1") into `body`. b is the
// technician of f3/f4/f5, a the room of f5 and the value of f7, num the number of f6. A code
// that is none of these leaves `body` as it was.
void BuildReply(const QString &code, const QString &a, const QString &b, const QString &num, const QString &text,
                QString &body);

// Numbers, ids and names in reply texts go full-width, so they never carry the field
// separator; then blanks and control characters are trimmed from both ends.
QString ToFullWidth(const QString &text);

// The command code in full-width digits followed by "号错误": the answer to a failed request.
QString errorText(const QString &commandCode);

// The request head (the first 11 GBK characters, as received) + body + "#"; empty when the
// body is empty.
QByteArray replyFrame(const QByteArray &datagram, const QString &body);

// Reads payload fields from the front of the rest of a request: a field is the text before
// the next "#", taken with its "#". A field the payload does not close reads as empty and
// takes nothing, so every field after it reads as empty too.
class PayloadReader
{
public:
    explicit PayloadReader(QByteArray payload) : m_rest(std::move(payload)) {}
    QByteArray field();
    // The first n bytes at the field's start, whatever they are ("#" of an empty field, or bytes
    // of the next field); then the whole field is skipped.
    QByteArray firstBytes(int n);
    void skip() { field(); }

private:
    QByteArray m_rest;
};

// A request datagram, read once on its way in; parts past the end of a short datagram are
// empty.
struct Request
{
    QByteArray raw;       // the datagram as received
    QByteArray boardCode; // first three GBK characters
    QByteArray type;      // byte 5
    QByteArray code;      // bytes 7-8
    QByteArray flag;      // byte 10
    QByteArray payload;   // byte 12 to the end
    // Where a member checkout (code 09) carries the card password: the fourth payload field, or
    // the rest of an unclosed payload. Length 0 when the request carries none.
    qsizetype secretAt = 0;
    qsizetype secretLength = 0;

    static Request parse(const QByteArray &datagram);

    bool hasSecret() const { return secretLength > 0; }
    // The datagram with the card password replaced by `replacement`.
    QByteArray withSecret(const QByteArray &replacement) const;
    QByteArray secret() const { return raw.mid(secretAt, secretLength); }
};

} // namespace boardprotocol
