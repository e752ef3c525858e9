#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

// The three engines a club database can live on. Decided once, when the connection opens.
enum class Engine { SQLite, MariaDB, SqlServer };

QString engineName(Engine engine);

// A statement text with its bound values, in placeholder order.
struct Statement
{
    QString sql;
    QVariantList binds;
};

// Every place where the engines' SQL differs. Each branch says why.
class Dialect
{
public:
    explicit Dialect(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }

    // The server's clock, to the second.
    QString now() const;

    // Minutes from `from` to `to`, counted as minute boundaries crossed (10:00:59 to 10:01:00
    // is 1), the way the club's statements have always counted them.
    QString minutesBetween(const QString &from, const QString &to) const;

    // "select <body>" limited to the first n rows; n is bound, never joined into the text.
    Statement selectTop(qint64 n, const QString &body, const QVariantList &binds = {}) const;

    // A whole-number cast of an expression.
    QString castInt(const QString &expr) const;

    // The last n characters of a text expression.
    QString rightChars(const QString &expr, int n) const;

    // The call of a stored procedure without arguments; empty on SQLite, where the program runs
    // the procedure's statements itself.
    QString callProcedure(const QString &name) const;

    // The statement that begins a unit of work; empty where the driver's own begin is right.
    QString beginTransaction() const;

    // The start of the minute a bound count of minutes before the server's current minute: rows
    // of "this or the last minute" are those at or after it (a count of 1). A constant of the
    // statement, so an index on the time column serves the condition.
    QString minuteStartBefore() const;

    // Locks by name that make a unit of work wait while another program's unit holds one of the
    // same names (two collectors on one server answering the same board; smsgate's send
    // service, one for the club, held as long as it sends). `count` locks, each
    // bound as its name and the milliseconds it may be waited for; the statement's one row holds
    // a value per lock, 1 when it was taken. Empty on SQLite, where a unit holds the whole file
    // from its start. The locks outlive the transaction: release the ones taken after its commit
    // or rollback with releaseNamedLocks and the same names (each name as often as taken).
    QString takeNamedLocks(qsizetype count) const;
    QString releaseNamedLocks(qsizetype count) const;

    // How long the next statements of a connection wait for a row another program holds before
    // they give up (the statement only, unless the server is set to end the whole unit). `ms` is
    // kept to the engine's grain: MariaDB counts whole seconds (0: not at all). Empty on SQLite,
    // whose wait for the file is set through the connection itself.
    Statement lockWait(int ms) const;
    // The isolation under which each statement reads what is committed when it runs, and a
    // change locks only the rows it changes, no gaps beside them: a unit of one room holds up
    // no other room's. Empty where that is the engine's own (SQL Server) or it has no row locks.
    QString readCommitted() const;

    // A text column compared exactly: letter case counts (card passwords).
    QString exactText(const QString &expr) const;
    // "expr is the bound text letter for letter": case, full- or half-width and trailing blanks
    // all count (a message that is still the one sent).
    QString sameText(const QString &expr) const;

    // "expr differs from the bound value", as a filter beside the index a statement goes by: the
    // same rows on every engine (a NULL never differs).
    QString differs(const QString &expr) const;

    // A condition on a state column that only the open rows meet (requests not yet confirmed,
    // clocks not yet ended) among the table's settled history: the same rows on every engine.
    QString fewRows(const QString &condition) const;

    // Savepoints for nested transaction scopes.
    QString savepoint(const QString &name) const;
    QString releaseSavepoint(const QString &name) const; // empty where none is needed
    QString rollbackToSavepoint(const QString &name) const;

    // A date-time bound as a value of this engine.
    QVariant dateTimeValue(const QDateTime &t) const;

private:
    Engine m_engine;
};
