#include "dialect.h"

#include "timeText.h"

#include <QStringList>
#include <algorithm>

QString engineName(Engine engine)
{
    switch (engine) {
    case Engine::SQLite: return QStringLiteral("SQLite");
    case Engine::MariaDB: return QStringLiteral("MariaDB");
    case Engine::SqlServer: return QStringLiteral("SQL Server");
    }
    return {};
}

QString Dialect::now() const
{
    switch (m_engine) {
    case Engine::SQLite:
        // A function the program registers on the handle; it reads the program's clock.
        return QStringLiteral("getdate()");
    case Engine::MariaDB:
        // now() follows the session's SET TIMESTAMP, which tests use to set the server clock.
        return QStringLiteral("now()");
    case Engine::SqlServer:
        return QStringLiteral("getdate()");
    }
    return {};
}

QString Dialect::minutesBetween(const QString &from, const QString &to) const
{
    switch (m_engine) {
    case Engine::SQLite:
        // Date-times are texts here; whole minutes since the epoch on both sides, subtracted.
        return QStringLiteral("(cast(strftime('%s', %2) as integer) / 60 - cast(strftime('%s', %1) as integer) / 60)")
            .arg(from, to);
    case Engine::MariaDB:
        // TIMESTAMPDIFF counts elapsed minutes (10:00:59 to 10:01:00 is 0); the difference of the
        // elapsed minutes since a fixed day counts the boundaries instead.
        return QStringLiteral("(timestampdiff(minute, '2000-01-01', %2) - timestampdiff(minute, '2000-01-01', %1))")
            .arg(from, to);
    case Engine::SqlServer:
        return QStringLiteral("datediff(mi, %1, %2)").arg(from, to);
    }
    return {};
}

Statement Dialect::selectTop(qint64 n, const QString &body, const QVariantList &binds) const
{
    if (m_engine == Engine::SqlServer) {
        // SQL Server puts the count before the columns, so it is the first value.
        QVariantList all{n};
        all += binds;
        return {QStringLiteral("select top (?) ") + body, all};
    }
    QVariantList all = binds;
    all.append(n);
    return {QStringLiteral("select ") + body + QStringLiteral(" limit ?"), all};
}

QString Dialect::castInt(const QString &expr) const
{
    switch (m_engine) {
    case Engine::SQLite: return QStringLiteral("cast(%1 as integer)").arg(expr);
    case Engine::MariaDB: return QStringLiteral("cast(%1 as signed)").arg(expr); // no "int" type in casts
    case Engine::SqlServer: return QStringLiteral("cast(%1 as int)").arg(expr);
    }
    return {};
}

QString Dialect::rightChars(const QString &expr, int n) const
{
    if (m_engine == Engine::SQLite) // SQLite has no right(); a negative start counts from the end
        return QStringLiteral("substr(%1, -%2)").arg(expr).arg(n);
    return QStringLiteral("right(%1, %2)").arg(expr).arg(n);
}

QString Dialect::callProcedure(const QString &name) const
{
    switch (m_engine) {
    case Engine::SQLite: return {}; // no stored procedures: the statements run from the program
    case Engine::MariaDB: return QStringLiteral("call %1()").arg(name);
    case Engine::SqlServer: return QStringLiteral("exec %1").arg(name);
    }
    return {};
}

QString Dialect::savepoint(const QString &name) const
{
    if (m_engine == Engine::SqlServer)
        return QStringLiteral("save transaction %1").arg(name);
    return QStringLiteral("savepoint %1").arg(name);
}

QString Dialect::releaseSavepoint(const QString &name) const
{
    // SQL Server has none: a savepoint ends with its transaction. On MariaDB a savepoint of the
    // same name replaces the old one, so releasing it would only cost the server a round trip.
    if (m_engine != Engine::SQLite)
        return {};
    return QStringLiteral("release savepoint %1").arg(name);
}

QString Dialect::rollbackToSavepoint(const QString &name) const
{
    if (m_engine == Engine::SqlServer)
        return QStringLiteral("rollback transaction %1").arg(name);
    return QStringLiteral("rollback to savepoint %1").arg(name);
}

QVariant Dialect::dateTimeValue(const QDateTime &t) const
{
    if (m_engine == Engine::SQLite) // date-times are stored as their text, which sorts in time order
        return timetext::format(t);
    return t;
}

QString Dialect::beginTransaction() const
{
    // A deferred transaction on the shared file reads first; when another program commits in
    // between, its first write fails at once instead of waiting out the busy time-out.
    if (m_engine == Engine::SQLite)
        return QStringLiteral("begin immediate");
    return {};
}

QString Dialect::minuteStartBefore() const
{
    switch (m_engine) {
    case Engine::SQLite:
        // date-times are "yyyy-MM-dd HH:mm:ss" texts, which compare in time order; the count of
        // minutes comes off in seconds, as a modifier text cannot take a bound value
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:00', strftime('%s', getdate()) - ? * 60, 'unixepoch')");
    case Engine::MariaDB:
        return QStringLiteral("(cast(date_format(now(), '%Y-%m-%d %H:%i:00') as datetime) - interval ? minute)");
    case Engine::SqlServer:
        return QStringLiteral("dateadd(mi, datediff(mi, 0, getdate()) - ?, 0)");
    }
    return {};
}

// A board's lock on MariaDB: lock names are the server's, not the database's, so a digest of the
// database's name keeps two clubs on one server apart, whatever their names (MariaDB takes names
// of up to 192 bytes; these have at most 90).
const QString MariaBoardLock = QStringLiteral("concat('zy_cmdata ', sha2(database(), 256), ' ', ?)");

QString Dialect::takeNamedLocks(qsizetype count) const
{
    switch (m_engine) {
    case Engine::SQLite:
        return {};
    case Engine::MariaDB:
        // the wait is bound in milliseconds
        return QStringLiteral("select ")
               + QStringList(count, QStringLiteral("get_lock(%1, ? / 1000)").arg(MariaBoardLock)).join(QStringLiteral(", "));
    case Engine::SqlServer: {
        // sp_getapplock answers with its return value, below 0 when the lock was not granted;
        // application locks belong to the database already
        QString declared, taken, answered;
        for (qsizetype i = 1; i <= count; ++i) {
            declared += (i > 1 ? QStringLiteral(", @r%1 int") : QStringLiteral("declare @r%1 int")).arg(i);
            taken += QStringLiteral("exec @r%1 = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', @LockOwner = 'Session', "
                                    "@LockTimeout = ?; ")
                         .arg(i);
            answered += (i > 1 ? QStringLiteral(", case when @r%1 >= 0 then 1 else 0 end")
                               : QStringLiteral("select case when @r%1 >= 0 then 1 else 0 end"))
                            .arg(i);
        }
        return declared + QStringLiteral("; ") + taken + answered;
    }
    }
    return {};
}

QString Dialect::releaseNamedLocks(qsizetype count) const
{
    switch (m_engine) {
    case Engine::SQLite:
        return {};
    case Engine::MariaDB:
        return QStringLiteral("select ")
               + QStringList(count, QStringLiteral("release_lock(%1)").arg(MariaBoardLock))
                     .join(QStringLiteral(", "));
    case Engine::SqlServer:
        return QStringList(count, QStringLiteral("exec sp_releaseapplock @Resource = ?, @LockOwner = 'Session'"))
            .join(QStringLiteral("; "));
    }
    return {};
}

Statement Dialect::lockWait(int ms) const
{
    switch (m_engine) {
    case Engine::SQLite:
        return {};
    case Engine::MariaDB:
        // innodb_lock_wait_timeout takes whole seconds; rounded down, so the wait ends in time
        return {QStringLiteral("set session innodb_lock_wait_timeout = ?"), {std::max(0, ms) / 1000}};
    case Engine::SqlServer:
        // LOCK_TIMEOUT takes a number, not a parameter; 0 does not wait at all
        return {QStringLiteral("set lock_timeout %1").arg(std::max(0, ms)), {}};
    }
    return {};
}

QString Dialect::readCommitted() const
{
    return m_engine == Engine::MariaDB ? QStringLiteral("set session transaction isolation level read committed") : QString();
}

QString Dialect::differs(const QString &expr) const
{
    // MariaDB would plan a plain <> on an index led by the column as the two ranges either side
    // of the value, nearly the whole history, and read their index pages on every request just
    // to weigh them; "is true" leaves that index out of the plan and keeps the rows
    if (m_engine == Engine::MariaDB)
        return QStringLiteral("(%1<>?) is true").arg(expr);
    return expr + QStringLiteral("<>?");
}

QString Dialect::fewRows(const QString &condition) const
{
    // SQLite's statistics hold the average rows of an index's values, and over a settled
    // history that is the whole table for every value of a state column: it would read the
    // table whole rather than its index. The hint tells it how few rows the condition keeps.
    // The other engines weigh the value itself in the index.
    if (m_engine == Engine::SQLite)
        return QStringLiteral("likelihood(%1, 0.001)").arg(condition);
    return condition;
}

QString Dialect::exactText(const QString &expr) const
{
    switch (m_engine) {
    case Engine::SQLite:
        // rtrim counts case and, like the other engines, ignores trailing blanks
        return expr + QStringLiteral(" collate rtrim");
    case Engine::MariaDB:
        // the default collation ignores case; the binary one keeps ignoring trailing blanks
        return expr + QStringLiteral(" collate utf8mb4_bin");
    case Engine::SqlServer:
        return expr + QStringLiteral(" collate Chinese_PRC_CS_AS");
    }
    return {};
}

QString Dialect::sameText(const QString &expr) const
{
    switch (m_engine) {
    case Engine::SQLite:
        // the club's columns ignore trailing blanks (rtrim); binary compares every byte
        return expr + QStringLiteral(" collate binary = ?");
    case Engine::MariaDB:
        // utf8mb4_bin still pads with blanks; the no-pad one compares every character
        return expr + QStringLiteral(" collate utf8mb4_nopad_bin = ?");
    case Engine::SqlServer:
        // = ignores trailing blanks under every collation: a mark behind both texts makes them
        // count; BIN2 tells case and width apart
        return QStringLiteral("(%1 + '.') collate Chinese_PRC_BIN2 = (? + '.')").arg(expr);
    }
    return {};
}
