#include "smsPlatform.h"

#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "clubStartup.h"
#include "contactBook.h"
#include "coreLog.h"
#include "gatewayClient.h"
#include "iniFile.h"
#include "messageEntry.h"
#include "messageImport.h"
#include "operatorAction.h"
#include "prompter.h"
#include "queueMonitor.h"
#include "sendService.h"
#include "sendSetup.h"
#include "singleInstance.h"

namespace {

// A view opened on a select that finds nothing: it has its columns and no rows.
void openEmpty(ClubDb &db, ResultSet &view, const QString &table)
{
    view.open(view.fields(),
              db.rows(QStringLiteral("select %1 from %2 where 1=0").arg(view.fields().join(QStringLiteral(", ")), table)));
}

} // namespace

SmsPlatform::SmsPlatform(const SmsGateEnvironment &env, CoreLog &log, QObject *parent)
    : QObject(parent), m_env(env), m_log(log)
{
    ADODataSet1.setObjectName(QStringLiteral("ADODataSet1"));
    ADODataSet2.setObjectName(QStringLiteral("ADODataSet2"));
    ADODataSet3.setObjectName(QStringLiteral("ADODataSet3"));
    // The grids are laid out on these columns even when the start-up fails before the views open.
    ADODataSet1.declareFields(queuesql::viewFields());
    ADODataSet2.declareFields({QStringLiteral("fphone"), QStringLiteral("fmess"), QStringLiteral("fdatetime")});
    ADODataSet3.declareFields(queuesql::viewFields());
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(10000);
    Timer1.start();
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(1000);
}

SmsPlatform::~SmsPlatform()
{
    // The units and the service use the connection: they go before it.
    m_import.reset();
    m_entry.reset();
    m_monitor.reset();
    m_actions.reset();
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
    // Every statement runs on the window thread: a frozen server or a file another program
    // holds is waited for a few seconds at a stretch, so the window answers and the outage is
    // told while the operator waits.
    m_db = clubstartup::openClubDatabase(ini, *m_env.clock, prompter, QStringLiteral("SQLOLEDB.1"),
                                         clubstartup::deskWaits);
    if (!m_db)
        return ExitNoDatabase;
    // A restarted database server is opened anew by the next unit of work; the loss and the
    // recovery are told once each, in the log and, while it lasts, in the status bar.
    m_db->setReporter([this](const QString &line) {
        m_log.append(line);
        m_dbTrouble = m_db->isLost() ? line : QString();
        emit statusChanged();
    });
    clubschema::reportMissingIndexes(*m_db, [this](const QString &line) { m_log.append(line); });

    m_gateway = std::make_unique<GatewayClient>(m_settings.gateway, m_env.gatewayTimeoutMs);
    m_gateway->setObjectName(QStringLiteral("idhtp1"));
    m_send = std::make_unique<SendService>(*m_db, prompter, m_log, *m_gateway, m_settings.account, Timer2);
    connect(m_send.get(), &SendService::statusChanged, this, &SmsPlatform::statusChanged);
    m_actions = std::make_unique<OperatorActions>(*m_db, prompter, m_log);
    m_monitor = std::make_unique<QueueMonitor>(*m_actions, *m_send, Timer1, ADODataSet1, ADODataSet3);
    // Both date boxes start on the day of the program's start, the state box on "全部".
    m_monitor->setRange({today(), today(), QStringLiteral("全部")});
    m_entry = std::make_unique<MessageEntry>(*m_actions, *m_env.clock);
    m_import = std::make_unique<MessageImport>(*m_actions, *m_env.clock);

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
    openEmpty(*m_db, ADODataSet1, QStringLiteral("sms_mess"));
    openEmpty(*m_db, ADODataSet2, QStringLiteral("sms_getmess"));
    openEmpty(*m_db, ADODataSet3, QStringLiteral("sms_mess"));
}

QString SmsPlatform::troubleText() const
{
    if (!m_dbTrouble.isEmpty())
        return m_dbTrouble;
    return m_send ? m_send->troubleText() : QString();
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

std::unique_ptr<ContactBook> SmsPlatform::newContactBook()
{
    if (!m_actions)
        return nullptr;
    return std::make_unique<ContactBook>(*m_actions);
}

SendSetup *SmsPlatform::newSendSetup(QObject *parent)
{
    return new SendSetup(m_env.iniPath, *m_env.prompter, m_log, m_env.gatewayTimeoutMs, parent);
}
