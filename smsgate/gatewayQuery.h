#pragma once

#include <QByteArray>
#include <QString>

// The request targets of the outside SMS gateway. Their layout, key order and the encoding of
// the message text are the gateway's protocol and must stay exactly as it expects them.
namespace gatewayquery {

// The message text as the gateway reads it: UTF-8, every byte outside the letters, digits and
// ! $ ' ( ) * - . @ _ written as "%" and two upper-case hex digits, a blank as "+".
QByteArray encodeContent(const QString &text);

// Account, product ID and number: letters and digits as they are (so the usual values travel
// unchanged); any other byte as "%" and two upper-case hex digits, so an "&" or a blank in them
// cannot cut the request apart.
QByteArray encodeField(const QString &value);

// The password goes as the operator keyed it. Only bytes that cannot stand in a request line at
// all (blanks, control characters, non-ASCII) are written as "%XX".
QByteArray passwordField(const QString &password);

// "/sendXSms.do?username=...&password=...&productid=...&mobile=...&content=..."
QByteArray sendTarget(const QString &user, const QString &password, const QString &productId,
                      const QString &mobile, const QString &text);

// "/balance.do?username=...&password=...&productid=...&mobile=..."
QByteArray balanceTarget(const QString &user, const QString &password, const QString &productId,
                         const QString &mobile);

} // namespace gatewayquery
