#pragma once

#include "recipientList.h"

#include <QObject>
#include <QString>
#include <QStringList>

class Clock;
class ClubDb;
class OperatorActions;

// Messages the operator writes in the main window: to a typed number and the checked recipients
// (新增发送), to the checked recipients alone (添加到发送列表); and the recipient list, filled
// from the club's members by member type or from the contact book by name.
class MessageEntry : public QObject
{
    Q_OBJECT
public:
    // The member type that lists every member with a phone number.
    static inline const QString AllMembers = QStringLiteral("全部对象");
    // The gateway product IDs these messages go out with.
    static inline const QString TypedProductId = QStringLiteral("676766");
    static inline const QString ListProductId = QStringLiteral("411623");

    MessageEntry(OperatorActions &actions, const Clock &clock, QObject *parent = nullptr);

    RecipientList &recipients() { return m_recipients; }

    // 发送类型 entered: the member types, then "全部对象". A failure is told; the list is then empty.
    QStringList memberTypes();
    // 发送类型 changed: the members of that type (every member for "全部对象") who have a phone.
    void listMembers(const QString &type);
    // 姓名定位 changed: the contacts whose name holds the text. An emptied box leaves the list
    // as it is.
    void findContacts(const QString &text);
    // 类型 entered (here and in the contact window): the contact types.
    QStringList contactTypes();

    // The e-mail box holds nothing or an "@"; otherwise the operator is told (the caller puts the
    // focus into the box).
    bool mailAccepted(const QString &mail);

    struct Typed
    {
        QString name;  // 姓名
        QString phone; // 电话
        QString type;  // 类型
        QString text;  // 发送内容
    };
    // 新增发送, once the text has been checked: the typed number (when there is one) gets the
    // text, and every checked recipient that has not had this text queued yet. All or nothing;
    // true when the queue was written (the operator has been told how many were queued and
    // skipped: "信息保存成功" when any were).
    bool queueTyped(const Typed &typed);
    // 添加到发送列表, once the text has been checked: every checked recipient, the address box
    // as the product ID; a number listed twice (a member with two cards) gets it once. True when
    // the queue was written.
    bool queueChecked(const QString &text, const QString &address);

private:
    void tellQueued(int queued, int skipped, const QString &skippedWhich);
    void fillFrom(const QString &failed, const QString &sql, const QVariantList &binds);

    OperatorActions &m_actions;
    ClubDb &m_db;
    const Clock &m_clock;
    RecipientList m_recipients;
};
