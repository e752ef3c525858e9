/*
 * Exports what table views show into an .xlsx workbook through libxlsxwriter. ExportGrids reads
 * each grid with readGrid into a GridSheet of captions and cell texts, stopping at the first grid
 * without a model or columns. It then reserves a uniquely named file in the temporary folder and
 * hands the sheets to writeWorkbook. A ClubError from either step removes the reserved file and is
 * shown through the Prompter; otherwise the opener shows the workbook, and the operator is told
 * its path when that fails.
 */
#include "gridExport.h"

#include "clubError.h"
#include "gbk.h"
#include "prompter.h"
#include "timeText.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryFile>
#include <QUrl>
#include <QtDebug>

#include <xlsxwriter.h>

namespace {

// The longest text a spreadsheet cell holds.
constexpr qsizetype MaxCellChars = 32767;
// Columns as wide as their longest text, within reason.
constexpr double MaxColumnWidth = 60;

// The hourglass while the rows are written, whichever way the export ends.
class BusyPointer
{
public:
    // The override cursor is set only when a GUI application runs, so a program without one can
    // still export.
    BusyPointer() : m_shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    bool m_shown;
};

// libxlsxwriter's workbook, closed (and so written) exactly once.
class Workbook
{
public:
    // workbook_new gives null when the workbook cannot be created; writeWorkbook checks get() for
    // that.
    explicit Workbook(const QString &path) : m_book(workbook_new(QFile::encodeName(path).constData())) {}
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    lxw_workbook *get() const { return m_book; }
    // Clearing the member first keeps the destructor from closing the workbook again, and the
    // close's error comes back to the caller instead of being lost.
    lxw_error close()
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    lxw_workbook *m_book;
};

void writeCell(lxw_worksheet *sheet, int row, int column, const QString &text)
{
    // An empty text writes no cell at all, so the cell stays blank.
    if (text.isEmpty())
        return;
    // Cut to the cell limit in UTF-16 units before encoding: a 40000-character text keeps its
    // first 32767.
    const QByteArray utf8 = text.left(MaxCellChars).toUtf8();
    worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), utf8.constData(), nullptr);
}

QString cannotWrite(const QString &path)
{
    return QStringLiteral("导出失败：无法写入文件 %1").arg(QDir::toNativeSeparators(path));
}

} // namespace

std::optional<GridSheet> readGrid(const QTableView &grid)
{
    QAbstractItemModel *model = grid.model();
    if (!model || model->columnCount() == 0)
        return std::nullopt;
    // A model that loads rows lazily fetches all of them first, so rowCount covers every row and
    // not only those already loaded.
    while (model->canFetchMore({}))
        model->fetchMore({});

    GridSheet sheet;
    sheet.name = grid.objectName();
    const QHeaderView *header = grid.horizontalHeader();
    QList<int> columns;
    // Visual order follows columns the operator moved; logicalIndex maps each on-screen place back
    // to the model's column.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (grid.isColumnHidden(logical))
            continue;
        columns.append(logical);
        sheet.titles.append(model->headerData(logical, Qt::Horizontal).toString());
    }
    const int rowCount = model->rowCount();
    sheet.rows.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        QStringList texts;
        texts.reserve(columns.size());
        for (const int column : std::as_const(columns))
            texts.append(textOf(model->data(model->index(row, column))));
        sheet.rows.append(texts);
    }
    return sheet;
}

void writeWorkbook(const QString &path, const QList<GridSheet> &sheets)
{
    Workbook book(path);
    if (!book.get())
        throw ClubError(cannotWrite(path));
    for (const GridSheet &grid : sheets) {
        lxw_worksheet *sheet = workbook_add_worksheet(book.get(), grid.name.toUtf8().constData());
        // A grid name a sheet cannot carry still gets its sheet, under the default name.
        if (!sheet)
            sheet = workbook_add_worksheet(book.get(), nullptr);
        if (!sheet)
            throw ClubError(cannotWrite(path));
        // Widths count GBK bytes, one per ASCII character and two per Chinese character.
        QList<qsizetype> widths(grid.titles.size(), 0);
        auto measure = [&widths](int column, const QString &text) {
            // Cells beyond the captions' count are written but not measured, as widths has one
            // entry per caption.
            if (column < widths.size())
                widths[column] = std::max(widths[column], gbk::byteLength(text));
        };
        for (int c = 0; c < grid.titles.size(); ++c) {
            writeCell(sheet, 0, c, grid.titles.at(c));
            measure(c, grid.titles.at(c));
        }
        for (int r = 0; r < grid.rows.size(); ++r) {
            const QStringList &texts = grid.rows.at(r);
            for (int c = 0; c < texts.size(); ++c) {
                // Row 0 holds the captions, so data row r goes to sheet row r + 1.
                writeCell(sheet, r + 1, c, texts.at(c));
                measure(c, texts.at(c));
            }
        }
        // Each width is the longest text's bytes plus 2, capped at 60: a longest text of 10 bytes
        // gives 12, one of 100 bytes gives 60.
        for (int c = 0; c < widths.size(); ++c)
            worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 std::min(MaxColumnWidth, static_cast<double>(widths.at(c)) + 2), nullptr);
    }
    // Closing is where libxlsxwriter writes the file, so a failed write shows here.
    if (const lxw_error error = book.close(); error != LXW_NO_ERROR) {
        qWarning("Cannot write the workbook %s: %s", qUtf8Printable(path), lxw_strerror(error));
        throw ClubError(cannotWrite(path));
    }
}

bool openOnDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString ExportGrids(const QList<const QTableView *> &grids, Prompter &prompter, const WorkbookOpener &open)
{
    QString path;
    try {
        // The busy cursor lasts through reading and writing and is restored when the try block
        // ends, also by a throw.
        BusyPointer busy;
        QList<GridSheet> sheets;
        QStringList names;
        for (const QTableView *grid : grids) {
            std::optional<GridSheet> sheet = readGrid(*grid);
            // The first grid without a sheet ends the loop; the grids before it are still
            // exported.
            if (!sheet)
                break;
            names.append(sheet->name);
            sheets.append(std::move(*sheet));
        }
        if (sheets.isEmpty())
            return {};

        // A new file each time: an export already open on the screen stays as it was.
        QTemporaryFile file(QDir::temp().filePath(names.join(QLatin1Char('-')) + QStringLiteral("-XXXXXX.xlsx")));
        // The file must outlive this object, as the workbook is opened later by another program.
        file.setAutoRemove(false);
        if (!file.open())
            throw ClubError(cannotWrite(file.fileTemplate()));
        path = file.fileName();
        // Closed here so that libxlsxwriter can open the path itself and write it.
        file.close();
        writeWorkbook(path, sheets);
    } catch (const ClubError &e) {
        // Once a file was reserved, a failure removes it, so no empty or partial workbook remains.
        if (!path.isEmpty())
            QFile::remove(path);
        prompter.showError(e.message(), [](const QString &text) { qWarning("%s", qUtf8Printable(text)); });
        return {};
    }

    // Opening runs outside the try block: an opener that fails only brings a notice with the path,
    // and the path is still given back.
    if (!open(path)) {
        Prompter::Message told{QStringLiteral("系统提示"), QStringLiteral("没有找到可以打开工作簿的程序"),
                               Prompter::Icon::Information, Prompter::Buttons::Ok};
        told.detail = QStringLiteral("导出的工作簿保存在：%1").arg(QDir::toNativeSeparators(path));
        prompter.ask(told);
    }
    return path;
}
