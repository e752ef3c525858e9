/*
 * Tests drive the hub's member self-checkout end to end. Each test builds a HubFixture on a fixed
 * clock, opens bill 1001 and sends GBK-encoded board datagrams through `f.request`, or sends raw
 * UDP for bursts. It then checks the reply frame against the checkout row in zy_zzjz and the
 * queued message in sms_mess. There are two paths. On the code path a code request is sent first,
 * then a code entry that lists cards, then a code entry with a card choice. On the password path a
 * single password entry hands the checkout straight to the cashier. Most tests also pin the rate
 * limits, expiry, repeat handling and transaction rollback those paths must keep.
 */
#include "boardProtocol.h"
#include "gbk.h"
#include "hubFixture.h"

#include <QRegularExpression>

// A member settles room 101's bill (1001, 120 in two lines) at its board 601, by a code sent to
// the phone or by the card's password. The demo phone 13800138001 holds cards 880001 (1000) and
// 880002 (50).
class TestMemberCheckout : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void codeRequestQueuesTheMessageAndTheCheckout_data();
    void codeRequestQueuesTheMessageAndTheCheckout();
    void cardListLayout_data();
    void cardListLayout();
    void cardChoiceHandsTheCheckoutToTheCashier();
    void codeRefusals_data();
    void codeRefusals();
    void codeExpiry_data();
    void codeExpiry();
    void wrongCodeLimit_data();
    void wrongCodeLimit();
    void newCodeReplacesTheOld();
    void refusals_data();
    void refusals();
    void passwordCheckout_data();
    void passwordCheckout();
    void passwordKeptFromLogAndJournal();
    void failingCodeRequestLeavesNoRow();
    void passwordGuessingIsStopped();
    void wrongPasswordsCountWithinTenMinutes_data();
    void wrongPasswordsCountWithinTenMinutes();
    void passwordCaseCounts();
    void codesAreRationed();
    void codeAskedTwiceTogetherIsSentOnce();
    void guessesInOneBurst_data();
    void guessesInOneBurst();
};

namespace {

// Fixed clock for every test; the expected fdatetime strings below are this instant, so tests move
// time only through `setTime` offsets from it.
const QDateTime Ten(QDate(2026, 12, 12), QTime(10, 0, 0));
const QString Phone = QStringLiteral("13800138001");

// Builds the expected reply bytes with the protocol's own BuildReply and replyFrame, so the tests
// compare whole frames without spelling out the padding by hand.
QByteArray frame(const QByteArray &head, const char *code, const QString &text)
{
    QString body;
    boardprotocol::BuildReply(QLatin1String(code), {}, {}, {}, text, body);
    return boardprotocol::replyFrame(head, body);
}

// Opens bill 1001 for room 101 in the unsettled state used by the checkout tests, with no
// consumption lines, so its total is 0 until addLines runs.
void openBill(TestDb &t)
{
    t.db().ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"),
                   {QStringLiteral("1001"), QStringLiteral("101"), QStringLiteral("未结账")});
    t.db().ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {QStringLiteral("1001"), QStringLiteral("101")});
}

// Adds the two lines of 100 and 20, so the bill totals 120, the figure the balance checks and
// texted messages compare against.
void addLines(TestDb &t)
{
    for (int amount : {100, 20})
        t.db().ExecSql(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, ftotal, fxfje) values (?, ?, ?, ?)"),
                       {QStringLiteral("1001"), QStringLiteral("101"), amount, amount});
}

void openBillOf120(TestDb &t)
{
    openBill(t);
    addLines(t);
}

// Every datagram and expected text goes through GBK, because the frame text and padding widths are
// measured in GBK bytes.
QByteArray bytes(const QString &s) { return gbk::encode(s); }

// Builds a code request: board 601, kind 0 in the field after "09", then the asking staff card and
// the member phone.
QByteArray codeRequest(const QString &phone = Phone, const QString &card = QStringLiteral("1000000801"))
{
    return bytes(QStringLiteral("601#3#09#0#%1#%2#").arg(card, phone));
}

// choice "" asks for the card list
QByteArray codeEntry(const QString &phone, const QString &code, const QString &choice = QString())
{
    // Builds a code entry: kind 1, the staff card, an empty card-id slot, the phone, the texted
    // code and the card choice.
    return bytes(QStringLiteral("601#3#09#1#1000000801##%1#%2#%3#").arg(phone, code, choice));
}

QByteArray passwordEntry(const QString &cardId, const QString &password)
{
    // Builds a password entry: the same kind-1 layout as codeEntry, but with the card id filled
    // and the phone slot empty. The fourth slot carries the password instead of a code, which is
    // the slot the log masks.
    return bytes(QStringLiteral("601#3#09#1#1000000801#%1##%2#").arg(cardId, password));
}

QString waitingCode(TestDb &t)
{
    // Returns the newest code still waiting for entry; the code request writes that state, and a
    // card choice moves the row out of it.
    return t.db().GetSqlValue(QStringLiteral("select fyzm from zy_zzjz where fjzstate = ? order by fid desc"), {QStringLiteral("等待验证")});
}

int count(TestDb &t, const char *table)
{
    // The table name is pasted into the SQL text, so callers pass only the fixed table names used
    // here.
    return t.db().GetSqlValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

QList<QStringList> checkouts(TestDb &t)
{
    // Columns in this order: bill, room, member id, code or password, state, staff user, checkout
    // kind, time. Tests index into them with `at(2)` and `mid(2, 3)`.
    return t.db().textRows(QStringLiteral("select fxfdid, froomname, fhyid, fyzm, fjzstate, fuser, fjztype, fdatetime from zy_zzjz order by fid"));
}

QString otherCode(const QString &code, int n)
{
    // Gives a six-digit code that differs from `code` for n from 1 to 8. It wraps modulo one
    // million and zero-pads, e.g. "999999" with n = 1 gives "000000".
    return QStringLiteral("%1").arg((code.toInt() + n) % 1000000, 6, 10, QLatin1Char('0'));
}

// WrongCode is the shared refusal for any failed code step: bad code, wrong phone, spent or
// expired code, or rationed requests.
const QString WrongCode = QStringLiteral("f2# 验证码错误");
const QString Accepted = QStringLiteral("f1# 自助结账成功");

} // namespace

void TestMemberCheckout::codeRequestQueuesTheMessageAndTheCheckout_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<QString>("total");
    // Both rows use the same phone. The staff user is expected as the caller's short number, e.g.
    // 801 for card 1000000801, and the texted total is the bill's sum, or 0 with no lines.
    QTest::newRow("floor staff, bill of 120") << "1000000801" << "801" << true << "120";
    QTest::newRow("technician, bill without lines") << "1000000011" << "11" << false << "0";
}

void TestMemberCheckout::codeRequestQueuesTheMessageAndTheCheckout()
{
    QFETCH(QString, card);
    QFETCH(QString, caller);
    QFETCH(bool, lines);
    QFETCH(QString, total);
    HubFixture f;
    f.setTime(Ten);
    openBill(f.t);
    if (lines)
        addLines(f.t);

    // The expected head is the request's first 11 bytes, "601#3#09#0#", so the reply echoes the
    // board, the command and the kind.
    QCOMPARE(f.request(codeRequest(Phone, card)), frame(codeRequest(Phone, card).left(11), "f1", QStringLiteral("验证码已发送")));
    const QString code = waitingCode(f.t);
    // The code must be exactly six digits; the failing value is printed so a bad draw is visible.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch(), qPrintable(code));
    const auto sms = f.t.db().textRows(QStringLiteral("select fname, fphone, fmess, fdatetime, fstate, ftype, fadg, fcount from sms_mess"));
    // One message row only, waiting to be sent, with empty name and fadg and a count of 0; the
    // text embeds the total and the same code stored in zy_zzjz.
    QCOMPARE(sms, (QList<QStringList>{{"", Phone, QStringLiteral("尊敬的会员您好：您本次消费共") + total + QStringLiteral(",结账验证码为：") + code,
                                       "2026-12-12 10:00:00", QStringLiteral("等待发送"), QStringLiteral("会员验证"), "", "0"}}));
    // The member id stays empty until a card is chosen, and the state is the waiting-for-entry
    // state that waitingCode searches for.
    QCOMPARE(checkouts(f.t), (QList<QStringList>{{"1001", "101", "", code, QStringLiteral("等待验证"), caller, QStringLiteral("验证结账"),
                                                  "2026-12-12 10:00:00"}}));
}

void TestMemberCheckout::cardListLayout_data()
{
    QTest::addColumn<bool>("fourCards");
    QTest::addColumn<QByteArray>("text"); // before the full-width padding of the frame
    // Each card entry is padded to 60 bytes and the head to 20, so the list's width depends only
    // on how many cards are shown.
    const QByteArray head = bytes(QStringLiteral("消费额：１２０")) + QByteArray(6, ' '); // 14 + 6 = 20 bytes
    const QByteArray first = bytes(QStringLiteral("编号：１会员卡号：８８０００１余额：１０００")) + QByteArray(16, ' '); // 44 + 16
    const QByteArray second = bytes(QStringLiteral("编号：２会员卡号：８８０００２余额：５０")) + QByteArray(20, ' ');   // 40 + 20
    QTest::newRow("two cards") << false << head + first + second;
    // The fourth card, 880009, is left out, and 880000 comes first. The list is sorted by card
    // number and cut to three, which is why a choice of 4 is refused later.
    QTest::newRow("four cards: the first three by card number")
        << true
        << head + bytes(QStringLiteral("编号：１会员卡号：８８００００余额：７")) + QByteArray(22, ' ')
               + bytes(QStringLiteral("编号：２会员卡号：８８０００１余额：１０００")) + QByteArray(16, ' ')
               + bytes(QStringLiteral("编号：３会员卡号：８８０００２余额：５０")) + QByteArray(20, ' ');
}

void TestMemberCheckout::cardListLayout()
{
    QFETCH(bool, fourCards);
    QFETCH(QByteArray, text);
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    if (fourCards) {
        f.t.db().ExecSql(QStringLiteral("insert into zy_hyxx (fhyid, fphone, fcardid, fpwd, fye) values (?, ?, ?, ?, ?), (?, ?, ?, ?, ?)"),
                         {"880009", Phone, "9000000009", "999999", 9, "880000", Phone, "9000000000", "000000", 7});
    }
    f.request(codeRequest());
    const QByteArray reply = f.request(codeEntry(Phone, waitingCode(f.t)));
    // The text is topped up to 200 bytes with full-width spaces of 2 GBK bytes each. Two cards
    // give 20 + 60 + 60 = 140 bytes, so 30 spaces are added; three cards already fill 200, so none
    // are added.
    const QByteArray padding = bytes(QString(static_cast<int>(200 - text.size()) / 2, QChar(0x3000)));
    // The reply head carries kind "q1" and a fixed field before the list text. That is 35 bytes of
    // head, 200 of text and a closing "#".
    QCOMPARE(reply, QByteArray("601#3#09#1#q1#10101010101010101010#") + text + padding + "#");
    // 35 + 200 + 1 = 236 bytes, whatever the number of cards.
    QCOMPARE(reply.size(), 236);
}

void TestMemberCheckout::cardChoiceHandsTheCheckoutToTheCashier()
{
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    f.request(codeRequest());
    const QString code = waitingCode(f.t);
    // An entry without a choice answers with the card list, which starts "q1#", and leaves the
    // checkout waiting.
    QCOMPARE(shown(f.request(codeEntry(Phone, code))).left(3), QStringLiteral("q1#"));
    f.setTime(Ten.addSecs(30));
    QCOMPARE(f.request(codeEntry(Phone, code, QStringLiteral("1"))),
             frame("601#3#09#1#", "f1", QStringLiteral("自助结账成功")));
    // The choice at 30 s fills the member id from the chosen list position (1 is 880001). The row
    // then waits for the cashier, and fdatetime keeps the time of the code request, not of the
    // choice.
    QCOMPARE(checkouts(f.t), (QList<QStringList>{{"1001", "101", "880001", code, QStringLiteral("等待结账"), "801", QStringLiteral("验证结账"),
                                                  "2026-12-12 10:00:00"}}));
    // once with the cashier, the code neither lists the cards nor moves the checkout to another one
    f.setTime(Ten.addSecs(180));
    // The spent code no longer lists cards, even three minutes after it was sent, well inside its
    // ten-minute life.
    QCOMPARE(shown(f.request(codeEntry(Phone, code))), WrongCode);
    QCOMPARE(shown(f.request(codeEntry(Phone, code, QStringLiteral("2")))), WrongCode);
    // The refused choice of card 2 left the member id as chosen first.
    QCOMPARE(checkouts(f.t).first().at(2), QStringLiteral("880001"));
}

void TestMemberCheckout::codeRefusals_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("rightCode");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("answer");
    QTest::newRow("list, wrong code") << Phone << false << "" << WrongCode;
    QTest::newRow("list, another member's phone") << "13900139002" << true << "" << WrongCode;
    QTest::newRow("choice, wrong code") << Phone << false << "1" << WrongCode;
    QTest::newRow("choice, card of another member") << "13900139002" << true << "1" << WrongCode;
    // Choices outside 1 to 3 get their own message before the list is even looked at.
    QTest::newRow("choice beyond 1 to 3") << Phone << true << "4" << QStringLiteral("f2# 请从１，２，３中选择卡号");
    // With two cards, 3 lies within 1 to 3 but past the end of the list, so it draws the other
    // message.
    QTest::newRow("choice beyond the list") << Phone << true << "3" << QStringLiteral("f2# 请选择正确的卡编号");
    // Card 880002 holds 50 against the total of 120; a refused choice still returns the shortfall
    // figures.
    QTest::newRow("balance short of the total")
        << Phone << true << "2" << QStringLiteral("f2# 会员卡：８８０００２余额为５０，消费金额为１２０，余额不足以结账，结账失败");
}

void TestMemberCheckout::codeRefusals()
{
    QFETCH(QString, phone);
    QFETCH(bool, rightCode);
    QFETCH(QString, choice);
    QFETCH(QString, answer);
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    f.request(codeRequest());
    const QString code = waitingCode(f.t);
    // A wrong code is the real code plus one, modulo one million; a foreign phone gets WrongCode
    // even with the right code, so the reply does not reveal whose phone matched.
    QCOMPARE(shown(f.request(codeEntry(phone, rightCode ? code : otherCode(code, 1), choice))), answer);
    // Nothing on the row moves after one refusal: no member, same code, still waiting.
    QCOMPARE(checkouts(f.t).first().mid(2, 3), (QStringList{"", code, QStringLiteral("等待验证")}));
    // the member can still go on with the code
    QCOMPARE(shown(f.request(codeEntry(Phone, code, QStringLiteral("1")))), Accepted);
}

void TestMemberCheckout::codeExpiry_data()
{
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("accepted");
    // The code holds for 600 s inclusive and is refused from 601 s on.
    QTest::newRow("ten minutes") << 600 << true;
    QTest::newRow("ten minutes and a second") << 601 << false;
}

void TestMemberCheckout::codeExpiry()
{
    QFETCH(int, after);
    QFETCH(bool, accepted);
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    f.request(codeRequest());
    f.setTime(Ten.addSecs(after));
    QCOMPARE(shown(f.request(codeEntry(Phone, waitingCode(f.t), QStringLiteral("1")))), accepted ? Accepted : WrongCode);
}

void TestMemberCheckout::wrongCodeLimit_data()
{
    QTest::addColumn<int>("wrong");
    QTest::addColumn<bool>("accepted");
    // Four wrong entries leave the code usable, and the fifth locks it even for the right code.
    QTest::newRow("four wrong codes") << 4 << true;
    QTest::newRow("five wrong codes") << 5 << false;
}

void TestMemberCheckout::wrongCodeLimit()
{
    QFETCH(int, wrong);
    QFETCH(bool, accepted);
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    f.request(codeRequest());
    const QString code = waitingCode(f.t);
    // Odd i sends a list request and even i sends a choice of 1, each with a different wrong code
    // from otherCode.
    for (int i = 1; i <= wrong; ++i) // lists and choices count alike
        QCOMPARE(shown(f.request(codeEntry(Phone, otherCode(code, i), i % 2 ? QString() : QStringLiteral("1")))), WrongCode);
    // The right code comes after the wrong ones: four wrong entries leave it accepted, five leave
    // it refused.
    QCOMPARE(shown(f.request(codeEntry(Phone, code, QStringLiteral("1")))), accepted ? Accepted : WrongCode);
    if (accepted)
        return;
    // a new code opens the way again
    f.setTime(Ten.addSecs(120));
    f.request(codeRequest());
    QCOMPARE(shown(f.request(codeEntry(Phone, waitingCode(f.t), QStringLiteral("1")))), Accepted);
}

void TestMemberCheckout::newCodeReplacesTheOld()
{
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    f.request(codeRequest());
    const QString first = waitingCode(f.t);
    f.setTime(Ten.addSecs(120));
    f.request(codeRequest());
    const QString second = waitingCode(f.t);
    // Codes are drawn anew; if both draws match, the check that the old one is refused would prove
    // nothing.
    if (first == second)
        QSKIP("both draws gave the same code");
    QCOMPARE(count(f.t, "sms_mess"), 2);
    // Two messages are sent but the checkout row stays one: the second request replaces the code
    // on the existing row rather than adding a row.
    QCOMPARE(checkouts(f.t).size(), 1);
    QCOMPARE(shown(f.request(codeEntry(Phone, first, QStringLiteral("1")))), WrongCode);
    QCOMPARE(shown(f.request(codeEntry(Phone, second, QStringLiteral("1")))), Accepted);
}

void TestMemberCheckout::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("answer");
    // The login-card rows expect the same refusal for a card that does not exist and for one
    // without a holder, so the reply does not tell the two apart.
    QTest::newRow("unknown card") << "" << codeRequest(Phone, QStringLiteral("1999999999")) << QStringLiteral("f2# 用户权限不存在，操作失败");
    QTest::newRow("login card without holder") << "" << codeRequest(Phone, QStringLiteral("1000000899")) << QStringLiteral("f2# 用户权限不存在，操作失败");
    // Board 699 has no room, and 602 has a room but no open bill.
    QTest::newRow("board of no room") << "" << QByteArray("699#3#09#0#1000000801#13800138001#") << QStringLiteral("f2# 房间不存在，操作失败");
    QTest::newRow("room without bill") << "" << QByteArray("602#3#09#0#1000000801#13800138001#") << QStringLiteral("f2# 未开房，操作失败");
    QTest::newRow("settled bill") << "settled" << codeRequest() << QStringLiteral("f2# 房间已结账，操作失败");
    QTest::newRow("phone of no member") << "" << codeRequest(QStringLiteral("13800138009")) << QStringLiteral("f2# 会员不存在请退出");
    QTest::newRow("unknown card id") << "" << passwordEntry("9000000009", "111111") << QStringLiteral("f2# 会员卡不存在，操作失败");
    // The blank card stored with an empty id must not match an empty card id in the datagram.
    QTest::newRow("empty card id and password") << "blank card" << passwordEntry("", "") << QStringLiteral("f2# 会员卡不存在，操作失败");
    // Card 9000000008 exists with an empty stored password, and an empty entry is still refused as
    // a wrong password.
    QTest::newRow("empty password") << "blank card" << passwordEntry("9000000008", "") << QStringLiteral("f2# 会员卡密码不正确，操作失败");
    QTest::newRow("wrong password") << "" << passwordEntry("9000000001", "111112") << QStringLiteral("f2# 会员卡密码不正确，操作失败");
    // 222222 is the password of card 9000000002, and it does not unlock card 9000000001.
    QTest::newRow("password of another card") << "" << passwordEntry("9000000001", "222222") << QStringLiteral("f2# 会员卡密码不正确，操作失败");
    QTest::newRow("balance short of the total")
        << "" << passwordEntry("9000000002", "222222") << QStringLiteral("f2# 会员卡：８８０００２余额为５０，消费金额为１２０，余额不足以结账，结账失败");
    // A balance of 120.5 with a total of 120 is not refused as short; the request fails with the
    // generic "09" error reply instead.
    QTest::newRow("balance not a whole number") << "balance 120.5" << passwordEntry("9000000003", "333333") << QStringLiteral("f0# ０９号错误");
    // Kind 2 is neither request nor entry, and shown() is expected to give "(none)" for the reply.
    QTest::newRow("unknown kind of checkout") << "" << QByteArray("601#3#09#2#1000000801#13800138001#") << QStringLiteral("(none)");
}

void TestMemberCheckout::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, answer);
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    if (setup == QLatin1String("settled"))
        f.t.db().ExecSql(QStringLiteral("update zy_xfmain set fstate = ?"), {QStringLiteral("已结账")});
    if (setup == QLatin1String("blank card")) // a card stored without id or password: nobody may charge it
        f.t.db().ExecSql(QStringLiteral("insert into zy_hyxx (fhyid, fphone, fcardid, fpwd, fye) values (?, ?, ?, ?, ?), (?, ?, ?, ?, ?)"),
                         {"880007", "13700137007", "", "", 5000, "880008", "13700137008", "9000000008", "", 5000});
    if (setup == QLatin1String("balance 120.5"))
        f.t.db().ExecSql(QStringLiteral("update zy_hyxx set fye = ? where fhyid = ?"), {120.5, QStringLiteral("880003")});
    // Whatever the refusal, no message is queued and no checkout row is written, checked by the
    // two counts below.
    QCOMPARE(shown(f.request(datagram)), answer);
    QCOMPARE(count(f.t, "sms_mess"), 0);
    QCOMPARE(count(f.t, "zy_zzjz"), 0);
}

void TestMemberCheckout::passwordCheckout_data()
{
    QTest::addColumn<QString>("cardId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("member");
    QTest::newRow("balance above the total") << "9000000001" << "111111" << "880001";
    QTest::newRow("balance equal to the total") << "9000000003" << "333333" << "880003";
}

void TestMemberCheckout::passwordCheckout()
{
    QFETCH(QString, cardId);
    QFETCH(QString, password);
    QFETCH(QString, member);
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    // Sets card 880003's balance to exactly 120 so the second row tests a balance equal to the
    // total.
    f.t.db().ExecSql(QStringLiteral("update zy_hyxx set fye = ? where fhyid = ?"), {120, QStringLiteral("880003")});
    // The password path answers with a request-sent text, not the code path's success text, and
    // writes no message.
    QCOMPARE(f.request(passwordEntry(cardId, password)), frame("601#3#09#1#", "f1", QStringLiteral("结账请求已发送")));
    // the cashier's software gets the password as keyed
    QCOMPARE(checkouts(f.t), (QList<QStringList>{{"1001", "101", member, password, QStringLiteral("等待结账"), "801",
                                                  QStringLiteral("密码结账"), "2026-12-12 10:00:00"}}));
    QCOMPARE(count(f.t, "sms_mess"), 0);
}

void TestMemberCheckout::passwordKeptFromLogAndJournal()
{
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    f.log.clear();
    const QByteArray first = f.request(passwordEntry("9000000001", "111111"));
    QCOMPARE(shown(first), QStringLiteral("f1# 结账请求已发送"));
    // The log's second line is expected to hold this request with the password slot shown as
    // ******, followed by the sent text.
    QVERIFY2(f.log.lines.at(1).startsWith(QStringLiteral("接收：601#3#09#1#1000000801#9000000001##******#-----发送：")),
             qPrintable(f.log.lines.at(1)));
    // the board repeats the request: the stored answer, no second checkout
    f.setTime(Ten.addSecs(20));
    // Within 20 s the identical datagram gets back byte for byte the first reply, and the log
    // marks it as a repeat.
    QCOMPARE(f.request(passwordEntry("9000000001", "111111")), first);
    QVERIFY2(f.log.lines.last().startsWith(QStringLiteral("接收重复数据601#3#09#1#1000000801#9000000001##******#发送重复命令")),
             qPrintable(f.log.lines.last()));
    QCOMPARE(count(f.t, "zy_zzjz"), 1);
    // another password within the same minute is no repeat
    QCOMPARE(shown(f.request(passwordEntry("9000000001", "111112"))), QStringLiteral("f2# 会员卡密码不正确，操作失败"));
    // the code of a code checkout is hidden the same way
    f.request(codeRequest());
    f.request(codeEntry(Phone, waitingCode(f.t)));
    QVERIFY2(f.log.lines.last().startsWith(QStringLiteral("接收：601#3#09#1#1000000801##13800138001#******##")), qPrintable(f.log.lines.last()));

    for (const QString &line : f.log.lines)
        QVERIFY2(!line.contains(QStringLiteral("111111")) && !line.contains(QStringLiteral("111112")), qPrintable(line));
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_cmdata where fjscode like ? or fjscode like ?"),
                                  {QStringLiteral("%111111%"), QStringLiteral("%111112%")}),
             0);
    // Four rows in the fixture's journal carry the sent-success state for these requests.
    QCOMPARE(f.journalRows(QStringLiteral("发送成功")), 4);
}

void TestMemberCheckout::failingCodeRequestLeavesNoRow()
{
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    f.request(codeRequest());
    const QString code = waitingCode(f.t);
    // the checkout table refuses rows: the new code's message and the dropping of the old code go back too
    f.t.db().ExecSql(f.t.engine() == Engine::MariaDB
                         ? QStringLiteral("create trigger zzjz_closed before insert on zy_zzjz for each row "
                                          "signal sqlstate '45000' set message_text = 'closed'")
                         : QStringLiteral("create trigger zzjz_closed before insert on zy_zzjz begin select raise(abort, 'closed'); end"));
    f.setTime(Ten.addSecs(120));
    // The failure surfaces as the generic "09" error reply, not as a refusal text.
    QCOMPARE(shown(f.request(codeRequest())), QStringLiteral("f0# ０９号错误"));
    QCOMPARE(count(f.t, "sms_mess"), 1);
    QCOMPARE(checkouts(f.t).size(), 1);
    // The earlier code is still the waiting one and still works afterwards, so the failed request
    // changed nothing that persists.
    QCOMPARE(waitingCode(f.t), code);
    QCOMPARE(shown(f.request(codeEntry(Phone, code, QStringLiteral("1")))), Accepted);
}

void TestMemberCheckout::passwordGuessingIsStopped()
{
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    const QString wrong = QStringLiteral("f2# 会员卡密码不正确，操作失败");
    for (int i = 0; i < 5; ++i) {
        f.setTime(Ten.addSecs(i * 60)); // a new minute: not a repeat of the same datagram
        // Each guess differs, 000000 to 000004, one a minute from 0 to 240 s.
        QCOMPARE(shown(f.request(passwordEntry("9000000001", QStringLiteral("00000%1").arg(i)))), wrong);
    }
    // the card is refused for ten minutes, even with its right password
    f.setTime(Ten.addSecs(5 * 60));
    // At 300 s the fifth wrong guess at 240 s locks the card, so the right password gets the same
    // wrong-password reply.
    QCOMPARE(shown(f.request(passwordEntry("9000000001", "111111"))), wrong);
    // other cards are not held up
    f.t.db().ExecSql(QStringLiteral("update zy_hyxx set fye = ? where fhyid = ?"), {120, QStringLiteral("880003")});
    QCOMPARE(shown(f.request(passwordEntry("9000000003", "333333"))), QStringLiteral("f1# 结账请求已发送"));
    // At 841 s the lock, ten minutes from the guess at 240 s, has just run out, and the right
    // password passes.
    f.setTime(Ten.addSecs(4 * 60 + 10 * 60 + 1));
    QCOMPARE(shown(f.request(passwordEntry("9000000001", "111111"))), QStringLiteral("f1# 结账请求已发送"));
    QCOMPARE(count(f.t, "zy_zzjz"), 2);
}

void TestMemberCheckout::wrongPasswordsCountWithinTenMinutes_data()
{
    QTest::addColumn<int>("secondsApart");
    QTest::addColumn<bool>("locked");
    // Guesses come at 0, 120, …, 480 s, all within ten minutes, so the card locks.
    QTest::newRow("five in eight minutes") << 2 * 60 << true;
    // Guesses come at 0, 150, …, 600 s. By the fifth the first is exactly ten minutes old and no
    // longer counts, so only four do.
    QTest::newRow("five in exactly ten minutes") << 150 << false;
    QTest::newRow("five in twelve minutes") << 3 * 60 << false;
}

void TestMemberCheckout::wrongPasswordsCountWithinTenMinutes()
{
    QFETCH(int, secondsApart);
    QFETCH(bool, locked);
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    const QString wrong = QStringLiteral("f2# 会员卡密码不正确，操作失败");
    for (int i = 0; i < 5; ++i) {
        f.setTime(Ten.addSecs(i * secondsApart));
        QCOMPARE(shown(f.request(passwordEntry("9000000001", QStringLiteral("00000%1").arg(i)))), wrong);
    }
    // The right password is tried a minute after the fifth guess.
    f.setTime(Ten.addSecs(4 * secondsApart + 60));
    QCOMPARE(shown(f.request(passwordEntry("9000000001", "111111"))), locked ? wrong : QStringLiteral("f1# 结账请求已发送"));
    QCOMPARE(count(f.t, "zy_zzjz"), locked ? 0 : 1);
}

void TestMemberCheckout::passwordCaseCounts()
{
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    f.t.db().ExecSql(QStringLiteral("update zy_hyxx set fpwd = ? where fhyid = ?"), {QStringLiteral("AbCdEf"), QStringLiteral("880001")});
    // The stored password is compared with case kept, so the lowercase entry fails and writes no
    // row.
    QCOMPARE(shown(f.request(passwordEntry("9000000001", "abcdef"))), QStringLiteral("f2# 会员卡密码不正确，操作失败"));
    QCOMPARE(count(f.t, "zy_zzjz"), 0);
    QCOMPARE(shown(f.request(passwordEntry("9000000001", "AbCdEf"))), QStringLiteral("f1# 结账请求已发送"));
}

void TestMemberCheckout::codesAreRationed()
{
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    // each request from another card, so that none is a board's repeat of an earlier one
    const QStringList cards{"1000000801", "1000000802", "1000000011", "1000000021", "1000000012", "1000000022", "1000000013"};
    auto ask = [&](int card, int secs) {
        f.setTime(Ten.addSecs(secs));
        return shown(f.request(codeRequest(Phone, cards.at(card))));
    };
    const QString sent = QStringLiteral("f1# 验证码已发送");
    QCOMPARE(ask(0, 0), sent);
    // At 30 s the second request, though from another card, is refused because the bill got a code
    // under a minute ago.
    QCOMPARE(ask(1, 30), WrongCode); // a bill gets no second code within the minute
    // once a minute, five in ten minutes
    for (int i = 1; i < 5; ++i)
        QCOMPARE(ask(i + 1, i * 60), sent);
    // At 300 s five codes have gone out since 0 s, which fills the ten-minute quota, so the sixth
    // is refused and sends nothing.
    QCOMPARE(ask(6, 5 * 60), WrongCode);
    QCOMPARE(count(f.t, "sms_mess"), 5);
    // At 600 s the code sent at 0 s is exactly ten minutes old and drops out of the count, the
    // same edge as for passwords.
    QCOMPARE(ask(0, 10 * 60), sent);
}

// Two staff cards ask for the bill's code at once: both requests are carried out in one
// transaction, and the second already finds the first one's code.
void TestMemberCheckout::codeAskedTwiceTogetherIsSentOnce()
{
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    // The spy counts the datagrams the collector finishes, so the test waits for both before
    // reading replies.
    QSignalSpy handled(f.hub.get(), &Collector::datagramHandled);
    QUdpSocket board;
    board.bind(QHostAddress::LocalHost, 0);
    // sent before the collector's loop runs again, so both wait in its socket together
    for (const char *card : {"1000000801", "1000000802"})
        board.writeDatagram(codeRequest(Phone, QLatin1String(card)), QHostAddress::LocalHost, f.hub->boundPort());
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 2, 5000);
    QCOMPARE(shown(f.takeReply()), QStringLiteral("f1# 验证码已发送"));
    // The second request is refused like any request within the minute, and only one message and
    // one row result.
    QCOMPARE(shown(f.takeReply()), WrongCode);
    QCOMPARE(count(f.t, "sms_mess"), 1);
    QCOMPARE(checkouts(f.t).size(), 1);
    QCOMPARE(shown(f.request(codeEntry(Phone, waitingCode(f.t), QStringLiteral("1")))), Accepted);
}

void TestMemberCheckout::guessesInOneBurst_data()
{
    QTest::addColumn<bool>("byCode");
    QTest::newRow("card passwords") << false;
    QTest::newRow("texted codes") << true;
}

// Eight wrong guesses and then the right one reach the collector together and are carried out
// in one transaction: each guess counts for the next, as when they come one by one.
void TestMemberCheckout::guessesInOneBurst()
{
    QFETCH(bool, byCode);
    HubFixture f;
    f.setTime(Ten);
    openBillOf120(f.t);
    QString code;
    if (byCode) {
        f.request(codeRequest());
        code = waitingCode(f.t);
    }
    QList<QByteArray> burst;
    for (int i = 1; i <= 8; ++i)
        burst.append(byCode ? codeEntry(Phone, otherCode(code, i), QStringLiteral("1"))
                            : passwordEntry("9000000001", QStringLiteral("00000%1").arg(i)));
    // The right guess comes last, after eight wrong ones, so by then the card or code is already
    // locked.
    burst.append(byCode ? codeEntry(Phone, code, QStringLiteral("1")) : passwordEntry("9000000001", "111111"));
    QSignalSpy handled(f.hub.get(), &Collector::datagramHandled);
    QUdpSocket board;
    board.bind(QHostAddress::LocalHost, 0);
    // sent before the collector's loop runs again, so all of them wait in its socket together
    for (const QByteArray &datagram : std::as_const(burst))
        board.writeDatagram(datagram, QHostAddress::LocalHost, f.hub->boundPort());
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), burst.size(), 10000);
    const QString refused = byCode ? WrongCode : QStringLiteral("f2# 会员卡密码不正确，操作失败");
    // Every reply, the right guess's included, is the refusal, so the lock applied inside the
    // burst holds as if the guesses came one by one.
    for (qsizetype i = 0; i < burst.size(); ++i)
        QCOMPARE(shown(f.takeReply()), refused);
    // No checkout reaches the cashier state; a lock that failed within the burst would show as one
    // row here.
    QCOMPARE(f.t.db().GetSqlCount(QStringLiteral("select fid from zy_zzjz where fjzstate = ?"), {QStringLiteral("等待结账")}), 0);
}

QTEST_GUILESS_MAIN(TestMemberCheckout)
#include "tst_membercheckout.moc"
