#pragma once

#include "resultSet.h"
#include "smsGateEnvironment.h"
#include "smsSettings.h"

#include <QObject>
#include <QTimer>
#include <memory>

class ClubDb;
class ContactBook;
class CoreLog;
class GatewayClient;
class MessageEntry;
class MessageImport;
class OperatorActions;
class Prompter;
class QueueMonitor;
class SendService;
class SendSetup;
class SingleInstance;

// The SMS platform behind its windows: the start-up (single-instance lock, connect.ini, the
// club database, the gateway client, the send service), and everything the windows show or
// act on. It owns the connection and everything that uses it, so they go in the right order.
// The windows hold controls and hand their events here; the platform reports through the
// status signal and the core log.
class SmsPlatform : public QObject
{
    Q_OBJECT
public:
    SmsPlatform(const SmsGateEnvironment &env, CoreLog &log, QObject *parent = nullptr);
    ~SmsPlatform() override;

    // The start of the program. ExitRunning when the window is to open; otherwise the program
    // ends with that code (the operator has been told why).
    int FormCreate();
    // False when a step after the connection failed (it has been told): the window opens, but
    // the steps after the failing one were skipped.
    bool startCompleted() const { return m_startCompleted; }

    // The workstation's day, for the date boxes.
    QDate today() const;

    const SmsSettings &settings() const { return m_settings; }
    ClubDb *database() const { return m_db.get(); }
    GatewayClient *gateway() const { return m_gateway.get(); }
    SendService *sendService() const { return m_send.get(); }
    // Why messages are not going out or the views not refreshed, for the status bar: the lost
    // database while it is lost, otherwise the send service's trouble; "" while all is well.
    QString troubleText() const;
    // 开启服务, 停止服务, 测试信息; nothing before the start-up has opened the database.
    void startService();
    void stopService();
    void sendTestMessage(const QString &phone, const QString &text);

    // What the settings dialog works with, owned by `parent` (the dialog).
    SendSetup *newSendSetup(QObject *parent);

    // The operator's work on the queue and the contacts; there once the database is open.
    QueueMonitor *monitor() const { return m_monitor.get(); }
    MessageEntry *entry() const { return m_entry.get(); }
    MessageImport *importer() const { return m_import.get(); }
    // The contact book behind one contact window; nullptr before the database is open.
    std::unique_ptr<ContactBook> newContactBook();

    CoreLog &log() { return m_log; }
    Prompter &prompter() { return *m_env.prompter; }

    // The queue view, the received messages and the search view (opened empty at start).
    ResultSet ADODataSet1, ADODataSet2, ADODataSet3;
    // Timer1: the 10 s queue refresh, running from the start. Timer2: the 1 s send tick, on
    // while the service runs.
    QTimer Timer1, Timer2;

signals:
    // The service's state or the trouble has changed.
    void statusChanged();

private:
    void openViews();

    SmsGateEnvironment m_env;
    CoreLog &m_log;
    SmsSettings m_settings;
    std::unique_ptr<SingleInstance> m_lock;
    // Declared before what uses it: it is closed last.
    std::unique_ptr<ClubDb> m_db;
    std::unique_ptr<GatewayClient> m_gateway;
    std::unique_ptr<SendService> m_send;
    std::unique_ptr<OperatorActions> m_actions;
    std::unique_ptr<QueueMonitor> m_monitor;
    std::unique_ptr<MessageEntry> m_entry;
    std::unique_ptr<MessageImport> m_import;
    bool m_startCompleted = false;
    // The database's report of its loss, while it is lost.
    QString m_dbTrouble;
};
