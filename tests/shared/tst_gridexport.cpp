/*
 * Tests ExportGrids, which writes the given table views into one xlsx workbook, one sheet per
 * view, and passes the workbook's path to an opener callback. Each test builds a grid, exports it,
 * and reads the workbook back through xlsxreader to compare sheet names and cell text. A
 * ScriptedPrompter records every notice or error the export shows, so a test can require silence
 * or one exact notice. Each test removes the workbooks it made, and init skips every test when the
 * reader cannot run.
 */
#include "clubError.h"
#include "gridExport.h"
#include "scriptedPrompter.h"
#include "xlsxReader.h"

#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A grid as the SMS platform's queue view shows it: the key column hidden, the captions set,
// the text column moved before the time.
struct QueueGrid
{
    // Each inner list is one model row in the column order fid, name, phone, time, text, amount.
    // Values are set as DisplayRole, so the export sees exactly what the view would display.
    explicit QueueGrid(const QList<QVariantList> &rows = {})
    {
        model.setHorizontalHeaderLabels({QStringLiteral("fid"), QStringLiteral("对象姓名"), QStringLiteral("电话号码"),
                                         QStringLiteral("发送时间"), QStringLiteral("发送内容"), QStringLiteral("金额")});
        for (const QVariantList &row : rows) {
            QList<QStandardItem *> items;
            for (const QVariant &v : row) {
                auto *item = new QStandardItem;
                item->setData(v, Qt::DisplayRole);
                items.append(item);
            }
            model.appendRow(items);
        }
        // The object name becomes the sheet's name, as headerAndRowsReadBack checks.
        grid.setObjectName(QStringLiteral("DBGrid1"));
        grid.setModel(&model);
        // Hiding the key column and moving the text column (logical 4) to visual position 3 makes
        // the exported order differ from the model's.
        grid.setColumnHidden(0, true);
        grid.horizontalHeader()->moveSection(4, 3);
    }
    QStandardItemModel model;
    QTableView grid;
};

// The header row expected from a QueueGrid: only the visible captions, in visual order, so the
// text comes before the time and fid is left out.
const QStringList Titles{QStringLiteral("对象姓名"), QStringLiteral("电话号码"), QStringLiteral("发送内容"),
                         QStringLiteral("发送时间"), QStringLiteral("金额")};

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT
private slots:
    // init runs before each test. Without a working reader no cell could be compared, so the test
    // is skipped with the reader's own reason.
    void init()
    {
        QString why;
        if (!xlsxreader::available(&why))
            QSKIP(qPrintable(why));
    }
    void headerAndRowsReadBack();
    void gridWithoutRowsGivesTitlesOnly();
    void gridNotOpenEndsTheExport();
    void noProgramOpensTheWorkbook();
    void twoExportsTwoWorkbooks();
    void workbookCannotBeWritten();
};

void TestGridExport::headerAndRowsReadBack()
{
    // The first row's phone keeps its leading zero as text, its date-time comes back in the
    // yyyy-MM-dd HH:mm:ss form, and its text keeps its XML-special characters. The second row has
    // a null name, which gives an empty cell, and 100.0, which reads back as 100.
    QueueGrid g({{1, QStringLiteral("张三"), QStringLiteral("013800138000"), QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7)),
                  QStringLiteral("今晚 8 折 <优惠> & 好礼"), 12.5},
                 {2, QVariant(), QStringLiteral("13912345678"), QStringLiteral("2026-12-12 23:59:59"), QStringLiteral("x"), 100.0}});
    ScriptedPrompter prompter;
    QStringList opened;
    // Returning true tells ExportGrids that a program opened the workbook, so no notice may
    // follow.
    const QString path = ExportGrids({&g.grid}, prompter, [&](const QString &p) {
        opened << p;
        return true;
    });
    QVERIFY(!path.isEmpty());
    QCOMPARE(opened, QStringList{path});
    QVERIFY(prompter.shown.isEmpty());
    QVERIFY(prompter.errors.isEmpty());

    QCOMPARE(xlsxreader::sheetNames(path), QStringList{QStringLiteral("DBGrid1")});
    const QList<QStringList> expected{
        Titles,
        {QStringLiteral("张三"), QStringLiteral("013800138000"), QStringLiteral("今晚 8 折 <优惠> & 好礼"),
         QStringLiteral("2026-12-12 09:05:07"), QStringLiteral("12.5")},
        {QString(), QStringLiteral("13912345678"), QStringLiteral("x"), QStringLiteral("2026-12-12 23:59:59"),
         QStringLiteral("100")},
    };
    // The first sheet is read back as rows of text, with the header row first.
    QCOMPARE(xlsxreader::cells(path, 1), expected);
    QFile::remove(path);
}

void TestGridExport::gridWithoutRowsGivesTitlesOnly()
{
    QueueGrid g;
    ScriptedPrompter prompter;
    const QString path = ExportGrids({&g.grid}, prompter, [](const QString &) { return true; });
    QCOMPARE(xlsxreader::cells(path, 1), QList<QStringList>{Titles});
    QFile::remove(path);
}

void TestGridExport::gridNotOpenEndsTheExport()
{
    QueueGrid open({{1, QStringLiteral("张三"), QStringLiteral("13800138000"), QString(), QStringLiteral("a"), 1}});
    // A view with no model set stands for a grid that is not open.
    QTableView closed;
    closed.setObjectName(QStringLiteral("DBGrid3"));
    ScriptedPrompter prompter;
    int opens = 0;
    // The comma expression counts the call and still returns true.
    auto opener = [&](const QString &) { return ++opens, true; };

    // The grids before the closed one are exported.
    const QString path = ExportGrids({&open.grid, &closed}, prompter, opener);
    QCOMPARE(xlsxreader::sheetNames(path), QStringList{QStringLiteral("DBGrid1")});
    QCOMPARE(xlsxreader::cells(path, 1).size(), 2);
    QFile::remove(path);

    // A closed grid first: nothing is written or opened, and nothing is said.
    QCOMPARE(ExportGrids({&closed, &open.grid}, prompter, opener), QString());
    QCOMPARE(opens, 1);
    QVERIFY(prompter.shown.isEmpty());
    QVERIFY(prompter.errors.isEmpty());
}

void TestGridExport::noProgramOpensTheWorkbook()
{
    QueueGrid g;
    ScriptedPrompter prompter;
    // A false return from the opener keeps the file on disk and triggers one notice that gives the
    // workbook's path.
    const QString path = ExportGrids({&g.grid}, prompter, [](const QString &) { return false; });
    QVERIFY(QFile::exists(path));
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(prompter.shown.first().text, QStringLiteral("没有找到可以打开工作簿的程序"));
    QCOMPARE(prompter.shown.first().detail, QStringLiteral("导出的工作簿保存在：") + path);
    QFile::remove(path);
}

void TestGridExport::twoExportsTwoWorkbooks()
{
    QueueGrid g({{1, QStringLiteral("张三"), QStringLiteral("13800138000"), QString(), QStringLiteral("first"), 1}});
    ScriptedPrompter prompter;
    auto opener = [](const QString &) { return true; };
    const QString first = ExportGrids({&g.grid}, prompter, opener);
    // The cell changes between the two exports, so the second export must read the grid afresh and
    // write a workbook of its own.
    g.model.setData(g.model.index(0, 4), QStringLiteral("second"));
    const QString second = ExportGrids({&g.grid}, prompter, opener);
    QVERIFY(first != second);
    // value(1).value(2) is the first data row's third visible column, the send text.
    QCOMPARE(xlsxreader::cells(first, 1).value(1).value(2), QStringLiteral("first"));
    QCOMPARE(xlsxreader::cells(second, 1).value(1).value(2), QStringLiteral("second"));
    QFile::remove(first);
    QFile::remove(second);
}

void TestGridExport::workbookCannotBeWritten()
{
    QTemporaryDir dir;
    // The folder gone is never made, so the write cannot succeed.
    const QString missing = dir.filePath(QStringLiteral("gone/book.xlsx"));
    // The write is given one sheet named DBGrid1 with the titles as its header and no rows;
    // failing to write must throw ClubError rather than return.
    QVERIFY_THROWS_EXCEPTION(ClubError, writeWorkbook(missing, {{QStringLiteral("DBGrid1"), Titles, {}}}));
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
