#pragma once

#include "dbErrors.h"
#include "dialect.h"
#include "mariaStatements.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <unordered_map>

class Clock;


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
    // How many seconds one statement may wait at a stretch: for a server to connect and to
    // answer, and for an embedded file's write lock another program holds. 0: the club's usual
    // 15 s to connect, 30 s for an answer and 15 s for the file.
    int serverWaitSeconds = 0;
    // The wait of a connection that serves a window or the boards: a frozen server or a file
    // held by a long import must not freeze the window, and the outage is told while staff wait.
    static constexpr int DeskWaitSeconds = 3;
    // MariaDB: each statement reads what is committed when it runs, and a change locks only the
    // rows it changes (no gaps beside them), so a unit of one room holds up no other room's (the
    // boards' collector, whose units are short and touch a room or two each).
    bool readCommitted = false;
    // SQLite: the file is opened for reading only and nothing is written to it, not even the
    // switch to WAL (a look at a file that may not be a club database)
    bool readOnly = false;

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

    // Runs one unit of a program's work against the database. A club's database server gets
    // restarted and an embedded file can be removed under a running program: when the link
    // turns out lost, the connection is opened anew and the unit runs once more. A unit the
    // server ended to break a deadlock runs once more too. What the unit raises otherwise
    // reaches the caller. The loss and the recovery are reported once each. The work is told
    // nothing of a second run: whatever it does outside the database must wait for the commit.
    void runUnit(const std::function<void()> &work);
    // Where the loss and the recovery are reported (the program's log).
    void setReporter(std::function<void(const QString &)> report) { m_report = std::move(report); }

    // Sees the text and the values of every statement this connection runs, before it runs (the
    // test that takes the plan of each statement the programs send).
    using StatementObserver = std::function<void(const QString &sql, const QVariantList &binds)>;
    void setStatementObserver(StatementObserver observer) { m_observer = std::move(observer); }

    // True between a lost link and its recovery.
    bool isLost() const { return m_lostReported; }
    // True when this program may not write the embedded database: the file opened for reading
    // only (its owner or mode lets this user read it, not write it), a -wal or -shm beside it
    // that this user may not write, or a folder the missing ones cannot be made in. Reading may
    // work; a write fails, and counts the database as lost, to be opened anew once put right.
    bool readOnly() const;
    // The operator's text for an embedded database that cannot be written, naming the file (the
    // database, its -wal or its -shm) or the folder, with what follows from it when
    // `consequence` is given.
    QString cannotWriteText(const QString &consequence = {}) const;
    // True while a unit of work is open on the connection.
    bool inTransaction() const { return m_depth > 0; }

    // Opens the connection anew (statements prepared on the old one are dropped). Raises when
    // the database cannot be reached, or when the embedded file can only be read (the
    // connection stays open for reading then). On a database server the session of the old
    // connection is ended, should the server still keep it: its locks go with it.
    void reopen();

    // While it lives, a statement waits at most `ms` for a row or the embedded file another
    // program holds, instead of the connection's own wait, and then gives up (DbLockNotGranted):
    // for work whose answer is awaited (a board's request, a failure's journal row). bound()
    // changes the wait within the scope (the boards' time running out). A wait longer than the
    // connection's own is cut to it.
    class QuickWait
    {
    public:
        QuickWait(ClubDb &db, int ms);
        ~QuickWait();
        QuickWait(const QuickWait &) = delete;
        QuickWait &operator=(const QuickWait &) = delete;
        void bound(int ms);

    private:
        ClubDb &m_db;
    };

    // While it lives, the connection's waits for a database server end by `deadline` at the
    // latest (a reopen's too): a server that has not answered by then, a frozen one or one behind
    // a pulled cable, counts as lost, and the work whose answer is awaited (the boards') fails in
    // time. Outside it the connection's own waits hold. A lost database is tried again only every
    // few seconds; `Reopen::AtOnce` tries it at once, as the deadline bounds the try (a board's
    // request: the first to ask once the server is back is served).
    class AnswerBy
    {
    public:
        enum class Reopen { AfterPause, AtOnce };
        AnswerBy(ClubDb &db, const QDeadlineTimer &deadline, Reopen reopen = Reopen::AfterPause);
        ~AnswerBy();
        AnswerBy(const AnswerBy &) = delete;
        AnswerBy &operator=(const AnswerBy &) = delete;

    private:
        ClubDb &m_db;
    };

private:
    friend class Transaction;
    ClubDb(ConnectionSpec spec, QString connectionName, const Clock &clock);
    void connectNow();
    void closeConnection();
    QSqlQuery &run(const QString &sql, const QVariantList &binds);
    // MariaDB: the daily statements through the client library (see mariaStatements.h).
    bool onLink(const QString &sql) const;
    MariaStatements::Result runOnLink(const QString &sql, const QVariantList &binds);
    [[noreturn]] void raise(const QSqlError &error);
    void checkUnitStands() const;
    // Raises a lost link when the embedded file this connection opened is no longer the one
    // its path names.
    void checkFile();
    // How long the next statements wait for a lock another program holds (SQLite: the file's
    // write lock); a wait the engine cannot take is cut to its grain. Never raises: a wait that
    // could not be set is set again before it counts.
    void setLockWait(int ms) noexcept;
    // SQLite: waits for another program's write while the wait lasts, a little at a time
    static int busyHandler(void *self, int tries);
    // The connection's own wait for a lock: on a database server half the wait for an answer,
    // so a held row is never taken for a lost link.
    int ownLockWaitMs() const;
    int lockWaitGrain(int ms) const;
    void reportLost(const QString &why);
    // MariaDB: marks this connection's session with a lock of a name of its own, and ends the
    // session that holds `previous` (the abandoned one of an earlier connection), if any.
    void markSession(QString previous);
    // SQLite: gathers the planner's statistics where they are missing or stale (cheap).
    void keepStatistics();

    ConnectionSpec m_spec;
    QString m_name;
    Dialect m_dialect;
    const Clock &m_clock;
    int m_depth = 0;
    // Statements prepared once per connection and used again, by their text.
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
    std::unique_ptr<QSqlQuery> m_oneOff;
    std::unique_ptr<MariaStatements> m_maria;
    std::function<void(const QString &)> m_report;
    StatementObserver m_observer;
    bool m_lostReported = false;
    QString m_lostWhy; // the operator's reason of the last failure to reach the database
    // The server has rolled the open unit back: every statement of it fails from here on (none
    // may run outside it), and its commit raises.
    bool m_unitRolledBack = false;
    // MariaDB's innodb_rollback_on_timeout: a lock not granted in time ends the whole unit
    bool m_lockTimeoutEndsUnit = false;
    int m_lockWaitMs = -1; // as the session has it; -1 when not known
    qint64 m_busySinceMs = 0; // SQLite: when the statement began to wait for the file
    QDeadlineTimer m_answerBy{QDeadlineTimer::Forever};
    bool m_reopenAtOnce = false; // a lost database is tried again without the pause
    qint64 m_nextReopenMs = 0; // a failed reopen is not tried again at once
    QString m_sessionMark;     // MariaDB: the lock name that marks this connection's session
    qint64 m_nextStatisticsMs = 0;
    // the embedded file as opened: device and inode
    quint64 m_fileDev = 0, m_fileIno = 0;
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
