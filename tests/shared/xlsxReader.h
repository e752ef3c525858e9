#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reads back a workbook as a spreadsheet program would see its cells: the sheet names, and a
// sheet's cells as texts, row by row ("" for an empty cell). Uses `unzip` for the package.
namespace xlsxreader {

// False, with the reason, when the workbook cannot be read here.
bool available(QString *why);
QStringList sheetNames(const QString &path);
// Sheet n counts from 1.
QList<QStringList> cells(const QString &path, int sheet);

} // namespace xlsxreader
