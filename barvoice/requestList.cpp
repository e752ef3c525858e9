/*
 * A read-only table model for one request list, in which every row holds the values of fields() in
 * that order. The constructor maps each grid column to a position in that row through
 * m_fieldOfColumn, once. setRows replaces all rows inside a model reset. data looks cells up
 * through the map, shortens fdatetime against the stored date and gives the whole row as the
 * tooltip.
 */
#include "requestList.h"

#include "timeText.h"

RequestList::RequestList(QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
    for (const Column &c : m_columns)
        m_fieldOfColumn.append(static_cast<int>(fields().indexOf(c.field)));
}

const QStringList &RequestList::fields()
{
    static const QStringList all{
        QStringLiteral("fid"),      QStringLiteral("froomname"), QStringLiteral("fsender"),
        QStringLiteral("fxdid"),    QStringLiteral("fshuiname"), QStringLiteral("fcount"),
        QStringLiteral("ftext"),    QStringLiteral("fdatetime"), QStringLiteral("fstate"),
        QStringLiteral("fpfstate"), QStringLiteral("fedatetime"), QStringLiteral("fuser")};
    return all;
}

QString RequestList::selectList()
{
    // Same order as fields(), so each value of a returned row sits at the index the column map,
    // fidAt and shownText expect.
    return fields().join(QStringLiteral(", "));
}

QList<RequestList::Column> RequestList::goodsColumns()
{
    return {{QStringLiteral("fid"), QStringLiteral("编号")},
            {QStringLiteral("froomname"), QStringLiteral("房间编号")},
            {QStringLiteral("fxdid"), QStringLiteral("下单员")},
            {QStringLiteral("fshuiname"), QStringLiteral("商品名称")},
            {QStringLiteral("fcount"), QStringLiteral("数量")},
            {QStringLiteral("ftext"), QStringLiteral("语音")},
            {QStringLiteral("fstate"), QStringLiteral("服务员确认")},
            {QStringLiteral("fdatetime"), QStringLiteral("时间")}};
}

QList<RequestList::Column> RequestList::smallItemColumns()
{
    return {{QStringLiteral("fid"), QStringLiteral("编号")},
            {QStringLiteral("froomname"), QStringLiteral("房间编号")},
            {QStringLiteral("fshuiname"), QStringLiteral("商品名称")},
            {QStringLiteral("fcount"), QStringLiteral("数量")},
            {QStringLiteral("fdatetime"), QStringLiteral("时间")},
            {QStringLiteral("fstate"), QStringLiteral("服务员确认")},
            {QStringLiteral("ftext"), QStringLiteral("语音")}};
}

void RequestList::setRows(QList<QVariantList> rows, const QDate &today)
{
    // The reset tells every attached view that all rows and indexes are replaced; today is stored
    // with the rows, so times are judged against the date of this load.
    beginResetModel();
    m_rows = std::move(rows);
    m_today = today;
    endResetModel();
}

qint64 RequestList::fidAt(int row) const
{
    // An index beyond the rows, such as one left from before a reload, gives 0 rather than
    // failing.
    if (row < 0 || row >= m_rows.size())
        return 0;
    // fid is field 0 of fields(), so the first value of the row is the request number.
    return m_rows.at(row).value(0).toLongLong();
}

int RequestList::rowOf(qint64 fid) const
{
    // A linear scan over the rows; with a repeated fid the first row wins.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).value(0).toLongLong() == fid)
            return row;
    }
    return -1;
}

int RequestList::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).field == field)
            return c;
    }
    return -1;
}

int RequestList::rowCount(const QModelIndex &parent) const
{
    // A flat table: an index with a valid parent has no rows and no columns.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RequestList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// The bar reads its screen from behind the counter: a request of today shows its time alone,
// so that the time leaves the line to the request itself.
QString RequestList::shownText(const QVariantList &row, int field) const
{
    const QString text = textOf(row.value(field));
    // Only fdatetime is shortened; every other field, and a time that timetext cannot parse, shows
    // as stored.
    if (fields().at(field) != QLatin1String("fdatetime"))
        return text;
    const std::optional<QDateTime> at = timetext::parse(text);
    if (!at)
        return text;
    // A time of another day keeps its month and day in the form MM-dd HH:mm and drops year and
    // seconds.
    return at->date() == m_today ? timetext::formatTime(at->time()) : at->toString(QStringLiteral("MM-dd HH:mm"));
}

// Every column of the list with its caption and the whole date and time, one a line.
QString RequestList::wholeRow(const QVariantList &row) const
{
    QStringList lines;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        const int field = m_fieldOfColumn.at(c);
        if (field >= 0)
            lines.append(m_columns.at(c).caption + QStringLiteral("：") + textOf(row.value(field)));
    }
    return lines.join(QLatin1Char('\n'));
}

QVariant RequestList::data(const QModelIndex &index, int role) const
{
    // Indexes outside the rows or columns, for instance from a view that has not caught up with a
    // reset, get no data.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const QVariantList &row = m_rows.at(index.row());
    const int field = m_fieldOfColumn.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return field < 0 ? QVariant() : QVariant(shownText(row, field));
    case Qt::ToolTipRole:
        // The tooltip is the same whole row whichever column the pointer rests on.
        return wholeRow(row);
    default:
        return {};
    }
}

QVariant RequestList::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal captions are given; other roles and the vertical header get no data.
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section).caption) : QVariant();
    return QVariant();
}
