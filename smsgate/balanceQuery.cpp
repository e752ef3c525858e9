/*
 * Sends one balance request through the gateway. When the call finishes, it shows the answer or
 * the error on the prompter and then runs done. The handler is tied to context, so it is dropped
 * together with that object.
 */
#include "balanceQuery.h"

#include "gatewayClient.h"
#include "gatewayQuery.h"
#include "prompter.h"

#include <QCoreApplication>
#include <QtDebug>

namespace balancequery {

void ask(GatewayClient &gateway, Prompter &prompter, const QString &user, const QString &password,
         const QString &productId, QObject *context, std::function<void()> done)
{
    GatewayCall *call = gateway.post(gatewayquery::balanceTarget(user, password, productId, Mobile));
    // The prompter is captured by reference and must outlive the call. An exception from a box is
    // swallowed so that done still runs.
    QObject::connect(call, &GatewayCall::finished, context, [call, &prompter, done = std::move(done)] {
        try {
            if (call->succeeded())
                prompter.ask({QCoreApplication::applicationName(), call->answer() + QStringLiteral("条"), Prompter::Icon::NoIcon, Prompter::Buttons::Ok}); // a plain box
            else
                prompter.showError(call->error(), [](const QString &text) { qWarning().noquote() << text; });
        } catch (...) {
        }
        if (done)
            done();
    });
}

} // namespace balancequery
