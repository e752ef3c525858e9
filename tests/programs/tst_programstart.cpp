/*
 * Starts a QApplication on a workstation whose locale is C, dresses it with
 * programstart::dressInChinese, and then checks the result. The application names are set, new
 * widgets take the Chinese locale, and Qt's own button texts are translated.
 */
#include "programStart.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

// A program dressed at start shows Chinese on a workstation whose own locale is not Chinese.
class TestProgramStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void titleLocaleAndTranslation();
};

void TestProgramStart::initTestCase()
{
    // Precondition: without a C system locale, the Chinese results below would prove nothing.
    QCOMPARE(QLocale::system().language(), QLocale::C); // the workstation is not Chinese
    programstart::dressInChinese(*qApp, {QStringLiteral("barvoice"), QStringLiteral("水吧台语音"), {}, {}});
}

void TestProgramStart::titleLocaleAndTranslation()
{
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("水吧台语音"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("barvoice"));
    QCalendarWidget calendar;
    QCOMPARE(calendar.locale().language(), QLocale::Chinese);
    // Month names come from the widget's locale, so a Chinese month name shows the default locale
    // was changed.
    QCOMPARE(calendar.locale().monthName(3), QStringLiteral("三月"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Qt's standard button text is translated, so Qt's own translations were loaded, not only the
    // locale.
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
