#include "fillComboBox.h"
#include "frmmain.h"
#include "queueMonitor.h"
#include "resultSet.h"
#include "sendService.h"
#include "smsPlatform.h"
#include "smsWorkstation.h"
#include "xlsxReader.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

const QString Pending = QStringLiteral("等待发送");
const QString Sent = QStringLiteral("已发送");
const QString Failed = QStringLiteral("发送失败");

// The main window on a club database holding a day of messages (the program starts on
// 2026-12-12): three in the day, one the evening before, one the morning after.
struct Monitor
{
    Monitor()
    {
        add(QStringLiteral("a"), {QDate(2026, 12, 12), QTime(0, 0, 0)}, Pending, QStringLiteral("张三"),
            QStringLiteral("13800000001"), QStringLiteral("411623"));
        add(QStringLiteral("b"), {QDate(2026, 12, 12), QTime(9, 0, 0)}, Sent, QStringLiteral("李四"),
            QStringLiteral("13800000002"), QStringLiteral("676766"), QStringLiteral("1,ok"));
        add(QStringLiteral("c"), {QDate(2026, 12, 12), QTime(23, 59, 59)}, Failed, QStringLiteral("王五"),
            QStringLiteral("13800000003"), QStringLiteral("411623"), QStringLiteral("号码错误!"));
        add(QStringLiteral("d"), {QDate(2026, 12, 11), QTime(23, 59, 59)}, Pending, QStringLiteral("张三"),
            QStringLiteral("13800000001"), QStringLiteral("411623"));
        add(QStringLiteral("e"), {QDate(2026, 12, 13), QTime(0, 0, 0)}, Sent, QStringLiteral("张三"),
            QStringLiteral("13800000001"), QStringLiteral("411623"));
        // a member's checkout code as boardhub queues it: no name, no product ID
        ws.db().ExecSql(QStringLiteral("insert into sms_mess (fphone, fmess, fdatetime, fstate, ftype) values (?, ?, ?, ?, ?)"),
                        {QStringLiteral("13900000009"), QStringLiteral("f"),
                         ws.db().dialect().dateTimeValue({QDate(2026, 12, 12), QTime(10, 0, 0)}), Pending,
                         QStringLiteral("会员验证")});
        QCOMPARE_EQ(w.FormCreate(), int(ExitRunning));
        w.show();
    }

    void add(const QString &text, const QDateTime &at, const QString &state, const QString &name, const QString &phone,
             const QString &productId, const QString &type = QStringLiteral("老客户"))
    {
        ws.db().ExecSql(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fdatetime, fstate, ftype, fadg) "
                                       "values (?, ?, ?, ?, ?, ?, ?)"),
                        {name, phone, text, ws.db().dialect().dateTimeValue(at), state, type, productId});
    }

    // The texts (fmess) a view lists, top to bottom.
    static QStringList texts(const ResultSet *view)
    {
        QStringList list;
        for (int row = 0; row < view->rowCount(); ++row)
            list << view->text(row, QStringLiteral("fmess"));
        return list;
    }

    qint64 fidOf(const QString &text)
    {
        return ws.db().GetSqlValue(QStringLiteral("select fid from sms_mess where fmess = ?"), {text}).toLongLong();
    }
    // fname, fphone, fmess, fstate, fcount of a row; empty when it is gone.
    QStringList row(const QString &text)
    {
        return ws.rows(QStringLiteral("select fname, fphone, fmess, fstate, fcount from sms_mess where fid = ?"),
                       {fidOf(text)})
            .value(0);
    }
    QStringList counters() const { return {w.statusPanelText(1), w.statusPanelText(2), w.statusPanelText(3)}; }

    // A click on a row of the queue view, as the operator makes it.
    void click(const QString &text) { click(w, text); }
    static void click(Tfmmain &w, const QString &text)
    {
        const int row = static_cast<int>(texts(w.ADODataSet1).indexOf(text));
        QVERIFY2(row >= 0, qPrintable(text));
        const QModelIndex cell = w.ADODataSet1->index(row, w.ADODataSet1->fieldIndex(QStringLiteral("fname")));
        w.DBGrid1->scrollTo(cell);
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, w.DBGrid1->visualRect(cell).center());
        QCOMPARE(w.ADODataSet1->currentRow(), row);
    }
    // A right-click at a point of the queue grid: the press, then the menu's request.
    void rightClick(const QPoint &at)
    {
        QWidget *viewport = w.DBGrid1->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menu);
    }
    QString chosen() const { return w.ADODataSet1->text(w.ADODataSet1->currentRow(), QStringLiteral("fmess")); }

    SmsWorkstation ws;
    Tfmmain w{ws.env()};
};

const QStringList DayCounters{QStringLiteral("等待发送信息为：2"), QStringLiteral("已发送信息为：1"),
                              QStringLiteral("发送失败信息为：1")};

} // namespace

class TestSmsGateMonitor : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void queueView_data();
    void queueView();
    void typedDate();
    void search_data();
    void search();
    void refused_data();
    void refused();
    void deleteChangeAndResend();
    void choiceAcrossRefresh_data();
    void choiceAcrossRefresh();
    void keysMoveTheChoice_data();
    void keysMoveTheChoice();
    void focusIntoTheGridKeepsTheBoxes();
    void rightClickOffTheRows();
    void textChangedOnAnotherWorkstationWhileSent();
    void lostDatabaseShown();
    void exportShowsTheTabsGrid();
};

void TestSmsGateMonitor::queueView_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("counters");
    const QDate day(2026, 12, 12);
    QTest::newRow("全部") << QStringLiteral("全部") << day << QStringList{"a", "b", "f", "c"} << DayCounters;
    QTest::newRow("no state") << QString() << day << QStringList{"a", "b", "f", "c"} << DayCounters;
    QTest::newRow("发送失败") << Failed << day << QStringList{"c"} << DayCounters;
    QTest::newRow("等待发送") << Pending << day << QStringList{"a", "f"} << DayCounters;
    QTest::newRow("from the day before") << QStringLiteral("全部") << day.addDays(-1) << QStringList{"d", "a", "b", "f", "c"}
                                         << QStringList{"等待发送信息为：3", "已发送信息为：1", "发送失败信息为：1"};
}

// The refresh lists the range and the state; the counters count every state of the range.
void TestSmsGateMonitor::queueView()
{
    QFETCH(QString, state);
    QFETCH(QDate, firstDay);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, counters);
    Monitor m;
    // the start shows the day at once, not at the first tick
    QCOMPARE(Monitor::texts(m.w.ADODataSet1), (QStringList{"a", "b", "f", "c"}));
    QCOMPARE(m.counters(), DayCounters);
    m.w.ComboBox2->setEditable(state.isEmpty());
    m.w.ComboBox2->setCurrentText(state);
    m.w.DateTimePicker1->setDate(firstDay);
    m.w.Timer1Timer();
    QCOMPARE(Monitor::texts(m.w.ADODataSet1), listed);
    QCOMPARE(m.counters(), counters);
    QVERIFY(m.w.Timer1->isActive());
    QVERIFY(m.ws.prompter.shown.isEmpty());
    // the grid shows the date-time in the one text form, a checkout code without a name
    const int f = static_cast<int>(listed.indexOf(QStringLiteral("f")));
    if (f >= 0) {
        QCOMPARE(m.w.ADODataSet1->data(m.w.ADODataSet1->index(f, m.w.ADODataSet1->fieldIndex(QStringLiteral("fdatetime")))),
                 QVariant(QStringLiteral("2026-12-12 10:00:00")));
        QCOMPARE(m.w.ADODataSet1->text(f, QStringLiteral("fname")), QString());
    }
}

// A date typed digit by digit lists its range once it is whole, not a range per digit.
void TestSmsGateMonitor::typedDate()
{
    Monitor m;
    QDateEdit *from = m.w.DateTimePicker1;
    from->setFocus(Qt::OtherFocusReason);
    from->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(from, Qt::Key_1);
    QTest::keyClick(from, Qt::Key_1);
    QCOMPARE(from->date(), QDate(2026, 12, 12));
    QCOMPARE(Monitor::texts(m.w.ADODataSet1), (QStringList{"a", "b", "f", "c"}));
    QTest::keyClick(from, Qt::Key_Enter);
    QCOMPARE(from->date(), QDate(2026, 12, 11));
    QCOMPARE(Monitor::texts(m.w.ADODataSet1), (QStringList{"d", "a", "b", "f", "c"}));
}

void TestSmsGateMonitor::search_data()
{
    QTest::addColumn<QString>("box"); // the box filled for the search
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("nothing") << QString() << QString() << QStringList{"a", "b", "c", "f"};
    QTest::newRow("姓名") << "Edit1" << QStringLiteral("张三") << QStringList{"a"};
    QTest::newRow("电话") << "Edit4" << QStringLiteral("13800000002") << QStringList{"b"};
    QTest::newRow("地址 (fadg)") << "Edit2" << QStringLiteral("411623") << QStringList{"a", "c"};
    QTest::newRow("类型 (ftype)") << "ComboBox1" << QStringLiteral("会员验证") << QStringList{"f"};
    QTest::newRow("发送状态") << "ComboBox2" << Sent << QStringList{"b"};
    QTest::newRow("a quote in the name") << "Edit1" << QStringLiteral("O'Neil") << QStringList{};
    QTest::newRow("from the day before") << "DateTimePicker1" << QStringLiteral("2026-12-11") << QStringList{"a", "b", "c", "d", "f"};
}

// 查找 on its tab, one box at a time; on the queue tab it does nothing.
void TestSmsGateMonitor::search()
{
    QFETCH(QString, box);
    QFETCH(QString, value);
    QFETCH(QStringList, found);
    Monitor m;
    if (box == QLatin1String("ComboBox1"))
        m.w.ComboBox1->setEditText(value);
    else if (box == QLatin1String("ComboBox2"))
        m.w.ComboBox2->setCurrentText(value);
    else if (box == QLatin1String("DateTimePicker1"))
        m.w.DateTimePicker1->setDate(QDate::fromString(value, Qt::ISODate));
    else if (!box.isEmpty())
        m.w.findChild<QLineEdit *>(box)->setText(value);

    m.w.BitBtn1->click(); // on the queue tab
    QCOMPARE(m.w.ADODataSet3->rowCount(), 0);
    m.w.PageControl1->setCurrentWidget(m.w.TabSheet3);
    m.w.BitBtn1->click();
    QStringList texts = Monitor::texts(m.w.ADODataSet3);
    texts.sort();
    QCOMPARE(texts, found);
    QVERIFY(m.ws.prompter.shown.isEmpty());
    QVERIFY(m.ws.prompter.errors.isEmpty());
}

void TestSmsGateMonitor::refused_data()
{
    QTest::addColumn<QString>("button"); // 删除, 修改 or 重发
    QTest::addColumn<QString>("when");
    for (const QString &button : {QStringLiteral("删除"), QStringLiteral("修改")}) {
        const QByteArray b = button.toUtf8();
        QTest::newRow(QByteArray(b + ", sent when the view was loaded").constData()) << button << QStringLiteral("sent");
        QTest::newRow(QByteArray(b + ", sent after the view was loaded").constData()) << button << QStringLiteral("sent since");
        QTest::newRow(QByteArray(b + ", with the gateway now").constData()) << button << QStringLiteral("in flight");
    }
    QTest::newRow("重发, with the gateway now") << QStringLiteral("重发") << QStringLiteral("in flight");
}

// A sent message is never deleted or changed: not when the view shows it sent, not when the
// service sent it after the view was loaded, not while it is with the gateway; nor is the
// message the gateway has queued again under it.
void TestSmsGateMonitor::refused()
{
    QFETCH(QString, button);
    QFETCH(QString, when);
    Monitor m;
    m.w.DateTimePicker1->setDate(QDate(2026, 12, 11));
    m.w.Timer1Timer();
    // the service takes the oldest waiting message first: the one of the evening before
    const QString text = when == QLatin1String("sent")        ? QStringLiteral("b")
                         : when == QLatin1String("in flight") ? QStringLiteral("d")
                                                              : QStringLiteral("a");
    m.click(text);
    if (when == QLatin1String("sent since")) {
        m.ws.db().ExecSql(QStringLiteral("update sms_mess set fstate = ? where fid = ?"), {Sent, m.fidOf(text)});
    } else if (when == QLatin1String("in flight")) {
        m.ws.gateway.defaultReply = GatewayRecorder::silence();
        m.w.BitBtn2->click();
        QSignalSpy received(&m.ws.gateway, &GatewayRecorder::requestReceived);
        QVERIFY(received.wait(10000));
        QCOMPARE(m.w.platform().sendService()->rowInHand(), m.fidOf(text));
    }
    const QStringList before = m.row(text);
    m.w.Edit1->setText(QStringLiteral("改过"));
    if (button == QStringLiteral("重发"))
        m.w.N6->trigger();
    else
        (button == QStringLiteral("删除") ? m.w.BitBtn3 : m.w.BitBtn4)->click();

    const QString verb = button == QStringLiteral("删除") ? QStringLiteral("删除")
                         : button == QStringLiteral("修改") ? QStringLiteral("修改")
                                                            : QStringLiteral("重发");
    const QString refusal = when == QLatin1String("in flight") ? QStringLiteral("此信息正在发送 不能%1。").arg(verb)
                                                              : QStringLiteral("此信息已发送 不能%1。").arg(verb);
    QCOMPARE(m.ws.shownTexts(), QStringList{refusal});
    QCOMPARE(m.ws.prompter.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(m.ws.prompter.shown.first().icon, Prompter::Icon::Information);
    QCOMPARE(m.row(text), before);
}

void TestSmsGateMonitor::deleteChangeAndResend()
{
    Monitor m;
    m.w.Timer1Timer();

    // 修改 right after a click: the boxes hold the row; what is typed goes in, state and count stay
    m.ws.db().ExecSql(QStringLiteral("update sms_mess set fcount = 2 where fid = ?"), {m.fidOf(QStringLiteral("c"))});
    m.click(QStringLiteral("c"));
    QCOMPARE(m.w.Edit1->text(), QStringLiteral("王五"));
    QCOMPARE(m.w.Edit4->text(), QStringLiteral("13800000003"));
    QCOMPARE(m.w.Edit3->text(), QStringLiteral("c"));
    m.w.Edit1->setText(QStringLiteral("O'Neil"));
    m.w.Edit4->setText(QStringLiteral("13800000033"));
    m.w.BitBtn4->click();
    QCOMPARE(m.ws.shownTexts(), QStringList{QStringLiteral("信息修改成功")});
    QCOMPARE(m.row(QStringLiteral("c")), (QStringList{"O'Neil", "13800000033", "c", Failed, "2"}));
    QCOMPARE(m.w.ADODataSet1->text(m.w.ADODataSet1->currentRow(), QStringLiteral("fname")), QStringLiteral("O'Neil"));

    // the same texts once more change nothing and are no refusal
    m.w.BitBtn4->click();
    QCOMPARE(m.ws.shownTexts().last(), QStringLiteral("信息修改成功"));

    // 删除 does nothing on the search tab; 修改 there is refused with a hint, even with the boxes
    // holding another message's texts: the queue view's row is out of sight
    m.w.PageControl1->setCurrentWidget(m.w.TabSheet3);
    m.w.BitBtn1->click();
    m.w.BitBtn3->click();
    QCOMPARE(m.row(QStringLiteral("c")).size(), 5);
    m.w.DBGrid3->selectRow(0);
    m.w.Edit1->setText(QStringLiteral("张三"));
    m.w.Edit4->setText(QStringLiteral("13800000001"));
    m.w.Edit3->setText(QStringLiteral("新的内容"));
    m.w.BitBtn4->click();
    QCOMPARE(m.ws.shownTexts().last(), QStringLiteral("请在实时信息发送页点选要修改的信息"));
    QCOMPARE(m.row(QStringLiteral("c")), (QStringList{"O'Neil", "13800000033", "c", Failed, "2"}));
    QVERIFY(m.ws.rows(QStringLiteral("select fid from sms_mess where fmess = ?"), {QStringLiteral("新的内容")}).isEmpty());
    m.ws.prompter.shown.removeLast();
    m.w.PageControl1->setCurrentWidget(m.w.TabSheet1);
    m.w.BitBtn3->click();
    QVERIFY(m.row(QStringLiteral("c")).isEmpty());
    QCOMPARE(Monitor::texts(m.w.ADODataSet1), (QStringList{"a", "b", "f"}));
    QCOMPARE(m.counters(), (QStringList{"等待发送信息为：2", "已发送信息为：1", "发送失败信息为：0"}));

    // 重发 of a sent message, right-clicked: waiting again with its count at 0, shown at once
    m.ws.db().ExecSql(QStringLiteral("update sms_mess set fcount = 3 where fid = ?"), {m.fidOf(QStringLiteral("b"))});
    m.click(QStringLiteral("a"));
    const QModelIndex b = m.w.ADODataSet1->index(1, m.w.ADODataSet1->fieldIndex(QStringLiteral("fname")));
    m.rightClick(m.w.DBGrid1->visualRect(b).center());
    QCOMPARE(m.w.Edit3->text(), QStringLiteral("b"));
    QVERIFY(m.w.PopupMenu1->isVisible());
    QCOMPARE(m.w.PopupMenu1->actions(), QList<QAction *>{m.w.N6});
    m.w.PopupMenu1->hide();
    m.w.N6->trigger();
    QCOMPARE(m.row(QStringLiteral("b")), (QStringList{"李四", "13800000002", "b", Pending, "0"}));
    QCOMPARE(m.counters(), (QStringList{"等待发送信息为：3", "已发送信息为：0", "发送失败信息为：0"}));
    QCOMPARE(m.w.ADODataSet1->currentRow(), 1); // still on the message
    QCOMPARE(m.ws.shownTexts().size(), 2);
    QVERIFY(m.ws.prompter.errors.isEmpty());

    // 复位 empties the edit boxes, not the boxes that pick
    m.w.ComboBox2->setCurrentText(Pending);
    m.w.BitBtn10->click();
    for (const QLineEdit *box : {m.w.Edit1, m.w.Edit2, m.w.Edit3, m.w.Edit4, m.w.Edit5, m.w.Edit6})
        QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
    QCOMPARE(m.w.ComboBox2->currentText(), Pending);
}

void TestSmsGateMonitor::choiceAcrossRefresh_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("chosen"); // the message chosen afterwards; none when empty
    QTest::newRow("a message queued before it") << QStringLiteral("queued before") << QStringLiteral("f");
    QTest::newRow("deleted elsewhere") << QStringLiteral("deleted elsewhere") << QString();
    QTest::newRow("删除") << QStringLiteral("删除") << QString();
}

// A refresh keeps the operator on their message, wherever it now stands, and on no message once
// it is gone: 删除, 修改 and 重发 then ask for a row to be picked and touch nothing, though the
// boxes still hold the gone message's texts.
void TestSmsGateMonitor::choiceAcrossRefresh()
{
    QFETCH(QString, how);
    QFETCH(QString, chosen);
    Monitor m;
    m.w.Timer1Timer();
    if (how == QLatin1String("queued before")) {
        m.click(QStringLiteral("f"));
        m.add(QStringLiteral("g"), {QDate(2026, 12, 12), QTime(8, 0, 0)}, Pending, QStringLiteral("赵六"),
              QStringLiteral("13800000006"), QStringLiteral("411623"));
        m.w.Timer1Timer();
    } else if (how == QLatin1String("deleted elsewhere")) {
        m.click(QStringLiteral("f"));
        m.ws.db().ExecSql(QStringLiteral("delete from sms_mess where fmess = ?"), {QStringLiteral("f")});
        m.w.Timer1Timer();
        QCOMPARE(m.counters().first(), QStringLiteral("等待发送信息为：1"));
    } else {
        m.click(QStringLiteral("c"));
        m.w.BitBtn3->click();
        QVERIFY(m.row(QStringLiteral("c")).isEmpty());
    }

    const int current = m.w.ADODataSet1->currentRow();
    if (!chosen.isEmpty()) {
        QCOMPARE(m.w.ADODataSet1->text(current, QStringLiteral("fmess")), chosen);
        QCOMPARE(m.w.DBGrid1->selectionModel()->selectedRows().value(0).row(), current);
        return;
    }
    QCOMPARE(current, -1);
    QVERIFY(!m.w.DBGrid1->selectionModel()->hasSelection());
    const QList<QStringList> before = m.ws.rows(QStringLiteral("select fname, fphone, fmess, fstate, fcount from sms_mess order by fid"));
    m.ws.prompter.shown.clear();
    m.w.BitBtn3->click();
    m.w.BitBtn4->click();
    m.w.N6->trigger();
    QCOMPARE(m.ws.shownTexts(), (QStringList{"请先在列表中点选要删除的信息", "请先在列表中点选要修改的信息",
                                             "请先在列表中点选要重发的信息"}));
    QCOMPARE(m.ws.rows(QStringLiteral("select fname, fphone, fmess, fstate, fcount from sms_mess order by fid")), before);
}

// 导出 takes the grid of the tab that shows: its captions and rows in a sheet named after it.
void TestSmsGateMonitor::exportShowsTheTabsGrid()
{
    QString why;
    if (!xlsxreader::available(&why))
        QSKIP(qPrintable(why));
    Monitor m;
    QStringList opened;
    m.w.openWorkbook = [&opened](const QString &path) {
        opened << path;
        return true;
    };
    m.w.PageControl1->setCurrentWidget(m.w.TabSheet3);
    m.w.ComboBox2->setCurrentText(Failed);
    m.w.BitBtn1->click();
    m.w.BitBtn5->click();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(xlsxreader::sheetNames(opened.first()), QStringList{QStringLiteral("DBGrid3")});
    QCOMPARE(xlsxreader::cells(opened.first(), 1),
             (QList<QStringList>{{"对象姓名", "电话号码", "对象类型", "发送内容", "发送时间", "发送状态"},
                                 {"王五", "13800000003", "号码错误!", "c", "2026-12-12 23:59:59", Failed}}));
    // a gateway's answer cut by its column shows whole in its tooltip
    const QModelIndex answer = m.w.ADODataSet3->index(0, m.w.ADODataSet3->fieldIndex(QStringLiteral("ftype")));
    QCOMPARE(m.w.DBGrid3->model()->data(answer, Qt::ToolTipRole), QVariant(QStringLiteral("号码错误!")));

    m.w.PageControl1->setCurrentWidget(m.w.TabSheet1);
    m.w.Timer1Timer();
    m.w.BitBtn5->click();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(xlsxreader::sheetNames(opened.last()), QStringList{QStringLiteral("DBGrid1")});
    QCOMPARE(xlsxreader::cells(opened.last(), 1).value(0),
             (QStringList{"对象姓名", "电话号码", "发送内容", "发送时间", "发送状态"}));
    QCOMPARE(xlsxreader::cells(opened.last(), 1).size(), 2);
    for (const QString &path : opened)
        QFile::remove(path);
}

void TestSmsGateMonitor::keysMoveTheChoice_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("chosen"); // the message the keys move to
    QTest::addColumn<QString>("button");
    // the view lists a, b, f, c
    QTest::newRow("Down twice, 删除") << QStringLiteral("a") << QList<int>{Qt::Key_Down, Qt::Key_Down} << QStringLiteral("f")
                                    << QStringLiteral("删除");
    QTest::newRow("PageDown, 修改") << QStringLiteral("a") << QList<int>{Qt::Key_PageDown} << QStringLiteral("c")
                                  << QStringLiteral("修改");
    QTest::newRow("Up twice, 重发") << QStringLiteral("c") << QList<int>{Qt::Key_Up, Qt::Key_Up} << QStringLiteral("b")
                                  << QStringLiteral("重发");
}

// The keys move the operator's choice as the mouse does: the boxes show the highlighted message,
// a refresh keeps it and what the operator typed, and 删除, 修改 and 重发 act on it, never on the
// message clicked before.
void TestSmsGateMonitor::keysMoveTheChoice()
{
    QFETCH(QString, clicked);
    QFETCH(QList<int>, keys);
    QFETCH(QString, chosen);
    QFETCH(QString, button);
    Monitor m;
    m.click(clicked);
    QCOMPARE(m.w.Edit3->text(), clicked);
    for (int key : keys)
        QTest::keyClick(m.w.DBGrid1, Qt::Key(key));
    QCOMPARE(m.chosen(), chosen);
    QCOMPARE(m.w.DBGrid1->selectionModel()->selectedRows().value(0).row(), m.w.ADODataSet1->currentRow());
    QCOMPARE(m.w.Edit3->text(), chosen);
    QCOMPARE(m.w.Edit4->text(), m.row(chosen).value(1));

    // a message queued earlier in the day moves the chosen one down a row
    m.w.Edit1->setText(QStringLiteral("改过"));
    m.add(QStringLiteral("g"), {QDate(2026, 12, 12), QTime(8, 0, 0)}, Pending, QStringLiteral("赵六"),
          QStringLiteral("13800000006"), QStringLiteral("411623"));
    m.w.Timer1Timer();
    QCOMPARE(m.chosen(), chosen);
    QCOMPARE(m.w.Edit1->text(), QStringLiteral("改过"));

    const QStringList left = m.row(clicked);
    const QStringList before = m.row(chosen);
    if (button == QLatin1String("删除"))
        m.w.BitBtn3->click();
    else if (button == QLatin1String("修改"))
        m.w.BitBtn4->click();
    else
        m.w.N6->trigger();
    QCOMPARE(m.row(clicked), left);
    const QStringList after = m.row(chosen);
    if (button == QLatin1String("删除"))
        QVERIFY(after.isEmpty());
    else if (button == QLatin1String("修改"))
        QCOMPARE(after, (QStringList{QStringLiteral("改过"), before.at(1), chosen, before.at(3), before.at(4)}));
    else
        QCOMPARE(after, (QStringList{before.at(0), before.at(1), chosen, Pending, QStringLiteral("0")}));
    QVERIFY(m.ws.prompter.errors.isEmpty());
}

// The operator writes a new message and tabs into the grid: the grid has the focus, no row is
// chosen, and what was typed stays.
void TestSmsGateMonitor::focusIntoTheGridKeepsTheBoxes()
{
    Monitor m;
    m.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m.w));
    m.w.Edit3->setFocus(Qt::OtherFocusReason);
    m.w.Edit3->insert(QStringLiteral("新的信息"));
    m.w.DBGrid1->setFocus(Qt::TabFocusReason);
    QVERIFY(m.w.DBGrid1->hasFocus());
    QVERIFY(m.w.DBGrid1->currentIndex().isValid());
    QCOMPARE(m.w.ADODataSet1->currentRow(), -1);
    QCOMPARE(m.w.Edit3->text(), QStringLiteral("新的信息"));
    // a key in the grid chooses a row as before
    QTest::keyClick(m.w.DBGrid1, Qt::Key_Down);
    QCOMPARE(m.w.Edit3->text(), m.chosen());
}

// A right-click off the rows chooses nothing and offers no 重发: the message chosen before, sent
// already, stays as it is.
void TestSmsGateMonitor::rightClickOffTheRows()
{
    Monitor m;
    m.click(QStringLiteral("b"));
    const QPoint empty(20, m.w.DBGrid1->viewport()->height() - 5);
    QVERIFY(!m.w.DBGrid1->indexAt(empty).isValid());
    m.rightClick(empty);
    QVERIFY(!m.w.PopupMenu1->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(m.chosen(), QStringLiteral("b"));
    QCOMPARE(m.row(QStringLiteral("b")).value(3), Sent);
    QVERIFY(m.ws.prompter.shown.isEmpty());
}

// Workstation B changes the text of the message A's gateway is sending: the gateway's answer is
// not written into B's message, which stays waiting and goes out with B's text.
void TestSmsGateMonitor::textChangedOnAnotherWorkstationWhileSent()
{
    Monitor m;
    SmsNeighbour other(m.ws);
    Tfmmain b(other.env());
    QCOMPARE(b.FormCreate(), int(ExitRunning));
    b.show();
    b.DateTimePicker1->setDate(QDate(2026, 12, 11));
    bool edited = false;
    // d, the evening before, is the oldest waiting message: A sends it first
    m.ws.gateway.onRequest = [&](const GatewayRecorder::Request &) {
        if (std::exchange(edited, true))
            return;
        Monitor::click(b, QStringLiteral("d"));
        b.Edit3->setText(QStringLiteral("changed"));
        b.BitBtn4->click();
    };
    QSignalSpy ticks(m.w.platform().sendService(), &SendService::tickFinished);
    m.w.BitBtn2->click();
    QVERIFY(ticks.wait(20000));
    QCOMPARE(other.prompter.shown.size(), 1);
    QCOMPARE(other.prompter.shown.first().text, QStringLiteral("信息修改成功"));
    QCOMPARE(m.ws.gateway.requests.size(), 1);
    QVERIFY(m.ws.gateway.requests.first().target().contains("&content=d%E3%80%90"));
    QCOMPARE(m.row(QStringLiteral("changed")), (QStringList{"张三", "13800000001", "changed", Pending, "0"}));

    QTRY_COMPARE_WITH_TIMEOUT(m.ws.gateway.requests.size(), 2, 20000);
    QVERIFY(m.ws.gateway.requests.at(1).target().contains("&content=changed%E3%80%90"));
    QTRY_COMPARE_WITH_TIMEOUT(m.row(QStringLiteral("changed")).value(3), Sent, 20000);
    m.w.BitBtn7->click();
}

// A database out of reach shows in the status bar while it lasts, with its reason.
void TestSmsGateMonitor::lostDatabaseShown()
{
    if (TestDb::engineName() != QLatin1String("sqlite"))
        QSKIP("the embedded file only (the server's restart is in the send test)");
    Monitor m;
    QVERIFY(m.w.serviceTroubleText().isEmpty());
    const QString file = m.ws.db().spec().file;
    QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
    m.w.Timer1Timer();
    const QString lost = m.w.serviceTroubleText();
    QVERIFY2(lost.startsWith(QStringLiteral("数据库连接中断")) && lost.contains(QStringLiteral("数据库文件已不存在")),
             qPrintable(lost));
    QCOMPARE(m.w.StatusReason->toolTip(), lost);

    QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
    QTest::qWait(3100); // a lost database is tried again every few seconds
    m.w.Timer1Timer();
    QCOMPARE(m.w.serviceTroubleText(), QString());
    QVERIFY(m.ws.prompter.shown.isEmpty());
    QVERIFY(m.ws.prompter.errors.isEmpty());
}

QTEST_MAIN(TestSmsGateMonitor)
#include "tst_smsgate_monitor.moc"
