/*
 * Tests, on a fresh demo-club database per test, the lookups that board requests go through
 * (RequestChecks), the number parsing and printing of hubtexts, and the clubrows helpers that
 * write bill lines and room and staff states. checks is table-driven: each row names one
 * RequestChecks method, the text it is given and the value it must return, and an empty value
 * means the check refused the input. The other tests call their helpers in a fixed order on one
 * database, so each step sees the rows the steps before it wrote.
 */
#include "clubRows.h"
#include "hubTexts.h"
#include "requestChecks.h"
#include "testDb.h"

#include <QTest>

// The checks every board request runs, on the demo club.
class TestRequestChecks : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void checks_data();
    void checks();
    void settledBill();
    void numberTexts_data();
    void numberTexts();
    void billTotalAndRoomStates();
};

void TestRequestChecks::checks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    QTest::newRow("staff card") << "staff" << "1000000801" << "801";
    QTest::newRow("staff card with an empty user fails") << "staff" << "1000000899" << "";
    // staffCard refuses this card because its user is empty, yet staffCardByKey returns "5" for
    // the same card.
    QTest::newRow("the same card by key passes") << "staffByKey" << "1000000899" << "5";
    QTest::newRow("unknown staff card") << "staff" << "nosuchcard" << "";
    QTest::newRow("technician card") << "tech" << "1000000011" << "11";
    QTest::newRow("a waiter's card is no technician's") << "tech" << "1000000801" << "";
    QTest::newRow("but passes without the department") << "anyStaff" << "1000000801" << "801";
    QTest::newRow("room of a board") << "room" << "601" << "101";
    // A blank after the board code is tolerated: "601 " finds room 101 just as "601" does.
    QTest::newRow("board code with trailing blank") << "room" << "601 " << "101";
    QTest::newRow("unknown board") << "room" << "999" << "";
    QTest::newRow("technician's item") << "item" << "001" << "001";
    // The same item code 005 fails serviceItem but passes calledItem (next row), so the two checks
    // accept different kinds of items.
    QTest::newRow("called item is not a technician's") << "item" << "005" << "";
    QTest::newRow("called item") << "called" << "005" << "005";
    QTest::newRow("goods are no item") << "item" << "101" << "";
    QTest::newRow("room without a bill") << "bill" << "101" << "";
}

void TestRequestChecks::checks()
{
    QFETCH(QString, check);
    QFETCH(QString, input);
    QFETCH(QString, kept);
    TestDb t(true);
    RequestChecks c(t.db());
    // If the check name matches no branch, value stays empty and the row passes only when kept is
    // empty too.
    QString value;
    if (check == QLatin1String("staff")) value = c.staffCard(input);
    else if (check == QLatin1String("staffByKey")) value = c.staffCardByKey(input);
    else if (check == QLatin1String("tech")) value = c.techCard(input);
    else if (check == QLatin1String("anyStaff")) value = c.anyStaffCard(input);
    else if (check == QLatin1String("room")) value = c.room(input);
    else if (check == QLatin1String("item")) value = c.serviceItem(input);
    else if (check == QLatin1String("called")) value = c.calledItem(input);
    else if (check == QLatin1String("bill")) value = c.openBill(input);
    QCOMPARE(value, kept);
}

void TestRequestChecks::settledBill()
{
    TestDb t(true);
    ClubDb &db = t.db();
    RequestChecks c(db);
    db.ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {QStringLiteral("1001"), QStringLiteral("101")});
    // The zy_xfdroombed row alone is what makes openBill find bill 1001.
    QCOMPARE(c.openBill(QStringLiteral("101")), QStringLiteral("1001"));
    // settled depends only on the zy_xfmain row: none or 未结账 gives false, and only 已结账 gives true.
    QVERIFY(!c.settled(QStringLiteral("1001"))); // no main row: not settled
    db.ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"),
               {QStringLiteral("1001"), QStringLiteral("101"), QStringLiteral("未结账")});
    QVERIFY(!c.settled(QStringLiteral("1001")));
    db.ExecSql(QStringLiteral("update zy_xfmain set fstate = ? where fxfdid = ?"), {QStringLiteral("已结账"), QStringLiteral("1001")});
    QVERIFY(c.settled(QStringLiteral("1001")));
}

void TestRequestChecks::numberTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("decimal");
    QTest::newRow("digits") << "12" << true << true;
    QTest::newRow("signed") << "-3" << true << true;
    // A decimal point fails parseWhole but passes parseDecimal.
    QTest::newRow("decimal") << "12.5" << false << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("letters") << "1a" << false << false;
    QTest::newRow("blank inside") << "1 2" << false << false;
    // Full-width digits are refused by both parsers, even though boards display numbers in that
    // form.
    QTest::newRow("full-width digits") << QStringLiteral("１２") << false << false;
}

void TestRequestChecks::numberTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(bool, decimal);
    // A flag drops to false only when its parser throws ClubError; any other exception ends the
    // test.
    bool wholeOk = true, decimalOk = true;
    try { hubtexts::parseWhole(text); } catch (const ClubError &) { wholeOk = false; }
    try { hubtexts::parseDecimal(text); } catch (const ClubError &) { decimalOk = false; }
    QCOMPARE(wholeOk, whole);
    QCOMPARE(decimalOk, decimal);
    // These two checks do not depend on the data row. decimalText drops a trailing zero (12.50
    // gives "12.5"), and the double sum 0.1 + 0.2 prints as "0.3", not with its binary tail.
    QCOMPARE(hubtexts::decimalText(12.50), QStringLiteral("12.5"));
    QCOMPARE(hubtexts::decimalText(0.1 + 0.2), QStringLiteral("0.3"));
}

void TestRequestChecks::billTotalAndRoomStates()
{
    TestDb t(true);
    ClubDb &db = t.db();
    // A bill with no lines totals to an empty string, not "0".
    QCOMPARE(clubrows::billTotal(db, QStringLiteral("1001")), QString());
    auto line = [](const char *name, const char *amount) {
        clubrows::BillLine l;
        l.fxfdid = QStringLiteral("1001");
        l.froomname = QStringLiteral("101");
        l.fspname = QString::fromUtf8(name);
        l.fjg = l.fxfje = l.ftotal = QLatin1String(amount);
        l.fcount = QStringLiteral("1");
        return l;
    };
    clubrows::insertBillLine(db, line("可乐", "16"));
    clubrows::insertBillLine(db, line("足疗", "98.5"));
    // 16 + 98.5 = 114.5, summed from the two lines' totals.
    QCOMPARE(clubrows::billTotal(db, QStringLiteral("1001")), QStringLiteral("114.5"));
    // a field left unset keeps its column's default; one set to null() is written as NULL
    clubrows::BillLine tip;
    tip.fxfdid = QStringLiteral("1002");
    tip.fjg = tip.fxfje = tip.ftotal = QStringLiteral("10");
    tip.fsex = clubrows::null();
    clubrows::insertBillLine(db, tip);
    QCOMPARE(db.textRows(QStringLiteral("select fcount, fygid, fsex is null from zy_xfclient where fxfdid=?"), {QStringLiteral("1002")}),
             (QList<QStringList>{{QStringLiteral("1"), QString(), QStringLiteral("1")}}));
    // No bill line set fstate, so the first row by fid has the column's default.
    QCOMPARE(db.GetSqlValue(QStringLiteral("select fstate from zy_xfclient order by fid")), QStringLiteral("正常消费"));
    clubrows::setRoomState(db, QStringLiteral("101"), QStringLiteral("占用"));
    clubrows::setRoomServiceState(db, QStringLiteral("101"), QStringLiteral("服务"));
    QCOMPARE(db.textRows(QStringLiteral("select fstate, ffzstate from zy_room where froomname = ?"), {QStringLiteral("101")}).first(),
             (QStringList{QStringLiteral("占用"), QStringLiteral("服务")}));
    // The result counts the rows changed: 1 the first time, then 0 for the identical repeat,
    // because the change is made only once.
    QCOMPARE(clubrows::setStaffState(db, QStringLiteral("11"), QStringLiteral("占用"), QStringLiteral("空闲")), 1);
    QCOMPARE(clubrows::setStaffState(db, QStringLiteral("11"), QStringLiteral("占用"), QStringLiteral("空闲")), 0);
}

QTEST_GUILESS_MAIN(TestRequestChecks)
#include "tst_requestchecks.moc"
