#pragma once

#include "sendClaim.h"
#include "smsSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>

class ClubDb;
class CoreLog;
class GatewayCall;
class GatewayClient;
class Prompter;
class QTimer;

// The send service: one queued message of sms_mess per tick, oldest first, handed to the
// outside SMS gateway; the outcome goes back into the row.
//
// The gateway is asked asynchronously, so the operator's window keeps working while it
// answers. The tick's timer stays off while a request is under way and is switched on again
// when its outcome is recorded, so ticks never overlap and at most one message goes out at a
// time.
//
// Each tick's database work runs as one unit of the club database: after a restart of the
// database server the connection is opened anew and the work done once more, so messages queued
// after the restart still go out.
//
// One service at a time sends for a club database: a service holds the claim on the queue
// (sendClaim.h) while it sends; a second one sends nothing, says so, and takes over when the
// first stops, ends or loses its link.
//
// While it runs, the status panel says why messages are not going out (no gateway address, a
// gateway that does not answer or does not take them), so a queue that only grows is never
// reported as a working service. The console log gets each change of that state once.
class SendService : public QObject
{
    Q_OBJECT
public:
    SendService(ClubDb &db, Prompter &prompter, CoreLog &log, GatewayClient &gateway, GatewayAccount account,
                QTimer &timer2, QObject *parent = nullptr);

    // 开启服务: the settings are checked first; a missing one is told and changes nothing. A
    // gateway address that cannot work is told once; the service runs all the same, so wrong
    // numbers are still marked and the panel keeps saying why nothing goes out.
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
    // The row whose message is with the gateway, or accepted by it and not yet marked sent;
    // 0 when there is none. The operator may not change or delete it meanwhile.
    qint64 rowInHand() const;
    // Status panel 0: the service's state alone.
    const QString &stateText() const { return m_state; }
    // While the service runs, why messages are not going out; "" while they go out.
    QString troubleText() const { return m_running ? m_trouble : QString(); }

signals:
    // The state or the trouble has changed.
    void statusChanged();
    // A tick has ended: without a row, after a wrong number, or when its answer is recorded.
    void tickFinished();

private:
    // A row as the tick took it: its outcome is written only while the row still reads so.
    struct Taken
    {
        qint64 fid = 0;
        QString name;
        QString phone; // as stored, before trimming
        QString text;
        int count = 0;
    };
    struct Accepted
    {
        Taken row;
        QString answer;
    };
    // The oldest pending row, as the gateway is to get it.
    struct Picked
    {
        Taken row;
        QString number;
        QString productId;
    };

    // True when a request went out; its outcome ends the tick.
    bool sendOldest();
    // The database work of a tick: marks what is owed, then picks the oldest pending row (a
    // wrong number is marked failed on the spot and not picked).
    std::optional<Picked> pickOldest();
    // The outcome of a request, written into its row.
    void writeAnswer(GatewayCall *call);
    void recordAnswer(GatewayCall *call);
    void markAccepted(const Accepted &accepted);
    // A try that did not send the message: counted, and the fourth fails the row; `answer`
    // (the gateway's, or why there was none) goes into ftype.
    void countTry(const Taken &taken, const QString &answer);
    // Writes an outcome (`set` and its binds) into the row only as the tick took it: still
    // waiting, with the count, name, number and text it was sent with. A row the operator
    // changed meanwhile stays as they set it and goes out later; the log says so.
    void writeOutcome(const Taken &row, const QString &set, QVariantList binds, const QString &answer);
    void endTick();
    void setState(const QString &state);
    // Why messages are not going out ("" when they are), told to the panel and the log when
    // it changes.
    void setTrouble(const QString &forOperator, const QString &detail,
                    const QString &recovered = QStringLiteral("短信网关恢复正常，信息照常发送"));
    // Lets another service take over, once nothing this one sent is left unrecorded.
    void releaseClaimWhenIdle();
    // A database error of a tick: the row stays as it was; the log hears of it once.
    void tickFailed(const std::exception &e);

    ClubDb &m_db;
    Prompter &m_prompter;
    CoreLog &m_log;
    GatewayClient &m_gateway;
    GatewayAccount m_account;
    QTimer &m_timer;
    SendClaim m_claim;
    // The claim was refused at the last try: taking it is told as taking over.
    bool m_claimRefused = false;
    bool m_running = false;
    QString m_state;
    QString m_trouble;
    QString m_lastTickError;
    bool m_tickHadError = false;
    QPointer<GatewayCall> m_call;
    Taken m_sending;
    // A message the gateway accepted whose row could not be marked: it is marked before
    // anything else is sent, never sent twice.
    std::optional<Accepted> m_unmarked;
};
