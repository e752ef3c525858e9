#include "sendService.h"

#include "clubDb.h"
#include "coreLog.h"
#include "gatewayClient.h"
#include "gatewayQuery.h"
#include "gbk.h"
#include "prompter.h"
#include "queueStates.h"
#include "textChecks.h"
#include "timeText.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

const QString Caption = QStringLiteral("系统提示");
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

// An address that cannot work stops every message; any other failure is tried again.
QString noAnswerText(const GatewayProblem &problem, bool addressUnusable)
{
    return problem.forOperator
        + (addressUnusable ? QStringLiteral("，信息无法发送") : QStringLiteral("，信息等待重发"));
}

} // namespace

SendService::SendService(ClubDb &db, Prompter &prompter, CoreLog &log, GatewayClient &gateway,
                         GatewayAccount account, QTimer &timer2, QObject *parent)
    : QObject(parent),
      m_db(db),
      m_prompter(prompter),
      m_log(log),
      m_gateway(gateway),
      m_account(std::move(account)),
      m_timer(timer2),
      m_claim(db),
      m_state(QStringLiteral("发送服务"))
{
    connect(&m_timer, &QTimer::timeout, this, &SendService::Timer2Timer);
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
        const GatewayProblem address = m_gateway.addressProblem();
        if (!m_running) {
            // A fresh start: what the gateway did before is told again when it happens again.
            m_trouble = address.isEmpty() ? QString() : noAnswerText(address, true);
            m_claimRefused = false;
            if (!address.isEmpty())
                m_log.append(QStringLiteral("%1 (%2)").arg(m_trouble, address.detail));
        }
        m_running = true;
        setState(QStringLiteral("服务已启动"));
        // With a request under way, its end switches the timer on: ticks never overlap.
        if (!requestUnderWay())
            m_timer.start();
        if (!address.isEmpty())
            m_prompter.ask({Caption, noAnswerText(address, true), Prompter::Icon::Warning, Prompter::Buttons::Ok, {}});
    } catch (...) {
        // Nothing here raises; the event loop must never see an exception.
    }
}

void SendService::stopService()
{
    m_timer.stop();
    m_running = false;
    releaseClaimWhenIdle();
    setState(QStringLiteral("服务已经停止"));
}

void SendService::releaseClaimWhenIdle()
{
    // A request under way, or an accepted message not yet marked, is still this service's: the
    // next service would send it again.
    if (m_running || requestUnderWay() || m_unmarked)
        return;
    m_claim.release();
}

void SendService::Timer2Timer()
{
    m_timer.stop();
    if (requestUnderWay())
        return;
    m_tickHadError = false;
    bool requested = false;
    try {
        requested = sendOldest();
    } catch (const std::exception &e) {
        // The row stays as it was; the next tick starts over.
        tickFailed(e);
    } catch (...) {
    }
    if (!requested)
        endTick();
}

qint64 SendService::rowInHand() const
{
    if (requestUnderWay())
        return m_sending.fid;
    return m_unmarked ? m_unmarked->row.fid : 0;
}

bool SendService::sendOldest()
{
    std::optional<Picked> picked;
    // A restarted database server or a replaced file is opened anew and the work done once more.
    m_db.runUnit([this, &picked] { picked = pickOldest(); });
    if (!picked)
        return false;

    m_sending = picked->row;
    GatewayCall *call = m_gateway.post(gatewayquery::sendTarget(m_account.user, m_account.password, picked->productId,
                                                                picked->number, picked->row.text + m_account.signature));
    m_call = call;
    connect(call, &GatewayCall::finished, this, [this, call] { recordAnswer(call); });
    return true;
}

std::optional<SendService::Picked> SendService::pickOldest()
{
    if (m_unmarked) {
        markAccepted(*m_unmarked);
        m_unmarked.reset();
    }
    if (!m_claim.hold()) {
        m_claimRefused = true;
        setTrouble(m_claim.problem(), QStringLiteral("Another smsgate sends the club's messages, or the claim cannot be taken"));
        return std::nullopt;
    }
    if (m_claimRefused) {
        m_claimRefused = false;
        setTrouble({}, {}, QStringLiteral("本机短信发送服务接替发送"));
    }

    const Statement oldest = m_db.dialect().selectTop(
        1, QStringLiteral("fid, fphone, fmess, fcount, fadg, fname from sms_mess where fstate = ? and fcount <= ? "
                          "order by fdatetime, fid"),
        {queuestate::SmsWaiting, LastCount});
    const QList<QVariantList> rows = m_db.rows(oldest);
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &row = rows.first();
    const Taken taken{rowKey(row.at(0)), textOf(row.at(5)), textOf(row.at(1)), textOf(row.at(2)), row.at(3).toInt()};
    const QString number = trimControl(taken.phone);
    // Only the length is checked: the gateway knows which numbers exist.
    if (gbk::byteLength(number) != 11) {
        writeOutcome(taken, QStringLiteral("fstate = ?, ftype = ?, fcount = ?"),
                     {queuestate::SmsFailed, WrongNumber, WrongNumberCount}, WrongNumber);
        return std::nullopt;
    }
    // The row's own product ID serves this message only; boardhub's rows have none.
    return Picked{taken, number, textOf(row.at(4))};
}

void SendService::recordAnswer(GatewayCall *call)
{
    m_call = nullptr;
    try {
        writeAnswer(call);
    } catch (const std::exception &e) {
        // The row stays as it was and is tried again.
        tickFailed(e);
    } catch (...) {
    }
    endTick();
}

void SendService::writeAnswer(GatewayCall *call)
{
    const Taken taken = m_sending;
    if (!call->succeeded() && call->unanswered()) {
        // The gateway had the request and gave no answer in time: it may have taken the message,
        // and sending it again at every tick would text the member without end. The try counts
        // as a refusal does, so one message goes out at most four times.
        setTrouble(call->errorForOperator() + QStringLiteral("，已计为一次发送"),
                   call->error());
        m_db.runUnit([&] { countTry(taken, call->errorForOperator()); });
        return;
    }
    if (!call->succeeded()) {
        // Without an answer (refused, unreachable, HTTP error) the row is tried again, uncounted.
        setTrouble(noAnswerText({call->errorForOperator(), call->error()}, !m_gateway.addressProblem().isEmpty()),
                   call->error());
        return;
    }
    const QString answer = call->answer();
    if (answer.startsWith(QLatin1String("1,"))) {
        setTrouble({}, {});
        try {
            m_db.runUnit([&] { markAccepted({taken, answer}); });
        } catch (const std::exception &e) {
            // The member has the message: do not send it again while the row is unmarked.
            m_unmarked = Accepted{taken, answer};
            tickFailed(e);
        }
        return;
    }
    setTrouble(QStringLiteral("短信网关没有接受信息（回答：%1）").arg(answer),
               QStringLiteral("The SMS gateway did not take the message"));
    m_db.runUnit([&] { countTry(taken, answer); });
}

void SendService::countTry(const Taken &taken, const QString &answer)
{
    if (taken.count >= LastCount)
        writeOutcome(taken, QStringLiteral("fstate = ?, ftype = ?"), {queuestate::SmsFailed, answer}, answer);
    else
        writeOutcome(taken, QStringLiteral("fcount = ?, ftype = ?"), {taken.count + 1, answer}, answer);
}

void SendService::markAccepted(const Accepted &accepted)
{
    writeOutcome(accepted.row, QStringLiteral("fstate = ?, ftype = ?"), {queuestate::SmsSent, accepted.answer},
                 accepted.answer);
}

void SendService::writeOutcome(const Taken &row, const QString &set, QVariantList binds, const QString &answer)
{
    // Every outcome changes the state or the count, so a row that still matches is one row
    // written on every engine (MariaDB counts changed rows only). Name and number may be NULL
    // (boardhub's rows have no name): compared as the "" they were read as, letter for letter
    // (a text changed only in its case, its width or its trailing blanks is another text).
    binds << row.fid << queuestate::SmsWaiting << row.count << row.name << row.phone << row.text;
    const Dialect &d = m_db.dialect();
    const auto same = [&d](const char *column) {
        return d.sameText(QStringLiteral("coalesce(%1, '')").arg(QLatin1String(column)));
    };
    const int written = m_db.execAffected(QStringLiteral("update sms_mess set ") + set
                                              + QStringLiteral(" where fid = ? and fstate = ? and fcount = ? and ")
                                              + QStringList{same("fname"), same("fphone"), same("fmess")}.join(
                                                  QStringLiteral(" and ")),
                                          binds);
    if (written == 0)
        m_log.append(QStringLiteral("信息 %1 在发送期间已被改动或删除，短信网关的回答没有写入（回答：%2）").arg(row.fid).arg(answer));
}

void SendService::endTick()
{
    if (!m_tickHadError)
        m_lastTickError.clear();
    if (m_running)
        m_timer.start();
    else
        releaseClaimWhenIdle();
    emit tickFinished();
}

void SendService::sendTestMessage(const QString &phone, const QString &text)
{
    GatewayCall *call = m_gateway.post(
        gatewayquery::sendTarget(m_account.user, m_account.password, m_account.productId, phone, text));
    connect(call, &GatewayCall::finished, this, [this, call] {
        try {
            if (call->succeeded()) {
                m_prompter.ask({QCoreApplication::applicationName(), call->answer(), Prompter::Icon::NoIcon,
                                Prompter::Buttons::Ok, {}}); // a plain box
            } else {
                m_log.append(QStringLiteral("测试信息发送失败 (%1)").arg(call->error()));
                m_prompter.ask({Caption, QStringLiteral("信息发送失败"), Prompter::Icon::Information,
                                Prompter::Buttons::Ok, call->errorForOperator()});
            }
        } catch (...) {
        }
    });
}

void SendService::setState(const QString &state)
{
    m_state = state;
    emit statusChanged();
}

void SendService::setTrouble(const QString &forOperator, const QString &detail, const QString &recovered)
{
    if (forOperator == m_trouble)
        return;
    m_trouble = forOperator;
    m_log.append(forOperator.isEmpty() ? recovered : QStringLiteral("%1 (%2)").arg(forOperator, detail));
    if (m_running)
        emit statusChanged();
}

void SendService::tickFailed(const std::exception &e)
{
    m_tickHadError = true;
    // A database out of reach is told by the database once when lost and once when back; every
    // tick in between fails with one of its texts, which would fill the console.
    if (m_db.isLost())
        return;
    const QString text = QString::fromUtf8(e.what());
    if (text == m_lastTickError)
        return;
    m_lastTickError = text;
    m_log.append(QStringLiteral("发送服务读写短信队列出错，稍后再试 (%1)").arg(text));
}
