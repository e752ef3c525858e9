#include "sendService.h"

#include "clubDb.h"
#include "gatewayClient.h"
#include "gatewayQuery.h"
#include "gbk.h"
#include "prompter.h"
#include "timeText.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

const QString Caption = QStringLiteral("系统提示");
const QString Pending = QStringLiteral("等待发送");
const QString Sent = QStringLiteral("已发送");
const QString Failed = QStringLiteral("发送失败");
const QString WrongNumber = QStringLiteral("号码错误!");

// A pending row gets at most four answers from the gateway: counts 0 to 3.
constexpr int LastCount = 3;
constexpr int WrongNumberCount = 4;

qint64 rowKey(const QVariant &value)
{
    bool ok = false;
    const qint64 fid = value.toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("sms_mess row without a key"));
    return fid;
}

} // namespace

SendService::SendService(ClubDb &db, Prompter &prompter, GatewayClient &gateway, SendAccount account,
                         QTimer &timer2, QObject *parent)
    : QObject(parent),
      m_db(db),
      m_prompter(prompter),
      m_gateway(gateway),
      m_account(std::move(account)),
      m_timer(timer2),
      m_status(QStringLiteral("发送服务"))
{
    connect(&m_timer, &QTimer::timeout, this, &SendService::Timer2Timer);
}

QString SendService::trimBlanks(const QString &text)
{
    // Blanks and control characters only: a full-width blank in a number is a character.
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= ' ')
        ++b;
    while (e > b && text.at(e - 1).unicode() <= ' ')
        --e;
    return text.mid(b, e - b);
}

void SendService::startService()
{
    try {
        const QString missing = m_account.user.isEmpty()        ? QStringLiteral("短信网关用户名未设置，不能开启服务")
                                : m_account.productId.isEmpty() ? QStringLiteral("短信网关产品ID未设置，不能开启服务")
                                : m_account.password.isEmpty()  ? QStringLiteral("短信网关用户密码未设置，不能开启服务")
                                : m_account.signature.isEmpty() ? QStringLiteral("短信签名未设置，不能开启服务")
                                                                : QString();
        if (!missing.isEmpty()) {
            m_prompter.information(Caption, missing);
            return;
        }
        m_running = true;
        setStatus(QStringLiteral("服务已启动"));
        // With a request under way, its end switches the timer on: ticks never overlap.
        if (!requestUnderWay())
            m_timer.start();
    } catch (...) {
        // Nothing here raises; the event loop must never see an exception.
    }
}

void SendService::stopService()
{
    m_timer.stop();
    m_running = false;
    setStatus(QStringLiteral("服务已经停止"));
}

void SendService::Timer2Timer()
{
    m_timer.stop();
    if (requestUnderWay())
        return;
    bool requested = false;
    try {
        requested = sendOldest();
    } catch (...) {
        // A database or gateway error leaves the row as it was; the next tick starts over.
    }
    if (!requested)
        endTick();
}

bool SendService::sendOldest()
{
    if (m_unmarked) {
        markAccepted(*m_unmarked);
        m_unmarked.reset();
    }

    const Statement oldest = m_db.dialect().selectTop(
        1, QStringLiteral("fid, fphone, fmess, fcount, fadg from sms_mess where fstate = ? and fcount <= ? "
                          "order by fdatetime, fid"),
        {Pending, LastCount});
    const QList<QVariantList> rows = m_db.rows(oldest);
    if (rows.isEmpty())
        return false;
    const QVariantList &row = rows.first();
    const qint64 fid = rowKey(row.at(0));
    const QString number = trimBlanks(textOf(row.at(1)));

    // Only the length is checked: the gateway knows which numbers exist.
    if (gbk::byteLength(number) != 11) {
        m_db.ExecSql(QStringLiteral("update sms_mess set fstate = ?, ftype = ?, fcount = ? where fid = ?"),
                     {Failed, WrongNumber, WrongNumberCount, fid});
        return false;
    }

    const QString text = textOf(row.at(2));
    const int count = row.at(3).toInt();
    // The row's own product ID serves this message only; boardhub's rows have none.
    const QString productId = textOf(row.at(4));

    m_sending = {fid, count};
    GatewayCall *call = m_gateway.post(gatewayquery::sendTarget(m_account.user, m_account.password, productId,
                                                                number, text + m_account.signature));
    m_call = call;
    connect(call, &GatewayCall::finished, this, [this, call] { recordAnswer(call); });
    return true;
}

void SendService::recordAnswer(GatewayCall *call)
{
    m_call = nullptr;
    try {
        // Without an answer (refused, HTTP error, time-out) the row is tried again, uncounted.
        if (call->succeeded()) {
            const QString answer = call->answer();
            const qint64 fid = m_sending.fid;
            if (answer.startsWith(QLatin1String("1,"))) {
                try {
                    m_db.ExecSql(QStringLiteral("update sms_mess set fstate = ?, ftype = ? where fid = ?"),
                                 {Sent, answer, fid});
                } catch (...) {
                    // The member has the message: do not send it again while the row is unmarked.
                    m_unmarked = Accepted{fid, answer};
                }
            } else if (m_sending.count >= LastCount) {
                m_db.ExecSql(QStringLiteral("update sms_mess set fstate = ?, ftype = ? where fid = ?"),
                             {Failed, answer, fid});
            } else {
                m_db.ExecSql(QStringLiteral("update sms_mess set fcount = ?, ftype = ? where fid = ?"),
                             {m_sending.count + 1, answer, fid});
            }
        }
    } catch (...) {
        // The row stays as it was and is tried again.
    }
    endTick();
}

void SendService::markAccepted(const Accepted &accepted)
{
    m_db.ExecSql(QStringLiteral("update sms_mess set fstate = ?, ftype = ? where fid = ?"),
                 {Sent, accepted.answer, accepted.fid});
}

void SendService::endTick()
{
    if (m_running)
        m_timer.start();
    emit tickFinished();
}

void SendService::sendTestMessage(const QString &phone, const QString &text)
{
    GatewayCall *call = m_gateway.post(
        gatewayquery::sendTarget(m_account.user, m_account.password, m_account.productId, phone, text));
    connect(call, &GatewayCall::finished, this, [this, call] {
        try {
            if (call->succeeded())
                m_prompter.ask({QCoreApplication::applicationName(), call->answer(), Prompter::Icon::NoIcon, Prompter::Buttons::Ok}); // a plain box
            else
                m_prompter.information(Caption, QStringLiteral("信息发送失败"));
        } catch (...) {
        }
        emit testMessageFinished();
    });
}

void SendService::setStatus(const QString &text)
{
    m_status = text;
    emit statusChanged(text);
}
