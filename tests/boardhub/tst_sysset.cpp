/*
 * Opens the Tfmsysset dialog over a HubContext built from a connect.ini in a temporary folder,
 * drives it with clicks, typed keys and pastes, and checks its controls, the prompter's messages
 * and the file's bytes. Hub writes the given ini text, loads the context's settings from it once,
 * and fixes a ManualClock at 15:00 on Today, so a save that writes the current date writes
 * 2026-12-12. A save writes only connect.ini: the context's settings keep what was read at start,
 * as several tests check after saving. Validation refusals come through the prompter as warnings
 * and leave the file byte for byte as it was, while write failures go to its error list with no
 * success message.
 */
#include "asPlainUser.h"
#include "frmsysset.h"
#include "fullDisk.h"
#include "hubContext.h"
#include "hubSettings.h"
#include "iniFile.h"
#include "manualClock.h"
#include "memoryLog.h"
#include "scriptedPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <algorithm>
#include <optional>

// 数据采集-自动圈牌设置: what the operator sees when the dialog opens and what a save leaves in
// connect.ini.
class TestSysSet : public QObject
{
    Q_OBJECT
private slots:
    void opensWithTheCollectorsSettings();
    void swapModes_data();
    void swapModes();
    void badFieldAmongGoodOnes();
    void saveWritesEveryKeyKeepingOtherLines();
    void secondSaveKeepsTheFirst_data();
    void secondSaveKeepsTheFirst();
    void refusedOrNotWritten_data();
    void refusedOrNotWritten();
    void digitsOnly();
    void keyboardAlone_data();
    void keyboardAlone();
    void pastedNumbers_data();
    void pastedNumbers();
};

namespace {

// Every key the dialog reads and writes lives in this section.
const QString Section = QStringLiteral("connect");
const QDate Today(2026, 12, 12);

// Board sends are ignored here; none of these tests look at them.
struct NoBoards : BoardSender
{
    void sendToBoard(const QByteArray &, const QString &) override {}
};

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A collector's context as the main window holds it after start-up from a connect.ini.
struct Hub
{
    explicit Hub(const QByteArray &ini)
    {
        // iniPath is set before the file is written so the dialog saves to the very file the
        // settings came from; a test may point it elsewhere afterwards.
        context.iniPath = dir.filePath(QStringLiteral("connect.ini"));
        QFile f(context.iniPath);
        f.open(QIODevice::WriteOnly);
        f.write(ini);
        f.close();
        const IniFile file(context.iniPath);
        // Settings are read once, here; no later save reloads them.
        context.settings.readStartKeys(file);
        context.settings.readReminderKeys(file);
        // fczpb is forced to 0 whatever the file says.
        context.settings.fczpb = QStringLiteral("0");
    }

    // Members are destroyed in reverse order, so the context goes before the temporary folder that
    // holds its file.
    QTemporaryDir dir;
    // Fixed at 15:00 on Today, so the dialog's notion of today never drifts during a test.
    ManualClock clock{QDateTime(Today, QTime(15, 0))};
    MemoryLog log;
    ScriptedPrompter prompter;
    NoBoards boards;
    HubContext context{clock, log, prompter, boards};
};

QByteArray iniOf(const QStringList &keys)
{
    // Lines are joined and ended with CRLF; with no keys the text is the section header and
    // connectstring followed by an empty line.
    return "[connect]\r\nconnectstring=Provider=SQLite;Data Source=club.db\r\n" + keys.join(QStringLiteral("\r\n")).toUtf8()
        + "\r\n";
}

} // namespace

void TestSysSet::opensWithTheCollectorsSettings()
{
    Hub hub(iniOf({QStringLiteral("autocj=1"), QStringLiteral("autohb=1"), QStringLiteral("fdshb=0"), QStringLiteral("fjz=2"),
                   QStringLiteral("ftqxd=5"), QStringLiteral("fdatelong=10"), QStringLiteral("zbxbtime=21:30:00"),
                   QStringLiteral("fdate=2026-12-01")}));
    Tfmsysset d(hub.context);
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("数据采集-自动圈牌设置"));
    QCOMPARE(d.GroupBox1->title(), QStringLiteral("采集设置"));
    QCOMPARE(d.GroupBox2->title(), QStringLiteral("自动圈牌设置"));
    // Texts are compared exactly, runs of spaces included.
    QCOMPARE(d.CheckBox7->text(), QStringLiteral("固定                      天更换早晚班   下次换班时间"));
    QCOMPARE(d.Label10->text(), QStringLiteral("技师可提前                分钟下钟"));
    QVERIFY(d.CheckBox1->isChecked());
    QVERIFY(!d.CheckBox2->isChecked());
    QVERIFY(d.CheckBox9->isChecked());   // fcz1 absent: on
    QVERIFY(!d.CheckBox12->isChecked()); // fjz "2" is on for the boards, but only "1" ticks
    QVERIFY(d.CheckBox5->isChecked());
    QVERIFY(!d.CheckBox7->isChecked());
    // autohb=1 with fdshb=0 ticks CheckBox5, which disables Edit1 and the date picker; Edit1 still
    // shows fdatelong's 10.
    QVERIFY(!d.Edit1->isEnabled());
    QVERIFY(!d.DateTimePicker13->isEnabled());
    QCOMPARE(d.Edit1->text(), QStringLiteral("10"));
    QCOMPARE(d.Edit2->text(), QStringLiteral("5"));
    QCOMPARE(d.DateTimePicker2->time(), QTime(21, 30));
    QCOMPARE(d.DateTimePicker8->time(), QTime(19, 0)); // wbeqptime's default
    QCOMPARE(d.DateTimePicker13->date(), QDate(2026, 12, 1));
    // A file with only valid values raises no error.
    QVERIFY(hub.prompter.errors.isEmpty());
}

void TestSysSet::swapModes_data()
{
    QTest::addColumn<QString>("autohb");
    QTest::addColumn<QString>("fdshb");
    QTest::addColumn<int>("click"); // CheckBoxN clicked by the operator, 0 for none
    QTest::addColumn<bool>("daily");
    QTest::addColumn<bool>("everyNDays");
    QTest::addColumn<bool>("daysEnabled");

    // CheckBox5 and CheckBox7 never end up both ticked; the days edit and the date picker are
    // disabled only while CheckBox5 is ticked, and enabled when neither is.
    QTest::newRow("daily from the file") << "1" << "0" << 0 << true << false << false;
    QTest::newRow("both in the file: every N days wins") << "1" << "1" << 0 << false << true << true;
    QTest::newRow("neither") << "0" << "0" << 0 << false << false << true;
    QTest::newRow("every N days ticked over daily") << "1" << "0" << 7 << false << true << true;
    QTest::newRow("daily ticked over every N days") << "0" << "1" << 5 << true << false << false;
    // Clicking a ticked mode unticks it without ticking the other.
    QTest::newRow("daily unticked by hand") << "1" << "0" << 5 << false << false << false;
    QTest::newRow("every N days unticked by hand") << "0" << "1" << 7 << false << false << true;
}

void TestSysSet::swapModes()
{
    QFETCH(QString, autohb);
    QFETCH(QString, fdshb);
    QFETCH(int, click);
    Hub hub(iniOf({QStringLiteral("autohb=") + autohb, QStringLiteral("fdshb=") + fdshb}));
    Tfmsysset d(hub.context);
    d.show();
    // A click of 0 means the operator touches nothing.
    if (click)
        d.checkBox(click)->click();
    QTEST(d.CheckBox5->isChecked(), "daily");
    QTEST(d.CheckBox7->isChecked(), "everyNDays");
    QTEST(d.Edit1->isEnabled(), "daysEnabled");
    QTEST(d.DateTimePicker13->isEnabled(), "daysEnabled");
}

void TestSysSet::badFieldAmongGoodOnes()
{
    Hub hub(iniOf({QStringLiteral("fdshb=1"), QStringLiteral("zbxbtime=25:99:00"), QStringLiteral("zbeqptime=17:45:00"),
                   QStringLiteral("fdate=2026-13-40"), QStringLiteral("fdatelong=14"), QStringLiteral("ftqxd=3"),
                   QStringLiteral("gdbxbtime=9:5")}));
    Tfmsysset d(hub.context);
    d.show();
    // One error lists every bad value with its label, key and value; zbeqptime, fdatelong, ftqxd
    // and gdbxbtime=9:5 are all taken, the last as 09:05.
    QCOMPARE(hub.prompter.errors,
             QStringList{QStringLiteral("配置文件 %1 中有无效的设置，这些项按默认值显示：\n"
                                        "早班下班时间（zbxbtime）的值“25:99:00”不是有效的时间\n"
                                        "下次换班时间（fdate）的值“2026-13-40”不是有效的日期")
                             .arg(hub.context.iniPath)});
    // only the two bad fields keep their controls as created
    QCOMPARE(d.DateTimePicker2->time(), QTime(22, 0));
    // The bad fdate leaves the picker at the clock's date.
    QCOMPARE(d.DateTimePicker13->date(), Today);
    QCOMPARE(d.DateTimePicker4->time(), QTime(17, 45));
    QCOMPARE(d.DateTimePicker15->time(), QTime(9, 5));
    QCOMPARE(d.Edit1->text(), QStringLiteral("14"));
    QCOMPARE(d.Edit2->text(), QStringLiteral("3"));

    // A save writes what the controls show, so the bad zbxbtime is replaced with 22:00:00 and 9:5
    // is written as 09:05:00.
    d.Button1->click();
    const IniFile ini(hub.context.iniPath);
    QCOMPARE(ini.read(Section, QStringLiteral("zbeqptime")), QStringLiteral("17:45:00"));
    QCOMPARE(ini.read(Section, QStringLiteral("gdbxbtime")), QStringLiteral("09:05:00"));
    QCOMPARE(ini.read(Section, QStringLiteral("fdatelong")), QStringLiteral("14"));
    QCOMPARE(ini.read(Section, QStringLiteral("ftqxd")), QStringLiteral("3"));
    QCOMPARE(ini.read(Section, QStringLiteral("zbxbtime")), QStringLiteral("22:00:00"));
}

void TestSysSet::saveWritesEveryKeyKeepingOtherLines()
{
    // A comment line before the section, keys the dialog owns and keys it does not, a blank line
    // and a second section: a save may rewrite only its own keys.
    const QByteArray before = "; the club's settings\r\n[connect]\r\nconnectstring=Provider=SQLite;Data Source=club.db\r\n"
                              "autocj=0\r\nfdate=2026-11-30\r\nfdatelong=9\r\nflc=2\r\nsmsuser=club\r\n\r\n[other]\r\nx=1\r\n";
    Hub hub(before);
    Tfmsysset d(hub.context);
    d.show();
    for (const auto &f : hubsettingsfile::Flags)
        d.checkBox(f.checkBox)->setChecked(f.checkBox % 2 == 1 && f.checkBox != 5 && f.checkBox != 7);
    for (const auto &t : hubsettingsfile::Times)
        d.timePicker(t.picker)->setTime(QTime(t.picker, t.picker, t.picker));
    d.CheckBox5->click(); // daily: starts tomorrow
    QVERIFY(d.CheckBox5->isChecked());
    d.Edit1->setText(QStringLiteral("4")); // not saved without its swap mode
    d.Edit2->setText(QStringLiteral("7"));
    d.Button1->click();

    // One message for the save, and the dialog stays open.
    QCOMPARE(hub.prompter.shown.size(), 1);
    QCOMPARE(hub.prompter.shown.last().text, QStringLiteral("数据保存成功,配置将在系统下次启动后生效"));
    QVERIFY(d.isVisible());
    const IniFile ini(hub.context.iniPath);
    for (const auto &f : hubsettingsfile::Flags)
        QCOMPARE(ini.read(Section, QLatin1String(f.key)), QString::fromLatin1(d.checkBox(f.checkBox)->isChecked() ? "1" : "0"));
    for (const auto &t : hubsettingsfile::Times)
        QCOMPARE(ini.read(Section, QLatin1String(t.key)), QTime(t.picker, t.picker, t.picker).toString(QStringLiteral("HH:mm:ss")));
    // fdate gets the clock's date, not the file's 2026-11-30; fdatelong keeps 9 because the 4
    // typed is not saved in daily mode.
    QCOMPARE(ini.read(Section, QStringLiteral("fdate")), QStringLiteral("2026-12-12"));
    QCOMPARE(ini.read(Section, QStringLiteral("fdatelong")), QStringLiteral("9"));
    QCOMPARE(ini.read(Section, QStringLiteral("ftqxd")), QStringLiteral("7"));
    // every line that is not the dialog's stays as it was, in its place
    const QByteArray after = fileBytes(hub.context.iniPath);
    // autocj and fdate are rewritten in their own lines; keys the file lacked are inserted after
    // smsuser=club, ahead of the blank line and [other].
    QVERIFY(after.startsWith("; the club's settings\r\n[connect]\r\nconnectstring=Provider=SQLite;Data Source=club.db\r\n"
                             "autocj=1\r\nfdate=2026-12-12\r\nfdatelong=9\r\nflc=2\r\nsmsuser=club\r\n"));
    QVERIFY(after.endsWith("\r\n\r\n[other]\r\nx=1\r\n"));
    // the collector's own settings wait for the next start
    QCOMPARE(hub.context.settings.autocj, QStringLiteral("0"));

    // Switching to CheckBox7 makes the next save write fdshb 1 and autohb 0 along with the typed
    // days and the picked date.
    d.CheckBox7->click();
    d.Edit1->setText(QStringLiteral("12"));
    d.DateTimePicker13->setDate(QDate(2027, 1, 5));
    d.Button1->click();
    QCOMPARE(hub.prompter.shown.size(), 2);
    QCOMPARE(ini.read(Section, QStringLiteral("fdshb")), QStringLiteral("1"));
    QCOMPARE(ini.read(Section, QStringLiteral("autohb")), QStringLiteral("0"));
    QCOMPARE(ini.read(Section, QStringLiteral("fdatelong")), QStringLiteral("12"));
    QCOMPARE(ini.read(Section, QStringLiteral("fdate")), QStringLiteral("2027-01-05"));
}

void TestSysSet::secondSaveKeepsTheFirst_data()
{
    QTest::addColumn<int>("box"); // CheckBoxN ticked in the first save
    QTest::addColumn<QString>("key");
    for (const auto &f : hubsettingsfile::Flags)
        QTest::newRow(f.key) << f.checkBox << QString::fromLatin1(f.key);
}

void TestSysSet::secondSaveKeepsTheFirst()
{
    // Each opening is a new dialog, as 系统设置 makes it.
    QFETCH(int, box);
    QFETCH(QString, key);
    // fcz1 is ticked when absent, so fcz1 and fcz2 are given 0 and the row's single click ticks
    // rather than unticks their boxes.
    Hub hub(iniOf({QStringLiteral("fcz1=0"), QStringLiteral("fcz2=0"), QStringLiteral("fdate=2026-12-20")}));
    // Finds this row's FlagKey; its field is a pointer to the HubSettings member, read through .*
    // below.
    const auto flag = std::find_if(hubsettingsfile::Flags.cbegin(), hubsettingsfile::Flags.cend(),
                                   [&](const hubsettingsfile::FlagKey &f) { return key == QLatin1String(f.key); });
    QVERIFY(flag != hubsettingsfile::Flags.cend());
    const QString atStart = hub.context.settings.*flag->field;
    {
        Tfmsysset first(hub.context);
        first.show();
        first.checkBox(box)->click();
        first.DateTimePicker2->setTime(QTime(21, 0));
        first.Button1->click();
    }
    const IniFile ini(hub.context.iniPath);
    QCOMPARE(ini.read(Section, key), QStringLiteral("1"));
    {
        Tfmsysset second(hub.context);
        second.show();
        // The new dialog shows the tick and 21:00 from the first save although the context still
        // holds 22:00:00.
        QVERIFY(second.checkBox(box)->isChecked());
        QCOMPARE(second.DateTimePicker2->time(), QTime(21, 0));
        second.DateTimePicker6->setTime(QTime(23, 0));
        second.Button1->click();
    }
    QCOMPARE(hub.prompter.shown.size(), 2);
    // The second save, which changed only wbxbtime, keeps the first save's values.
    QCOMPARE(ini.read(Section, key), QStringLiteral("1"));
    QCOMPARE(ini.read(Section, QStringLiteral("zbxbtime")), QStringLiteral("21:00:00"));
    QCOMPARE(ini.read(Section, QStringLiteral("wbxbtime")), QStringLiteral("23:00:00"));
    // the collector works on with what it started with
    QCOMPARE(hub.context.settings.*flag->field, atStart);
    QCOMPARE(hub.context.settings.zbxbtime, QStringLiteral("22:00:00"));
}

void TestSysSet::refusedOrNotWritten_data()
{
    QTest::addColumn<QString>("ftqxd");
    QTest::addColumn<bool>("everyNDays");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("unwritable"); // why connect.ini cannot take the save, "" when it can
    QTest::addColumn<QString>("refusal");

    const QString minutes = QStringLiteral("技师可提前下钟的分钟数必须是0到999999999之间的整数（至多9位数字），请重新输入");
    const QString length = QStringLiteral("固定换班的天数必须是1到999999999之间的整数（至多9位数字），请重新输入");
    QTest::newRow("minutes empty") << "" << false << "7" << "" << minutes;
    QTest::newRow("minutes not a number") << "5x" << false << "7" << "" << minutes;
    // 23 digits overflow the nine allowed, so the save is refused.
    QTest::newRow("minutes too many for the box") << QString(23, QLatin1Char('9')) << false << "7" << "" << minutes;
    QTest::newRow("days too many for the box") << "0" << true << QString(10, QLatin1Char('9')) << "" << length;
    QTest::newRow("no days with its swap ticked") << "0" << true << "" << "" << length;
    QTest::newRow("zero days with its swap ticked") << "0" << true << "0" << "" << length;
    // The days edit is checked only while CheckBox7 is ticked: left empty otherwise, it is passed
    // over and fdatelong keeps 5.
    QTest::newRow("no days, swap not ticked: saved") << "0" << false << "" << "" << "";
    QTest::newRow("file cannot be written") << "0" << false << "7" << "no folder" << "";
    QTest::newRow("full disk") << "0" << false << "7" << "full disk" << "";
    QTest::newRow("full disk, the file written in place") << "0" << false << "7" << "full disk, in place" << "";
}

void TestSysSet::refusedOrNotWritten()
{
    QFETCH(QString, ftqxd);
    QFETCH(bool, everyNDays);
    QFETCH(QString, days);
    QFETCH(QString, unwritable);
    QFETCH(QString, refusal);
    Hub hub(iniOf({QStringLiteral("fdatelong=5")}));
    QString error;
    FullDisk disk;
    if (unwritable == QLatin1String("no folder")) {
        // An iniPath inside a folder that does not exist makes the save fail with a folder
        // message.
        hub.context.iniPath = hub.dir.filePath(QStringLiteral("gone/connect.ini"));
        error = QStringLiteral("文件夹 %1 不存在").arg(hub.dir.filePath(QStringLiteral("gone")));
    } else if (!unwritable.isEmpty()) {
        if (!disk.isMounted())
            QSKIP("a full disk takes the superuser to mount");
        // nearly a page: the save needs another, which the disk does not have
        QByteArray text = fileBytes(hub.context.iniPath) + "; ";
        // Pads with dashes so the text ends at 4092 bytes whatever its starting length: after "; "
        // the size is n, 4090 - n dashes bring it to 4090, and the CRLF to 4092.
        text += QByteArray(4090 - text.size(), '-') + "\r\n";
        hub.context.iniPath = disk.filePath(QStringLiteral("connect.ini"));
        QFile f(hub.context.iniPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        QVERIFY(disk.fill());
        error = QStringLiteral("磁盘已满，文件未改变");
    }
    const QByteArray before = fileBytes(hub.context.iniPath);
    Tfmsysset d(hub.context);
    d.show();
    if (everyNDays)
        d.CheckBox7->click();
    d.Edit1->setText(days);
    d.Edit2->setText(ftqxd);
    {
        // The AsPlainUser exists only for the "in place" row and is destroyed when this block
        // closes, right after the click and before any check.
        std::optional<AsPlainUser> plain;
        if (unwritable.endsWith(QLatin1String("in place")))
            plain.emplace(QStringList{hub.context.iniPath});
        d.Button1->click();
    }

    // A refusal or a write failure leaves the file's bytes unchanged and the dialog open.
    if (!refusal.isEmpty() || !unwritable.isEmpty()) {
        QCOMPARE(fileBytes(hub.context.iniPath), before);
        QVERIFY(d.isVisible());
    }
    if (!refusal.isEmpty()) {
        QCOMPARE(hub.prompter.shown.size(), 1);
        QCOMPARE(hub.prompter.shown.first().text, refusal);
        QCOMPARE(hub.prompter.shown.first().icon, Prompter::Icon::Warning);
    } else if (!unwritable.isEmpty()) {
        // The error names the file's path and the reason set above for that row.
        QCOMPARE(hub.prompter.errors, QStringList{QStringLiteral("自动采集和圈牌设置未保存。无法写入配置文件 %1：%2").arg(hub.context.iniPath, error)});
        QVERIFY(hub.prompter.shown.isEmpty()); // no success claimed
    } else {
        QCOMPARE(hub.prompter.shown.last().text, QStringLiteral("数据保存成功,配置将在系统下次启动后生效"));
        // With CheckBox7 unticked the empty days edit is not saved, so fdatelong keeps the file's
        // 5.
        QCOMPARE(IniFile(hub.context.iniPath).read(Section, QStringLiteral("fdatelong")), QStringLiteral("5"));
    }
}

void TestSysSet::digitsOnly()
{
    Hub hub(iniOf({}));
    Tfmsysset d(hub.context);
    d.show();
    for (QLineEdit *box : {d.Edit1, d.Edit2}) {
        box->clear();
        // Typing lets only digits through: "1a.-2" leaves "12", and editing keys such as Backspace
        // still act.
        QTest::keyClicks(box, QStringLiteral("1a.-2"));
        QCOMPARE(box->text(), QStringLiteral("12"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("1"));
    }
}

namespace {

// The dialog as an operator without a mouse meets it: shown, active, the focus in one number.
QLineEdit *focusIn(Tfmsysset &d, const QString &box)
{
    d.show();
    d.activateWindow();
    // hasFocus() is true only in the active window, so activation is awaited; either failure
    // returns nullptr, which callers check with QVERIFY.
    if (!QTest::qWaitForWindowActive(&d))
        return nullptr;
    QLineEdit *edit = box == QLatin1String("Edit1") ? d.Edit1 : d.Edit2;
    edit->setFocus();
    return edit->hasFocus() ? edit : nullptr;
}

} // namespace

// Only characters are filtered: the keys that leave the box, close the dialog or save it reach
// the dialog from either number.
void TestSysSet::keyboardAlone_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("then"); // the control with the focus, "closed" or "saved"

    for (const QString box : {QStringLiteral("Edit2"), QStringLiteral("Edit1")}) {
        // Tab order around each edit: Edit2 sits between CheckBox2 and CheckBox5, Edit1 between
        // CheckBox7 and DateTimePicker13.
        const QString next = box == QLatin1String("Edit2") ? QStringLiteral("CheckBox5") : QStringLiteral("DateTimePicker13");
        const QString previous = box == QLatin1String("Edit2") ? QStringLiteral("CheckBox2") : QStringLiteral("CheckBox7");
        const QByteArray b = box.toLatin1();
        QTest::newRow(QByteArray(b + " Tab").constData()) << box << int(Qt::Key_Tab) << int(Qt::NoModifier) << next;
        QTest::newRow(QByteArray(b + " Shift+Tab").constData()) << box << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << previous;
        QTest::newRow(QByteArray(b + " Esc").constData()) << box << int(Qt::Key_Escape) << int(Qt::NoModifier) << "closed";
        QTest::newRow(QByteArray(b + " Enter").constData()) << box << int(Qt::Key_Return) << int(Qt::NoModifier) << "saved";
        QTest::newRow(QByteArray(b + " keypad Enter").constData()) << box << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "saved";
    }
}

void TestSysSet::keyboardAlone()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, then);
    // fdshb=1 ticks CheckBox7, keeping Edit1 enabled so it can take focus and its value is saved.
    Hub hub(iniOf({QStringLiteral("fdshb=1"), QStringLiteral("fdatelong=5"), QStringLiteral("ftqxd=0")}));
    Tfmsysset d(hub.context);
    QLineEdit *edit = focusIn(d, box);
    QVERIFY(edit);
    QTest::keyClick(edit, Qt::Key_End);
    // Appends a 2 at the end: Edit2's 0 becomes 02 and Edit1's 5 becomes 52.
    QTest::keyClicks(edit, QStringLiteral("2"));

    QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const IniFile ini(hub.context.iniPath);
    if (then == QLatin1String("closed")) {
        QVERIFY(!d.isVisible());
        // Esc rejects the dialog without saving or showing anything.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(hub.prompter.shown.isEmpty());
        QCOMPARE(ini.read(Section, QStringLiteral("ftqxd")), QStringLiteral("0")); // nothing saved
    } else if (then == QLatin1String("saved")) {
        // 保存: the dialog stays open and says so
        QVERIFY(d.isVisible());
        QCOMPARE(hub.prompter.shown.size(), 1);
        QCOMPARE(hub.prompter.shown.first().text, QStringLiteral("数据保存成功,配置将在系统下次启动后生效"));
        // The value is written as typed, leading zero and all: "02".
        QCOMPARE(ini.read(Section, QStringLiteral("ftqxd")), box == QLatin1String("Edit2") ? QStringLiteral("02") : QStringLiteral("0"));
        QCOMPARE(ini.read(Section, QStringLiteral("fdatelong")), box == QLatin1String("Edit1") ? QStringLiteral("52") : QStringLiteral("5"));
    } else {
        QVERIFY(d.isVisible());
        QVERIFY(!edit->hasFocus());
        // Tab and Shift+Tab take the focus from the edit to the neighbour named in the row.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), then);
        QVERIFY(hub.prompter.shown.isEmpty());
    }
}

// Ctrl+V takes a number of digits; a pasted text with anything else in it is refused whole, and
// the box keeps what it held (a pasted "12.5" must not become 125).
void TestSysSet::pastedNumbers_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("then");

    for (const QString box : {QStringLiteral("Edit2"), QStringLiteral("Edit1")}) {
        const QByteArray b = box.toLatin1();
        // Each box holds 3 with the cursor at its end: pasting 30 gives 330, and a refused paste
        // leaves 3.
        QTest::newRow(QByteArray(b + " digits").constData()) << box << "30" << "330";
        QTest::newRow(QByteArray(b + " a decimal").constData()) << box << "12.5" << "3";
        QTest::newRow(QByteArray(b + " with its unit").constData()) << box << "30分钟" << "3";
        QTest::newRow(QByteArray(b + " a minus").constData()) << box << "-5" << "3";
        // 23 digits pass the paste filter, which checks only for digits, though the save allows at
        // most nine.
        QTest::newRow(QByteArray(b + " 23 nines").constData()) << box << QString(23, QLatin1Char('9')) << "3" + QString(23, QLatin1Char('9'));
    }
}

void TestSysSet::pastedNumbers()
{
    QFETCH(QString, box);
    QFETCH(QString, clipboard);
    QFETCH(QString, then);
    // fdshb=1 keeps Edit1 enabled and makes its days checked on save.
    Hub hub(iniOf({QStringLiteral("fdshb=1"), QStringLiteral("fdatelong=3"), QStringLiteral("ftqxd=3")}));
    Tfmsysset d(hub.context);
    QLineEdit *edit = focusIn(d, box);
    QVERIFY(edit);
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), then);
    QVERIFY(edit->hasFocus());
    // Only the 23-nine row gives more than nine characters; Return saves, the save is refused and
    // the file keeps 3.
    if (then.size() > 9) {
        // the box takes them, 保存 says what it takes
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(hub.prompter.shown.size(), 1);
        QVERIFY2(hub.prompter.shown.first().text.contains(QStringLiteral("999999999之间的整数")),
                 qPrintable(hub.prompter.shown.first().text));
        QCOMPARE(IniFile(hub.context.iniPath).read(Section, box == QLatin1String("Edit2") ? QStringLiteral("ftqxd")
                                                                                           : QStringLiteral("fdatelong")),
                 QStringLiteral("3"));
    }
}

// Widgets and the clipboard need a full QApplication.
QTEST_MAIN(TestSysSet)
#include "tst_sysset.moc"
