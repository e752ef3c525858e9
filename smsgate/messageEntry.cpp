#include "messageEntry.h"

#include "contactBook.h"

#include "clock.h"
#include "clubDb.h"
#include "messageQueue.h"
#include "operatorAction.h"
#include "prompter.h"
#include "timeText.h"

namespace {

const QString Caption = QStringLiteral("系统提示");

// The contact book's name search takes the typed text literally: a "%" or "_" in it is a
// character to find, not a wildcard. "!" escapes, the same on every engine (a backslash would
// start an escape inside MariaDB's string literals).
QString likeContaining(const QString &text, Engine engine)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // SQL Server's LIKE also reads "[" as the start of a character set.
        const bool special = c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('!')
                             || (engine == Engine::SqlServer && c == QLatin1Char('['));
        if (special)
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

MessageEntry::MessageEntry(OperatorActions &actions, const Clock &clock, QObject *parent)
    : QObject(parent), m_actions(actions), m_db(actions.db()), m_clock(clock)
{
}

QStringList MessageEntry::memberTypes()
{
    QStringList types;
    if (!m_actions.run(QStringLiteral("读取会员类型失败"), [this, &types] {
            m_db.FillStringList(types, QStringLiteral("select distinct fhytype from zy_hyxx order by fhytype"));
        }))
        return {};
    types.append(AllMembers);
    return types;
}

void MessageEntry::fillFrom(const QString &failed, const QString &sql, const QVariantList &binds)
{
    QList<Recipient> entries;
    const bool read = m_actions.run(failed, [&] {
        entries.clear();
        for (const QVariantList &row : m_db.rows(sql, binds))
            entries.append({textOf(row.value(0)), textOf(row.value(1)), false, row.value(2)});
    });
    // A list that could not be read is left empty, not half filled.
    m_recipients.replace(read ? entries : QList<Recipient>{});
}

void MessageEntry::listMembers(const QString &type)
{
    // Name and number come as two columns: the list never splits them again from its text.
    if (type == AllMembers)
        fillFrom(QStringLiteral("读取会员失败"),
                 QStringLiteral("select fhyname, fphone from zy_hyxx where fphone <> '' order by fhyid"), {});
    else
        fillFrom(QStringLiteral("读取会员失败"),
                 QStringLiteral("select fhyname, fphone from zy_hyxx where fhytype = ? and fphone <> '' order by fhyid"),
                 {type});
}

void MessageEntry::findContacts(const QString &text)
{
    if (text.isEmpty())
        return;
    // Each contact with its key, so the contact window opens the one the operator highlights
    // even when another shares its number.
    bool keyed = true;
    if (!m_actions.run(QStringLiteral("读取联系人失败"), [&] { keyed = ContactBook::hasKey(m_db); })) {
        m_recipients.replace({});
        return;
    }
    fillFrom(QStringLiteral("读取联系人失败"),
             QStringLiteral("select fname, fphone%1 from sms_ptype where fname like ? escape '!' order by fname, fphone%1")
                 .arg(keyed ? QStringLiteral(", fid") : QString()),
             {likeContaining(text, m_db.engine())});
}

QStringList MessageEntry::contactTypes()
{
    QStringList types;
    if (!m_actions.run(QStringLiteral("读取联系人类型失败"), [this, &types] {
            m_db.FillStringList(types, QStringLiteral("select distinct ftype from sms_ptype order by ftype"));
        }))
        return {};
    return types;
}

bool MessageEntry::mailAccepted(const QString &mail)
{
    if (mail.isEmpty() || mail.contains(QLatin1Char('@')))
        return true;
    m_actions.prompter().information(Caption, QStringLiteral("邮箱格式错误！请重新输入！"));
    return false;
}

bool MessageEntry::queueTyped(const Typed &typed)
{
    const QList<Recipient> checked = m_recipients.checkedEntries();
    int queuedRows = 0;
    // One unit: a failure queues nothing, so the operator can simply try again.
    const bool queued = m_actions.run(QStringLiteral("信息保存失败，没有信息进入发送队列"), [&] {
        queuedRows = 0;
        Transaction unit(m_db);
        MessageQueue queue(m_db, m_clock.now());
        if (!typed.phone.isEmpty() && !typed.text.isEmpty()) {
            queue.add({typed.name, typed.phone, typed.text, TypedProductId, typed.type});
            ++queuedRows;
        }
        if (!typed.text.isEmpty() && !checked.isEmpty()) {
            queue.loadNumbersWith(typed.text);
            QList<QueuedMessage> messages;
            for (const Recipient &r : checked) {
                if (queue.claim(r.phone))
                    messages.append({r.name, r.phone, typed.text, ListProductId, std::nullopt});
            }
            queue.addAll(messages);
            queuedRows += static_cast<int>(messages.size());
        }
        unit.commit();
    });
    if (queued) {
        const int listed = (typed.phone.isEmpty() ? 0 : 1) + static_cast<int>(checked.size());
        tellQueued(queuedRows, typed.text.isEmpty() ? 0 : listed - queuedRows, QStringLiteral("已有同一信息的号码"));
    }
    return queued;
}

void MessageEntry::tellQueued(int queued, int skipped, const QString &skippedWhich)
{
    // Nothing queued is no success: the operator sees that every number was skipped.
    m_actions.prompter().ask({Caption, queued > 0 ? QStringLiteral("信息保存成功") : QStringLiteral("没有信息进入发送队列"),
                              Prompter::Icon::Information, Prompter::Buttons::Ok,
                              queuedAndSkipped(QStringLiteral("保存"), queued, skipped, skippedWhich)});
}

bool MessageEntry::queueChecked(const QString &text, const QString &address)
{
    const QList<Recipient> checked = m_recipients.checkedEntries();
    QList<QueuedMessage> messages;
    const bool queued = m_actions.run(QStringLiteral("信息保存失败，没有信息进入发送队列"), [&] {
        Transaction unit(m_db);
        MessageQueue queue(m_db, m_clock.now());
        // No test against the queue: the operator sends the list this text once more on purpose.
        // A number twice in the list (a member with two cards) gets it once.
        messages.clear();
        for (const Recipient &r : checked) {
            if (queue.claim(r.phone))
                messages.append({r.name, r.phone, text, address, std::nullopt});
        }
        queue.addAll(messages);
        unit.commit();
    });
    if (queued)
        tellQueued(static_cast<int>(messages.size()), static_cast<int>(checked.size() - messages.size()),
                   QStringLiteral("列表中重复的号码"));
    return queued;
}
