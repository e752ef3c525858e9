#include "gbk.h"

#include <QTest>

class TestGbk : public QObject
{
    Q_OBJECT
private slots:
    void available() { QVERIFY(gbk::available()); }
    void roundTrip()
    {
        const QString text = QStringLiteral("101号房，第5号座位需要服务");
        const QByteArray bytes = gbk::encode(text);
        QCOMPARE(bytes.size(), 4 + 2 * 11);
        QCOMPARE(gbk::byteLength(text), bytes.size());
        QCOMPARE(gbk::decode(bytes), text);
        QCOMPARE(gbk::encode(QStringLiteral("呼")), QByteArray("\xBA\xF4"));
        // a text of ASCII alone, every character of it, as the converter writes it
        QByteArray ascii;
        for (int c = 0; c < 0x80; ++c)
            ascii.append(static_cast<char>(c));
        QCOMPARE(gbk::decode(ascii), QString::fromLatin1(ascii));
        QCOMPARE(gbk::encode(QString::fromLatin1(ascii)), ascii);
        QCOMPARE(gbk::decode(ascii + "\xBA\xF4"), QString::fromLatin1(ascii) + QStringLiteral("呼"));
        QCOMPARE(gbk::encode(QString::fromLatin1(ascii) + QStringLiteral("呼")), ascii + "\xBA\xF4");
        QVERIFY(gbk::decode(QByteArray()).isEmpty());
        QVERIFY(gbk::encode(QString()).isEmpty());
    }
    // One converter serves every text: a datagram cut in the middle of a character must not
    // leave its half in front of the next one.
    void eachTextStandsAlone()
    {
        const QString cut = gbk::decode(QByteArray("601#\xBA"));
        QVERIFY(cut.startsWith(QStringLiteral("601#")));
        QCOMPARE(gbk::decode(QByteArray("\xF4#")), gbk::decode(QByteArray("\xF4#")));
        QCOMPARE(gbk::decode(QByteArray("602#\xBA\xF4")), QStringLiteral("602#呼"));
        QVERIFY(!gbk::decode(QByteArray("\xF4#")).contains(QStringLiteral("呼")));
        // the same text twice in a row, and again after another
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(gbk::decode(QByteArray("602#\xBA\xF4")), QStringLiteral("602#呼"));
            QCOMPARE(gbk::decode(QByteArray("602#\xBA\xF4")), QStringLiteral("602#呼"));
            QCOMPARE(gbk::decode(QByteArray("603#\xBA\xF4")), QStringLiteral("603#呼"));
        }
    }
    void leftChars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << "601#1#12#" << 3 << "601";
        QTest::newRow("mixed") << QStringLiteral("A号房B") << 3 << QStringLiteral("A号房");
        QTest::newRow("past the end") << QStringLiteral("号") << 5 << QStringLiteral("号");
        QTest::newRow("none") << QStringLiteral("号") << 0 << QString();
    }
    void leftChars()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(gbk::decode(gbk::leftChars(gbk::encode(text), n)), expected);
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "tst_gbk.moc"
