#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariant>

// One entry of the recipient list: a member or a contact with their mobile number. The pair is
// kept as it came from the database; the list shows it as "name:number".
struct Recipient
{
    QString name;
    QString phone;
    bool checked = false;
    // A contact's key in the contact book (several contacts may share a number); none for a
    // member, or in a contact book without keys.
    QVariant contactKey = {};
};

// The recipient list (CheckListBox1): replaced whole by each member-type change or name search,
// every entry unchecked; the operator checks the ones a message goes to.
class RecipientList : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit RecipientList(QObject *parent = nullptr);

    void replace(QList<Recipient> entries);
    void setAllChecked(bool checked);
    void setChecked(int row, bool checked);

    const QList<Recipient> &entries() const { return m_entries; }
    QList<Recipient> checkedEntries() const;
    static QString entryText(const Recipient &r);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Recipient> m_entries;
};
