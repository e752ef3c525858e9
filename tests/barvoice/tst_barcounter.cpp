/*
 * Tests BarCounter against a request table filled directly through SQL. Each test seeds zy_jshuiyy
 * with insertRequest and builds a counter that owns a RecordingVoice. It drives the counter with
 * tick(), cleanUp() or confirm() and waits for the speech to go quiet. It then compares what the
 * voice said, which rows are still 未播放, the three lists and the log. Helpers read rows back in fid
 * order, and a trigger records every update for the tests that count writes. Two tests run two
 * counters on separate connections to check that a request is announced, or written, only once.
 */
#include "barCounter.h"
#include "coreLog.h"
#include "espeakVoice.h"
#include "recordingVoice.h"
#include "spokenText.h"
#include "testDb.h"

#include <QTest>

#include <barrier>
#include <thread>

using namespace std::chrono_literals;

namespace {

// One request row: "room|goods|text|minutes ago[|fstate]". boardhub leaves fpfstate to the
// column's default.
void insertRequest(TestDb &t, const QString &request)
{
    // Example: "101|可乐|101号房可乐1瓶|3" gives room 101, goods 可乐 with count "1", the text, a time
    // three minutes before the test clock's now, and state 未确定. Empty goods leave fcount empty
    // too, fsender is always empty, and a fifth field replaces the state.
    const QStringList f = request.split(QLatin1Char('|'));
    // value() reads a missing minutes field as 0, so such a request is stamped at now.
    const QDateTime at = t.clock().now().addSecs(-60 * f.value(3).toLongLong());
    t.db().ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fsender, fshuiname, fcount, ftext, fdatetime, fstate)"
                                  " values (?, ?, ?, ?, ?, ?, ?)"),
                   {f.value(0), QString(), f.value(1), f.value(1).isEmpty() ? QString() : QStringLiteral("1"),
                    f.value(2), t.db().dialect().dateTimeValue(at),
                    f.size() > 4 ? f.value(4) : QStringLiteral("未确定")});
}

QStringList texts(const RequestList &list)
{
    QStringList shown;
    for (int row = 0; row < list.rowCount(); ++row)
        shown.append(list.data(list.index(row, list.columnOf(QStringLiteral("ftext")))).toString());
    return shown;
}

QStringList notYetAnnounced(TestDb &t)
{
    QStringList waiting;
    // Ordered by fid, which is insertion order, so the expected lists are written in the order the
    // test inserted the rows.
    t.db().FillStringList(waiting, QStringLiteral("select ftext from zy_jshuiyy where fpfstate = ? order by fid"),
                          {QStringLiteral("未播放")});
    return waiting;
}

// Every write of a request row from now on, by its number, in bar_writes.
void recordWrites(TestDb &t)
{
    t.db().ExecSql(QStringLiteral("create table bar_writes (fid integer)"));
    // MariaDB takes a single-statement trigger body, while the other engines need begin…end. Both
    // forms record old.fid for each row an update touches, so a row updated twice appears twice.
    t.db().ExecSql(t.engine() == Engine::MariaDB
                       ? QStringLiteral("create trigger bar_write after update on zy_jshuiyy for each row"
                                        " insert into bar_writes (fid) values (old.fid)")
                       : QStringLiteral("create trigger bar_write after update on zy_jshuiyy"
                                        " begin insert into bar_writes (fid) values (old.fid); end"));
}

QStringList written(TestDb &t)
{
    QStringList fids;
    // The fids come back as text, sorted, with duplicates kept: a row written twice shows up
    // twice.
    t.db().FillStringList(fids, QStringLiteral("select fid from bar_writes order by fid"));
    return fids;
}

QStringList twice(const QStringList &texts)
{
    QStringList said;
    for (const QString &text : texts)
        said << text << text;
    return said;
}

// espeak-ng's phonemes of a text as the bar's voice would speak it, one entry per spoken
// word, without the pauses after it ("j'i55_:_:_|" is "j'i55").
QStringList spokenWords(EspeakVoice &voice, const QString &text)
{
    QString why;
    QStringList words;
    // Empty pieces from repeated spaces are dropped. The why text is not checked here, because the
    // caller has already prepared the voice.
    for (const QString &word : voice.phonemes(text, &why).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.append(word.section(QLatin1Char('_'), 0, 0));
    return words;
}

// The texts as the boards write them, with plain digits. In the announced form the room digits
// come back with quote marks between them, as the expected rows below show.
const QString Seat101 = QStringLiteral("101号房，第5号座位需要服务");
const QString Seat102 = QStringLiteral("102号房，第2号座位需要服务");
const QString Seat103 = QStringLiteral("103号房，第3号座位需要服务");
const QString Cola101 = QStringLiteral("101号房可乐1瓶");
const QString Cola103 = QStringLiteral("103号房可乐1瓶");
const QString Fruit102 = QStringLiteral("102号房果盘1份");
const QString Fruit201 = QStringLiteral("201号房果盘1份");
const QString TeaSeat201 = QStringLiteral("201号房茶位费1位");

} // namespace

// The bar counter over the request queue boardhub fills: lists, announcements, confirmation.
class TestBarCounter : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so each test first passes the engine check.
    void init() { CLUB_REQUIRE_ENGINE(); }

    void announcementRule_data()
    {
        // flc and fsb are the counter's two settings (the row names treat them as floor and
        // counter). idle is written to fpf before the tick. spoken is what the voice says and
        // waiting is what stays 未播放. goods, smallItems and all are the texts of the three lists.
        QTest::addColumn<QString>("flc");
        QTest::addColumn<QString>("fsb");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("spoken");
        QTest::addColumn<QStringList>("waiting");
        QTest::addColumn<QStringList>("goods");
        QTest::addColumn<QStringList>("smallItems");
        QTest::addColumn<QStringList>("all");

        // The announced forms: quote marks between the room digits, the rest of the text
        // unchanged.
        const QString seat101 = QStringLiteral("1\"0\"1号房，第5号座位需要服务");
        const QString seat103 = QStringLiteral("1\"0\"3号房，第3号座位需要服务");

        // With the voice idle, the single seat call is said, nothing is left waiting, and the call
        // shows in all three lists.
        QTest::newRow("seat call, speech idle")
            << QString() << QString() << true << QStringList{QStringLiteral("101||") + Seat101 + QStringLiteral("|1")}
            << QStringList{seat101} << QStringList() << QStringList{Seat101} << QStringList{Seat101}
            << QStringList{Seat101};
        // With fpf false, the same call is not said and stays 未播放, but it is still listed.
        QTest::newRow("seat call, speech busy")
            << QString() << QString() << false << QStringList{QStringLiteral("101||") + Seat101 + QStringLiteral("|1")}
            << QStringList() << QStringList{Seat101} << QStringList{Seat101} << QStringList{Seat101}
            << QStringList{Seat101};
        // Cola101, the oldest, is said first, then Seat103, the newest that is not goods, while
        // Seat102 waits. The goods and small-items lists run newest first and the all list runs
        // oldest first.
        QTest::newRow("first by number, then the newest that is no goods")
            << QString() << QString() << true
            << QStringList{QStringLiteral("101|可乐|") + Cola101 + QStringLiteral("|3"),
                           QStringLiteral("102||") + Seat102 + QStringLiteral("|2"),
                           QStringLiteral("103||") + Seat103 + QStringLiteral("|1")}
            << QStringList{QStringLiteral("1\"0\"1号房可乐1瓶"), seat103} << QStringList{Seat102}
            << QStringList{Seat103, Seat102, Cola101} << QStringList{Seat103, Seat102}
            << QStringList{Cola101, Seat102, Seat103};
        // The 茶位费 row is never said, listed or left waiting; only the seat call is.
        QTest::newRow("goods never announced")
            << QString() << QString() << true
            << QStringList{QStringLiteral("201|茶位费|") + TeaSeat201 + QStringLiteral("|2"),
                           QStringLiteral("101||") + Seat101 + QStringLiteral("|1")}
            << QStringList{seat101} << QStringList() << QStringList{Seat101} << QStringList{Seat101}
            << QStringList{Seat101};
        // With flc 2, Cola101 on floor 1 is not said and stays waiting, and the goods list holds
        // only Fruit201. Seat101 on floor 1 is still said.
        QTest::newRow("floor 2; a seat call on floor 1 still announced")
            << QStringLiteral("2") << QString() << true
            << QStringList{QStringLiteral("101|可乐|") + Cola101 + QStringLiteral("|3"),
                           QStringLiteral("101||") + Seat101 + QStringLiteral("|2"),
                           QStringLiteral("201|果盘|") + Fruit201 + QStringLiteral("|1")}
            << QStringList{QStringLiteral("2\"0\"1号房果盘1份"), seat101} << QStringList{Cola101}
            << QStringList{Fruit201} << QStringList{Seat101} << QStringList{Cola101, Seat101, Fruit201};
        // With fsb 2, only the 果盘 request among the goods is said and listed; 可乐 waits and shows
        // only in the all list.
        QTest::newRow("counter 2 keeps to its goods")
            << QString() << QStringLiteral("2") << true
            << QStringList{QStringLiteral("101|可乐|") + Cola101 + QStringLiteral("|3"),
                           QStringLiteral("102|果盘|") + Fruit102 + QStringLiteral("|2"),
                           QStringLiteral("103||") + Seat103 + QStringLiteral("|1")}
            << QStringList{QStringLiteral("1\"0\"2号房果盘1份"), seat103} << QStringList{Cola101}
            << QStringList{Fruit102} << QStringList{Seat103} << QStringList{Cola101, Fruit102, Seat103};
        // A goods request with speech busy waits and shows in goods and all, but not in small
        // items.
        QTest::newRow("goods, speech busy")
            << QString() << QString() << false
            << QStringList{QStringLiteral("103|可乐|") + Cola103 + QStringLiteral("|1")} << QStringList()
            << QStringList{Cola103} << QStringList{Cola103} << QStringList() << QStringList{Cola103};
        // A row that is already 已确定 but not yet announced is still said, and it shows in no list.
        QTest::newRow("confirmed before its turn, still announced")
            << QString() << QString() << true
            << QStringList{QStringLiteral("101||") + Seat101 + QStringLiteral("|1|已确定")} << QStringList{seat101}
            << QStringList() << QStringList() << QStringList() << QStringList();
        // The empty-text row 102 ends up neither said, listed nor waiting; only Seat101 remains.
        QTest::newRow("a request without text goes before anything reads it")
            << QString() << QString() << true
            << QStringList{QStringLiteral("102|||2"), QStringLiteral("101||") + Seat101 + QStringLiteral("|1")}
            << QStringList{seat101} << QStringList() << QStringList{Seat101} << QStringList{Seat101}
            << QStringList{Seat101};
    }
    void announcementRule()
    {
        QFETCH(QString, flc);
        QFETCH(QString, fsb);
        QFETCH(bool, idle);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, spoken);
        QFETCH(QStringList, waiting);
        QFETCH(QStringList, goods);
        QFETCH(QStringList, smallItems);
        QFETCH(QStringList, all);

        TestDb t(true);
        for (const QString &r : requests)
            insertRequest(t, r);
        // The counter owns the voice through the unique_ptr; the raw pointer stays usable while
        // the counter lives.
        auto *voice = new RecordingVoice;
        // The voice is still being made ready while the tick goes on, so both announcements
        // of the tick are handed over before either is spoken.
        voice->holdReady();
        CoreLog log;
        BarCounter counter(t.db(), t.clock(), {flc, fsb}, std::unique_ptr<Voice>(voice), log);
        // fpf() is writable. Setting it false stands for a voice that is still busy.
        counter.fpf() = idle;

        counter.tick();
        // The release comes after tick() returns, so everything the tick handed over is already
        // queued. waitUntilQuiet then bounds the wait at ten seconds.
        voice->release();
        QVERIFY(counter.speech().waitUntilQuiet(10s));

        QCOMPARE(voice->said(), twice(spoken));
        QCOMPARE(notYetAnnounced(t), waiting);
        QCOMPARE(texts(counter.goods()), goods);
        QCOMPARE(texts(counter.smallItems()), smallItems);
        QCOMPARE(texts(counter.allRequests()), all);
        // No case here may leave a line in the log.
        QCOMPARE(log.waitingLines(), QStringList());
    }

    // The boards write room numbers in full-width digits. What espeak-ng makes of the
    // announcement must be the room number digit by digit: one-zero-one, not a hundred and one
    // ("j,i55pai214 j'i55") nor nothing at all (espeak-ng drops full-width digits).
    void roomNumbersAreReadDigitByDigit_data()
    {
        QTest::addColumn<QString>("ftext");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("rest");
        const QString service = QStringLiteral("号房需要矿泉水服务");
        QTest::newRow("full-width 101") << QStringLiteral("１０１") + service << QStringLiteral("101") << service;
        QTest::newRow("full-width 208") << QStringLiteral("２０８") + service << QStringLiteral("208") << service;
        QTest::newRow("ASCII 101") << QStringLiteral("101") + service << QStringLiteral("101") << service;
        // Full-width and ASCII digits mixed in one number must read the same as either kind alone.
        QTest::newRow("full-width and ASCII") << QStringLiteral("１0１") + service << QStringLiteral("101") << service;
    }
    void roomNumbersAreReadDigitByDigit()
    {
        QFETCH(QString, ftext);
        QFETCH(QString, digits);
        QFETCH(QString, rest);

        TestDb t(true);
        // The room field stays 101 in every row; only the text varies.
        insertRequest(t, QStringLiteral("101||") + ftext + QStringLiteral("|1"));
        auto *recording = new RecordingVoice;
        CoreLog log;
        BarCounter counter(t.db(), t.clock(), {}, std::unique_ptr<Voice>(recording), log);
        counter.tick();
        QVERIFY(counter.speech().waitUntilQuiet(10s));
        // A single announcement, said twice.
        QCOMPARE(recording->said().size(), 2);

        // A real espeak-ng voice that writes to a buffer, used only to turn the texts into
        // phonemes.
        EspeakVoice espeak(EspeakVoice::Output::Buffer);
        QString why;
        QVERIFY2(espeak.prepare(&why), qPrintable(why));
        QStringList expected;
        // The expected words are each digit spoken alone, followed by the rest of the text. For
        // 101 that is the words for 1, 0 and 1, then those of 号房需要矿泉水服务.
        for (const QChar digit : digits) {
            const QStringList one = spokenWords(espeak, digit);
            QCOMPARE(one.size(), 1);  // "j'i55" for 1, "l'i35N" for 0
            expected += one;
        }
        expected += spokenWords(espeak, rest);
        // Only the first of the two recorded says is compared.
        QCOMPARE(spokenWords(espeak, recording->said().first()), expected);
    }

    // Requests that come in while the bar's voice speaks wait; none is lost, none is said
    // again.
    void requestsWhileSpeakingWaitTheirTurn()
    {
        TestDb t(true);
        auto *voice = new RecordingVoice;
        // Holding before the first tick makes the first say() block mid-text, so the later inserts
        // and ticks happen while the voice is busy.
        voice->hold();
        CoreLog log;
        BarCounter counter(t.db(), t.clock(), {}, std::unique_ptr<Voice>(voice), log);

        insertRequest(t, QStringLiteral("101||") + Seat101 + QStringLiteral("|3"));
        counter.tick();
        // Polls until the speaking thread has entered say(); checking speaking() at once could run
        // before the speech starts.
        QTRY_VERIFY(voice->speaking());
        QVERIFY(!counter.fpf());

        insertRequest(t, QStringLiteral("102||") + Seat102 + QStringLiteral("|2"));
        insertRequest(t, QStringLiteral("103||") + Seat103 + QStringLiteral("|1"));
        // Two ticks while the voice is held must announce nothing new: both rows stay 未播放, in fid
        // order.
        counter.tick();
        counter.tick();
        QCOMPARE(notYetAnnounced(t), QStringList({Seat102, Seat103}));

        voice->release();
        // At most five rounds, each waiting for quiet and then ticking, ending once no row is 未播放.
        // The bound stops the loop even if rows never leave that state.
        for (int tick = 0; tick < 5 && !notYetAnnounced(t).isEmpty(); ++tick) {
            QVERIFY(counter.speech().waitUntilQuiet(10s));
            counter.tick();
        }
        // A final quiet, tick, quiet round must add nothing: the three texts are said twice each
        // and no more.
        QVERIFY(counter.speech().waitUntilQuiet(10s));
        counter.tick();
        QVERIFY(counter.speech().waitUntilQuiet(10s));

        QCOMPARE(voice->said(), twice({QStringLiteral("1\"0\"1号房，第5号座位需要服务"),
                                       QStringLiteral("1\"0\"2号房，第2号座位需要服务"),
                                       QStringLiteral("1\"0\"3号房，第3号座位需要服务")}));
        QVERIFY(notYetAnnounced(t).isEmpty());
        // fpf reads true again once the voice is free.
        QVERIFY(counter.fpf());
    }

    // No audio device: the bar goes on, says so once, and the requests count as announced.
    void withoutSoundRequestsStillCountAsAnnounced()
    {
        TestDb t(true);
        auto *voice = new RecordingVoice;
        // A hundred failing says is more than this test ever asks for, so every say fails.
        voice->failNextSays(100, QStringLiteral("找不到音频设备（没有声卡、声卡被占用或未接音箱）"));
        CoreLog log;
        BarCounter counter(t.db(), t.clock(), {}, std::unique_ptr<Voice>(voice), log);

        insertRequest(t, QStringLiteral("101||") + Seat101 + QStringLiteral("|2"));
        counter.tick();
        QVERIFY(counter.speech().waitUntilQuiet(10s));
        insertRequest(t, QStringLiteral("102||") + Seat102 + QStringLiteral("|1"));
        counter.tick();
        QVERIFY(counter.speech().waitUntilQuiet(10s));

        // Both rows count as announced despite the failures, and the log holds the failure once,
        // not once per say or per tick.
        QVERIFY(notYetAnnounced(t).isEmpty());
        QVERIFY(counter.fpf());
        QCOMPARE(log.waitingLines(), QStringList{QStringLiteral("语音播报失败：找不到音频设备（没有声卡、声卡被占用或未接音箱）")});
        // Small items run newest first: Seat102 was inserted later with the more recent time.
        QCOMPARE(texts(counter.smallItems()), QStringList({Seat102, Seat101}));
    }

    // Two bars whose floors and counters overlap tick at the same moments on one database,
    // each on its own connection: every request is read out once, by one of them.
    void twoBarsAnnounceEachRequestOnce()
    {
        TestDb t(true);
        // Eighty requests for rooms 100 to 179, aged 80 minutes down to 1, so fid order is also
        // oldest first.
        const int requests = 80;
        QStringList expected;
        for (int i = 0; i < requests; ++i) {
            const QString room = QString::number(100 + i);
            insertRequest(t, room + QStringLiteral("||") + room + QStringLiteral("号房，第1号座位需要服务|")
                                 + QString::number(requests - i));
            expected.append(SplitDigits(room) + QStringLiteral("号房，第1号座位需要服务"));
        }

        // A barrier of two makes both bars start each tick together. A bar that fails calls
        // arrive_and_drop, so the other is not left waiting at the barrier.
        std::barrier together(2);
        const auto bar = [&](QStringList *said, QString *failure) {
            try {
                // Each thread opens its own connection, and its counter, voice and log live only
                // on that thread.
                auto db = ClubDb::open(t.connectString(), t.dir(), t.clock());
                auto *voice = new RecordingVoice;
                CoreLog log;
                BarCounter counter(*db, t.clock(), {}, std::unique_ptr<Voice>(voice), log);
                // As many ticks as there are requests.
                for (int tick = 0; tick < requests; ++tick) {
                    together.arrive_and_wait();
                    counter.tick();
                    if (!counter.speech().waitUntilQuiet(10s)) {
                        *failure = QStringLiteral("tick %1: still speaking after 10 s").arg(tick);
                        together.arrive_and_drop();
                        return;
                    }
                }
                *said = voice->said();
                *failure = log.waitingLines().join(QLatin1Char('\n'));
            } catch (const std::exception &e) {
                *failure = QString::fromUtf8(e.what());
                together.arrive_and_drop();
            }
        };
        QStringList saidA, saidB;
        QString failureA, failureB;
        std::thread barA(bar, &saidA, &failureA);
        std::thread barB(bar, &saidB, &failureB);
        barA.join();
        barB.join();
        // An empty failure text means no timeout, no exception and no log line on that bar.
        QCOMPARE(failureA, QString());
        QCOMPARE(failureB, QString());

        // Merged and sorted, the two records must equal each expected text said twice. No text is
        // lost, and none is said by both bars.
        QStringList said = saidA + saidB;
        said.sort();
        expected = twice(expected);
        expected.sort();
        QCOMPARE(said, expected);
        QVERIFY(notYetAnnounced(t).isEmpty());
    }

    // Goods never announced are confirmed and counted as announced; rows that are so already
    // (the tea seats of every earlier day) are not written again, and a clean-up that finds
    // nothing to do writes nothing.
    void cleanUpWritesOnlyWhatChanges()
    {
        TestDb t(true);
        recordWrites(t);
        // fid 1 is a tea seat from 3000 minutes ago, already 已确定. The update below marks it 已播放
        // while it is the only row, so clean-up has nothing to write for it.
        insertRequest(t, QStringLiteral("201|茶位费|") + TeaSeat201 + QStringLiteral("|3000|已确定"));
        t.db().ExecSql(QStringLiteral("update zy_jshuiyy set fpfstate = ?"), {QStringLiteral("已播放")});
        // fid 2 is an unconfirmed tea seat.
        insertRequest(t, QStringLiteral("201|茶位费|") + TeaSeat201 + QStringLiteral("|2"));
        // fid 3 is confirmed but not yet marked announced.
        insertRequest(t, QStringLiteral("202|茶位费|202号房茶位费1位|1|已确定"));
        // fid 4 is written with neither fcount nor fstate, leaving both to the column defaults.
        t.db().ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, ftext, fdatetime) values (?, ?, ?, ?)"),
                       {QStringLiteral("203"), QStringLiteral("茶位费"), QStringLiteral("203号房茶位费1位"),
                        t.db().dialect().dateTimeValue(t.clock().now())});
        // fid 5 is 可乐. cleanUp must leave it 未确定 and 未播放.
        insertRequest(t, QStringLiteral("101|可乐|") + Cola101 + QStringLiteral("|1"));
        // Clears the set-up's own writes (the update of fid 1), so only cleanUp's writes are
        // counted.
        t.db().ExecSql(QStringLiteral("delete from bar_writes"));
        CoreLog log;
        BarCounter counter(t.db(), t.clock(), {}, std::make_unique<RecordingVoice>(), log);

        counter.cleanUp();
        // Rows 2, 3 and 4 are each written once; rows 1 and 5 are untouched.
        QCOMPARE(written(t), QStringList({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
        QCOMPARE(t.db().textRows(QStringLiteral("select fid, fstate, fpfstate from zy_jshuiyy order by fid")),
                 (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("已确定"), QStringLiteral("已播放")},
                                     {QStringLiteral("2"), QStringLiteral("已确定"), QStringLiteral("已播放")},
                                     {QStringLiteral("3"), QStringLiteral("已确定"), QStringLiteral("已播放")},
                                     {QStringLiteral("4"), QStringLiteral("已确定"), QStringLiteral("已播放")},
                                     {QStringLiteral("5"), QStringLiteral("未确定"), QStringLiteral("未播放")}}));
        counter.cleanUp();
        // A second clean-up finds nothing to do, so the count of writes stays at three.
        QCOMPARE(written(t).size(), 3);
    }

    // Two bars on one server find the same tea seat; the other bar writes it between this
    // bar's finding and its writing: the row is written once.
    void twoBarsWriteANeverAnnouncedRequestOnce()
    {
        TestDb t(true);
        recordWrites(t);
        insertRequest(t, QStringLiteral("201|茶位费|") + TeaSeat201 + QStringLiteral("|1"));
        auto dbA = ClubDb::open(t.connectString(), t.dir(), t.clock());
        auto dbB = ClubDb::open(t.connectString(), t.dir(), t.clock());
        CoreLog log;
        BarCounter barA(*dbA, t.clock(), {}, std::make_unique<RecordingVoice>(), log);
        BarCounter barB(*dbB, t.clock(), {}, std::make_unique<RecordingVoice>(), log);
        int betweenReadAndWrite = 0;
        // Counts B's updates. At the first one, A runs its whole clean-up in a unit of work before
        // B's statement goes on.
        dbB->setStatementObserver([&](const QString &sql, const QVariantList &) {
            if (sql.startsWith(QLatin1String("update")) && betweenReadAndWrite++ == 0)
                dbA->runUnit([&] { barA.cleanUp(); });
        });
        // outside a unit of work: on SQLite a unit holds the whole file from its start
        barB.cleanUp();

        // B issued exactly one update, so A's clean-up ran exactly once, in between.
        QCOMPARE(betweenReadAndWrite, 1);
        // Although both bars found the row, it was written only once between them.
        QCOMPARE(written(t), QStringList{QStringLiteral("1")});
        QCOMPARE(t.db().textRows(QStringLiteral("select fstate, fpfstate from zy_jshuiyy")),
                 (QList<QStringList>{{QStringLiteral("已确定"), QStringLiteral("已播放")}}));
    }

    void confirmedRequestLeavesTheLists()
    {
        TestDb t(true);
        CoreLog log;
        BarCounter counter(t.db(), t.clock(), {}, std::make_unique<RecordingVoice>(), log);
        insertRequest(t, QStringLiteral("103|可乐|") + Cola103 + QStringLiteral("|2"));
        insertRequest(t, QStringLiteral("101||") + Seat101 + QStringLiteral("|1"));
        counter.tick();
        QCOMPARE(texts(counter.allRequests()), QStringList({Cola103, Seat101}));

        // Entry 0 of the all list is Cola103, the oldest. After confirm and a tick it leaves goods
        // and all, and its row reads 已确定.
        counter.confirm(counter.allRequests().fidAt(0));
        counter.tick();
        QCOMPARE(texts(counter.goods()), QStringList{Seat101});
        QCOMPARE(texts(counter.allRequests()), QStringList{Seat101});
        QCOMPARE(t.db().GetSqlValue(QStringLiteral("select fstate from zy_jshuiyy where ftext = ?"), {Cola103}),
                 QStringLiteral("已确定"));
    }

    // A failing list is dropped and keeps what it showed; a failing clean-up is raised for
    // the program's error message.
    void tickErrors()
    {
        TestDb t(true);
        CoreLog log;
        // Floor 1 is set. Renaming zy_room below is enough to make this counter's list refresh
        // fail.
        BarCounter counter(t.db(), t.clock(), {QStringLiteral("1"), QString()}, std::make_unique<RecordingVoice>(), log);
        insertRequest(t, QStringLiteral("103|可乐|") + Cola103 + QStringLiteral("|1"));
        counter.tick();
        QCOMPARE(texts(counter.goods()), QStringList{Cola103});

        t.db().ExecSql(QStringLiteral("alter table zy_room rename to zy_room_gone"));
        counter.tick();
        // The failed refresh keeps Cola103 on screen and logs one line beginning 刷新请求失败：.
        QCOMPARE(texts(counter.goods()), QStringList{Cola103});
        QCOMPARE(log.waitingLines().size(), 1);
        QVERIFY(log.waitingLines().first().startsWith(QStringLiteral("刷新请求失败：")));
        // the same failure tick after tick is logged once; once a tick reads the lists, it is
        // logged again when it comes back
        counter.tick();
        // The same failure on the next tick adds no line.
        QCOMPARE(log.waitingLines().size(), 1);
        t.db().ExecSql(QStringLiteral("alter table zy_room_gone rename to zy_room"));
        // One good tick in between lets the next failure be logged again, with the same text as
        // the first.
        counter.tick();
        t.db().ExecSql(QStringLiteral("alter table zy_room rename to zy_room_gone"));
        counter.tick();
        counter.tick();
        QCOMPARE(log.waitingLines().size(), 2);
        QCOMPARE(log.waitingLines().at(1), log.waitingLines().at(0));

        t.db().ExecSql(QStringLiteral("drop table zy_jshuiyy"));
        // With the request table gone, tick() no longer just logs the failure: DbError reaches the
        // caller.
        QVERIFY_THROWS_EXCEPTION(DbError, counter.tick());
    }
};

// Runs without a GUI application object, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestBarCounter)
#include "tst_barcounter.moc"
