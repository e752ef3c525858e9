#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

// The rows of one statement as an operator's grid shows them, fetched whole when the set is
// opened (the connection is then free for the next statement), with the row the operator is
// on. The grid tells the set where the operator clicked and follows the set when it moves.
//
// Opened again, the set goes back to the row with the same key (fid) it was on; when that row
// is gone, it is on no row: it never moves the operator onto a message they did not choose.
class ResultSet : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ResultSet(QObject *parent = nullptr);

    void open(const QStringList &fields, QList<QVariantList> rows);
    // The columns the set will have, before it is first opened, so a grid can lay them out
    // whatever happens to the first opening.
    void declareFields(const QStringList &fields);
    void close();
    bool isOpen() const { return m_open; }

    const QStringList &fields() const { return m_fields; }
    int fieldIndex(const QString &field) const { return static_cast<int>(m_fields.indexOf(field)); }
    QVariant value(int row, const QString &field) const;
    // The text form of a value ("" for NULL).
    QString text(int row, const QString &field) const;
    // The row's fid; 0 when there is none.
    qint64 key(int row) const;

    // -1 when the set has no rows.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column's caption stays with its field across openings.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    QHash<QString, QString> m_captions;
    bool m_open = false;
    int m_current = -1;
};
