/*
 * Table-driven checks of the text handed to the voice. SplitDigits puts a double quote between
 * adjacent ASCII digits, and foldFullWidthDigits turns full-width digits into ASCII. espeakText
 * folds first and then splits, as the espeakText rows show.
 */
#include "spokenText.h"

#include <QTest>

// What the bar's voice is given to read.
class TestSpokenText : public QObject
{
    Q_OBJECT
private slots:
    void splitDigits_data()
    {
        QTest::addColumn<QString>("ftext");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("seat call") << QStringLiteral("101号房，第3号座位需要服务")
                                   << QStringLiteral("1\"0\"1号房，第3号座位需要服务");
        QTest::newRow("two digits") << QStringLiteral("12") << QStringLiteral("1\"2");
        // Only digits that touch are split; a letter between them leaves the text unchanged.
        QTest::newRow("digits apart") << QStringLiteral("1a2") << QStringLiteral("1a2");
        QTest::newRow("digit at the end") << QStringLiteral("可乐10") << QStringLiteral("可乐1\"0");
        // SplitDigits ignores full-width digits; folding them is left to espeakText.
        QTest::newRow("full-width digits") << QStringLiteral("１０１号房") << QStringLiteral("１０１号房");
        QTest::newRow("empty") << QString() << QString();
    }
    void splitDigits()
    {
        QFETCH(QString, ftext);
        QFETCH(QString, spoken);
        QCOMPARE(SplitDigits(ftext), spoken);
    }

    void foldFullWidthDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("room") << QStringLiteral("１０１号房，第５号座位") << QStringLiteral("101号房，第5号座位");
        QTest::newRow("every digit") << QStringLiteral("０１２３４５６７８９") << QStringLiteral("0123456789");
        // Quotes already inserted pass through folding untouched.
        QTest::newRow("split already") << QStringLiteral("1\"0\"1号房") << QStringLiteral("1\"0\"1号房");
        // Only the ten digits fold; full-width letters such as Ａ stay.
        QTest::newRow("full-width letters stay") << QStringLiteral("Ａ座") << QStringLiteral("Ａ座");
    }
    void foldFullWidthDigits()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        // The leading :: reaches the free function instead of this same-named slot.
        QCOMPARE(::foldFullWidthDigits(text), folded);
    }

    // What espeak-ng gets: full-width room numbers folded, then split like ASCII ones.
    void espeakText_data()
    {
        QTest::addColumn<QString>("sptext");
        QTest::addColumn<QString>("read");
        QTest::newRow("full-width room") << QStringLiteral("１０１号房需要矿泉水服务")
                                         << QStringLiteral("1\"0\"1号房需要矿泉水服务");
        // SplitDigits leaves these full-width digits as they are, so espeakText must still fold
        // and then split them.
        QTest::newRow("as the announcement hands it over") << SplitDigits(QStringLiteral("２０８号房，第３号座位"))
                                                          << QStringLiteral("2\"0\"8号房，第3号座位");
        // Already split text gets no second quote.
        QTest::newRow("split already") << QStringLiteral("1\"0\"1号房") << QStringLiteral("1\"0\"1号房");
        // Folding runs before splitting, so a full-width digit next to an ASCII one is still
        // split.
        QTest::newRow("full-width beside ASCII") << QStringLiteral("１0") << QStringLiteral("1\"0");
    }
    void espeakText()
    {
        QFETCH(QString, sptext);
        QFETCH(QString, read);
        QCOMPARE(::espeakText(sptext), read);
    }
};

// No application object is needed, since only string functions are tested.
QTEST_APPLESS_MAIN(TestSpokenText)
#include "tst_spokentext.moc"
