#include "coreLog.h"

#include <QSignalSpy>
#include <QTest>

class TestCoreLog : public QObject
{
    Q_OBJECT
private slots:
    void floodNeverGrowsPastTheLimit();
    void windowTakesBatches();
};

void TestCoreLog::floodNeverGrowsPastTheLimit()
{
    // nobody drains: a collector without a window, or a window that is busy
    CoreLog log(5000);
    for (int i = 0; i < 300000; ++i) {
        log.append(QStringLiteral("接收原始数据时间：2026-12-12 12:00:00"));
        QVERIFY(log.lineCount() <= 5000);
    }
    QCOMPARE(log.waitingLines().size(), 300000 % 5000 == 0 ? 5000 : 300000 % 5000);
    QVERIFY(log.take().cleared);
}

void TestCoreLog::windowTakesBatches()
{
    CoreLog log(3);
    QSignalSpy waiting(&log, &CoreLog::linesWaiting);
    log.append(QStringLiteral("a"));
    log.append(QStringLiteral("b"));
    QCOMPARE(waiting.count(), 1); // one wake-up for the window, not one per line
    CoreLog::Batch batch = log.take();
    QCOMPARE(batch.lines, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(!batch.cleared);

    log.append(QStringLiteral("c"));
    log.append(QStringLiteral("d")); // the fourth line: the window starts anew
    QCOMPARE(waiting.count(), 2);
    batch = log.take();
    QVERIFY(batch.cleared);
    QCOMPARE(batch.lines, QStringList{QStringLiteral("d")});
    QCOMPARE(log.lineCount(), 1);
}

QTEST_GUILESS_MAIN(TestCoreLog)
#include "tst_corelog.moc"
