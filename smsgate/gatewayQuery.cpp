/*
 * Builds the gateway's send and balance targets by percent-encoding each value under its own rule.
 * Each encoder goes through percentEncoded over the value's UTF-8 bytes; they differ only in which
 * bytes stay as they are. encodeField keeps letters and digits. encodeContent also keeps a few
 * marks and writes a blank as "+". passwordField keeps every printable ASCII byte. accountQuery
 * fixes the order of the four account values, and sendTarget appends the content last.
 */
#include "gatewayQuery.h"

namespace gatewayquery {

namespace {

bool isLetterOrDigit(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void appendEscaped(QByteArray &out, unsigned char c)
{
    // Upper-case hex: byte 0x2F gives "%2F".
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 0x0F];
}

QByteArray accountQuery(const QString &user, const QString &password, const QString &productId,
                        const QString &mobile)
{
    return "username=" + encodeField(user) + "&password=" + passwordField(password) + "&productid="
        + encodeField(productId) + "&mobile=" + encodeField(mobile);
}

} // namespace

// UTF-8 bytes of the value, each kept as it is or sent as %XX; a blank as "+" where asked.
template <typename Keep>
QByteArray percentEncoded(const QString &value, Keep keep, bool blankAsPlus = false)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    // The reserve covers the worst case, where every byte becomes three.
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        // keep is tested first, so blankAsPlus affects a blank only when keep rejects it.
        if (keep(c))
            out += ch;
        else if (blankAsPlus && c == ' ')
            out += '+';
        else
            appendEscaped(out, c);
    }
    return out;
}

QByteArray encodeContent(const QString &text)
{
    static const QByteArray kept("!$'()*-.@_");
    // "Hi 你" becomes "Hi+%E4%BD%A0": the blank becomes "+", and each of the three UTF-8 bytes of 你
    // becomes %XX.
    return percentEncoded(text, [](unsigned char c) { return isLetterOrDigit(c) || kept.contains(static_cast<char>(c)); }, true);
}

QByteArray encodeField(const QString &value)
{
    return percentEncoded(value, isLetterOrDigit);
}

QByteArray passwordField(const QString &password)
{
    // as typed; only what a request line cannot carry is escaped
    return percentEncoded(password, [](unsigned char c) { return c > ' ' && c < 0x7F; });
}

QByteArray sendTarget(const QString &user, const QString &password, const QString &productId,
                      const QString &mobile, const QString &text)
{
    return "/sendXSms.do?" + accountQuery(user, password, productId, mobile) + "&content=" + encodeContent(text);
}

QByteArray balanceTarget(const QString &user, const QString &password, const QString &productId,
                         const QString &mobile)
{
    return "/balance.do?" + accountQuery(user, password, productId, mobile);
}

} // namespace gatewayquery
