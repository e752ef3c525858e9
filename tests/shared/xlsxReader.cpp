/*
 * Reads an xlsx workbook by piping single package members out of `unzip -p` and walking their XML
 * with QXmlStreamReader. sheetNames takes the name attribute of each sheet element in workbook
 * order. cells first loads the shared-string table, then walks one worksheet, placing each cell's
 * value at the row and column decoded from its reference, and pads the row list and each row with
 * empty strings for gaps. Shared-string cells are resolved by index into that table; inline
 * strings and plain values are kept as written.
 */
#include "xlsxReader.h"

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

// Runs `unzip -p` so the one member is written to stdout; a run still going after 30 seconds or a
// non-zero exit gives an empty array, and an empty document yields empty results in the readers
// below.
QByteArray member(const QString &path, const QString &name)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, name});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// "BC12" -> column 54 (from 0), row 11 (from 0)
std::pair<int, int> cellPosition(QStringView ref)
{
    int column = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        // Letters are read as base 26 with A as 1: for "BC", B gives 2, then 2*26 + 3 = 55, and
        // the final minus one makes it 54.
        column = column * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
    }
    // Returned as (row, column), the order the std::tie in cells unpacks.
    return {ref.mid(i).toInt() - 1, column - 1};
}

// Each si element becomes one entry that joins the text of all its t children, so rich-text runs
// read as one string; the list index is the number a cell of type "s" stores.
QStringList sharedStrings(const QString &path)
{
    QStringList strings;
    QXmlStreamReader xml(member(path, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            current.clear();
        else if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            current += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == QLatin1String("si"))
            strings.append(current);
    }
    return strings;
}

} // namespace

namespace xlsxreader {

// Only checks that unzip can be found on the path; why is written only when it cannot.
bool available(QString *why)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        *why = QStringLiteral("unzip is not installed (scripts/install-deps installs it)");
        return false;
    }
    return true;
}

QStringList sheetNames(const QString &path)
{
    QStringList names;
    QXmlStreamReader xml(member(path, QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
            names.append(xml.attributes().value(QLatin1String("name")).toString());
    }
    return names;
}

QList<QStringList> cells(const QString &path, int sheet)
{
    const QStringList strings = sharedStrings(path);
    QList<QStringList> rows;
    QXmlStreamReader xml(member(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
    int row = 0, column = 0;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Row, column and type persist from the c element until the next one, so the v or inline t
        // that follows lands in that cell.
        if (xml.name() == QLatin1String("c")) {
            std::tie(row, column) = cellPosition(xml.attributes().value(QLatin1String("r")));
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.name() == QLatin1String("v") || (xml.name() == QLatin1String("t") && type == QLatin1String("inlineStr"))) {
            const QString value = xml.readElementText();
            while (rows.size() <= row)
                rows.append(QStringList{});
            QStringList &cellsOfRow = rows[row];
            while (cellsOfRow.size() <= column)
                cellsOfRow.append(QString());
            // For type "s" the value is an index into the shared strings; QStringList::value gives
            // an empty string for an index outside the table.
            cellsOfRow[column] = type == QLatin1String("s") ? strings.value(value.toInt()) : value;
        }
    }
    return rows;
}

} // namespace xlsxreader
