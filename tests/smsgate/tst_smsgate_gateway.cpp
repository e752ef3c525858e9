/*
 * Checks the SMS gateway request layer with Qt Test. The gatewayquery encoders are compared
 * against fixed byte strings. GatewayClient is run against a local GatewayRecorder that plays back
 * a scripted raw HTTP answer. Each *_data table lists columns in the order its slot reads them
 * with QFETCH. The network slots post one request, wait for the call's finished signal through
 * QSignalSpy, and read the results inside the finished handler.
 */
#include "gatewayClient.h"
#include "gatewayQuery.h"
#include "gatewayRecorder.h"

#include <QSignalSpy>
#include <QTest>

// The gateway's request layout and the small HTTP client that carries it.
class TestSmsGateGateway : public QObject
{
    Q_OBJECT
private slots:
    void content_data();
    void content();
    void accountFields_data();
    void accountFields();
    void queryKeysInOrder();
    void answerForms_data();
    void answerForms();
    void noGatewayHostSet();
};

void TestSmsGateGateway::content_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    // Only the ASCII blank becomes '+'. Each UTF-8 byte of other text becomes an uppercase %XX
    // escape.
    QTest::newRow("blanks and Chinese") << QStringLiteral("验证码 123456【泉舍】")
                                        << QByteArray("%E9%AA%8C%E8%AF%81%E7%A0%81+123456%E3%80%90%E6%B3%89%E8%88%8D%E3%80%91");
    // These letters, digits and punctuation are the only characters these rows show passing
    // through unescaped.
    QTest::newRow("characters kept") << QStringLiteral("Az09!$'()*-.@_") << QByteArray("Az09!$'()*-.@_");
    // '~' is escaped here. A literal '+' becomes %2B, so a decoded '+' can only mean a blank.
    QTest::newRow("other ASCII") << QStringLiteral("~+&=%/#\"") << QByteArray("%7E%2B%26%3D%25%2F%23%22");
    // CR and LF are escaped. The full-width blank U+3000 is escaped as its three UTF-8 bytes
    // rather than turned into '+'.
    QTest::newRow("line end and full-width blank") << QStringLiteral("a\r\n\u3000") << QByteArray("a%0D%0A%E3%80%80");
    // A null QString must give an empty QByteArray, not an error.
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestSmsGateGateway::content()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(gatewayquery::encodeContent(text), encoded);
}

void TestSmsGateGateway::accountFields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("letters and digits unchanged") << QStringLiteral("club01") << QByteArray("club01") << QByteArray("club01");
    QTest::newRow("query characters") << QStringLiteral("a&b=c#d%") << QByteArray("a%26b%3Dc%23d%25") << QByteArray("a&b=c#d%");
    // The field and password encoders both write the blank as %20, while encodeContent would write
    // '+'.
    QTest::newRow("blank and Chinese") << QStringLiteral("泉 1") << QByteArray("%E6%B3%89%201") << QByteArray("%E6%B3%89%201");
}

// Account, product ID and number are escaped where they hold more than letters and digits; the
// password goes as typed, but for what a request line cannot hold.
void TestSmsGateGateway::accountFields()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, password);
    QCOMPARE(gatewayquery::encodeField(value), field);
    QCOMPARE(gatewayquery::passwordField(value), password);
}

void TestSmsGateGateway::queryKeysInOrder()
{
    // The password "p&1" goes out raw, so its '&' lands unescaped in the query. The empty product
    // ID still emits "productid=", keeping the key order username, password, productid, mobile,
    // content. Content uses the '+' blank.
    QCOMPARE(gatewayquery::sendTarget(QStringLiteral("u1"), QStringLiteral("p&1"), QString(), QStringLiteral("13800000000"),
                                      QStringLiteral("a b")),
             QByteArray("/sendXSms.do?username=u1&password=p&1&productid=&mobile=13800000000&content=a+b"));
    QCOMPARE(gatewayquery::balanceTarget(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("9"), QStringLiteral("13800000000")),
             QByteArray("/balance.do?username=u1&password=p1&productid=9&mobile=13800000000"));
}

// However the gateway frames its answer, the client reads the text, or says why there is none.
void TestSmsGateGateway::answerForms_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("forOperator");
    // Content-Length 6 stops the body at "1,1234", so the trailing bytes are ignored.
    QTest::newRow("length given") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n1,1234trailing") << true
                                  << QStringLiteral("1,1234") << QString() << QString();
    // Chunks of sizes 2 and 3 join into "1,abc", and the zero-size chunk ends the body.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n1,\r\n3\r\nabc\r\n0\r\n\r\n")
                             << true << QStringLiteral("1,abc") << QString() << QString();
    // There is no length header, so the body runs until the recorder closes the connection.
    QTest::newRow("ends with the connection") << QByteArray("HTTP/1.0 200 OK\r\n\r\n-2,low") << true
                                              << QStringLiteral("-2,low") << QString() << QString();
    // No charset is named. These bytes must still decode to the same text as the UTF-8 row that
    // follows.
    QTest::newRow("GBK without charset") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n\xd3\xe0\xb6\xee") << true
                                         << QStringLiteral("余额") << QString() << QString();
    QTest::newRow("UTF-8 named") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: 6\r\n\r\n\xe4\xbd\x99\xe9\xa2\x9d")
                                 << true << QStringLiteral("余额") << QString() << QString();
    // A non-2xx status fails the call and leaves the answer empty, even though a body arrived. The
    // 302 row below shows redirects are not followed.
    QTest::newRow("error status") << QByteArray("HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\n1,ok") << false << QString()
                                  << QStringLiteral("The SMS gateway answered with HTTP status 500")
                                  << QStringLiteral("短信网关出错（HTTP 状态 500）");
    QTest::newRow("redirect") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n") << false
                              << QString() << QStringLiteral("The SMS gateway answered with HTTP status 302")
                              << QStringLiteral("短信网关出错（HTTP 状态 302）");
    QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n") << false << QString()
                              << QStringLiteral("The SMS gateway sent something that is not an HTTP answer")
                              << QStringLiteral("短信网关的回答无法识别");
    // Content-Length promises 10 bytes, but only 2 arrive before the connection ends.
    QTest::newRow("cut off") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1,") << false << QString()
                             << QStringLiteral("The SMS gateway's answer was cut off")
                             << QStringLiteral("短信网关的回答不完整");
}

void TestSmsGateGateway::answerForms()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, succeeded);
    QFETCH(QString, answer);
    QFETCH(QString, error);
    QFETCH(QString, forOperator);

    GatewayRecorder gateway;
    gateway.defaultReply.raw = raw;
    // The client is pointed at the recorder's own port on the loopback address.
    GatewayClient client({QStringLiteral("127.0.0.1"), gateway.port()}, 5000);
    GatewayCall *call = client.post("/balance.do?username=u&password=secret&productid=1&mobile=13800000000");
    QSignalSpy done(call, &GatewayCall::finished);
    bool ok = false;
    QString text, why, told;
    // Results are copied inside the handler, so they reflect the call's state at the moment
    // finished fires.
    connect(call, &GatewayCall::finished, this, [&] {
        ok = call->succeeded();
        text = call->answer();
        why = call->error();
        told = call->errorForOperator();
    });
    // The bounded wait makes a call that never finishes fail the test instead of hanging it.
    QVERIFY(done.wait(10000));
    QCOMPARE(ok, succeeded);
    QCOMPARE(text, answer);
    QCOMPARE(why, error);
    QCOMPARE(told, forOperator);
}

void TestSmsGateGateway::noGatewayHostSet()
{
    // An empty host name with a real port exercises the address check before any connection is
    // tried.
    GatewayClient client({QString(), 8800}, 5000);
    GatewayCall *call = client.post("/balance.do?username=u");
    QString why, told;
    connect(call, &GatewayCall::finished, this, [&] {
        why = call->error();
        told = call->errorForOperator();
    });
    // The spy is attached only after post() returns. This passes only if finished is emitted later
    // from the event loop; a signal emitted inside post() would be missed and the wait would time
    // out.
    QSignalSpy done(call, &GatewayCall::finished);
    QVERIFY(done.wait(5000));
    QCOMPARE(why, QStringLiteral("No SMS gateway host is set (key smshost in connect.ini)"));
    QCOMPARE(told, QStringLiteral("未设置短信网关地址（connect.ini 的 smshost）"));
    // The client's own address problem must carry the same operator text that the failed call
    // reported.
    QCOMPARE(client.addressProblem().forOperator, told);
}

QTEST_MAIN(TestSmsGateGateway)
#include "tst_smsgate_gateway.moc"
