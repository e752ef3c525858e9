#include "smsPlatform.h"

#include "clock.h"
#include "clubDb.h"
#include "clubStartup.h"
#include "coreLog.h"
#include "gatewayClient.h"
#include "iniFile.h"
#include "prompter.h"
#include "sendService.h"
#include "sendSetup.h"
#include "singleInstance.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

void openEmpty(ClubDb &db, QSqlQueryModel &model, const QString &sql)
{
    QSqlQuery query(db.connection());
    if (!query.exec(sql))
        throw DbError(query.lastError().text());
    model.setQuery(std::move(query));
    if (model.lastError().isValid())
        throw DbError(model.lastError().text());
}

} // namespace

SmsPlatform::SmsPlatform(const SmsGateEnvironment &env, CoreLog &log, QObject *parent)
    : QObject(parent), m_env(env), m_log(log)
{
    ADODataSet1.setObjectName(QStringLiteral("ADODataSet1"));
    ADODataSet2.setObjectName(QStringLiteral("ADODataSet2"));
    ADODataSet3.setObjectName(QStringLiteral("ADODataSet3"));
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(10000);
    Timer1.start();
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(1000);
}

SmsPlatform::~SmsPlatform()
{
    // The views and the service use the connection: they go before it.
    for (QSqlQueryModel *model : {&ADODataSet1, &ADODataSet2, &ADODataSet3})
        model->clear();
    m_send.reset();
    m_gateway.reset();
}

int SmsPlatform::FormCreate()
{
    Prompter &prompter = *m_env.prompter;

    m_lock = std::make_unique<SingleInstance>(m_env.lockPath);
    switch (m_lock->acquire()) {
    case SingleInstance::Outcome::Acquired:
        break;
    case SingleInstance::Outcome::AlreadyRunning:
        prompter.information(QStringLiteral("信息"), QStringLiteral("泉舍足浴短信平台已经运行！请勿重复运行"));
        return ExitAlreadyRunning;
    case SingleInstance::Outcome::Failed:
        m_log.append(QStringLiteral("Cannot create the lock file %1").arg(m_lock->path()));
        prompter.showError(QStringLiteral("不能创建锁文件 %1，短信平台无法启动").arg(m_lock->path()),
                           [this](const QString &text) { m_log.append(text); });
        return ExitStartFailed;
    }

    const IniFile ini(m_env.iniPath);
    m_settings = SmsSettings::read(ini);
    m_db = clubstartup::openClubDatabase(ini, *m_env.clock, prompter, QStringLiteral("SQLOLEDB.1"));
    if (!m_db)
        return ExitNoDatabase;

    m_gateway = std::make_unique<GatewayClient>(m_settings.gateway, m_env.gatewayTimeoutMs);
    m_gateway->setObjectName(QStringLiteral("idhtp1"));
    m_send = std::make_unique<SendService>(*m_db, prompter, m_log, *m_gateway, m_settings.account, Timer2);
    connect(m_send.get(), &SendService::statusChanged, this, &SmsPlatform::serviceStatusChanged);

    try {
        openViews();
        if (m_settings.autoSend == QLatin1String("1"))
            m_send->startService();
        m_startCompleted = true;
    } catch (const std::exception &e) {
        // The window opens all the same; the steps after the failing one are skipped.
        m_log.append(QString::fromUtf8(e.what()));
        prompter.showError(clubstartup::reasonForOperator(e), [this](const QString &text) { m_log.append(text); });
    }
    return ExitRunning;
}

void SmsPlatform::openViews()
{
    openEmpty(*m_db, ADODataSet1, QStringLiteral("select * from sms_mess where 1=0"));
    openEmpty(*m_db, ADODataSet2, QStringLiteral("select * from sms_getmess where 1=0"));
    openEmpty(*m_db, ADODataSet3, QStringLiteral("select * from sms_mess where 1=0"));
}

QDate SmsPlatform::today() const
{
    return m_env.clock->now().date();
}

void SmsPlatform::startService()
{
    if (m_send)
        m_send->startService();
}

void SmsPlatform::stopService()
{
    if (m_send)
        m_send->stopService();
}

void SmsPlatform::sendTestMessage(const QString &phone, const QString &text)
{
    if (m_send)
        m_send->sendTestMessage(phone, text);
}

SendSetup *SmsPlatform::newSendSetup(QObject *parent)
{
    return new SendSetup(m_env.iniPath, *m_env.prompter, m_log, m_env.gatewayTimeoutMs, parent);
}
