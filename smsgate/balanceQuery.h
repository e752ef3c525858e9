#pragma once

#include <QString>
#include <functional>

class GatewayClient;
class Prompter;
class QObject;

namespace balancequery {

// The gateway wants a mobile number with every balance query; any well-formed one does.
inline const QString Mobile = QStringLiteral("13800000000");

// 余额查询: asks the gateway for the account's balance with the values as typed, and shows the
// answer followed by "条". A failed request reaches the program's error message. `done` runs
// when the answer has been shown (or the error told).
void ask(GatewayClient &gateway, Prompter &prompter, const QString &user, const QString &password,
         const QString &productId, QObject *context, std::function<void()> done = {});

} // namespace balancequery
