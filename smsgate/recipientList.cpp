/*
 * A checkable list model over Recipient entries. replace swaps the whole list and unchecks every
 * entry. setChecked and setAllChecked change the flags and signal the check role, and setData
 * sends the view's toggles through setChecked. checkedEntries returns copies of the checked
 * entries in list order.
 */
#include "recipientList.h"

RecipientList::RecipientList(QObject *parent) : QAbstractListModel(parent) {}

void RecipientList::replace(QList<Recipient> entries)
{
    // The reset brackets the swap, so attached views drop their old rows before the new list is
    // shown.
    beginResetModel();
    m_entries = std::move(entries);
    // Any checked flags on the incoming entries are cleared.
    for (Recipient &r : m_entries)
        r.checked = false;
    endResetModel();
}

void RecipientList::setAllChecked(bool checked)
{
    for (Recipient &r : m_entries)
        r.checked = checked;
    // With an empty list no signal is sent, since index(0) to index(-1) is no range.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_entries.size()) - 1), {Qt::CheckStateRole});
}

void RecipientList::setChecked(int row, bool checked)
{
    // Out-of-range rows are ignored without a signal.
    if (row < 0 || row >= m_entries.size())
        return;
    m_entries[row].checked = checked;
    emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
}

QList<Recipient> RecipientList::checkedEntries() const
{
    QList<Recipient> checked;
    for (const Recipient &r : m_entries)
        if (r.checked)
            checked.append(r);
    return checked;
}

QString RecipientList::entryText(const Recipient &r)
{
    return r.name + QLatin1Char(':') + r.phone;
}

int RecipientList::rowCount(const QModelIndex &parent) const
{
    // A valid parent gets zero rows, which keeps the model a flat list.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant RecipientList::data(const QModelIndex &index, int role) const
{
    // Rows past the end give an empty QVariant.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Recipient &r = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entryText(r);
    case Qt::CheckStateRole:
        return r.checked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool RecipientList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked counts as checked; a partial state unchecks the entry.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags RecipientList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsUserCheckable lets the view toggle the box, which reaches setData with the check role.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}
