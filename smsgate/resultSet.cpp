/*
 * Keeps one statement's field names and rows as a table model for a grid, plus the row the
 * operator is on, announced through currentRowChanged. open replaces fields and rows in one model
 * reset and looks for the previous current row again by its fid key. close empties the rows but
 * keeps the fields and the captions. declareFields changes the columns only while the set is
 * closed. Captions are kept by field name, so they survive later openings.
 */
#include "resultSet.h"

#include "timeText.h"

namespace {
const QString KeyField = QStringLiteral("fid");
}

ResultSet::ResultSet(QObject *parent) : QAbstractTableModel(parent) {}

void ResultSet::open(const QStringList &fields, QList<QVariantList> rows)
{
    // The key is read before the reset because it depends on the old fields and rows. A key of 0
    // means there is no row to return to. For example, if the set was on row 3 with fid 42 and the
    // new rows hold fid 42 at row 1, the set ends on row 1; if no new row has fid 42, it ends on
    // -1.
    const qint64 was = m_current >= 0 ? key(m_current) : 0;
    beginResetModel();
    m_fields = fields;
    m_rows = std::move(rows);
    m_open = true;
    m_current = -1;
    if (was != 0) {
        for (int row = 0; row < m_rows.size(); ++row) {
            if (key(row) == was) {
                m_current = row;
                break;
            }
        }
    }
    endResetModel();
    // The grid lost its selection with the reset: it is told where the set stands.
    emit currentRowChanged(m_current);
}

void ResultSet::declareFields(const QStringList &fields)
{
    if (m_open)
        return;
    beginResetModel();
    m_fields = fields;
    endResetModel();
}

void ResultSet::close()
{
    beginResetModel();
    m_rows.clear();
    m_open = false;
    m_current = -1;
    endResetModel();
    emit currentRowChanged(m_current);
}

QVariant ResultSet::value(int row, const QString &field) const
{
    const int column = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || column < 0)
        return {};
    return m_rows.at(row).value(column);
}

QString ResultSet::text(int row, const QString &field) const
{
    return textOf(value(row, field));
}

qint64 ResultSet::key(int row) const
{
    return value(row, KeyField).toLongLong();
}

void ResultSet::setCurrentRow(int row)
{
    // A row of -1 leaves the set on no row. Asking for the row it is already on emits nothing.
    if (row < -1 || row >= m_rows.size() || row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(m_current);
}

int ResultSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ResultSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant ResultSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // A row shorter than the field list gives an invalid value here. textOf then turns it into
    // text, the same for the display and the tooltip.
    return textOf(m_rows.at(index.row()).value(index.column()));
}

QVariant ResultSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A field with no caption of its own shows its name.
    return m_captions.value(m_fields.at(section), m_fields.at(section));
}

bool ResultSet::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0
        || section >= m_fields.size())
        return false;
    m_captions.insert(m_fields.at(section), value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}
