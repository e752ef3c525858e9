/*
 * Tests the line box library against a real box process through its socket. The library's
 * callback, record(), runs on the library's reader thread. It appends each event to a shared list
 * under a mutex and signals a condition variable. The test thread uses waitForSeen() to block
 * until enough events have arrived. init() resets all of that shared state before each test, and
 * cleanup() closes the library after it. wireLines checks the line format by itself, with no box.
 * The other tests start a LineBoxProcess, open the library, and drive events with the injector or
 * with raw lines written to the socket.
 */
#include "gbk.h"
#include "lineBoxProcess.h"
#include "lineboxWire.h"
#include "ubox.h"

#include <QFile>
#include <QLocalSocket>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// What a program's callback saw of one event.
struct Seen
{
    std::int32_t id = 0;
    QByteArray text1, text2;   // the texts behind the parameters, for the events that carry texts
    std::intptr_t param1 = 0;  // as given
    std::intptr_t rest = 0;    // param3 | param4: always 0
    std::thread::id thread;
};

// This mutex, condition variable and list are shared between the callback's thread and the test
// thread. The atomics below are read by the callback without taking the mutex.
std::mutex seenMutex;
std::condition_variable seenChanged;
QList<Seen> seen;
// Set by the test just after ubox_close() returns. From then on, any callback counts as one that
// came after close.
std::atomic<bool> closed{false};
std::atomic<int> afterClose{0};
// When nonzero, the callback closes the library from inside itself on the event with this id.
std::atomic<std::int32_t> closeOnEvent{0};

// Its first argument is ignored. The texts are copied before returning because p1 and p2 are read
// as char pointers that are only read during this call.
void record(std::int32_t, std::int32_t id, std::intptr_t p1, std::intptr_t p2, std::intptr_t p3, std::intptr_t p4)
{
    if (closed)
        ++afterClose;
    Seen s;
    s.id = id;
    s.param1 = p1;
    s.rest = p3 | p4;
    s.thread = std::this_thread::get_id();
    // Key events (id 22) carry the key character in param1, not a pointer. Events with param1 0,
    // such as 11 and 30 in these tests, carry no texts.
    if (id != 22 && p1 != 0) {
        s.text1 = QByteArray(reinterpret_cast<const char *>(p1));
        s.text2 = QByteArray(reinterpret_cast<const char *>(p2));
    }
    {
        std::lock_guard lock(seenMutex);
        seen.append(s);
    }
    // The notify comes after the lock is released, so a woken waiter does not block on the mutex
    // again.
    seenChanged.notify_all();
    if (closeOnEvent != 0 && id == closeOnEvent)
        ubox_close();
}

// Waits (at most a generous while) until n events have been seen; what was seen.
QList<Seen> waitForSeen(qsizetype n)
{
    std::unique_lock lock(seenMutex);
    // Returns after at most 10 s even if fewer than n events came, and the callers' comparisons
    // then fail. With n = 0 it returns the current snapshot at once.
    seenChanged.wait_for(lock, std::chrono::seconds(10), [n] { return seen.size() >= n; });
    return seen;
}

QList<std::int32_t> ids(const QList<Seen> &list)
{
    QList<std::int32_t> out;
    for (const Seen &s : list)
        out.append(s.id);
    return out;
}

} // namespace

// The line box library and the box stand-in, over their real socket.
class TestLineBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wireLines_data();
    void wireLines();
    void withoutABoxOpenFails();
    void aCallReachesTheCallbackOnTheLibrarysThread();
    void plugUnplugAndTheBoxGoingAway();
    void openingTwiceReportsEachEventOnce();
    void noCallbackAfterClose();
    void closingFromInsideTheCallback();
    void malformedInputIsRefused();
};

void TestLineBox::init()
{
    // The lock is taken so that a late callback from the previous test cannot append while the
    // list is cleared.
    std::lock_guard lock(seenMutex);
    seen.clear();
    closed = false;
    afterClose = 0;
    closeOnEvent = 0;
}

void TestLineBox::cleanup()
{
    // Closing after every test means the next test's ubox_open() starts from a closed library.
    ubox_close();
}

void TestLineBox::wireLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isEvent");
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<QByteArray>>("texts");

    QTest::newRow("ringing") << QByteArray("11") << true << 11 << QList<QByteArray>{};
    QTest::newRow("caller number and time") << QByteArray("21\t13800138001\t2026-12-12 14:00:00") << true << 21
                                            << QList<QByteArray>{"13800138001", "2026-12-12 14:00:00"};
    // "21\t\t" gives two empty texts, not zero texts. The round trip below must write both tabs
    // back.
    QTest::newRow("empty texts kept") << QByteArray("21\t\t") << true << 21 << QList<QByteArray>{"", ""};
    QTest::newRow("negative id") << QByteArray("-4") << true << -4 << QList<QByteArray>{};
    QTest::newRow("GBK text") << (QByteArray("21\t") + gbk::encode(QStringLiteral("未知"))) << true << 21
                              << QList<QByteArray>{gbk::encode(QStringLiteral("未知"))};
    QTest::newRow("empty") << QByteArray() << false << 0 << QList<QByteArray>{};
    QTest::newRow("not a number") << QByteArray("ring") << false << 0 << QList<QByteArray>{};
    QTest::newRow("plus sign") << QByteArray("+11") << false << 0 << QList<QByteArray>{};
    QTest::newRow("blank before id") << QByteArray(" 11") << false << 0 << QList<QByteArray>{};
    // Eleven digits do not fit the 32-bit id, so the line is refused rather than wrapped.
    QTest::newRow("id out of range") << QByteArray("99999999999") << false << 0 << QList<QByteArray>{};
    QTest::newRow("three texts") << QByteArray("21\ta\tb\tc") << false << 0 << QList<QByteArray>{};
    // The explicit length 6 keeps the NUL and the "b" after it, which a C-string constructor would
    // cut off.
    QTest::newRow("NUL in text") << QByteArray("21\ta\0b", 6) << false << 0 << QList<QByteArray>{};
    // 3 + 600 = 603 bytes. The same 600-digit payload is refused again by the live box in
    // malformedInputIsRefused.
    QTest::newRow("too long") << (QByteArray("21\t") + QByteArray(600, '1')) << false << 0 << QList<QByteArray>{};
}

void TestLineBox::wireLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isEvent);
    // Only lines that parse reach the round trip below. Refused rows stop after has_value() is
    // compared.
    const auto event = linebox::parseEvent(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    QCOMPARE(event.has_value(), isEvent);
    if (!isEvent)
        return;
    QFETCH(int, id);
    QFETCH(QList<QByteArray>, texts);
    QCOMPARE(event->id, id);
    QList<QByteArray> got;
    for (const std::string &t : event->texts)
        got.append(QByteArray::fromStdString(t));
    QCOMPARE(got, texts);
    // What the box passes on reads back the same.
    const auto wire = linebox::formatEvent(*event);
    QVERIFY(wire);
    // formatEvent ends each event with a newline, so the wire form must equal the input line plus
    // '\n'.
    QCOMPARE(QByteArray::fromStdString(*wire), line + '\n');
}

void TestLineBox::withoutABoxOpenFails()
{
    LineBoxProcess box; // not started: nothing at the socket
    // The LineBoxProcess still sets LINEBOX_SOCKET, so the library looks at a path where nothing
    // is listening.
    QCOMPARE(ubox_open(record, 0), std::int32_t(UBOX_NO_DEVICE));
    // A socket file left behind by a killed box answers nothing either.
    QFile stale(box.socketPath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QCOMPARE(ubox_open(record, 0), std::int32_t(UBOX_NO_DEVICE));
    // A null callback gives a different error from an absent box.
    QCOMPARE(ubox_open(nullptr, 0), std::int32_t(UBOX_BAD_CALLBACK));
    QString out;
    // With no box, the injector exits with code 1 and explains why in its merged output.
    QCOMPARE(box.send({QStringLiteral("ring")}, &out), 1);
    QVERIFY2(out.contains(QStringLiteral("no line box answers")), qPrintable(out));
}

void TestLineBox::aCallReachesTheCallbackOnTheLibrarysThread()
{
    LineBoxProcess box;
    QVERIFY(box.start());
    QCOMPARE(ubox_open(record, 0), 1);

    QString out;
    // One "call" produces two events, 11 and then 21 with the number and time, as the ids checked
    // below show.
    QCOMPARE(box.send({QStringLiteral("call"), QStringLiteral("13800138001"), QStringLiteral("2026-12-12 14:00:00")}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("-> 1 program(s)")), qPrintable(out));
    QCOMPARE(box.send({QStringLiteral("key"), QStringLiteral("5")}), 0);
    QCOMPARE(box.send({QStringLiteral("key"), QStringLiteral("#")}), 0);
    QCOMPARE(box.send({QStringLiteral("event"), QStringLiteral("21"), QStringLiteral("未知号码"), QStringLiteral("2026-12-12 14:01:00")}), 0);
    QCOMPARE(box.send({QStringLiteral("hangup")}), 0);

    const QList<Seen> got = waitForSeen(6);
    QCOMPARE(ids(got), (QList<std::int32_t>{11, 21, 22, 22, 21, 30}));
    QCOMPARE(got[1].text1, QByteArray("13800138001"));
    QCOMPARE(got[1].text2, QByteArray("2026-12-12 14:00:00"));
    // Only the low byte is compared, since that is where the key character sits in param1.
    QCOMPARE(got[2].param1 & 0xFF, std::intptr_t('5'));
    QCOMPARE(got[3].param1 & 0xFF, std::intptr_t('#'));
    QCOMPARE(gbk::decode(got[4].text1), QStringLiteral("未知号码")); // GBK, as the box reports
    QCOMPARE(got[0].param1, std::intptr_t(0));
    QCOMPARE(got[5].param1, std::intptr_t(0));
    for (const Seen &s : got) {
        QCOMPARE(s.rest, std::intptr_t(0));
        // Every event comes from the same thread, and that thread is not the test's, so callbacks
        // arrive in the box's order on one reader.
        QVERIFY(s.thread != std::this_thread::get_id());
        QCOMPARE(s.thread, got[0].thread); // one reader, in the box's order
    }
}

void TestLineBox::plugUnplugAndTheBoxGoingAway()
{
    LineBoxProcess box;
    QVERIFY(box.start());
    QCOMPARE(ubox_open(record, 0), 1);
    QCOMPARE(box.send({QStringLiteral("plug")}), 0);
    QCOMPARE(box.send({QStringLiteral("unplug")}), 0);
    QCOMPARE(ids(waitForSeen(2)), (QList<std::int32_t>{1, 2}));

    box.stop();
    // Stopping the box gives the open program one more event 2, the same id as "unplug".
    QCOMPARE(ids(waitForSeen(3)), (QList<std::int32_t>{1, 2, 2}));
    QCOMPARE(ubox_open(record, 0), std::int32_t(UBOX_NO_DEVICE));

    // Plugged back in, the box is opened anew.
    QVERIFY(box.start());
    // Once the box is gone, the library must be opened again before events reach the callback.
    QCOMPARE(ubox_open(record, 0), 1);
    QCOMPARE(box.send({QStringLiteral("ring")}), 0);
    QCOMPARE(ids(waitForSeen(4)), (QList<std::int32_t>{1, 2, 2, 11}));
}

void TestLineBox::openingTwiceReportsEachEventOnce()
{
    LineBoxProcess box;
    QVERIFY(box.start());
    QCOMPARE(ubox_open(record, 0), 1);
    // A second open while already open still returns 1. The box counts one program and each event
    // is reported once.
    QCOMPARE(ubox_open(record, 0), 1);
    QString out;
    QCOMPARE(box.send({QStringLiteral("ring")}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("-> 1 program(s)")), qPrintable(out));
    QCOMPARE(box.send({QStringLiteral("hangup")}), 0);
    QCOMPARE(ids(waitForSeen(2)), (QList<std::int32_t>{11, 30}));
}

void TestLineBox::noCallbackAfterClose()
{
    LineBoxProcess box;
    QVERIFY(box.start());
    QCOMPARE(ubox_open(record, 0), 1);

    // A busy line: many events in one burst, closed while they are being reported.
    QLocalSocket raw;
    raw.connectToServer(box.socketPath());
    QVERIFY(raw.waitForConnected());
    QByteArray burst;
    // 2000 lines in one write, so events are still being reported when ubox_close() runs.
    for (int i = 0; i < 2000; ++i)
        burst += "11\n";
    raw.write(burst);
    QVERIFY(raw.waitForBytesWritten());
    waitForSeen(1);
    ubox_close();
    closed = true;
    // waitForSeen(0) returns at once. This snapshot is the count that must not grow after close.
    const qsizetype reported = waitForSeen(0).size();

    QCOMPARE(box.send({QStringLiteral("hangup")}), 0);
    // The box may not have noticed the program leave yet; nothing reaches the program either way.
    raw.waitForReadyRead(200);
    QCOMPARE(afterClose.load(), 0);
    QCOMPARE(waitForSeen(0).size(), reported);
}

void TestLineBox::closingFromInsideTheCallback()
{
    LineBoxProcess box;
    QVERIFY(box.start());
    // Set before opening, so the very first event 30 closes the library from inside the callback.
    closeOnEvent = 30;
    QCOMPARE(ubox_open(record, 0), 1);
    QCOMPARE(box.send({QStringLiteral("hangup")}), 0);
    // This ring comes after the in-callback close, so it must not reach the callback.
    QCOMPARE(box.send({QStringLiteral("ring")}), 0);
    QCOMPARE(ids(waitForSeen(1)), (QList<std::int32_t>{30}));
    ubox_close(); // waits for the reader that the callback ended
    closed = true;
    QCOMPARE(ids(waitForSeen(0)), (QList<std::int32_t>{30}));
    closeOnEvent = 0;
    QCOMPARE(ubox_open(record, 0), 1);
    QCOMPARE(box.send({QStringLiteral("ring")}), 0);
    // Reset only after reopening, so the check below expects the new 11 to be recorded after 30.
    closed = false;
    QCOMPARE(ids(waitForSeen(2)), (QList<std::int32_t>{30, 11}));
}

void TestLineBox::malformedInputIsRefused()
{
    LineBoxProcess box;
    QVERIFY(box.start());
    QCOMPARE(ubox_open(record, 0), 1);

    QLocalSocket raw;
    raw.connectToServer(box.socketPath());
    QVERIFY(raw.waitForConnected());
    // Writes one line and returns the box's one-line reply, or "(no answer)" after 5 s of silence.
    const auto answer = [&raw](const QByteArray &line) {
        raw.write(line);
        while (!raw.canReadLine())
            if (!raw.waitForReadyRead(5000))
                return QByteArray("(no answer)");
        return raw.readLine().trimmed();
    };
    QCOMPARE(answer("ring\n"), QByteArray("bad"));
    QCOMPARE(answer("21\ta\tb\tc\n"), QByteArray("bad"));
    // A well-formed line is accepted and still reaches the callback. It is the 11 in the final
    // check.
    QCOMPARE(answer("11\n"), QByteArray("ok 1"));
    QCOMPARE(answer(QByteArray(600, '1') + '\n'), QByteArray("bad"));

    // Each bad injector command exits with 2 and reaches no program, so only 11 and 30 are seen.
    QCOMPARE(box.send({QStringLiteral("key"), QStringLiteral("x")}), 2);
    QCOMPARE(box.send({QStringLiteral("event"), QStringLiteral("eleven")}), 2);
    QCOMPARE(box.send({QStringLiteral("number"), QStringLiteral("138\t001")}), 2);
    QCOMPARE(box.send({QStringLiteral("whistle")}), 2);
    QCOMPARE(box.send({QStringLiteral("hangup")}), 0);
    QCOMPARE(ids(waitForSeen(2)), (QList<std::int32_t>{11, 30}));
}

QTEST_GUILESS_MAIN(TestLineBox)
#include "tst_linebox.moc"
