// syssetshots PREFIX: boardhub's settings dialog (数据采集-自动圈牌设置) as the X display shows it,
// driven by the keyboard alone: minutes typed, a pasted "12.5" refused, Tab on to the next box
// (PREFIX-keys.png); then 23 nines pasted and Enter, with the box that says the range
// (PREFIX-range.png). Run under Xvfb at the desk's screen size. Not a test: a look at what the
// operator reads.
#include "chineseTranslation.h"
#include "screenShot.h"
#include "frmsysset.h"
#include "hubContext.h"
#include "hubSettings.h"
#include "iniFile.h"
#include "manualClock.h"
#include "memoryLog.h"
#include "messageBoxPrompter.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

struct NoBoards : BoardSender
{
    void sendToBoard(const QByteArray &, const QString &) override {}
};

bool grab(const QString &file)
{
    return screenshot::save(file, "syssetshots");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installChineseTranslation(app);
    const QString prefix = screenshot::prefixArgument("syssetshots");
    if (prefix.isEmpty())
        return 1;
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 12, 12), QTime(15, 0))};
    MemoryLog log;
    MessageBoxPrompter prompter;
    NoBoards boards;
    HubContext hub{clock, log, prompter, boards};
    hub.iniPath = dir.filePath(QStringLiteral("connect.ini"));
    const IniFile ini(hub.iniPath);
    ini.write(QStringLiteral("connect"), {{QStringLiteral("autocj"), QStringLiteral("1")},
                                          {QStringLiteral("fdshb"), QStringLiteral("1")},
                                          {QStringLiteral("fdatelong"), QStringLiteral("7")},
                                          {QStringLiteral("ftqxd"), QStringLiteral("0")}});
    hub.settings.readStartKeys(ini);
    hub.settings.readReminderKeys(ini);

    Tfmsysset d(hub);
    prompter.setParent(&d);
    d.show();
    d.activateWindow();
    QTest::qWaitForWindowActive(&d);
    d.Edit2->setFocus();
    d.Edit2->selectAll();
    QTest::keyClicks(d.Edit2, QStringLiteral("15"));
    QGuiApplication::clipboard()->setText(QStringLiteral("12.5"));
    QTest::keyClick(d.Edit2, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(d.Edit2, Qt::Key_Tab);
    if (!grab(prefix + QStringLiteral("-keys.png")))
        return 3;

    d.Edit2->setFocus();
    d.Edit2->selectAll();
    QGuiApplication::clipboard()->setText(QString(23, QLatin1Char('9')));
    QTest::keyClick(d.Edit2, Qt::Key_V, Qt::ControlModifier);
    bool saved = false;
    QTimer::singleShot(600, &d, [&] {
        saved = grab(prefix + QStringLiteral("-range.png"));
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    QTest::keyClick(d.Edit2, Qt::Key_Return);
    return saved ? 0 : 3;
}
