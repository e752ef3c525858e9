#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariantList>

// One of the bar's request lists: the rows of zy_jshuiyy that its query returned, shown in
// the columns of its grid. Reloading replaces every row; a failed query leaves the rows
// that were shown.
class RequestList : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString caption;
    };

    explicit RequestList(QList<Column> columns, QObject *parent = nullptr);

    // The columns of zy_jshuiyy every list reads, in the order of the rows given to setRows.
    static const QStringList &fields();
    // "fid, froomname, ..." for a select.
    static QString selectList();

    // The columns of the goods list and the all-requests list, and of the small-item list.
    static QList<Column> goodsColumns();
    static QList<Column> smallItemColumns();

    // today: the workstation's date, on which a request's time shows without its date.
    void setRows(QList<QVariantList> rows, const QDate &today);

    qint64 fidAt(int row) const;
    // The row that shows the request numbered fid, -1 when the list does not hold it.
    int rowOf(qint64 fid) const;
    // The grid column that shows a field, -1 when none does.
    int columnOf(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString shownText(const QVariantList &row, int field) const;
    QString wholeRow(const QVariantList &row) const;

    QList<Column> m_columns;
    QList<int> m_fieldOfColumn;
    QList<QVariantList> m_rows;
    QDate m_today;
};
