#include "frmCallAlert.h"
#include "lineBoxProcess.h"
#include "scriptedPrompter.h"
#include "testDb.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Hidden into the tray, or minimized where there is no tray: out of the desk's way.
bool outOfSight(const QWidget &w)
{
    return !w.isVisible() || w.isMinimized();
}

QList<QMessageBox *> boxesInSight()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes.append(box);
    return boxes;
}

} // namespace

// The alert window on the workstation's screen, with a line box of its own.
class TestFrmCallAlert : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void controls();
    void aMembersCallThroughTheLineBox();
    void typingANumber();
    void hidingAndShowing();
    void aFailedLookupShowsWhy();
    void startUpWithoutDatabaseEnds();
    void aServerThatDoesNotAnswer();

private:
    // A window started on the test's club database; the box must run before.
    std::unique_ptr<TfrmCallAlert> startedWindow(TestDb &db, ScriptedPrompter &prompter);
    // The desk's workstation: a club database, the line box on the line, the window started.
    struct Desk
    {
        TestDb db;
        LineBoxProcess box;
        ScriptedPrompter prompter;
        std::unique_ptr<TfrmCallAlert> w;
    };
    bool started(Desk &desk);
    QTemporaryDir m_dir;
};

void TestFrmCallAlert::init()
{
    CLUB_REQUIRE_ENGINE();
}

std::unique_ptr<TfrmCallAlert> TestFrmCallAlert::startedWindow(TestDb &db, ScriptedPrompter &prompter)
{
    IniFile ini(m_dir.filePath(QStringLiteral("connect.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), db.connectString());
    auto w = std::make_unique<TfrmCallAlert>(nullptr, &prompter);
    if (!w->FormCreate(ini))
        return nullptr;
    w->show();
    return w;
}

bool TestFrmCallAlert::started(Desk &desk)
{
    if (!desk.box.start())
        return false;
    desk.w = startedWindow(desk.db, desk.prompter);
    return desk.w != nullptr;
}

void TestFrmCallAlert::controls()
{
    ScriptedPrompter prompter;
    TfrmCallAlert w(nullptr, &prompter);
    QCOMPARE(w.windowTitle(), QStringLiteral("会员来电提醒"));
    QCOMPARE(w.size(), QSize(677, 477));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));

    QCOMPARE(w.btnOpen->text(), QStringLiteral("打开设备"));
    QCOMPARE(w.btnClose->text(), QStringLiteral("关闭设备"));
    QCOMPARE(w.btnExit->text(), QStringLiteral("隐藏程序"));
    QCOMPARE(w.Label1->text(), QStringLiteral("来电号码："));
    QCOMPARE(w.Label2->text(), QStringLiteral("会员姓名："));
    QCOMPARE(w.Label3->text(), QStringLiteral("会员类型："));
    QCOMPARE(w.GroupBox1->title(), QStringLiteral("会员消费习惯"));
    QCOMPARE(w.RzStatusPane1->text(), QStringLiteral("设备状态："));
    for (QLineEdit *edit : {w.Edit1, w.Edit2, w.Edit3}) {
        QVERIFY(edit->font().bold());
        QCOMPARE(edit->font().pixelSize(), 16);
    }
    QVERIFY(w.Memo1->font().bold());
    QCOMPARE(w.Memo1->font().pixelSize(), 19);

    QCOMPARE(w.PopupMenu1->actions(), (QList<QAction *>{w.N1, w.N4, w.N2, w.N3}));
    QCOMPARE(w.N1->text(), QStringLiteral("显示主界面"));
    QCOMPARE(w.N4->text(), QStringLiteral("隐藏主界面"));
    QVERIFY(w.N2->isSeparator());
    QCOMPARE(w.N3->text(), QStringLiteral("退出来显"));
    QCOMPARE(w.RzTrayIcon1->contextMenu(), w.PopupMenu1);
    QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("Edit1")) == w.Edit1);
}

void TestFrmCallAlert::aMembersCallThroughTheLineBox()
{
    Desk desk;
    QVERIFY(started(desk));
    auto &[db, box, prompter, w] = desk;
    QCOMPARE(w->RzStatusPane2->text(), QStringLiteral("1（设备已打开）"));
    w->hideWindow();
    QVERIFY(outOfSight(*w));

    QCOMPARE(box.send({QStringLiteral("ring")}), 0);
    QTRY_COMPARE(w->RzStatusPane2->text(), QStringLiteral("振铃"));
    // The key apart from the count of the call's key presses.
    QCOMPARE(box.send({QStringLiteral("key"), QStringLiteral("5")}), 0);
    QTRY_COMPARE(w->RzStatusPane2->text(), QStringLiteral("用户按了5键（第1次按键）"));
    QCOMPARE(box.send({QStringLiteral("key"), QStringLiteral("1")}), 0);
    QTRY_COMPARE(w->RzStatusPane2->text(), QStringLiteral("用户按了1键（第2次按键）"));
    QCOMPARE(box.send({QStringLiteral("number"), QStringLiteral("38001380"), QStringLiteral("2026-12-12 14:00:00")}), 0);
    QTRY_COMPARE(w->RzStatusPane2->text(), QStringLiteral("来电号码：38001380 来电时间：2026-12-12 14:00:00"));
    QCOMPARE(w->Edit1->text(), QStringLiteral("38001380"));
    QTRY_COMPARE(w->Edit2->text(), QStringLiteral("张先生"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("金卡"));
    QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("喜欢力度大，常点12号"));
    QVERIFY(!outOfSight(*w));

    QCOMPARE(box.send({QStringLiteral("hangup")}), 0);
    QTRY_COMPARE(w->RzStatusPane2->text(), QStringLiteral("挂机"));
    QVERIFY(outOfSight(*w));
    // The boxes keep the last member until the next call.
    QCOMPARE(w->Edit2->text(), QStringLiteral("张先生"));

    // The same caller again is put in front again.
    QCOMPARE(box.send({QStringLiteral("call"), QStringLiteral("38001380")}), 0);
    QTRY_VERIFY(w->RzStatusPane2->text().startsWith(QStringLiteral("来电号码：38001380 来电时间：")));
    QTRY_VERIFY(!outOfSight(*w));

    // The box pulled out.
    box.stop();
    QTRY_COMPARE(w->RzStatusPane2->text(), QStringLiteral("设备已拔出"));
    QVERIFY(prompter.shown.isEmpty());
    QVERIFY(prompter.errors.isEmpty());
}

void TestFrmCallAlert::typingANumber()
{
    TestDb db;
    LineBoxProcess box; // none runs: the status shows the box's failure
    ScriptedPrompter prompter;
    auto w = startedWindow(db, prompter);
    QVERIFY(w);
    QCOMPARE(w->RzStatusPane2->text(), QStringLiteral("-1（未找到来电盒）"));

    QTest::keyClicks(w->Edit1, QStringLiteral("13900139002"));
    QTRY_COMPARE(w->Edit2->text(), QStringLiteral("李女士"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("银卡"));
    QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("喜欢绿茶"));
    w->Edit1->clear();
    QCOMPARE(w->Edit2->text(), QString());
    QCOMPARE(w->Memo1->toPlainText(), QString());
    QTest::keyClicks(w->Edit1, QStringLiteral("138'%"));
    QTRY_COMPARE(w->Edit2->text(), QString());
    QVERIFY(prompter.errors.isEmpty());
}

void TestFrmCallAlert::hidingAndShowing()
{
    TestDb db;
    LineBoxProcess box;
    ScriptedPrompter prompter;
    auto w = startedWindow(db, prompter);
    QVERIFY(w);
    QVERIFY(!outOfSight(*w));
    w->btnExit->click();
    QVERIFY(outOfSight(*w));
    w->N1->trigger();
    QVERIFY(!outOfSight(*w));
    w->N4->trigger();
    QVERIFY(outOfSight(*w));
    w->N1->trigger();
    QVERIFY(!outOfSight(*w));
    // Opened again, the box's answer is shown again.
    QVERIFY(box.start());
    w->btnOpen->click();
    QCOMPARE(w->RzStatusPane2->text(), QStringLiteral("1（设备已打开）"));
    prompter.answers = {Prompter::Answer::Ok};
    w->btnClose->click();
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown.first().text, QStringLiteral("关闭设备将停止自动显示会员信息，您确定要退出系统吗？"));
    QCOMPARE(w->RzStatusPane2->text(), QStringLiteral("设备已关闭"));
    QVERIFY(!outOfSight(*w)); // the program goes on
}

// A call whose member cannot be looked up raises no box: the member boxes say so instead of
// keeping the previous caller, the window comes forward, and the status bar says why at its right.
void TestFrmCallAlert::aFailedLookupShowsWhy()
{
    Desk desk;
    QVERIFY(started(desk));
    auto &[db, box, prompter, w] = desk;
    QCOMPARE(box.send({QStringLiteral("call"), QStringLiteral("13900139002")}), 0);
    QTRY_COMPARE(w->Edit2->text(), QStringLiteral("李女士"));
    QCOMPARE(box.send({QStringLiteral("hangup")}), 0);
    QTRY_VERIFY(outOfSight(*w));

    db.db().ExecSql(QStringLiteral("alter table zy_hyxx rename to zy_hyxx_away"));
    QCOMPARE(box.send({QStringLiteral("number"), QStringLiteral("38001380"), QStringLiteral("2026-12-12 14:00:00")}), 0);
    QTRY_VERIFY(w->RzStatusPane3->text().endsWith(QStringLiteral(" 查询会员失败")));
    QCOMPARE(w->RzStatusPane2->text(), QStringLiteral("来电号码：38001380 来电时间：2026-12-12 14:00:00"));
    QCOMPARE(w->Edit1->text(), QStringLiteral("38001380"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("会员查询失败"));
    QCOMPARE(w->Edit3->text(), QString());
    QVERIFY2(w->Memo1->toPlainText().startsWith(QStringLiteral("来电号码 38001380 的会员无法查询：数据库出错")),
             qPrintable(w->Memo1->toPlainText()));
    QVERIFY(!outOfSight(*w));
    QVERIFY(prompter.shown.isEmpty());
    QVERIFY(prompter.errors.isEmpty());

    QCOMPARE(box.send({QStringLiteral("hangup")}), 0);
    QTRY_VERIFY(outOfSight(*w));

    // The database answers again: the next member shows, and the status bar no longer says
    // that looking up members fails.
    db.db().ExecSql(QStringLiteral("alter table zy_hyxx_away rename to zy_hyxx"));
    QCOMPARE(box.send({QStringLiteral("call"), QStringLiteral("13900139002")}), 0);
    QTRY_COMPARE(w->Edit2->text(), QStringLiteral("李女士"));
    QTRY_VERIFY2(w->RzStatusPane3->text().endsWith(QStringLiteral(" 查询会员已恢复正常")), qPrintable(w->RzStatusPane3->text()));
}

void TestFrmCallAlert::startUpWithoutDatabaseEnds()
{
    LineBoxProcess box;
    QVERIFY(box.start());
    ScriptedPrompter prompter;
    IniFile ini(m_dir.filePath(QStringLiteral("broken.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), QStringLiteral("Provider=SQLite;Data Source=nowhere.db"));
    TfrmCallAlert w(nullptr, &prompter);
    QVERIFY(!w.FormCreate(ini));
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown.first().text, QStringLiteral("连接数据库失败，请检查连接配置！"));
    QCOMPARE(w.RzStatusPane2->text(), QString()); // the box was not opened
}

// The club's database server switched off on the network: it takes the connection and never
// answers. A call shows its number at once; typing a number keeps the keyboard in the number box
// and brings one error box, not one per digit.
void TestFrmCallAlert::aServerThatDoesNotAnswer()
{
    Desk desk;
    QVERIFY(started(desk));
    auto &[db, box, prompter, w] = desk;
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionSpec spec = ConnectionSpec::parse(QStringLiteral("Provider=MariaDB;Server=127.0.0.1;Database=club;User ID=desk"), {}, {});
    spec.port = silent.serverPort();
    w->core().lookUpIn(spec);
    w->hideWindow();

    QCOMPARE(box.send({QStringLiteral("number"), QStringLiteral("38001380"), QStringLiteral("2026-12-12 14:00:00")}), 0);
    QTRY_COMPARE(w->Edit1->text(), QStringLiteral("38001380"));
    // shown while the lookup still waits for the server
    QCOMPARE(w->Edit2->text(), QStringLiteral("正在查询会员…"));
    QCOMPARE(w->Edit3->text(), QString());
    QCOMPARE(w->RzStatusPane2->text(), QStringLiteral("来电号码：38001380 来电时间：2026-12-12 14:00:00"));
    QTRY_COMPARE_WITH_TIMEOUT(w->Edit2->text(), QStringLiteral("会员查询失败"), 30000);
    QVERIFY(!outOfSight(*w));
    QTRY_VERIFY(w->RzStatusPane3->text().endsWith(QStringLiteral(" 查询会员失败")));
    QVERIFY(boxesInSight().isEmpty());

    w->Edit1->clear();
    w->activateWindow();
    w->Edit1->setFocus();
    QTest::keyClicks(w->Edit1, QStringLiteral("13800138001"));
    QTRY_VERIFY_WITH_TIMEOUT(w->Memo1->toPlainText().contains(QStringLiteral("13800138001")), 30000);
    QCOMPARE(w->Edit2->text(), QStringLiteral("会员查询失败"));
    QTRY_COMPARE(boxesInSight().size(), 1);
    QCOMPARE(boxesInSight().first()->text().left(7), QStringLiteral("查询会员失败："));
    // the desk types on into the number box
    QCOMPARE(QApplication::focusWidget(), w->Edit1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
    QCOMPARE(w->Edit1->text(), QStringLiteral("138001380012"));

    // Put away, the box stays away while the database still does not answer.
    boxesInSight().first()->close();
    QTRY_VERIFY_WITH_TIMEOUT(w->Memo1->toPlainText().contains(QStringLiteral("138001380012")), 30000);
    QCoreApplication::processEvents();
    QVERIFY(boxesInSight().isEmpty());
    QVERIFY(prompter.shown.isEmpty());
    QVERIFY(prompter.errors.isEmpty());
}

QTEST_MAIN(TestFrmCallAlert)
#include "tst_frmcallalert.moc"
