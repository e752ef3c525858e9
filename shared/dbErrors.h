#pragma once

#include "clubError.h"
#include "dialect.h"

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <exception>

// A statement refused by the server, a lost connection, or a database that cannot be opened.
class DbError : public ClubError
{
public:
    explicit DbError(QString message, QString forOperator = {}, bool connectionLost = false)
        : ClubError(std::move(message)), m_forOperator(std::move(forOperator)), m_lost(connectionLost)
    {
    }
    // Why the database cannot be used, in the operator's words ("" when there is nothing to
    // say beyond the program's own message). Never the password.
    const QString &forOperator() const { return m_forOperator; }
    // The link to the database is gone (a restarted server, a removed file): reopening it may
    // help, repeating the statement on this connection will not.
    bool connectionLost() const { return m_lost; }

private:
    QString m_forOperator;
    bool m_lost;
};

// The operator's words for a failure: a database error's own where it has some, `otherwise`
// for anything else.
QString operatorReason(const std::exception &e, const QString &otherwise);

// The server ended the whole unit of work to break a deadlock with another program's work: what
// the unit did is gone, and running it again may succeed.
class DbUnitRolledBack : public DbError
{
public:
    using DbError::DbError;
};

// A lock the work needed was not granted in time on a server set to roll the whole unit back
// then (MariaDB's innodb_rollback_on_timeout): what the unit did is gone, as after a deadlock.
class DbLockTimeoutEndedUnit : public DbUnitRolledBack
{
public:
    using DbUnitRolledBack::DbUnitRolledBack;
};

// A lock the work needed was not granted in time: another program held it. Only the statement
// gave up; the same work may succeed a moment later.
class DbLockNotGranted : public DbError
{
public:
    using DbError::DbError;
};

// A failure of the moment, not of the work: the link lost, the unit ended to break a deadlock, a
// lock not granted in time. An answer built from it says nothing about the request, so it is
// never kept as the request's answer.
bool passingFailure(const std::exception &e);

// How each engine tells its failures apart: the rules the database layer reads an error by.
namespace dberrors {

// The server's text of an error, with the driver's where it adds something.
QString errorText(const QSqlError &e);
// SQLite's primary result code of an error; -1 for none.
int sqlitePrimary(const QSqlError &e);
// SQLITE_READONLY, in its plain or extended form.
bool sqliteReadOnly(const QSqlError &e);
// ODBC's codes of an error, one for each record of its diagnostics.
QStringList odbcCodes(const QString &code);
// The server ended the whole transaction, not only the statement (a deadlock).
bool unitRolledBack(Engine engine, const QSqlError &e);
// A statement gave up waiting for a lock another program held.
bool lockNotGranted(Engine engine, const QSqlError &e);
// The link itself is gone, not a statement refused.
bool linkLost(Engine engine, const QSqlError &e);

} // namespace dberrors
