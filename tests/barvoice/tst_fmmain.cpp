#include "frmmain.h"
#include "scriptedPrompter.h"
#include "recordingVoice.h"
#include "testDb.h"

#include <QAction>
#include <QGroupBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QStringList captions(const QTableView *grid)
{
    QStringList shown;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (!grid->isColumnHidden(c))
            shown.append(grid->model()->headerData(c, Qt::Horizontal).toString());
    }
    return shown;
}

} // namespace

// The bar counter's window on the offscreen platform.
class TestFmmain : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }

    void withoutTheDatabaseTheProgramEnds()
    {
        QTemporaryDir dir;
        const IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
        ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"),
                  QStringLiteral("Provider=SQLite;Data Source=missing.db"));
        ScriptedPrompter prompter;
        Tfmmain fmmain(prompter, ini, std::make_unique<RecordingVoice>());

        QVERIFY(!fmmain.FormCreate());
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown.first().caption, QStringLiteral("系统提示"));
        QCOMPARE(prompter.shown.first().text, QStringLiteral("连接数据库失败，请检查连接配置！"));
        QCOMPARE(prompter.shown.first().icon, Prompter::Icon::Critical);
        QCOMPARE(prompter.shown.first().buttons, Prompter::Buttons::OkCancel);
    }

    void aWaiterConfirmsARequestByDoubleClick()
    {
        TestDb t(true);
        const IniFile ini(t.dir() + QStringLiteral("/connect.ini"));
        ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), t.connectString());
        ScriptedPrompter prompter;
        Tfmmain fmmain(prompter, ini, std::make_unique<RecordingVoice>());
        QVERIFY(fmmain.FormCreate());
        QVERIFY(fmmain.Timer1->isActive());
        QCOMPARE(fmmain.Timer1->interval(), 3000);
        fmmain.Timer1->stop();  // the test ticks itself
        fmmain.resize(1200, 800);
        fmmain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fmmain));

        QCOMPARE(fmmain.windowTitle(), QStringLiteral("水吧台语音"));
        QCOMPARE(fmmain.Panel1->title(), QStringLiteral("商品请求"));
        QCOMPARE(fmmain.Panel2->title(), QStringLiteral("小项请求"));
        QCOMPARE(fmmain.Panel3->title(), QStringLiteral("全部请求"));
        QCOMPARE(captions(fmmain.DBGrid1), QStringList({QStringLiteral("编号"), QStringLiteral("房间编号"),
                                                        QStringLiteral("下单员"), QStringLiteral("商品名称"),
                                                        QStringLiteral("数量"), QStringLiteral("语音"),
                                                        QStringLiteral("服务员确认"), QStringLiteral("时间")}));

        t.db().ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fsender, fshuiname, fcount, ftext, fdatetime, fstate)"
                                      " values (?, ?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("101"), QString(), QString(), QString(),
                        QStringLiteral("101号房，第5号座位需要服务"), t.db().dialect().dateTimeValue(t.clock().now()),
                        QStringLiteral("未确定")});
        fmmain.Timer1Timer();
        QVERIFY(fmmain.Timer1->isActive());
        fmmain.Timer1->stop();
        QCOMPARE(fmmain.DBGrid1->model()->rowCount(), 1);
        // The small-item list keeps the spoken text out of sight.
        QCOMPARE(captions(fmmain.DBGrid2), QStringList({QStringLiteral("编号"), QStringLiteral("房间编号"),
                                                        QStringLiteral("商品名称"), QStringLiteral("数量"),
                                                        QStringLiteral("时间"), QStringLiteral("服务员确认")}));
        QCOMPARE(fmmain.DBGrid2->model()->data(fmmain.DBGrid2->model()->index(0, 1)).toString(), QStringLiteral("101"));

        const QRect cell = fmmain.DBGrid1->visualRect(fmmain.DBGrid1->model()->index(0, 1));
        // The press of the double-click, then the double-click itself.
        QTest::mouseClick(fmmain.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(fmmain.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(t.db().GetSqlValue(QStringLiteral("select fstate from zy_jshuiyy")), QStringLiteral("已确定"));

        fmmain.Timer1Timer();
        QCOMPARE(fmmain.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(fmmain.DBGrid2->model()->rowCount(), 0);
        QCOMPARE(fmmain.DBGrid3->model()->rowCount(), 0);

        fmmain.N2->trigger();
        QVERIFY(!fmmain.Panel3->isVisible());
        fmmain.N1->trigger();
        QVERIFY(fmmain.Panel3->isVisible());
        QVERIFY(prompter.errors.isEmpty());
    }

    void aFailingCleanUpIsShownAndTheTimerGoesOn()
    {
        TestDb t(true);
        const IniFile ini(t.dir() + QStringLiteral("/connect.ini"));
        ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), t.connectString());
        ScriptedPrompter prompter;
        Tfmmain fmmain(prompter, ini, std::make_unique<RecordingVoice>());
        QVERIFY(fmmain.FormCreate());
        fmmain.Timer1->stop();

        t.db().ExecSql(QStringLiteral("drop table zy_jshuiyy"));
        fmmain.Timer1Timer();
        QCOMPARE(prompter.errors.size(), 1);
        QVERIFY(fmmain.Timer1->isActive());
    }
};

QTEST_MAIN(TestFmmain)
#include "tst_fmmain.moc"
