#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class ClubDb;
class OperatorActions;

// One entry of the contact book sms_ptype, as the contact window's boxes show it.
struct Contact
{
    QString name;    // fname   姓名
    QString phone;   // fphone  电话
    QString address; // fadg    地址
    QString mail;    // fmail   邮箱
    QString type;    // ftype   类型
};

// The contact book behind one contact window: the contact found by a number is loaded; 修改
// writes the boxes into it (or adds a contact when none was loaded, which then counts as
// loaded), 删除 removes it after asking.
//
// A contact is picked by its key fid. A club's SQL Server database whose sms_ptype has no key
// is served too: the contact is then picked by all the values it was loaded with.
class ContactBook
{
public:
    explicit ContactBook(OperatorActions &actions);

    // FormShow: the contact with this key when one is given (the entry the operator chose),
    // else the first contact with this number; nothing when there is none (or the book cannot be
    // read: the operator has been told).
    std::optional<Contact> load(const QString &phone, const QVariant &key = {});
    // How many contacts had the number at the last load (a window opened for a number says so
    // when it shows one of several).
    int contactsWithNumber() const { return m_withNumber; }

    // True when the contact book's rows have a key (fid); an older book may lack one.
    static bool hasKey(ClubDb &db);

    // 修改: true when written ("数据修改成功" has been shown). A contact without a phone is
    // never written: the contact book finds its contacts by their numbers.
    bool save(const Contact &boxes);
    // 删除: asks "您确定要删除符合条件的数据吗？"; true when the contact was deleted. Without a
    // loaded contact the operator is told there is nothing to delete.
    bool remove();

private:
    struct Loaded
    {
        QVariant fid;        // when the book has a key
        QVariantList values; // fname, fphone, fadg, fmail, ftype as loaded
    };
    // The condition that picks the loaded contact, and its binds.
    std::pair<QString, QVariantList> whereLoaded() const;
    bool keyed();

    OperatorActions &m_actions;
    ClubDb &m_db;
    std::optional<bool> m_hasKey;
    std::optional<Loaded> m_loaded;
    int m_withNumber = 0;
};
