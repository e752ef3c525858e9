#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Prompter;
class QTableView;

// One sheet of an exported workbook: what one grid shows.
struct GridSheet
{
    QString name;            // the grid's name ("DBGrid1"), which names the sheet
    QStringList titles;      // the column captions, in the order the operator sees the columns
    QList<QStringList> rows; // the text of each shown cell, row by row
};

// What a grid shows: its visible columns in their on-screen order with their captions, and the
// text of every row. Nothing when the grid has no result set open.
std::optional<GridSheet> readGrid(const QTableView &grid);

// Writes the sheets into a new .xlsx workbook, one sheet per grid, the captions in the first
// row and the texts below. Every cell is text, so a phone number keeps its leading zero and
// never turns into an exponent. Raises ClubError, in the operator's words, when the file
// cannot be written.
void writeWorkbook(const QString &path, const QList<GridSheet> &sheets);

// Puts a written workbook on the screen; false when no program took it.
using WorkbookOpener = std::function<bool(const QString &path)>;
// The desktop's spreadsheet program, whichever opens .xlsx files here.
bool openOnDesktop(const QString &path);

// 导出: what the grids show, in a new workbook in the temporary folder, opened for the operator
// to look at and save where they like. A grid without an open result set ends the export
// there; the grids before it are exported. When no program opens the workbook the operator is
// told where the file is; a file that cannot be written is told as an error. Gives back the
// workbook's path, or "" when none was written.
QString ExportGrids(const QList<const QTableView *> &grids, Prompter &prompter,
                    const WorkbookOpener &open = openOnDesktop);
