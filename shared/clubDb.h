#pragma once

#include "clubError.h"
#include "dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <memory>

class Clock;

// A statement refused by the server, a lost connection, or a database that cannot be opened.
class DbError : public ClubError
{
public:
    explicit DbError(QString message, QString forOperator = {})
        : ClubError(std::move(message)), m_forOperator(std::move(forOperator))
    {
    }
    // Why the database cannot be used, in the operator's words ("" when there is nothing to
    // say beyond the program's own message). Never the password.
    const QString &forOperator() const { return m_forOperator; }

private:
    QString m_forOperator;
};

// What a connectstring names, with the password kept out of every text shown.
struct ConnectionSpec
{
    Engine engine = Engine::SqlServer;
    QString provider;  // as written, or the program's preset
    QString file;      // SQLite: absolute path
    QString server;    // MariaDB host / SQL Server data source
    int port = 0;
    QString socket;    // MariaDB local socket
    QString database;
    QString user;
    QString password;

    // "MariaDB on host:port, database club" — never the password.
    QString describe() const;
    // The same for the club's staff: the file, or the server and database.
    QString describeForOperator() const;

    // Parses "key=value;..." (keys without regard to case, values may be in double quotes).
    // A Provider in the text wins over the preset. Raises DbError for an unknown provider.
    static ConnectionSpec parse(const QString &connectString, const QString &baseDir,
                                const QString &presetProvider);
};

// The program's one connection to the club database, and the query helpers every program
// shares. Each helper runs one statement with its bound values, fetches its whole result and
// lets the error of a refused statement reach the caller.
class ClubDb
{
public:
    // Opens the connection a connectstring names. Relative SQLite paths are taken from baseDir
    // (the executable's folder); a missing SQLite file is an error, never created here.
    // presetProvider is the program's own ("SQLOLEDB" or "SQLOLEDB.1").
    static std::unique_ptr<ClubDb> open(const QString &connectString, const QString &baseDir,
                                        const Clock &clock,
                                        const QString &presetProvider = QStringLiteral("SQLOLEDB"));
    static std::unique_ptr<ClubDb> open(const ConnectionSpec &spec, const Clock &clock);
    ~ClubDb();
    ClubDb(const ClubDb &) = delete;
    ClubDb &operator=(const ClubDb &) = delete;

    Engine engine() const { return m_dialect.engine(); }
    const Dialect &dialect() const { return m_dialect; }
    const ConnectionSpec &spec() const { return m_spec; }
    QSqlDatabase connection() const;

    // First column of the first row as text; "" for no row or NULL.
    QString GetSqlValue(const QString &sql, const QVariantList &binds = {});
    QString GetSqlValue(const Statement &s) { return GetSqlValue(s.sql, s.binds); }
    // Runs a statement that returns no rows; true, or an error raised.
    bool ExecSql(const QString &sql, const QVariantList &binds = {});
    // The rows a statement changed (for updates that must hit exactly one row).
    int execAffected(const QString &sql, const QVariantList &binds = {});
    bool RecordExists(const QString &sql, const QVariantList &binds = {});
    bool RecordExists(const Statement &s) { return RecordExists(s.sql, s.binds); }
    int GetSqlCount(const QString &sql, const QVariantList &binds = {});
    // Empties the list first, so a refused statement leaves it empty.
    void FillStringList(QStringList &list, const QString &sql, const QVariantList &binds = {});

    // The whole result, each value as read; and the same in text form.
    QList<QVariantList> rows(const QString &sql, const QVariantList &binds = {});
    QList<QVariantList> rows(const Statement &s) { return rows(s.sql, s.binds); }
    QList<QStringList> textRows(const QString &sql, const QVariantList &binds = {});
    QList<QStringList> textRows(const Statement &s) { return textRows(s.sql, s.binds); }

    // Runs a stored procedure without arguments ("exec jslzcount").
    void execProcedure(const QString &name);

    // The server's clock as a date-time.
    QDateTime serverNow();

    // Runs a script of statements separated by lines holding only "GO".
    void execScript(const QString &script);
    static QStringList splitScript(const QString &script);

private:
    friend class Transaction;
    ClubDb(ConnectionSpec spec, QString connectionName);
    QSqlQuery run(const QString &sql, const QVariantList &binds);

    ConnectionSpec m_spec;
    QString m_name;
    Dialect m_dialect;
    int m_depth = 0;
};

// One unit of work: everything between construction and commit() stands or falls together.
// Nested scopes become savepoints. Leaving the scope without commit() rolls back.
class Transaction
{
public:
    explicit Transaction(ClubDb &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    void rollback() noexcept;
    ClubDb &m_db;
    int m_level;
    bool m_open = true;
};
