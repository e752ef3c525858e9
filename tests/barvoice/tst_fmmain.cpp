#include "asPlainUser.h"
#include "frmmain.h"
#include "messageBoxPrompter.h"
#include "scriptedPrompter.h"
#include "recordingVoice.h"
#include "testDb.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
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

// One request of room 101 for something that is no goods, made `minutesAgo` before now.
void insertRequest(ClubDb &db, TestDb &t, const QString &ftext, int minutesAgo)
{
    db.ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fsender, fshuiname, fcount, ftext, fdatetime, fstate)"
                              " values (?, ?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("101"), QString(), QString(), QString(), ftext,
                db.dialect().dateTimeValue(t.clock().now().addSecs(-60 * minutesAgo)), QStringLiteral("未确定")});
}

// connect.ini beside the test's club database, naming it.
IniFile iniFor(TestDb &t)
{
    const IniFile ini(t.dir() + QStringLiteral("/connect.ini"));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), t.connectString());
    return ini;
}

// Started, its timer stopped (the test ticks itself), shown at the size of a bar's screen.
bool startShown(Tfmmain &fmmain, const QSize &size)
{
    if (!fmmain.FormCreate())
        return false;
    fmmain.Timer1->stop();
    fmmain.resize(size);
    fmmain.show();
    return QTest::qWaitForWindowExposed(&fmmain);
}

// One tick of the bar, its timer stopped again (the test ticks itself).
void refresh(Tfmmain &fmmain)
{
    fmmain.Timer1Timer();
    fmmain.Timer1->stop();
}

// The bar's window over forty requests of rooms 201 to 240, more than any list shows at once,
// on a screen of 1024 by 768 and refreshed once.
struct FortyRequests
{
    TestDb t{true};
    ScriptedPrompter prompter;
    std::unique_ptr<Tfmmain> fmmain;

    bool start()
    {
        for (int minutes = 40; minutes > 0; --minutes)
            insertRequest(t.db(), t, QStringLiteral("%1号房，第1号座位需要服务").arg(200 + minutes), minutes);
        fmmain = std::make_unique<Tfmmain>(prompter, iniFor(t), std::make_unique<RecordingVoice>());
        if (!startShown(*fmmain, {1024, 768}))
            return false;
        refresh(*fmmain);
        return true;
    }
};

qint64 pickedFid(const QTableView *grid, const RequestList &list)
{
    const QModelIndexList rows = grid->selectionModel()->selectedRows();
    return rows.size() == 1 ? list.fidAt(rows.first().row()) : 0;
}

// The press of a double-click, then the double-click itself, on a row of a grid.
void doubleClickRow(QTableView *grid, int row)
{
    const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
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
        // The reason, in the bar's words, under the message.
        QVERIFY(!prompter.shown.first().detail.isEmpty());
        QVERIFY(!prompter.shown.first().detail.contains(QStringLiteral("Provider")));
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
        // The small-item list shows the request itself too: a seat call names no goods.
        QCOMPARE(captions(fmmain.DBGrid2), QStringList({QStringLiteral("编号"), QStringLiteral("房间编号"),
                                                        QStringLiteral("商品名称"), QStringLiteral("数量"),
                                                        QStringLiteral("时间"), QStringLiteral("服务员确认"),
                                                        QStringLiteral("语音")}));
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

    // The waiter picks the second request; a new one comes in from boardhub before the next
    // refresh. The picked request stays picked, its whole text readable, and the double-click
    // on it confirms that one.
    void aPickedRequestStaysPickedAcrossTheRefresh()
    {
        TestDb t(true);
        ScriptedPrompter prompter;
        Tfmmain fmmain(prompter, iniFor(t), std::make_unique<RecordingVoice>());
        QVERIFY(startShown(fmmain, {1600, 900}));

        insertRequest(t.db(), t, QStringLiteral("201号房，第5号座位需要服务"), 3);
        insertRequest(t.db(), t, QStringLiteral("202号房，第1号座位需要服务"), 2);
        fmmain.Timer1Timer();
        fmmain.Timer1->stop();
        QTableView *grid = fmmain.DBGrid1;
        RequestList &goods = fmmain.counter()->goods();
        QCOMPARE(goods.rowCount(), 2);
        QCOMPARE(pickedFid(grid, goods), goods.fidAt(0));  // a fresh list starts at its first row
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(goods.index(1, 1)).center());
        const qint64 picked = goods.fidAt(1);
        QCOMPARE(pickedFid(grid, goods), picked);

        {
            auto boardhub = ClubDb::open(t.connectString(), t.dir(), t.clock());
            insertRequest(*boardhub, t, QStringLiteral("203号房，第2号座位需要服务"), 1);
        }
        fmmain.Timer1Timer();
        fmmain.Timer1->stop();
        QCOMPARE(goods.rowCount(), 3);
        QCOMPARE(pickedFid(grid, goods), picked);
        QCOMPARE(goods.rowOf(picked), 2);

        // Every column shows all it holds; the spoken text takes the rest of the line.
        int widths = 0;
        for (int column = 0; column < goods.columnCount(); ++column) {
            QVERIFY2(grid->columnWidth(column) >= static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(column),
                     qPrintable(goods.headerData(column, Qt::Horizontal).toString()));
            widths += grid->columnWidth(column);
        }
        QCOMPARE(widths, grid->viewport()->width());
        const int text = goods.columnOf(QStringLiteral("ftext"));
        QCOMPARE(grid->model()->data(grid->model()->index(2, text)).toString(), QStringLiteral("201号房，第5号座位需要服务"));

        doubleClickRow(grid, grid->selectionModel()->selectedRows().first().row());
        QStringList confirmed;
        t.db().FillStringList(confirmed, QStringLiteral("select ftext from zy_jshuiyy where fstate = ?"), {QStringLiteral("已确定")});
        QCOMPARE(confirmed, QStringList{QStringLiteral("201号房，第5号座位需要服务")});

        // Gone from the list, the goods list goes back to its first row.
        fmmain.Timer1Timer();
        fmmain.Timer1->stop();
        QCOMPARE(goods.rowCount(), 2);
        QCOMPARE(pickedFid(grid, goods), goods.fidAt(0));
        QVERIFY(prompter.errors.isEmpty());
    }

    // The bar's screen is 1024 or 1366 pixels wide. Every list shows each request whole (its
    // text wrapped where the line is too short), 服务员确认 in sight, today's time without the
    // date, and the whole row in the tooltip.
    void everyRequestIsWholeOnTheBarsScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1366x768") << QSize(1366, 768);
    }
    void everyRequestIsWholeOnTheBarsScreen()
    {
        QFETCH(QSize, screen);
        TestDb t(true);
        // the program's clock: a request of today shows its time alone, also at midnight
        const QDateTime now = t.clock().now();
        const QStringList requests{
            QStringLiteral("208|8012|可乐|2|208号房需要可乐服务，请尽快送到，谢谢"),
            QStringLiteral("VIP818||||VIP818号房，第12号座位需要服务"),
            QStringLiteral("VIP806||VIP805换到VIP806|1|VIP805换到VIP806"),
            QStringLiteral("102|8012|会员杯|1|102号房需要1088号会员杯"),
        };
        for (const QString &r : requests) {
            const QStringList f = r.split(QLatin1Char('|'));
            t.db().ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fxdid, fshuiname, fcount, ftext, fdatetime, fstate)"
                                          " values (?, ?, ?, ?, ?, ?, ?)"),
                           {f.at(0), f.at(1), f.at(2), f.at(3), f.at(4), t.db().dialect().dateTimeValue(now),
                            QStringLiteral("未确定")});
        }
        ScriptedPrompter prompter;
        Tfmmain fmmain(prompter, iniFor(t), std::make_unique<RecordingVoice>(), &t.clock());
        QVERIFY(startShown(fmmain, screen));
        fmmain.Timer1Timer();
        fmmain.Timer1->stop();
        QTest::qWait(50);

        for (QTableView *grid : {fmmain.DBGrid1, fmmain.DBGrid2, fmmain.DBGrid3}) {
            auto *list = static_cast<RequestList *>(grid->model());
            const QString name = grid->objectName();
            QVERIFY2(list->rowCount() > 0, qPrintable(name));
            QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
            const int confirm = list->columnOf(QStringLiteral("fstate"));
            QVERIFY2(!grid->isColumnHidden(confirm)
                         && grid->columnViewportPosition(confirm) + grid->columnWidth(confirm) <= grid->viewport()->width(),
                     qPrintable(name));
            const int text = list->columnOf(QStringLiteral("ftext"));
            QVERIFY2(!grid->isColumnHidden(text), qPrintable(name));
            for (int column = 0; column < list->columnCount(); ++column) {
                if (column != text)
                    QVERIFY2(grid->columnWidth(column) >= static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(column),
                             qPrintable(name + QLatin1Char(' ') + list->headerData(column, Qt::Horizontal).toString()));
            }
            const QFontMetrics metrics(grid->font());
            for (int row = 0; row < list->rowCount(); ++row) {
                const QString request = list->data(list->index(row, text)).toString();
                // the cell's text margins, a few pixels each side
                const QRect needed = metrics.boundingRect(QRect(0, 0, grid->columnWidth(text) - 8, 10000),
                                                          Qt::TextWordWrap, request);
                QVERIFY2(needed.height() <= grid->rowHeight(row), qPrintable(name + QLatin1Char(' ') + request));
                QCOMPARE(list->data(list->index(row, list->columnOf(QStringLiteral("fdatetime")))).toString(),
                         now.toString(QStringLiteral("HH:mm:ss")));
                const QString tip = list->data(list->index(row, 0), Qt::ToolTipRole).toString();
                QVERIFY2(tip.contains(QStringLiteral("语音：") + request), qPrintable(tip));
                QVERIFY2(tip.contains(QStringLiteral("时间：") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                         qPrintable(tip));
            }
        }
    }

    // The waiter double-clicks a request that changed since the list was loaded, or whose
    // confirmation the database refuses: nothing is lost and the bar is told, in its words,
    // what happened to which request.
    void confirmingARequestThatChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("confirmed by another bar") << QStringLiteral("confirm") << QStringLiteral("编号为 %1 的请求已由其他吧台确认")
                                                  << QString() << QStringList{QStringLiteral("已确定")};
        QTest::newRow("deleted") << QStringLiteral("delete") << QStringLiteral("编号为 %1 的请求已被删除，无需确认")
                                 << QString() << QStringList();
        QTest::newRow("the database refuses")
            << QStringLiteral("refuse") << QString()
            << QStringLiteral("确认编号为 %1 的请求时写入数据库失败：数据库拒绝了这次修改。\n该请求仍未确认，仍在列表中，请稍后再双击确认。")
            << QStringList{QStringLiteral("未确定")};
    }
    void confirmingARequestThatChangedMeanwhile()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, status);
        QFETCH(QString, error);
        QFETCH(QStringList, states);

        TestDb t(true);
        ScriptedPrompter prompter;
        Tfmmain fmmain(prompter, iniFor(t), std::make_unique<RecordingVoice>());
        QVERIFY(startShown(fmmain, {1366, 768}));
        insertRequest(t.db(), t, QStringLiteral("201号房，第5号座位需要服务"), 1);
        fmmain.Timer1Timer();
        fmmain.Timer1->stop();
        RequestList &goods = fmmain.counter()->goods();
        QCOMPARE(goods.rowCount(), 1);
        const qint64 fid = goods.fidAt(0);

        {
            auto other = ClubDb::open(t.connectString(), t.dir(), t.clock());
            if (meanwhile == QLatin1String("confirm"))
                other->ExecSql(QStringLiteral("update zy_jshuiyy set fstate = ?"), {QStringLiteral("已确定")});
            else if (meanwhile == QLatin1String("delete"))
                other->ExecSql(QStringLiteral("delete from zy_jshuiyy"));
            else
                other->ExecSql(t.engine() == Engine::MariaDB
                                   ? QStringLiteral("create trigger bar_refuses before update on zy_jshuiyy for each row"
                                                    " signal sqlstate '45000' set message_text = 'refused'")
                                   : QStringLiteral("create trigger bar_refuses before update on zy_jshuiyy"
                                                    " begin select raise(abort, 'refused'); end"));
        }
        doubleClickRow(fmmain.DBGrid1, 0);

        if (error.isEmpty())
            QCOMPARE(prompter.errors, QStringList());
        else
            QCOMPARE(prompter.errors, QStringList{error.arg(fid)});
        if (!status.isEmpty())
            QTRY_VERIFY2(fmmain.StatusPane1->text().endsWith(status.arg(fid)), qPrintable(fmmain.StatusPane1->text()));
        QStringList stored;
        t.db().FillStringList(stored, QStringLiteral("select fstate from zy_jshuiyy"));
        QCOMPARE(stored, states);
        QCOMPARE(goods.rowCount(), 1);  // until the next refresh, the list shows what it showed
    }

    // What the bar drops without a message reaches its status bar.
    void noSoundShowsInTheStatusBar()
    {
        TestDb t(true);
        const IniFile ini(t.dir() + QStringLiteral("/connect.ini"));
        ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), t.connectString());
        ScriptedPrompter prompter;
        auto voice = std::make_unique<RecordingVoice>();
        voice->failNextSays(100, QStringLiteral("找不到音频设备（没有声卡、声卡被占用或未接音箱）"));
        Tfmmain fmmain(prompter, ini, std::move(voice));
        QVERIFY(fmmain.FormCreate());
        fmmain.Timer1->stop();

        insertRequest(t.db(), t, QStringLiteral("201号房，第5号座位需要服务"), 1);
        fmmain.Timer1Timer();
        QTRY_VERIFY(fmmain.StatusPane1->text().endsWith(
            QStringLiteral(" 语音播报失败：找不到音频设备（没有声卡、声卡被占用或未接音箱）")));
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
    // The database out of reach or refusing the bar while the 3-second tick goes on: one box per
    // outage with the reason in Chinese, also while the box is open, and the reason in the status
    // bar until the database answers again; the lists keep what they showed.
    void aLostDatabaseIsToldOncePerOutage_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");  // how the box and the status begin
        QTest::newRow("table gone") << QStringLiteral("table") << QStringLiteral("数据库出错，详情见程序的控制台输出");
        QTest::newRow("file removed") << QStringLiteral("file") << QStringLiteral("数据库文件不存在：");
    }
    void aLostDatabaseIsToldOncePerOutage()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        if (fault == QLatin1String("file") && TestDb::engineName() != QLatin1String("sqlite"))
            QSKIP("the embedded file only");
        TestDb t(true);
        ScriptedPrompter prompter;
        Tfmmain fmmain(prompter, iniFor(t), std::make_unique<RecordingVoice>());
        QVERIFY(startShown(fmmain, {1024, 768}));
        insertRequest(t.db(), t, QStringLiteral("201号房，第5号座位需要服务"), 1);
        fmmain.Timer1Timer();
        QCOMPARE(fmmain.counter()->goods().rowCount(), 1);
        const QString file = t.db().spec().file;
        auto lose = [&] {
            if (fault == QLatin1String("table")) {
                t.db().ExecSql(QStringLiteral("alter table zy_jshuiyy rename to zy_jshuiyy_away"));
                return;
            }
            t.db().ExecSql(QStringLiteral("pragma wal_checkpoint(truncate)"));
            QVERIFY(QFile::copy(file, file + QStringLiteral(".saved")));
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(file + suffix);
        };

        lose();
        prompter.whileErrorOpen = [&] {  // the ticks that come while the box waits
            fmmain.Timer1Timer();
            fmmain.Timer1Timer();
        };
        fmmain.Timer1Timer();
        prompter.whileErrorOpen = {};
        fmmain.Timer1Timer();
        fmmain.Timer1Timer();
        QCOMPARE(prompter.errors.size(), 1);
        QVERIFY2(prompter.errors.first().startsWith(reason), qPrintable(prompter.errors.first()));
        QVERIFY2(fmmain.StatusPane1->text().endsWith(QLatin1Char(' ') + prompter.errors.first()),
                 qPrintable(fmmain.StatusPane1->text()));
        QVERIFY(fmmain.Timer1->isActive());
        fmmain.Timer1->stop();
        QCOMPARE(fmmain.counter()->goods().rowCount(), 1);

        if (fault == QLatin1String("table")) {
            t.db().ExecSql(QStringLiteral("alter table zy_jshuiyy_away rename to zy_jshuiyy"));
        } else {
            QVERIFY(QFile::rename(file + QStringLiteral(".saved"), file));
            QTest::qWait(3100);  // a lost database is tried again every few seconds
        }
        fmmain.Timer1Timer();
        fmmain.Timer1->stop();
        QCOMPARE(prompter.errors.size(), 1);
        QVERIFY2(fmmain.StatusPane1->text().endsWith(QStringLiteral(" 数据库连接已恢复")), qPrintable(fmmain.StatusPane1->text()));

        // a new outage is told again
        lose();
        fmmain.Timer1Timer();
        fmmain.Timer1->stop();
        QCOMPARE(prompter.errors.size(), 2);
    }

    // A club file the bar may read but not write (restored with another owner or mode): the
    // lists show what is there, one box and the status bar say why, and once the file is put
    // right the bar goes on by itself.
    void aReadOnlyFileStillShowsTheLists()
    {
        if (TestDb::engineName() != QLatin1String("sqlite"))
            QSKIP("the embedded file only");
        TestDb t(true);
        insertRequest(t.db(), t, QStringLiteral("201号房，第5号座位需要服务"), 2);
        insertRequest(t.db(), t, QStringLiteral("202号房，第1号座位需要服务"), 1);
        const QString file = t.db().spec().file;
        const IniFile ini = iniFor(t);
        {
            const AsPlainUser plain(AsPlainUser::folderAndEntries(t.dir()));
            if (!plain.holds())
                QSKIP("no unprivileged user to run as");
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            ScriptedPrompter prompter;
            Tfmmain fmmain(prompter, ini, std::make_unique<RecordingVoice>());
            QVERIFY(startShown(fmmain, {1024, 768}));
            for (int tick = 0; tick < 3; ++tick)
                fmmain.Timer1Timer();
            fmmain.Timer1->stop();
            QCOMPARE(fmmain.counter()->goods().rowCount(), 2);
            QCOMPARE(fmmain.counter()->smallItems().rowCount(), 2);
            QCOMPARE(fmmain.counter()->allRequests().rowCount(), 2);
            QCOMPARE(prompter.errors.size(), 1);
            QVERIFY2(prompter.errors.first().startsWith(QStringLiteral("数据库文件不可写：") + file), qPrintable(prompter.errors.first()));
            QVERIFY2(fmmain.StatusPane1->text().endsWith(QLatin1Char(' ') + prompter.errors.first()),
                     qPrintable(fmmain.StatusPane1->text()));

            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
            QTest::qWait(3100);  // a lost database is tried again every few seconds
            fmmain.Timer1Timer();
            fmmain.Timer1->stop();
            QCOMPARE(prompter.errors.size(), 1);
            QVERIFY2(fmmain.StatusPane1->text().endsWith(QStringLiteral(" 数据库连接已恢复")), qPrintable(fmmain.StatusPane1->text()));
        }
        // announced once the file could be written
        QVERIFY(t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy where fpfstate = ?"), {QStringLiteral("已播放")}) > 0);
    }

    // More requests than a list shows: the waiter scrolls down, with or without a row picked,
    // and aims at a request. New requests come in before the double-click: the requests on
    // screen stay where they were, the one at the top stays at the top, and the double-click
    // confirms the request aimed at.
    void aScrolledListKeepsItsRowsInPlaceAcrossTheRefresh_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<bool>("pick");
        for (const char *grid : {"DBGrid1", "DBGrid2", "DBGrid3"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, nothing picked").arg(QLatin1String(grid)))) << QString::fromLatin1(grid) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, first row picked").arg(QLatin1String(grid)))) << QString::fromLatin1(grid) << true;
        }
    }
    void aScrolledListKeepsItsRowsInPlaceAcrossTheRefresh()
    {
        QFETCH(QString, grid);
        QFETCH(bool, pick);
        FortyRequests club;
        QVERIFY(club.start());
        TestDb &t = club.t;
        Tfmmain &fmmain = *club.fmmain;
        auto *view = fmmain.findChild<QTableView *>(grid);
        QVERIFY(view);
        auto *list = static_cast<RequestList *>(view->model());
        QTest::qWait(50);
        if (pick)
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
        QScrollBar *bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() > 4);
        bar->setValue(bar->maximum() / 2);
        const qint64 top = list->fidAt(view->rowAt(0));
        // the waiter aims at the second request on screen
        const QPoint aim = view->visualRect(list->index(view->rowAt(0) + 1, 1)).center();
        const qint64 aimed = list->fidAt(view->indexAt(aim).row());
        QVERIFY(top != 0 && aimed != 0 && aimed != top);

        for (int room = 261; room <= 263; ++room)
            insertRequest(t.db(), t, QStringLiteral("%1号房，第1号座位需要服务").arg(room), 0);
        refresh(fmmain);
        QTest::qWait(50);
        QCOMPARE(list->rowCount(), 43);
        QCOMPARE(list->fidAt(view->rowAt(0)), top);
        QCOMPARE(list->fidAt(view->indexAt(aim).row()), aimed);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, aim);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, aim);
        QStringList confirmed;
        t.db().FillStringList(confirmed, QStringLiteral("select fid from zy_jshuiyy where fstate = ?"), {QStringLiteral("已确定")});
        QCOMPARE(confirmed, QStringList{QString::number(aimed)});
        QVERIFY(club.prompter.errors.isEmpty());
    }

    // A list at its very top, where the new requests come in: it stays at the top and shows the
    // newest request first, for the bar to see as it comes. A request that comes in between the
    // two clicks of a waiter's double-click cancels the double-click: no other request is
    // confirmed in place of the one aimed at.
    void aListAtItsTopShowsTheNewRequestFirst()
    {
        FortyRequests club;
        QVERIFY(club.start());
        TestDb &t = club.t;
        Tfmmain &fmmain = *club.fmmain;
        QTest::qWait(50);
        const QPoint aim = fmmain.DBGrid1->visualRect(fmmain.DBGrid1->model()->index(2, 1)).center();
        QTest::mouseClick(fmmain.DBGrid1->viewport(), Qt::LeftButton, {}, aim);
        insertRequest(t.db(), t, QStringLiteral("260号房，第1号座位需要服务"), 0);
        refresh(fmmain);
        QTest::qWait(50);
        QTest::mouseDClick(fmmain.DBGrid1->viewport(), Qt::LeftButton, {}, aim);
        QCOMPARE(t.db().GetSqlCount(QStringLiteral("select fid from zy_jshuiyy where fstate = ?"), {QStringLiteral("已确定")}), 0);
        for (QTableView *view : {fmmain.DBGrid1, fmmain.DBGrid2}) {
            auto *list = static_cast<RequestList *>(view->model());
            QCOMPARE(view->verticalScrollBar()->value(), 0);
            QCOMPARE(list->data(list->index(view->rowAt(0), list->columnOf(QStringLiteral("ftext")))).toString(),
                     QStringLiteral("260号房，第1号座位需要服务"));
        }
    }

    // The bar is left alone with its error box open (the database out of reach) while a request
    // is being read out. The window is not held behind the box, so the first close reaches it
    // and ends the program: the box closes, the tick stops and the speech ends.
    void oneCloseEndsTheBarWhileItsErrorBoxIsOpen()
    {
        TestDb t(true);
        insertRequest(t.db(), t, QStringLiteral("201号房，第5号座位需要服务"), 1);
        MessageBoxPrompter boxes(nullptr, MessageBoxPrompter::ErrorBoxes::Beside);
        auto voice = std::make_unique<RecordingVoice>();
        RecordingVoice &speech = *voice;
        speech.hold();
        Tfmmain fmmain(boxes, iniFor(t), std::move(voice));
        boxes.setParent(&fmmain);
        QVERIFY(startShown(fmmain, {1024, 768}));
        refresh(fmmain);
        QTRY_VERIFY(speech.speaking());
        t.db().ExecSql(QStringLiteral("alter table zy_jshuiyy rename to zy_jshuiyy_away"));

        // The program's own loop: the failing tick opens the box and waits on it; once the box
        // shows, the window is closed as its user would.
        QPointer<QMessageBox> box;
        QString told;
        bool heldBehind = true;  // the window behind the box, as behind a modal one
        QTimer::singleShot(0, &fmmain, &Tfmmain::Timer1Timer);
        QTimer look;
        connect(&look, &QTimer::timeout, &fmmain, [&] {
            QMessageBox *shown = fmmain.findChild<QMessageBox *>();
            if (!shown || !shown->isVisible())
                return;
            look.stop();
            box = shown;
            told = shown->text();
            heldBehind = QApplication::activeModalWidget() != nullptr;
            fmmain.close();
        });
        look.start(20);
        // only against a program that never ends
        QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);

        QVERIFY2(told.startsWith(QStringLiteral("数据库出错")), qPrintable(told));
        QVERIFY(!heldBehind);
        QVERIFY(box.isNull());  // closed, and the tick that waited on it has ended
        QVERIFY(!fmmain.Timer1->isActive());
        QVERIFY(speech.interrupted());
        QVERIFY(speech.said().isEmpty());
    }

    // Another program holds the club file's write lock for longer than the bar may wait (a long
    // import, an index being built). The bar's tick gives up on it after a few seconds: the outage
    // is told while the other program still holds the file, the lists show what is there, and
    // the window goes on with the waiter's own actions, a double-click included.
    void aFileAnotherProgramHoldsIsToldWhileItIsHeld()
    {
        if (TestDb::engineName() != QLatin1String("sqlite"))
            QSKIP("the embedded file only");
        TestDb t(true);
        insertRequest(t.db(), t, QStringLiteral("201号房，第5号座位需要服务"), 2);
        ScriptedPrompter prompter;
        Tfmmain fmmain(prompter, iniFor(t), std::make_unique<RecordingVoice>());
        QVERIFY(startShown(fmmain, {1024, 768}));
        refresh(fmmain);
        insertRequest(t.db(), t, QStringLiteral("202号房，第1号座位需要服务"), 1);

        // the other program: takes the write lock, keeps it 12 s, then lets it go and ends
        QProcess holder;
        holder.start(QStringLiteral("sqlite3"), {t.db().spec().file});
        QVERIFY(holder.waitForStarted());
        holder.write("begin immediate;\n.shell sleep 12\ncommit;\n");
        holder.closeWriteChannel();
        const auto heldByTheOther = [&] {
            const ClubDb::QuickWait quick(t.db(), 0);
            try {
                t.db().ExecSql(QStringLiteral("update zy_jshuiyy set fcount = fcount where fid = 0"));
                return false;
            } catch (const DbError &) {
                return true;
            }
        };
        QVERIFY(QTest::qWaitFor(heldByTheOther));

        fmmain.Timer1Timer();
        fmmain.Timer1->stop();
        const bool toldWhileHeld = holder.state() == QProcess::Running;
        QCOMPARE(prompter.errors.size(), 1);
        QVERIFY2(prompter.errors.first().startsWith(QStringLiteral("等待其他程序释放数据超时")), qPrintable(prompter.errors.first()));
        QVERIFY2(fmmain.StatusPane1->text().endsWith(QLatin1Char(' ') + prompter.errors.first()),
                 qPrintable(fmmain.StatusPane1->text()));
        QCOMPARE(fmmain.counter()->goods().rowCount(), 2);
        fmmain.N2->trigger();
        QVERIFY(!fmmain.Panel3->isVisible());
        // a confirmation waits no longer than the tick did, and tells the waiter
        doubleClickRow(fmmain.DBGrid1, 0);
        QCOMPARE(prompter.errors.size(), 2);
        QVERIFY(toldWhileHeld);
        QVERIFY(holder.waitForFinished(30000));
    }
};

QTEST_MAIN(TestFmmain)
#include "tst_fmmain.moc"
