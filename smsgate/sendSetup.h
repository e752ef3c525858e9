#pragma once

#include "smsSettings.h"

#include <QObject>
#include <QString>

class CoreLog;
class GatewayClient;
class Prompter;

// 短信发送设置 behind its dialog: the account as connect.ini holds it when the dialog opens,
// saving it, and the balance query with the values as typed (not as saved) through the
// dialog's own gateway client. What is saved counts from the next start of the platform.
class SendSetup : public QObject
{
    Q_OBJECT
public:
    // The gateway wants a mobile number with every balance query; any well-formed one does.
    static inline const QString BalanceMobile = QStringLiteral("13800000000");

    SendSetup(const QString &iniPath, Prompter &prompter, CoreLog &log, int gatewayTimeoutMs,
              QObject *parent = nullptr);

    const SendSettings &saved() const { return m_saved; }
    // 保存: writes the keys and tells the operator; a file that cannot be written is told
    // instead, and nothing claims success.
    void save(const SendSettings &settings);
    // 余额查询: shows the gateway's answer followed by "条", or why there is none.
    void askBalance(const GatewayAccount &typed);

    GatewayClient &client() { return *m_client; }

signals:
    // The balance, or why there is none, has been shown.
    void balanceTold();

private:
    QString m_iniPath;
    Prompter &m_prompter;
    CoreLog &m_log;
    SendSettings m_saved;
    GatewayClient *m_client;
};
