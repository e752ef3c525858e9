// A member settles the room's bill from a member card at the room board (command code 09),
// either with a code sent to the member's phone or with the card's password. Either way the
// board only hands the checkout over: the cashier's software settles the "等待结账" rows.

#include "boardProtocol.h"
#include "clock.h"
#include "clubDb.h"
#include "clubHandlers.h"
#include "clubRows.h"
#include "hubContext.h"
#include "gbk.h"
#include "hubTexts.h"
#include "queueStates.h"
#include "requestChecks.h"

using boardprotocol::BuildReply;
using boardprotocol::ToFullWidth;

namespace {

const QString WaitingForCode = QStringLiteral("等待验证");
const QString WaitingForCashier = QStringLiteral("等待结账");
const QString ByCode = QStringLiteral("验证结账");
const QString ByPassword = QStringLiteral("密码结账");
const QString WrongCode = QStringLiteral("验证码错误");

// The boards show the card list as fixed-width lines: the total in 20 bytes, each card in 60.
constexpr int ListHeadBytes = 20;
constexpr int ListLineBytes = 60;
constexpr int ListedCards = 3;

void answer(QString &body, const char *code, const QString &text)
{
    BuildReply(QLatin1String(code), {}, {}, {}, text, body);
}

QString paddedToBytes(QString text, int bytes)
{
    while (gbk::byteLength(text) < bytes)
        text.append(QLatin1Char(' '));
    return text;
}

// What the room has consumed, as the bill's lines add up; a bill without lines owes 0.
QString totalOf(ClubDb &db, const QString &bill)
{
    const QString total = clubrows::billTotal(db, bill);
    return total.isEmpty() ? QStringLiteral("0") : total;
}

QString balanceOf(ClubDb &db, const QString &memberCard)
{
    const QString balance = db.GetSqlValue(QStringLiteral("select fye from zy_hyxx where fhyid=? order by fid"), {memberCard});
    return balance.isEmpty() ? QStringLiteral("0") : balance;
}

// The refusal when the card cannot cover the bill; "" when it can. Amounts that are not whole
// numbers fail the request.
QString shortOfMoney(const QString &memberCard, const QString &balance, const QString &total)
{
    if (hubtexts::parseWhole(balance) >= hubtexts::parseWhole(total))
        return {};
    return QStringLiteral("会员卡：") + ToFullWidth(memberCard) + QStringLiteral("余额为") + ToFullWidth(balance)
           + QStringLiteral("，消费金额为") + ToFullWidth(total) + QStringLiteral("，余额不足以结账，结账失败");
}

// The first cards of a phone, in card-number order: the list the member chooses from.
QList<QStringList> cardsOf(ClubDb &db, const QString &phone)
{
    return db.textRows(db.dialect().selectTop(ListedCards, QStringLiteral("fhyid,fye from zy_hyxx where fphone=? order by fhyid"), {phone}));
}

// The row of the bill's waiting checkout when the board gives back the phone and the code it
// was sent with, 0 otherwise; a try that does not match counts against the code at once, so
// the next request of the same burst sees it (a rollback of the unit takes it back).
qint64 verifiedRow(HubContext &hub, ClubDb &db, const QString &bill, const QString &phone, const QString &code,
                   const QDateTime &now)
{
    WaitingCheckouts &waiting = hub.waitingCheckouts;
    const WaitingCheckout *checkout = waiting.live(bill, now);
    if (!checkout)
        return 0;
    const bool matches = phone == checkout->phone && !code.isEmpty()
                         && db.RecordExists(QStringLiteral("select fid from zy_zzjz where fid=? and fxfdid=? and fyzm=? "
                                                           "and fjzstate=? and fjztype=?"),
                                            {checkout->row, bill, code, WaitingForCode, ByCode});
    if (!matches) {
        waiting.wrongCode(bill);
        return 0;
    }
    return checkout->row;
}

} // namespace

void ClubHandlers::MemberCheckout(const QString &flag, const QString &card, const QString &field2, const QString &field3,
                                  const QString &field4, const QString &field5, const QString &boardCode, QString &body)
{
    ClubDb &d = db();
    RequestChecks checks(d);
    QString caller = checks.techCard(card);
    if (caller.isEmpty())
        caller = checks.staffCard(card);
    if (caller.isEmpty())
        return answer(body, "f2", QStringLiteral("用户权限不存在，操作失败"));
    const QString room = checks.room(boardCode);
    if (room.isEmpty())
        return answer(body, "f2", QStringLiteral("房间不存在，操作失败"));
    const QString bill = checks.openBill(room);
    if (bill.isEmpty())
        return answer(body, "f2", QStringLiteral("未开房，操作失败"));
    if (checks.settled(bill))
        return answer(body, "f2", QStringLiteral("房间已结账，操作失败"));

    const QDateTime now = m_hub.clock.now();
    const QVariant nowValue = d.dialect().dateTimeValue(now);
    WaitingCheckouts &waiting = m_hub.waitingCheckouts;

    if (flag == QLatin1String("0")) {
        // The member asks for a code by phone number.
        const QString phone = field2;
        if (d.GetSqlValue(QStringLiteral("select fphone from zy_hyxx where fphone=? order by fid"), {phone}).isEmpty())
            return answer(body, "f2", QStringLiteral("会员不存在请退出"));
        // a bill's codes go out only so often: the refusal reads like a wrong code to the board.
        // A code drawn earlier in this transaction (requests that arrived together) counts
        // before its commit.
        CheckoutGuard &guard = m_hub.checkoutGuard;
        if (!guard.codeRequestAllowed(bill, now))
            return answer(body, "f2", WrongCode);
        const QString total = totalOf(d, bill);
        const QString code = WaitingCheckouts::drawCode();
        const QString message = QStringLiteral("尊敬的会员您好：您本次消费共") + total + QStringLiteral(",结账验证码为：") + code;
        // only the newest code of a bill is accepted
        d.ExecSql(QStringLiteral("delete from zy_zzjz where fjzstate=? and fxfdid=?"), {WaitingForCode, bill});
        clubrows::insertRow(d, "sms_mess",
                            {{"fphone", phone},
                             {"fmess", message},
                             {"fdatetime", nowValue},
                             {"fstate", queuestate::SmsWaiting},
                             {"ftype", QStringLiteral("会员验证")}});
        clubrows::insertRow(d, "zy_zzjz",
                            {{"fxfdid", bill},
                             {"froomname", room},
                             {"fhyid", QStringLiteral("")},
                             {"fyzm", code},
                             {"fjzstate", WaitingForCode},
                             {"fuser", caller},
                             {"fjztype", ByCode},
                             {"fdatetime", nowValue}});
        const qint64 row = hubtexts::parseWhole(d.GetSqlValue(
            QStringLiteral("select fid from zy_zzjz where fxfdid=? and fjzstate=? and fyzm=? order by fid desc"),
            {bill, WaitingForCode, code}));
        guard.codeRequestSent(bill, now);
        waiting.remember(bill, WaitingCheckout{phone, row, now, 0});
        return answer(body, "f1", QStringLiteral("验证码已发送"));
    }
    if (flag != QLatin1String("1"))
        return; // no other kind of checkout: the board gets no answer

    if (field3.isEmpty()) {
        // Card id and password, handed to the cashier at once. An empty key matches no member,
        // or a card stored without id or password could be charged by anyone.
        const QString &cardId = field2;
        const QString &password = field4;
        if (cardId.isEmpty()
            || d.GetSqlValue(QStringLiteral("select fhyid from zy_hyxx where fcardid=? order by fid"), {cardId}).isEmpty())
            return answer(body, "f2", QStringLiteral("会员卡不存在，操作失败"));
        // a card whose password was wrong too often is refused for a while, right or wrong
        const QString wrongPassword = QStringLiteral("会员卡密码不正确，操作失败");
        CheckoutGuard &guard = m_hub.checkoutGuard;
        if (guard.cardLocked(cardId, now))
            return answer(body, "f2", wrongPassword);
        // the password counts letter for letter on every engine
        const QString memberCard =
            password.isEmpty() ? QString()
                               : d.GetSqlValue(QStringLiteral("select fhyid from zy_hyxx where fcardid=? and ")
                                                   + d.dialect().exactText(QStringLiteral("fpwd"))
                                                   + QStringLiteral("=? order by fid"),
                                               {cardId, password});
        if (memberCard.isEmpty()) {
            guard.wrongPassword(cardId, now);
            return answer(body, "f2", wrongPassword);
        }
        guard.rightPassword(cardId);
        const QString refusal = shortOfMoney(memberCard, balanceOf(d, memberCard), totalOf(d, bill));
        if (!refusal.isEmpty())
            return answer(body, "f2", refusal);
        // the cashier's software receives the password as keyed
        clubrows::insertRow(d, "zy_zzjz",
                            {{"fxfdid", bill},
                             {"froomname", room},
                             {"fhyid", memberCard},
                             {"fyzm", password},
                             {"fjzstate", WaitingForCashier},
                             {"fuser", caller},
                             {"fjztype", ByPassword},
                             {"fdatetime", nowValue}});
        return answer(body, "f1", QStringLiteral("结账请求已发送"));
    }

    // The member keys the phone and the code in: first for the list of cards, then with the
    // choice of one. Both must match the code and the phone it was sent to.
    const QString &phone = field3;
    const QString &code = field4;
    const qint64 row = verifiedRow(m_hub, d, bill, phone, code, now);
    if (row == 0)
        return answer(body, "f2", WrongCode);
    const QList<QStringList> cards = cardsOf(d, phone);
    const QString total = totalOf(d, bill);

    if (field5.isEmpty()) {
        QString text = paddedToBytes(QStringLiteral("消费额：") + ToFullWidth(total), ListHeadBytes);
        for (int i = 0; i < cards.size(); ++i) {
            const QString line = ToFullWidth(QStringLiteral("编号：") + ToFullWidth(QString::number(i + 1))
                                             + QStringLiteral("会员卡号：") + cards.at(i).at(0) + QStringLiteral("余额：")
                                             + ToFullWidth(cards.at(i).at(1)));
            text += paddedToBytes(line, ListLineBytes);
        }
        return answer(body, "q1", text);
    }

    if (field5 != QLatin1String("1") && field5 != QLatin1String("2") && field5 != QLatin1String("3"))
        return answer(body, "f2", QStringLiteral("请从１，２，３中选择卡号"));
    // only a card the member was shown can be charged
    const int position = field5.toInt();
    if (position > cards.size())
        return answer(body, "f2", QStringLiteral("请选择正确的卡编号"));
    const QString memberCard = cards.at(position - 1).at(0);
    const QString refusal = shortOfMoney(memberCard, balanceOf(d, memberCard), total);
    if (!refusal.isEmpty())
        return answer(body, "f2", refusal);
    const int changed = d.execAffected(QStringLiteral("update zy_zzjz set fhyid=?, fjzstate=? where fid=? and fjzstate=?"),
                                       {memberCard, WaitingForCashier, row, WaitingForCode});
    if (changed != 1)
        return answer(body, "f2", WrongCode);
    waiting.forget(bill);
    answer(body, "f1", QStringLiteral("自助结账成功"));
}
