/*
 * Writes waiting rows into sms_mess for the entry and import paths. Calls must come in order:
 * loadNumbersWith reads every number that already has the text, then claim checks each new number
 * against that set and adds it. Only after that do add or addAll write the rows. Every row written
 * by one MessageQueue carries the single queue time given to the constructor, converted by the
 * engine's dialect.
 */
#include "messageQueue.h"

#include "clubDb.h"
#include "queueStates.h"
#include "timeText.h"

QString queuedAndSkipped(const QString &verb, int queued, int skipped, const QString &skippedWhich)
{
    // Example: the verb "导入" with 3 queued and 2 skipped, plus the reason, gives "已导入 3 个号码，跳过 2
    // 个（reason）".
    return QStringLiteral("已%1 %2 个号码，跳过 %3 个（%4）").arg(verb).arg(queued).arg(skipped).arg(skippedWhich);
}

MessageQueue::MessageQueue(ClubDb &db, const QDateTime &queuedAt)
    : m_db(db), m_queuedAt(db.dialect().dateTimeValue(queuedAt))
{
}

QString MessageQueue::numberKey(const QString &phone) const
{
    QString key = phone;
    // Only trailing blanks are removed. For example, "13800138000  " becomes "13800138000", while
    // leading blanks stay part of the key.
    while (key.endsWith(QLatin1Char(' ')))
        key.chop(1);
    // SQLite's RTRIM collation keeps letter case; MariaDB's and SQL Server's collations do not.
    if (m_db.engine() != Engine::SQLite)
        key = key.toCaseFolded();
    return key;
}

void MessageQueue::loadNumbersWith(const QString &text)
{
    // Clearing first makes a second load replace the set rather than merge with it.
    m_numbers.clear();
    // The text is compared by the database, with its own idea of equal texts. A weekly notice
    // holds each number many times over: the database hands each number back once.
    for (const QVariantList &row :
         m_db.rows(QStringLiteral("select distinct fphone from sms_mess where fmess = ?"), {text}))
        m_numbers.insert(numberKey(textOf(row.value(0))));
}

bool MessageQueue::claim(const QString &phone)
{
    const QString key = numberKey(phone);
    if (m_numbers.contains(key))
        return false;
    m_numbers.insert(key);
    return true;
}

void MessageQueue::add(const QueuedMessage &message)
{
    // Only a typed message writes ftype. A message without a type takes the one-row batch path,
    // whose column list leaves ftype out.
    if (message.type) {
        m_db.ExecSql(QStringLiteral("insert into sms_mess (fname, fphone, fstate, fmess, fdatetime, ftype, fadg) "
                                    "values (?, ?, ?, ?, ?, ?, ?)"),
                     {message.name, message.phone, queuestate::SmsWaiting, message.text, m_queuedAt, *message.type,
                      message.productId});
    } else {
        addAll({message});
    }
}

void MessageQueue::addAll(const QList<QueuedMessage> &messages)
{
    // Batches of 100, 10 and 1 rows: three statement texts, each prepared once.
    static const QString head = QStringLiteral("insert into sms_mess (fname, fphone, fstate, fmess, fdatetime, fadg) values ");
    static const QString oneRow = QStringLiteral("(?, ?, ?, ?, ?, ?)");
    auto statement = [](int rows) -> QString {
        QStringList values;
        for (int i = 0; i < rows; ++i)
            values << oneRow;
        return head + values.join(QStringLiteral(", "));
    };
    // These statics are built on the first call and reused, so the statement texts stay identical
    // from call to call.
    static const QString hundred = statement(100), ten = statement(10), one = statement(1);
    qsizetype next = 0;
    while (next < messages.size()) {
        const qsizetype left = messages.size() - next;
        // Example: 235 messages are written as 100, 100, 10, 10, 10 and then five single rows,
        // which makes ten statements.
        const int batch = left >= 100 ? 100 : left >= 10 ? 10 : 1;
        QVariantList binds;
        // The six binds per row follow the six placeholders of oneRow, in column order.
        binds.reserve(batch * 6);
        for (int i = 0; i < batch; ++i) {
            const QueuedMessage &m = messages.at(next + i);
            binds << m.name << m.phone << queuestate::SmsWaiting << m.text << m_queuedAt << m.productId;
        }
        m_db.ExecSql(batch == 100 ? hundred : batch == 10 ? ten : one, binds);
        next += batch;
    }
}
