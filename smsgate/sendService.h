#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class ClubDb;
class GatewayCall;
class GatewayClient;
class Prompter;
class QTimer;

// The gateway account the service sends with, as read at start.
struct SendAccount
{
    QString user;
    QString password;
    QString productId; // smsid: checked at start and used by the test message
    QString signature;
};

// The send service: one queued message of sms_mess per tick, oldest first, handed to the
// outside SMS gateway; the outcome goes back into the row.
//
// The gateway is asked asynchronously, so the operator's window keeps working while it
// answers. The tick's timer stays off while a request is under way and is switched on again
// when its outcome is recorded, so ticks never overlap and at most one message goes out at a
// time.
class SendService : public QObject
{
    Q_OBJECT
public:
    SendService(ClubDb &db, Prompter &prompter, GatewayClient &gateway, SendAccount account,
                QTimer &timer2, QObject *parent = nullptr);

    // 开启服务: the settings are checked first; a missing one is told and changes nothing.
    void startService();
    // 停止服务. A request already under way still has its outcome recorded.
    void stopService();
    // One send tick (the timer's, or a test's).
    void Timer2Timer();
    // 测试信息: the typed text, without the signature, to the typed number; the gateway's
    // answer is shown. Nothing is written to the database.
    void sendTestMessage(const QString &phone, const QString &text);

    bool running() const { return m_running; }
    bool requestUnderWay() const { return !m_call.isNull(); }
    // Status panel 0.
    const QString &statusText() const { return m_status; }

    static QString trimBlanks(const QString &text);

signals:
    void statusChanged(const QString &text);
    // A tick has ended: without a row, after a wrong number, or when its answer is recorded.
    void tickFinished();
    void testMessageFinished();

private:
    struct Sending
    {
        qint64 fid = 0;
        int count = 0;
    };
    struct Accepted
    {
        qint64 fid = 0;
        QString answer;
    };

    // True when a request went out; its outcome ends the tick.
    bool sendOldest();
    void recordAnswer(GatewayCall *call);
    void markAccepted(const Accepted &accepted);
    void endTick();
    void setStatus(const QString &text);

    ClubDb &m_db;
    Prompter &m_prompter;
    GatewayClient &m_gateway;
    SendAccount m_account;
    QTimer &m_timer;
    bool m_running = false;
    QString m_status;
    QPointer<GatewayCall> m_call;
    Sending m_sending;
    // A message the gateway accepted whose row could not be marked: it is marked before
    // anything else is sent, never sent twice.
    std::optional<Accepted> m_unmarked;
};
