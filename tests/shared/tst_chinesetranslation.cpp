/*
 * Checks that installChineseTranslation loads Qt's own Chinese catalogue, so a QMessageBox's
 * standard buttons read Chinese; the test is skipped when that catalogue is missing from Qt's
 * translations folder.
 */
#include "chineseTranslation.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// The buttons Qt draws itself read Chinese, like the rest of the club's windows.
class TestChineseTranslation : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxButtonsReadChinese();
};

void TestChineseTranslation::messageBoxButtonsReadChinese()
{
    const QString qm = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
    if (!QFileInfo::exists(qm))
        QSKIP("qtbase_zh_CN.qm is not installed (qt6-translations-l10n)");

    // Installed before the box is built, so its buttons are created with the translation in place.
    QVERIFY(installChineseTranslation(*qApp));
    QMessageBox box(QMessageBox::Question, QStringLiteral("退出"), QStringLiteral("退出采集？"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

QTEST_MAIN(TestChineseTranslation)
#include "tst_chinesetranslation.moc"
