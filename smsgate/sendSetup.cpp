/*
 * Backs the send-settings dialog. It reads the saved settings once when it is built, writes them
 * on save, and asks the gateway for the balance with the account as typed. Its gateway client is
 * built once from the address in the file at construction, so a later change to that address does
 * not reach this object. Each balance request ends in balanceTold, whether the gateway answered or
 * failed.
 */
#include "sendSetup.h"

#include "coreLog.h"
#include "gatewayClient.h"
#include "gatewayQuery.h"
#include "iniFile.h"
#include "prompter.h"

#include <QCoreApplication>

SendSetup::SendSetup(const QString &iniPath, Prompter &prompter, CoreLog &log, int gatewayTimeoutMs, QObject *parent)
    : QObject(parent), m_iniPath(iniPath), m_prompter(prompter), m_log(log)
{
    const IniFile ini(m_iniPath);
    m_saved = SendSettings::read(ini);
    // Its own client, at the address the file names now.
    m_client = new GatewayClient(SmsSettings::read(ini).gateway, gatewayTimeoutMs, this);
}

void SendSetup::save(const SendSettings &settings)
{
    try {
        // The file is opened for this write alone. The success notice is shown only when no
        // exception was thrown.
        settings.save(IniFile(m_iniPath));
    } catch (const std::exception &e) {
        m_log.append(QString::fromUtf8(e.what()));
        // The file and the reason (a full disk, no right to write it), as every settings writer
        // of the club tells them.
        const auto *unwritten = dynamic_cast<const IniWriteError *>(&e);
        m_prompter.showError(unwritten ? QStringLiteral("短信发送设置未保存。") + unwritten->forOperator()
                                       : QStringLiteral("不能写入配置文件 %1，设置没有保存").arg(m_iniPath),
                             [this](const QString &text) { m_log.append(text); });
        return;
    }
    m_prompter.information(QStringLiteral("系统提示"), QStringLiteral("设置保存成功，请重启系统"));
}

void SendSetup::askBalance(const GatewayAccount &typed)
{
    GatewayCall *call = m_client->post(
        gatewayquery::balanceTarget(typed.user, typed.password, typed.productId, BalanceMobile));
    connect(call, &GatewayCall::finished, this, [this, call] {
        // Catching everything ensures balanceTold is still emitted when showing the answer throws.
        try {
            if (call->succeeded()) {
                m_prompter.ask({QCoreApplication::applicationName(), call->answer() + QStringLiteral("条"),
                                Prompter::Icon::NoIcon, Prompter::Buttons::Ok, {}}); // a plain box
            } else {
                m_log.append(QStringLiteral("余额查询失败 (%1)").arg(call->error()));
                m_prompter.showError(QStringLiteral("余额查询失败：%1").arg(call->errorForOperator()),
                                     [this](const QString &text) { m_log.append(text); });
            }
        } catch (...) {
        }
        emit balanceTold();
    });
}
