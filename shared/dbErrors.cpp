#include "dbErrors.h"

#include <sqlite3.h>

bool passingFailure(const std::exception &e)
{
    const auto *failure = dynamic_cast<const DbError *>(&e);
    return failure
           && (failure->connectionLost() || dynamic_cast<const DbUnitRolledBack *>(failure)
               || dynamic_cast<const DbLockNotGranted *>(failure));
}

QString operatorReason(const std::exception &e, const QString &otherwise)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e); db && !db->forOperator().isEmpty())
        return db->forOperator();
    return otherwise;
}

namespace dberrors {

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    const QString driver = e.driverText().trimmed();
    if (text.isEmpty())
        return driver;
    if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QStringLiteral(": ") + text;
    return text;
}

// SQLite's primary result code of an error (its low byte: an extended code such as
// SQLITE_IOERR_WRITE or SQLITE_READONLY_DBMOVED tells the primary one more closely); -1 for none.
int sqlitePrimary(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

// SQLITE_READONLY, in its plain or extended form.
bool sqliteReadOnly(const QSqlError &e)
{
    return sqlitePrimary(e) == SQLITE_READONLY;
}

// ODBC's code of an error: the server's own error numbers (or SQLSTATEs), one for each record of
// the diagnostics, separated by ";".
QStringList odbcCodes(const QString &code)
{
    QStringList codes = code.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &c : codes)
        c = c.trimmed();
    return codes;
}

// The errors with which the server ends the whole transaction, not only the statement: it was
// chosen to break a deadlock (MariaDB's 1213; SQL Server's 1205, SQLSTATE 40001).
bool unitRolledBack(Engine engine, const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    switch (engine) {
    case Engine::MariaDB:
        return code == QLatin1String("1213");
    case Engine::SqlServer:
        return code.contains(QLatin1String("40001")) || odbcCodes(code).contains(QLatin1String("1205"));
    case Engine::SQLite:
        return false;
    }
    return false;
}

// The errors with which a statement gave up waiting for a lock another program held (MariaDB's
// 1205; SQLite's SQLITE_BUSY after the busy time-out; SQL Server's 1222).
bool lockNotGranted(Engine engine, const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    switch (engine) {
    case Engine::MariaDB:
        return code == QLatin1String("1205");
    case Engine::SqlServer:
        return odbcCodes(code).contains(QLatin1String("1222"));
    case Engine::SQLite:
        return sqlitePrimary(e) == SQLITE_BUSY;
    }
    return false;
}

// The errors that mean the link itself is gone, not that a statement was refused.
bool linkLost(Engine engine, const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    switch (engine) {
    case Engine::MariaDB: {
        // 2002/2003 cannot connect, 2006 server has gone away, 2013 lost during a query,
        // 2055 lost at reading, 1927 connection killed, 4031 disconnected for inactivity
        static const QStringList lost{QStringLiteral("2002"), QStringLiteral("2003"), QStringLiteral("2006"),
                                      QStringLiteral("2013"), QStringLiteral("2055"), QStringLiteral("1927"),
                                      QStringLiteral("4031")};
        return lost.contains(code);
    }
    case Engine::SqlServer:
        // ODBC's SQLSTATE class 08 is the connection's (08S01 link failure, 08001, 08003, 08007)
        return code.contains(QLatin1String("08S01")) || code.contains(QLatin1String("08001"))
               || code.contains(QLatin1String("08003")) || code.contains(QLatin1String("08007"));
    case Engine::SQLite:
        // the file cannot be read or written any more (SQLITE_IOERR, SQLITE_CANTOPEN, SQLITE_NOTADB),
        // or this connection may only read it (SQLITE_READONLY: a file restored with another
        // owner or mode is opened for reading only, and stays so until it is opened anew)
        switch (sqlitePrimary(e)) {
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
        case SQLITE_READONLY:
            return true;
        default:
            return false;
        }
    }
    return false;
}

} // namespace dberrors
