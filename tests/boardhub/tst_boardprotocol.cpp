/*
 * Tests the board protocol layer without sockets: BuildReply's reply bodies, replyFrame,
 * ToFullWidth and errorText, and how BoardDispatcher splits a datagram's fields and picks a
 * handler. RecordingHandlers stands in for the handlers. It keeps the name and arguments of the
 * last call and answers with an f1 body, except PlaceOrder, which writes a partial body and
 * throws. Expected bytes are built with g and blanks so comparisons happen in GBK, where each
 * Chinese character and each full-width blank is two bytes.
 */
#include "boardDispatcher.h"
#include "boardHandlers.h"
#include "boardProtocol.h"
#include "clubError.h"
#include "gbk.h"

#include <QTest>

using namespace boardprotocol;

namespace {

// Records the arguments each handler is called with; "06" raises after building a body.
class RecordingHandlers : public BoardHandlers
{
public:
    // Name and arguments of the latest handler call; they stay empty until one runs, which
    // unansweredDatagrams relies on.
    QString name;
    QStringList args;

    // Each call overwrites the record and replaces body with an f1 reply, so fieldSplitting can
    // also check that the body reached the caller.
    void record(const char *n, QStringList a, QString &body)
    {
        name = QLatin1String(n);
        args = std::move(a);
        BuildReply(QStringLiteral("f1"), {}, {}, {}, QStringLiteral("好"), body);
    }
    void StartClock(const QString &c, const QString &b, QString &body) override { record("StartClock", {c, b}, body); }
    void EndClock(const QString &c, const QString &b, QString &body) override { record("EndClock", {c, b}, body); }
    void OpenRoom(const QString &s, const QString &r, const QString &b, const QString &g, QString &body) override
    {
        record("OpenRoom", {s, r, b, g}, body);
    }
    void AssignTech(const QString &i, const QString &s, const QString &t, const QString &f, const QString &b,
                    const QString &c, QString &body) override
    {
        record("AssignTech", {i, s, t, f, b, c}, body);
    }
    void RotationRequest(const QString &s, const QString &i, const QString &w, const QString &m, const QString &b,
                         QString &body) override
    {
        record("RotationRequest", {s, i, w, m, b}, body);
    }
    void ServiceCall(const QString &c, const QString &f2, const QString &f3, const QString &f, const QString &f4,
                     const QString &b, QString &body) override
    {
        record("ServiceCall", {c, f2, f3, f, f4, b}, body);
    }
    // Writes body before throwing, so failingHandlerGetsItsErrorReply can show the partial body is
    // replaced.
    void PlaceOrder(const QString &, const QString &, const QString &, const QString &, const QString &, QString &body) override
    {
        body = QStringLiteral("partial");
        throw ClubError(QStringLiteral("refused"));
    }
    void BoardQuery(const QString &f1, const QString &f, const QString &t, const QString &b, QString &body) override
    {
        record("BoardQuery", {f1, f, t, b}, body);
    }
    void CleanRoom(const QString &s, const QString &f, const QString &b, QString &body) override { record("CleanRoom", {s, f, b}, body); }
    void MemberCheckout(const QString &f, const QString &c, const QString &f2, const QString &f3, const QString &f4,
                        const QString &f5, const QString &b, QString &body) override
    {
        record("MemberCheckout", {f, c, f2, f3, f4, f5, b}, body);
    }
    void ChangeRequest(const QString &f1, const QString &f, const QString &f2, const QString &b, QString &body) override
    {
        record("ChangeRequest", {f1, f, f2, b}, body);
    }
    void AddClock(const QString &c, const QString &i, const QString &n, const QString &b, const QString &q, QString &body) override
    {
        record("AddClock", {c, i, n, b, q}, body);
    }
    void InputTip(const QString &c, const QString &a, const QString &b, QString &body) override { record("InputTip", {c, a, b}, body); }
    void SeatServiceCall(const QString &s, const QString &b, QString &body) override { record("SeatServiceCall", {s, b}, body); }
    void TechStateQuery(const QString &s, const QString &t, QString &body) override
    {
        record("TechStateQuery", {s, t}, body);
    }
};

// g GBK-encodes a string; blanks(n) is n full-width blanks, 2n bytes.
QByteArray g(const QString &s) { return gbk::encode(s); }
QByteArray blanks(int n) { return g(QString(n, QChar(0x3000))); }

} // namespace

class TestBoardProtocol : public QObject
{
    Q_OBJECT
private slots:
    void replyBodies_data();
    void replyBodies();
    void workedExampleFrame();
    void unknownReplyCodeKeepsBody();
    void fullWidth_data();
    void fullWidth();
    void fieldSplitting_data();
    void fieldSplitting();
    void unansweredDatagrams_data();
    void unansweredDatagrams();
    void failingHandlerGetsItsErrorReply();
    void fixedAnswerOfCode12();
};

void TestBoardProtocol::replyBodies_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");

    // Each body is the code, any fields that code carries, Fixed, then the text padded with
    // full-width blanks to at least 200 GBK bytes.
    const QByteArray fixed = Fixed;
    // 呼叫服务成功 is 12 bytes; 94 blanks add 188, making 200.
    const QByteArray ok = g(QStringLiteral("呼叫服务成功")) + blanks(94);
    QTest::newRow("f0") << "f0" << "" << "" << "" << QStringLiteral("呼叫服务成功") << ("f0#" + fixed + ok);
    QTest::newRow("f1") << "f1" << "x" << "y" << "1" << QStringLiteral("呼叫服务成功") << ("f1#" + fixed + ok);
    QTest::newRow("f2") << "f2" << "" << "" << "" << QStringLiteral("呼叫服务成功") << ("f2#" + fixed + ok);
    // f3 and f4 carry b, f5 carries b then a, f6 carries num zero-filled to five digits, and f7
    // carries a. The other codes carry no field, so the x, y and 1 given to f1 are dropped.
    QTest::newRow("f3 carries the technician") << "f3" << "" << "12" << "" << QStringLiteral("呼叫服务成功") << ("f3#12#" + fixed + ok);
    QTest::newRow("f4 carries the technician") << "f4" << "" << "12" << "" << QStringLiteral("呼叫服务成功") << ("f4#12#" + fixed + ok);
    QTest::newRow("f5 technician then room") << "f5" << "202" << "12" << "" << QStringLiteral("呼叫服务成功")
                                             << ("f5#12#202#" + fixed + ok);
    QTest::newRow("f6 number filled to five") << "f6" << "" << "" << "12" << QStringLiteral("呼叫服务成功") << ("f6#00012#" + fixed + ok);
    QTest::newRow("f6 long number stays") << "f6" << "" << "" << "123456" << QStringLiteral("呼叫服务成功")
                                          << ("f6#123456#" + fixed + ok);
    QTest::newRow("f6 empty number") << "f6" << "" << "" << "" << QStringLiteral("呼叫服务成功") << ("f6#00000#" + fixed + ok);
    QTest::newRow("f7 one value") << "f7" << "v" << "" << "" << QStringLiteral("呼叫服务成功") << ("f7#v#" + fixed + ok);
    QTest::newRow("q0") << "q0" << "" << "" << "" << QStringLiteral("呼叫服务成功") << ("q0#" + fixed + ok);
    QTest::newRow("q1") << "q1" << "" << "" << "" << QStringLiteral("呼叫服务成功") << ("q1#" + fixed + ok);
    // ABC号号号号号 is 3 + 10 = 13 bytes; blanks come two bytes at a time, so 94 of them stop at 201,
    // not 200.
    QTest::newRow("odd text ends at 201 bytes") << "f1" << "" << "" << "" << QStringLiteral("ABC号号号号号")
                                                << ("f1#" + fixed + g(QStringLiteral("ABC号号号号号")) + blanks(94));
    // 100 × 号 is already 200 bytes and gets no blanks; 250 bytes are kept whole, not cut.
    QTest::newRow("200 bytes stay") << "f1" << "" << "" << "" << QString(100, QChar(0x53F7))
                                    << ("f1#" + fixed + g(QString(100, QChar(0x53F7))));
    QTest::newRow("250 bytes stay") << "f0" << "" << "" << "" << QString(250, QLatin1Char('a'))
                                    << ("f0#" + fixed + QByteArray(250, 'a'));
    // An empty text becomes 100 blanks, 200 bytes.
    QTest::newRow("empty text") << "f2" << "" << "" << "" << QString() << ("f2#" + fixed + blanks(100));
}

void TestBoardProtocol::replyBodies()
{
    QFETCH(QString, code);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, num);
    QFETCH(QString, text);
    QFETCH(QByteArray, body);
    QString out;
    BuildReply(code, a, b, num, text, out);
    QCOMPARE(g(out), body);
    // Counts the bytes after Fixed: at least 200, and no more than 201 or the text's own length if
    // that is longer.
    const qsizetype textBytes = g(out).size() - g(out).indexOf(Fixed) - qstrlen(Fixed);
    QVERIFY(textBytes >= 200 && textBytes <= qMax<qsizetype>(201, g(text).size()));
}

void TestBoardProtocol::workedExampleFrame()
{
    RecordingHandlers h;
    BoardDispatcher d(h);
    QString body;
    BuildReply(QStringLiteral("f1"), {}, {}, {}, QStringLiteral("呼叫服务成功"), body);
    // The frame is the request's first 11 characters, then the body, then a closing #; here that
    // totals 236 bytes.
    const QByteArray frame = replyFrame("601#3#20#0#5#", body);
    QCOMPARE(frame.size(), 236);
    QCOMPARE(frame, "601#3#20#0#f1#10101010101010101010#" + g(QStringLiteral("呼叫服务成功")) + blanks(94) + "#");
    // the head is the request's first 11 characters as received, a Chinese board code counting as one each
    QCOMPARE(replyFrame(g(QStringLiteral("六零一")) + "#3#20#0#5#", body).left(14), g(QStringLiteral("六零一")) + "#3#20#0#");
}

void TestBoardProtocol::unknownReplyCodeKeepsBody()
{
    QString body = QStringLiteral("before");
    // f8 is not a code BuildReply knows, so it returns without touching body.
    BuildReply(QStringLiteral("f8"), {}, {}, {}, QStringLiteral("x"), body);
    QCOMPARE(body, QStringLiteral("before"));
}

void TestBoardProtocol::fullWidth_data()
{
    // In these rows, letters, digits, marks and the bounds ! and } become full width, while @, *
    // and inner blanks stay and outer whitespace is trimmed. Expected values are raw GBK bytes.
    QTest::addColumn<QString>("in");
    QTest::addColumn<QByteArray>("gbkOut");
    QTest::newRow("letters, mark, digit; blank trimmed") << "a#1 " << QByteArray("\xA3\xE1\xA3\xA3\xA3\xB1");
    QTest::newRow("dollar") << "$" << QByteArray("\xA1\xE7");
    QTest::newRow("tilde") << "~" << QByteArray("\xA1\xAB");
    QTest::newRow("full stop") << "3.5" << QByteArray("\xA3\xB3\xA1\xA3\xA3\xB5");
    QTest::newRow("at sign and asterisk stay") << "@*A" << QByteArray("@*\xA3\xC1");
    QTest::newRow("inner blank stays, outer control characters go") << "\t1 2\r\n" << QByteArray("\xA3\xB1 \xA3\xB2");
    QTest::newRow("upper and lower bounds") << "!}Z" << QByteArray("\xA3\xA1\xA3\xFD\xA3\xDA");
    // 丄 is 81 41 and 乇 is 81 7A in GBK: their second bytes look like "A" and "z"
    QTest::newRow("Chinese with ASCII-like second bytes") << QStringLiteral("丄乇号") << g(QStringLiteral("丄乇号"));
}

void TestBoardProtocol::fullWidth()
{
    QFETCH(QString, in);
    QFETCH(QByteArray, gbkOut);
    QCOMPARE(g(ToFullWidth(in)), gbkOut);
}

void TestBoardProtocol::fieldSplitting_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QStringList>("args");

    // In 02 the guests value is the single byte right after the fields already read. That gives #
    // for an empty closed field, nothing when no field follows, and 1 from 12. When no # closes
    // the payload, it is the whole payload, A.
    QTest::newRow("02 guests: empty closed field gives #") << QByteArray("601#1#02#0#A#B##") << "OpenRoom"
                                                            << QStringList{"A", "B", "601", "#"};
    QTest::newRow("02 guests: no third field") << QByteArray("601#1#02#0#A#B#") << "OpenRoom" << QStringList{"A", "B", "601", ""};
    QTest::newRow("02 unclosed payload") << QByteArray("601#1#02#0#A") << "OpenRoom" << QStringList{"", "", "601", "A"};
    QTest::newRow("02 guests: first byte of 12") << QByteArray("601#1#02#0#A#B#12#") << "OpenRoom" << QStringList{"A", "B", "601", "1"};
    // 03 takes the item as the first three bytes of the fourth payload field, even running past
    // its #, and the last argument is the field after it. The header's fourth field, 1, becomes
    // the fourth argument.
    QTest::newRow("03 short item runs into the next field") << QByteArray("601#1#03#1#S#T#skip#12#q#") << "AssignTech"
                                                            << QStringList{"12#", "S", "T", "1", "601", "q"};
    QTest::newRow("03 full item") << QByteArray("601#1#03#0#S#T#x#0012#") << "AssignTech" << QStringList{"001", "S", "T", "0", "601", ""};
    // 11 reads a lower-case q in the third field as the mark and leaves the item empty; otherwise
    // the third field is the item and the fourth field is the mark.
    QTest::newRow("11 q in field 3 is the mark") << QByteArray("601#1#11#0#C#2#q#x#") << "AddClock"
                                                 << QStringList{"C", "", "2", "601", "q"};
    QTest::newRow("11 upper-case Q is an item") << QByteArray("601#1#11#0#C#2#Q#x#") << "AddClock"
                                                << QStringList{"C", "Q", "2", "601", "x"};
    QTest::newRow("no payload: every field empty") << QByteArray("601#1#13#0#") << "InputTip" << QStringList{"", "", "601"};
    // The header is read by position, so its separators are never checked; only the payload needs
    // #.
    QTest::newRow("other separators read the same") << QByteArray("601x1x20x0x5#") << "SeatServiceCall" << QStringList{"5", "601"};
    // The unclosed last field b counts as absent.
    QTest::newRow("last field unclosed is empty") << QByteArray("601#1#05#2#C#a#b") << "ServiceCall"
                                                  << QStringList{"C", "a", "", "2", "", "601"};
    QTest::newRow("04 rotation") << QByteArray("601#1#04#0#S#1#2#001#") << "RotationRequest" << QStringList{"S", "001", "1", "2", "601"};
    QTest::newRow("09 checkout") << QByteArray("601#1#09#3#C#P#V#W#2#") << "MemberCheckout"
                                 << QStringList{"3", "C", "P", "V", "W", "2", "601"};
    // Of the handlers shown, 21's is the only one that takes no board code.
    QTest::newRow("21 has no board code") << QByteArray("601#1#21#0#S#12#") << "TechStateQuery" << QStringList{"S", "12"};
}

void TestBoardProtocol::fieldSplitting()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, handler);
    QFETCH(QStringList, args);
    RecordingHandlers h;
    BoardDispatcher d(h);
    QString body;
    // Calling DispatchBoardCommand directly leaves out the frame head, so only the handler's
    // arguments and the body are checked.
    d.DispatchBoardCommand(datagram, body);
    QCOMPARE(h.name, handler);
    QCOMPARE(h.args, args);
    QVERIFY(body.startsWith(QLatin1String("f1#")));
}

void TestBoardProtocol::unansweredDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    // Codes 30 and 31 and unknown codes get no reply; so do datagrams too short to hold a command
    // code, down to an empty one.
    QTest::newRow("urge answer 30") << QByteArray("601#1#30#0#");
    QTest::newRow("31") << QByteArray("601#1#31#1#x#");
    QTest::newRow("no entry") << QByteArray("601#1#99#0#");
    QTest::newRow("7 bytes, no code") << QByteArray("601#1#2");
    QTest::newRow("empty") << QByteArray();
}

void TestBoardProtocol::unansweredDatagrams()
{
    QFETCH(QByteArray, datagram);
    RecordingHandlers h;
    BoardDispatcher d(h);
    // An empty result means no reply is sent; no handler may run either.
    QVERIFY(d.ProcessDatagram(datagram).isEmpty());
    QVERIFY(h.name.isEmpty());
}

void TestBoardProtocol::failingHandlerGetsItsErrorReply()
{
    RecordingHandlers h;
    int units = 0;
    // The runner wraps each handler call; counting shows that the failing call still goes through
    // it exactly once.
    BoardDispatcher d(h, [&](const std::function<void()> &work) {
        ++units;
        work();
    });
    QString body;
    d.DispatchBoardCommand("601#1#06#0#C#O#2#101#", body);
    QCOMPARE(units, 1);
    // The thrown error replaces the partial body with an f0 body. Its text is the command number
    // in full-width digits plus 号错误: 10 bytes, plus 95 blanks, makes 200.
    QCOMPARE(g(body), "f0#" + QByteArray(Fixed) + g(QStringLiteral("０６号错误")) + blanks(95));
    // errorText formats any code the same way.
    QCOMPARE(errorText(QStringLiteral("21")), QStringLiteral("２１号错误"));
}

void TestBoardProtocol::fixedAnswerOfCode12()
{
    RecordingHandlers h;
    BoardDispatcher d(h);
    // Code 12 is answered with a fixed f0 text: 11 characters are 22 bytes, and 89 blanks bring it
    // to 200, inside the usual frame.
    QCOMPARE(d.ProcessDatagram("601#3#12#0#"), "601#3#12#0#f0#" + QByteArray(Fixed) + g(QStringLiteral("场内预约技师请直接下单")) + blanks(89) + "#");
}

// QTEST_GUILESS_MAIN creates only a QCoreApplication, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestBoardProtocol)
#include "tst_boardprotocol.moc"
