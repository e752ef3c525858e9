#include "gatewayQuery.h"

namespace gatewayquery {

namespace {

bool isLetterOrDigit(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void appendEscaped(QByteArray &out, unsigned char c)
{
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

QByteArray encodeContent(const QString &text)
{
    static const QByteArray kept("!$'()*-.@_");
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (isLetterOrDigit(c) || kept.contains(ch))
            out += ch;
        else if (c == ' ')
            out += '+';
        else
            appendEscaped(out, c);
    }
    return out;
}

QByteArray encodeField(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (isLetterOrDigit(c))
            out += ch;
        else
            appendEscaped(out, c);
    }
    return out;
}

QByteArray passwordField(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c > ' ' && c < 0x7F)
            out += ch;
        else
            appendEscaped(out, c);
    }
    return out;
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
