#include "clubDb.h"

#include "clock.h"
#include "clubFile.h"
#include "fileAccess.h"
#include "mariaStatements.h"
#include "timeText.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <QDateTime>
#include <sqlite3.h>
#include <algorithm>
#include <utility>

using namespace dberrors;
using namespace clubfile;

namespace {

QAtomicInt connectionSerial;

QString nextConnectionName()
{
    return QStringLiteral("club-%1").arg(connectionSerial.fetchAndAddRelaxed(1) + 1);
}


// Why the database named in connect.ini cannot be opened, in the operator's words.
QString cannotOpenForOperator(const ConnectionSpec &spec, const QSqlError &e)
{
    if (spec.engine == Engine::SQLite)
        return QStringLiteral("无法打开数据库文件：%1").arg(spec.describeForOperator());
    // The server answered and has no database of that name (ER_BAD_DB_ERROR): a typing error
    // in Database=, or a club database not yet created with clubdb.
    if (spec.engine == Engine::MariaDB && e.nativeErrorCode() == QLatin1String("1049"))
        return QStringLiteral("数据库 %1 不存在（%2）").arg(spec.database, spec.describeForOperator());
    return QStringLiteral("无法连接数据库服务器：%1（服务器未启动、地址或账号不对）").arg(spec.describeForOperator());
}

// getdate() for the embedded database: the program's clock, to the second.
void sqliteGetdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    const auto *clock = static_cast<const Clock *>(sqlite3_user_data(ctx));
    const QByteArray text = timetext::format(clock->now()).toUtf8();
    sqlite3_result_text(ctx, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Text binds as text: a null QString would bind as NULL, where the club's statements always
// wrote '' between their quotes.
QVariant boundValue(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QString && v.toString().isNull())
        return QString(QLatin1String(""));
    return v;
}

sqlite3 *sqliteHandle(const QSqlDatabase &c)
{
    const QVariant handle = c.driver()->handle();
    return handle.isValid() ? *static_cast<sqlite3 *const *>(handle.data()) : nullptr;
}





constexpr size_t MaxPreparedStatements = 256;

// The statements of the club's daily work, which are prepared once and used again; anything
// else (transaction control, settings, scripts) runs as it comes.
bool isDailyStatement(const QString &sql)
{
    const QStringView head = QStringView(sql).left(7);
    return head.startsWith(u"select", Qt::CaseInsensitive) || head.startsWith(u"insert", Qt::CaseInsensitive)
           || head.startsWith(u"update", Qt::CaseInsensitive) || head.startsWith(u"delete", Qt::CaseInsensitive);
}
// How long a statement waits for another program's write to the embedded file.
constexpr int BusyTimeoutMs = 15000;
// How long a database server is waited for: to connect, and for an answer.
constexpr int ConnectSeconds = 15;
constexpr int AnswerSeconds = 30;
// How often the embedded file's statistics are brought up to date while a program runs.
constexpr qint64 StatisticsEveryMs = 6 * 3600 * 1000;
// How long a lost database is left alone after a failed reopen.
constexpr qint64 ReopenPauseMs = 3000;

QString odbcQuoted(const QString &v)
{
    QString escaped = v;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

} // namespace

QString ConnectionSpec::describe() const
{
    switch (engine) {
    case Engine::SQLite:
        return QStringLiteral("SQLite file %1").arg(file);
    case Engine::MariaDB: {
        // a connection to the server alone (clubdb's, to create a database) names no database
        const QString which = database.isEmpty() ? QString() : QStringLiteral(", database ") + database;
        if (!socket.isEmpty())
            return QStringLiteral("MariaDB on socket %1%2").arg(socket, which);
        return QStringLiteral("MariaDB on %1:%2%3").arg(server).arg(port ? port : 3306).arg(which);
    }
    case Engine::SqlServer:
        return QStringLiteral("SQL Server (%1) on %2, database %3").arg(provider, server, database);
    }
    return {};
}

QString ConnectionSpec::describeForOperator() const
{
    switch (engine) {
    case Engine::SQLite:
        return file;
    case Engine::MariaDB: {
        const QString which = database.isEmpty() ? QString() : QStringLiteral("，数据库 ") + database;
        if (!socket.isEmpty())
            return QStringLiteral("MariaDB %1%2").arg(socket, which);
        return QStringLiteral("MariaDB %1:%2%3").arg(server).arg(port ? port : 3306).arg(which);
    }
    case Engine::SqlServer:
        return QStringLiteral("SQL Server %1，数据库 %2").arg(server, database);
    }
    return {};
}

ConnectionSpec ConnectionSpec::parse(const QString &connectString, const QString &baseDir,
                                     const QString &presetProvider)
{
    QHash<QString, QString> keys;
    qsizetype i = 0;
    const QString &s = connectString;
    while (i < s.size()) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = s.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        while (j < s.size() && s.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < s.size() && (s.at(j) == QLatin1Char('"') || s.at(j) == QLatin1Char('\''))) {
            const QChar quote = s.at(j);
            const qsizetype close = s.indexOf(quote, j + 1);
            value = s.mid(j + 1, (close < 0 ? s.size() : close) - j - 1);
            j = close < 0 ? s.size() : close + 1;
            const qsizetype semi = s.indexOf(QLatin1Char(';'), j);
            i = semi < 0 ? s.size() : semi + 1;
        } else {
            const qsizetype semi = s.indexOf(QLatin1Char(';'), j);
            value = s.mid(j, (semi < 0 ? s.size() : semi) - j).trimmed();
            i = semi < 0 ? s.size() : semi + 1;
        }
        if (!key.isEmpty())
            keys.insert(key, value);
    }

    ConnectionSpec spec;
    spec.provider = keys.value(QStringLiteral("provider"), presetProvider);
    const QString provider = spec.provider.toLower();
    auto first = [&](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            const QString v = keys.value(QLatin1String(n));
            if (!v.isEmpty())
                return v;
        }
        return QString();
    };
    if (provider == QLatin1String("sqlite")) {
        spec.engine = Engine::SQLite;
        const QString source = first({"data source", "database"});
        if (source.isEmpty())
            throw DbError(QStringLiteral("The connection string names no SQLite file (Data Source)"),
                          QStringLiteral("连接字符串没有指明数据库文件（Data Source）"));
        spec.file = QDir::cleanPath(QDir(baseDir).absoluteFilePath(source));
    } else if (provider == QLatin1String("mariadb") || provider == QLatin1String("mysql")) {
        spec.engine = Engine::MariaDB;
        spec.server = first({"server", "host", "data source"});
        spec.port = first({"port"}).toInt();
        spec.socket = first({"socket"});
        spec.database = first({"database", "initial catalog"});
        spec.user = first({"user id", "uid", "user"});
        spec.password = first({"password", "pwd"});
    } else if (provider == QLatin1String("sqloledb") || provider.startsWith(QLatin1String("sqloledb."))
               || provider == QLatin1String("sqlserver")) {
        spec.engine = Engine::SqlServer;
        spec.server = first({"data source", "server"});
        spec.database = first({"initial catalog", "database"});
        spec.user = first({"user id", "uid"});
        spec.password = first({"password", "pwd"});
    } else {
        throw DbError(QStringLiteral("Unknown database provider \"%1\"").arg(spec.provider),
                      QStringLiteral("不认识的数据库类型：Provider=%1").arg(spec.provider));
    }
    return spec;
}

std::unique_ptr<ClubDb> ClubDb::open(const QString &connectString, const QString &baseDir, const Clock &clock,
                                     const QString &presetProvider)
{
    return open(ConnectionSpec::parse(connectString, baseDir, presetProvider), clock);
}

std::unique_ptr<ClubDb> ClubDb::open(const ConnectionSpec &spec, const Clock &clock)
{
    std::unique_ptr<ClubDb> db(new ClubDb(spec, nextConnectionName(), clock));
    db->connectNow();
    return db;
}

void ClubDb::connectNow()
{
    const ConnectionSpec &spec = m_spec;
    const QString &name = m_name;
    QSqlDatabase c;
    switch (spec.engine) {
    case Engine::SQLite:
        if (!QFileInfo(spec.file).isFile())
            throw DbError(QStringLiteral("Cannot open the club database: %1 does not exist").arg(spec.describe()),
                          QStringLiteral("数据库文件不存在：%1（相对路径从程序所在的文件夹算起）").arg(spec.file), true);
        if (!spec.readOnly)
            matchSideFileModes(spec.file);
        c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(spec.file);
        // The programs share the file on one workstation: wait for another's write, not fail.
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ownLockWaitMs())
                            + (spec.readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        break;
    case Engine::MariaDB: {
        c = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        c.setHostName(spec.server);
        if (spec.port)
            c.setPort(spec.port);
        c.setDatabaseName(spec.database);
        c.setUserName(spec.user);
        c.setPassword(spec.password);
        int connectS = spec.serverWaitSeconds > 0 ? spec.serverWaitSeconds : ConnectSeconds;
        const int answerS = spec.serverWaitSeconds > 0 ? spec.serverWaitSeconds : AnswerSeconds;
        if (!m_answerBy.isForever()) {
            // the connect waits whole seconds: what is left of the wait, rounded down
            const qint64 left = m_answerBy.remainingTime() / 1000;
            if (left < 1) {
                m_nextReopenMs = 0; // not tried: the next unit tries at once
                throw DbError(QStringLiteral("No time is left to connect to %1").arg(spec.describe()),
                              QStringLiteral("与数据库的连接已断开"), true);
            }
            connectS = static_cast<int>(std::min<qint64>(connectS, left));
        }
        QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
                              .arg(connectS)
                              .arg(answerS);
        if (!spec.socket.isEmpty())
            options += QStringLiteral(";UNIX_SOCKET=") + spec.socket;
        c.setConnectOptions(options);
        break;
    }
    case Engine::SqlServer: {
        c = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        const int connectS = spec.serverWaitSeconds > 0 ? spec.serverWaitSeconds : ConnectSeconds;
        const int answerS = spec.serverWaitSeconds > 0 ? spec.serverWaitSeconds : AnswerSeconds;
        // FreeTDS speaks to SQL Server; the club's varchar texts arrive as UTF-8. Qt's ODBC
        // driver takes no statement time-out among its options: FreeTDS's own Timeout (its
        // "timeout" of freetds.conf) bounds the wait for every statement's answer.
        QString odbc = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;DATABASE=%2;UID=%3;PWD=%4;ClientCharset=UTF-8;TDS_Version=7.4;Timeout=%5")
                           .arg(odbcQuoted(spec.server), odbcQuoted(spec.database), odbcQuoted(spec.user),
                                odbcQuoted(spec.password), QString::number(answerS));
        c.setDatabaseName(odbc);
        c.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(connectS));
        break;
    }
    }
    if (!c.isValid())
        throw DbError(QStringLiteral("Cannot open the club database (%1): the Qt driver is missing").arg(spec.describe()),
                      QStringLiteral("本机缺少%1的数据库驱动").arg(engineName(spec.engine)));
    if (!c.open())
        throw DbError(QStringLiteral("Cannot open the club database (%1): %2").arg(spec.describe(), errorText(c.lastError())),
                      cannotOpenForOperator(spec, c.lastError()), true);

    if (spec.engine == Engine::SQLite) {
        sqlite3 *raw = sqliteHandle(c);
        // Deterministic: SQLite then reads the clock once per statement, not once per row it
        // scans (the clock is the same throughout one statement on the other engines too).
        if (!raw || sqlite3_create_function_v2(raw, "getdate", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, const_cast<Clock *>(&m_clock),
                                               sqliteGetdate, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("Cannot open the club database (%1): getdate() not available").arg(spec.describe()));
        if (!spec.readOnly) {
            ExecSql(QStringLiteral("pragma journal_mode=wal"));
            // A board that was told "done" must find its rows after a power cut.
            ExecSql(QStringLiteral("pragma synchronous=full"));
            // The planner's statistics, kept current as the club's history grows: read a few
            // hundred rows of each index instead of all of it, then gather what is missing or stale.
            ExecSql(QStringLiteral("pragma analysis_limit=400"));
            keepStatistics();
        }
        const FileIdentity id = fileIdentity(spec.file);
        m_fileDev = id.dev;
        m_fileIno = id.ino;
    } else if (spec.engine == Engine::MariaDB) {
        // Qt's driver resets every prepared statement on the server before running it again,
        // a second round trip per statement: the daily statements go through the link itself.
        const QVariant handle = c.driver()->handle();
        if (handle.isValid() && (qstrcmp(handle.typeName(), "st_mysql*") == 0 || qstrcmp(handle.typeName(), "MYSQL*") == 0)) {
            if (auto *link = *static_cast<st_mysql *const *>(handle.data())) {
                m_maria = std::make_unique<MariaStatements>(link, MaxPreparedStatements);
                m_maria->answerBy(m_answerBy);
            }
        }
        markSession(m_sessionMark);
        // with this server setting a lock not granted in time rolls the whole unit back
        m_lockTimeoutEndsUnit = GetSqlValue(QStringLiteral("select @@innodb_rollback_on_timeout")) == QLatin1String("1");
        if (spec.readCommitted)
            ExecSql(m_dialect.readCommitted());
    } else if (spec.engine == Engine::SqlServer) {
        // The date-time texts the programs write are year-month-day whatever the login's language.
        ExecSql(QStringLiteral("set dateformat ymd"));
    }
    if (spec.engine == Engine::SQLite) {
        // The wait for another program's write is read at each wait, so work whose answer is
        // awaited can shorten it without a call into the connection.
        m_lockWaitMs = ownLockWaitMs();
        sqlite3_busy_handler(sqliteHandle(c), &ClubDb::busyHandler, this);
    } else {
        // A row another program holds is given up on before the answer is: a held row must not
        // look like a lost link, whose connection would be ended with the work of the unit.
        const int ms = lockWaitGrain(ownLockWaitMs());
        const Statement wait = m_dialect.lockWait(ms);
        ExecSql(wait.sql, wait.binds);
        m_lockWaitMs = ms;
    }
}

ClubDb::ClubDb(ConnectionSpec spec, QString connectionName, const Clock &clock)
    : m_spec(std::move(spec)), m_name(std::move(connectionName)), m_dialect(m_spec.engine), m_clock(clock)
{
}

ClubDb::~ClubDb()
{
    closeConnection();
}

void ClubDb::closeConnection()
{
    // the statements first: they belong to the connection
    m_maria.reset();
    m_prepared.clear();
    m_oneOff.reset();
    {
        QSqlDatabase c = QSqlDatabase::database(m_name, false);
        if (c.isOpen())
            c.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ClubDb::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

void ClubDb::raise(const QSqlError &error)
{
    if (m_depth > 0 && unitRolledBack(engine(), error)) {
        m_unitRolledBack = true;
        throw DbUnitRolledBack(errorText(error));
    }
    if (lockNotGranted(engine(), error)) {
        const QString forOperator = QStringLiteral("等待其他程序释放数据超时");
        if (m_depth > 0 && m_lockTimeoutEndsUnit) {
            m_unitRolledBack = true;
            throw DbLockTimeoutEndedUnit(errorText(error), forOperator);
        }
        throw DbLockNotGranted(errorText(error), forOperator);
    }
    const bool lost = linkLost(engine(), error);
    if (engine() == Engine::SQLite && sqliteReadOnly(error))
        throw DbError(errorText(error), cannotWriteText(), true);
    throw DbError(errorText(error), lost ? QStringLiteral("与数据库的连接已断开") : QString(), lost);
}


void ClubDb::checkUnitStands() const
{
    // the rest of a unit the server rolled back would run outside any transaction, each
    // statement committed on its own
    if (m_unitRolledBack)
        throw DbUnitRolledBack(QStringLiteral("The server has rolled this unit of work back"));
}

QSqlQuery &ClubDb::run(const QString &sql, const QVariantList &binds)
{
    checkUnitStands();
    if (m_observer)
        m_observer(sql, binds);
    // the embedded file's begin opens every unit of work: prepared once as well
    const bool reusable = isDailyStatement(sql) || (engine() == Engine::SQLite && sql == m_dialect.beginTransaction());
    QSqlQuery *q = nullptr;
    bool prepared = false;
    if (reusable) {
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            if (m_prepared.size() >= MaxPreparedStatements)
                m_prepared.clear();
            auto fresh = std::make_unique<QSqlQuery>(connection());
            fresh->setForwardOnly(true);
            fresh->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            if (!fresh->prepare(sql))
                raise(fresh->lastError());
            it = m_prepared.emplace(sql, std::move(fresh)).first;
        }
        q = it->second.get();
        prepared = true;
    } else {
        m_oneOff = std::make_unique<QSqlQuery>(connection());
        q = m_oneOff.get();
        q->setForwardOnly(true);
        q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!binds.isEmpty()) {
            if (!q->prepare(sql))
                raise(q->lastError());
            prepared = true;
        }
    }
    bool ok;
    if (prepared) {
        for (int i = 0; i < binds.size(); ++i)
            q->bindValue(i, boundValue(binds.at(i)));
        ok = q->exec();
    } else {
        ok = q->exec(sql);
    }
    if (!ok) {
        const QSqlError error = q->lastError();
        q->finish();
        // a statement the link lost with it is prepared anew on the next connection
        if (reusable && linkLost(engine(), error))
            m_prepared.erase(sql);
        raise(error);
    }
    return *q;
}

MariaStatements::Result ClubDb::runOnLink(const QString &sql, const QVariantList &binds)
{
    checkUnitStands();
    if (m_observer)
        m_observer(sql, binds);
    QVariantList values;
    values.reserve(binds.size());
    for (const QVariant &v : binds)
        values.append(boundValue(v));
    try {
        return m_maria->run(sql, values);
    } catch (const MariaStatements::Failure &f) {
        raise(f.error);
    }
}

bool ClubDb::onLink(const QString &sql) const
{
    return m_maria && isDailyStatement(sql);
}

QList<QVariantList> ClubDb::rows(const QString &sql, const QVariantList &binds)
{
    if (onLink(sql)) {
        MariaStatements::Result r = runOnLink(sql, binds);
        if (!r.isSelect)
            throw DbError(QStringLiteral("The statement returned no rows to read"));
        return std::move(r.rows);
    }
    QSqlQuery &q = run(sql, binds);
    if (!q.isSelect()) {
        q.finish();
        throw DbError(QStringLiteral("The statement returned no rows to read"));
    }
    QList<QVariantList> result;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        result.append(row);
    }
    const QSqlError error = q.lastError();
    // a result left open would keep the embedded file's transaction from committing
    q.finish();
    if (error.isValid())
        raise(error);
    return result;
}

QList<QStringList> ClubDb::textRows(const QString &sql, const QVariantList &binds)
{
    QList<QStringList> result;
    for (const QVariantList &row : rows(sql, binds)) {
        QStringList texts;
        for (const QVariant &v : row)
            texts.append(textOf(v));
        result.append(texts);
    }
    return result;
}

QString ClubDb::GetSqlValue(const QString &sql, const QVariantList &binds)
{
    const QList<QVariantList> r = rows(sql, binds);
    if (r.isEmpty() || r.first().isEmpty())
        return {};
    return textOf(r.first().first());
}

bool ClubDb::ExecSql(const QString &sql, const QVariantList &binds)
{
    if (onLink(sql)) {
        runOnLink(sql, binds);
        return true;
    }
    run(sql, binds).finish();
    return true;
}

int ClubDb::execAffected(const QString &sql, const QVariantList &binds)
{
    if (onLink(sql))
        return static_cast<int>(runOnLink(sql, binds).affected);
    QSqlQuery &q = run(sql, binds);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

bool ClubDb::RecordExists(const QString &sql, const QVariantList &binds)
{
    return !rows(sql, binds).isEmpty();
}

int ClubDb::GetSqlCount(const QString &sql, const QVariantList &binds)
{
    return static_cast<int>(rows(sql, binds).size());
}

void ClubDb::FillStringList(QStringList &list, const QString &sql, const QVariantList &binds)
{
    list.clear();
    for (const QVariantList &row : rows(sql, binds))
        list.append(row.isEmpty() ? QString() : textOf(row.first()));
}

void ClubDb::execProcedure(const QString &name)
{
    if (engine() != Engine::SQLite) {
        ExecSql(m_dialect.callProcedure(name));
        return;
    }
    QFile file(QStringLiteral(":/db/sqlite/%1.sql").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Could not find stored procedure '%1'").arg(name));
    Transaction unit(*this);
    execScript(QString::fromUtf8(file.readAll()));
    unit.commit();
}

QDateTime ClubDb::serverNow()
{
    const QString text = GetSqlValue(QStringLiteral("select ") + m_dialect.now());
    const auto t = timetext::parse(text);
    if (!t)
        throw DbError(QStringLiteral("The server's time \"%1\" is not a date-time").arg(text));
    return *t;
}

QStringList ClubDb::splitScript(const QString &script)
{
    QStringList statements;
    QString current;
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"), QRegularExpression::CaseInsensitiveOption);
    auto flush = [&] {
        QString s = current.trimmed();
        while (s.endsWith(QLatin1Char(';')))
            s = s.chopped(1).trimmed();
        // a batch of comments only is no statement
        bool onlyComments = true;
        for (const QString &line : s.split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            if (!t.isEmpty() && !t.startsWith(QLatin1String("--")))
                onlyComments = false;
        }
        if (!onlyComments)
            statements.append(s);
        current.clear();
    };
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        if (go.match(line).hasMatch())
            flush();
        else
            current += line + QLatin1Char('\n');
    }
    flush();
    return statements;
}

void ClubDb::execScript(const QString &script)
{
    for (const QString &statement : splitScript(script))
        ExecSql(statement);
}

Transaction::Transaction(ClubDb &db) : m_db(db), m_level(db.m_depth)
{
    if (m_level == 0) {
        const QString begin = m_db.m_dialect.beginTransaction();
        if (!begin.isEmpty())
            m_db.ExecSql(begin);
        else if (!m_db.connection().transaction())
            m_db.raise(m_db.connection().lastError());
    } else {
        m_db.ExecSql(m_db.m_dialect.savepoint(QStringLiteral("unit%1").arg(m_level)));
    }
    ++m_db.m_depth;
}

Transaction::~Transaction()
{
    if (m_open)
        rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    --m_db.m_depth;
    if (m_level == 0) {
        if (std::exchange(m_db.m_unitRolledBack, false)) {
            m_db.connection().rollback();
            throw DbUnitRolledBack(QStringLiteral("The server rolled this unit of work back before its commit"));
        }
        if (!m_db.connection().commit()) {
            const QSqlError error = m_db.connection().lastError();
            // a commit that failed leaves the transaction open on some engines: end it
            m_db.connection().rollback();
            m_db.raise(error);
        }
    } else {
        const QString release = m_db.m_dialect.releaseSavepoint(QStringLiteral("unit%1").arg(m_level));
        if (!release.isEmpty())
            m_db.ExecSql(release);
    }
}

void Transaction::rollback() noexcept
{
    m_open = false;
    --m_db.m_depth;
    try {
        if (m_level == 0) {
            m_db.m_unitRolledBack = false;
            m_db.connection().rollback();
        }
        else
            m_db.ExecSql(m_db.m_dialect.rollbackToSavepoint(QStringLiteral("unit%1").arg(m_level)));
    } catch (...) {
        // Rolling back after a lost connection fails too; the server drops the work anyway.
    }
}

void ClubDb::checkFile()
{
    if (engine() != Engine::SQLite)
        return;
    const FileIdentity now = fileIdentity(m_spec.file);
    if (!now.exists)
        throw DbError(QStringLiteral("The club database file %1 has been removed").arg(m_spec.file),
                      QStringLiteral("数据库文件已不存在：%1").arg(m_spec.file), true);
#ifdef Q_OS_UNIX
    if (now.dev != m_fileDev || now.ino != m_fileIno)
        throw DbError(QStringLiteral("The club database file %1 has been replaced").arg(m_spec.file),
                      QStringLiteral("数据库文件已被替换：%1").arg(m_spec.file), true);
#endif
}

// The text names what this program may not write: one of the embedded database's files, or the
// folder its -wal and -shm must be made in.
QString ClubDb::cannotWriteText(const QString &consequence) const
{
    QString unwritable = unwritablePart(m_spec.file);
    if (unwritable.isEmpty())
        unwritable = m_spec.file; // put right meanwhile: the file is what SQLite refused
    const bool folder = QFileInfo(unwritable).isDir();
    QString advice = folder ? QStringLiteral("数据库旁的 -wal、-shm 文件无法在其中建立；请检查文件夹的所有者和权限")
                            : QStringLiteral("请检查文件的所有者和权限");
    if (!consequence.isEmpty())
        advice += QStringLiteral("；") + consequence;
    return (folder ? QStringLiteral("数据库所在的文件夹不可写：%1（%2）") : QStringLiteral("数据库文件不可写：%1（%2）"))
        .arg(QDir::toNativeSeparators(unwritable), advice);
}

bool ClubDb::readOnly() const
{
    if (engine() != Engine::SQLite)
        return false;
    sqlite3 *raw = sqliteHandle(connection());
    if (raw && sqlite3_db_readonly(raw, "main") == 1)
        return true;
    // SQLite opens the file for writing while a -wal or -shm it cannot write, or a folder it
    // cannot make them in, fails the first write
    return !unwritablePart(m_spec.file).isEmpty();
}

void ClubDb::reportLost(const QString &why)
{
    if (m_lostReported)
        return;
    m_lostReported = true;
    if (m_report)
        m_report(QStringLiteral("数据库连接中断：") + why);
}

void ClubDb::markSession(QString previous)
{
    // A link the client gave up on (a read time-out, a frozen program) may still be a session
    // on the server, holding the board locks of its unfinished unit until the server's
    // wait_timeout, hours later. The new session ends it. Its id is found by a lock that only
    // that session holds: after a restart of the server an id may belong to another program.
    // The earlier mark is kept until its session is ended: should this link fail meanwhile,
    // the next one ends it.
    const QString mark = QStringLiteral("zy_session %1 %2")
                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                             .arg(m_name);
    GetSqlValue(QStringLiteral("select get_lock(?, 0)"), {mark});
    const QString holder =
        previous.isEmpty() ? QString() : GetSqlValue(QStringLiteral("select is_used_lock(?)"), {previous});
    if (!holder.isEmpty()) {
        try {
            ExecSql(QStringLiteral("kill ?"), {holder.toLongLong()});
        } catch (const DbError &) {
            // it ended meanwhile
        }
    }
    m_sessionMark = mark;
}

void ClubDb::reopen()
{
    closeConnection();
    m_name = nextConnectionName();
    m_depth = 0;
    m_unitRolledBack = false;
    connectNow();
    // A file that opens for reading only is not back: the reads would work, the next write
    // would fail again.
    if (!m_spec.readOnly && readOnly())
        throw DbError(QStringLiteral("The club database file %1 can still be read, not written").arg(m_spec.file),
                      cannotWriteText(), true);
}

void ClubDb::runUnit(const std::function<void()> &work)
{
    // Inside an open transaction the unit is part of a larger one: reopening would pull the
    // connection from under it, so the larger unit decides what happens on a lost link.
    if (m_depth > 0) {
        work();
        return;
    }
    auto why = [](const DbError &e) { return operatorReason(e, e.message()); };
    // Still lost: a new try at most every few seconds, so a server that is down does not hold
    // every request up by its connect time. Meanwhile the last try's reason is told. A board's
    // request tries at once: its connect is cut to what its deadline leaves, and the first board
    // to ask once the server is back is served.
    if (m_lostReported && !m_reopenAtOnce && QDateTime::currentMSecsSinceEpoch() < m_nextReopenMs)
        throw DbError(QStringLiteral("The club database is still out of reach"),
                      m_lostWhy.isEmpty() ? QStringLiteral("数据库仍无法连接") : QStringLiteral("数据库仍无法连接：") + m_lostWhy,
                      true);
    bool reopened = false;
    try {
        if (m_lostReported) {
            reopened = true;
            m_nextReopenMs = QDateTime::currentMSecsSinceEpoch() + ReopenPauseMs;
            reopen();
        }
        checkFile();
        work();
    } catch (const DbUnitRolledBack &) {
        // the server broke a deadlock with another program's work by ending this unit
        work();
    } catch (const DbError &e) {
        // the reason told while the database stays out of reach
        if (e.connectionLost())
            m_lostWhy = why(e);
        if (!e.connectionLost() || reopened)
            throw;
        reportLost(why(e));
        m_nextReopenMs = QDateTime::currentMSecsSinceEpoch() + ReopenPauseMs;
        // the unit has been rolled back with the link; once more on a new connection
        reopen();
        checkFile();
        work();
    }
    if (m_lostReported) {
        m_lostReported = false;
        if (m_report)
            m_report(QStringLiteral("数据库连接已恢复"));
    }
    if (QDateTime::currentMSecsSinceEpoch() >= m_nextStatisticsMs)
        keepStatistics();
}

void ClubDb::keepStatistics()
{
    if (engine() != Engine::SQLite || m_spec.readOnly)
        return;
    m_nextStatisticsMs = QDateTime::currentMSecsSinceEpoch() + StatisticsEveryMs;
    // Statistics only help the planner: another program's write to the file is not waited for,
    // and a failure here is no failure of the program's work.
    const QuickWait quick(*this, 0);
    try {
        // 0x10002: every table, also one this connection has not read yet (older SQLite takes the
        // tables the connection has used)
        ExecSql(QStringLiteral("pragma optimize=0x10002"));
    } catch (const DbError &) {
    }
}

ClubDb::AnswerBy::AnswerBy(ClubDb &db, const QDeadlineTimer &deadline, Reopen reopen) : m_db(db)
{
    m_db.m_answerBy = deadline;
    m_db.m_reopenAtOnce = reopen == Reopen::AtOnce;
    if (m_db.m_maria)
        m_db.m_maria->answerBy(deadline);
}

ClubDb::AnswerBy::~AnswerBy()
{
    m_db.m_answerBy = QDeadlineTimer(QDeadlineTimer::Forever);
    m_db.m_reopenAtOnce = false;
    if (m_db.m_maria)
        m_db.m_maria->answerBy(m_db.m_answerBy);
}

int ClubDb::busyHandler(void *self, int tries)
{
    auto *db = static_cast<ClubDb *>(self);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (tries == 0)
        db->m_busySinceMs = now;
    const qint64 left = db->m_lockWaitMs - (now - db->m_busySinceMs);
    if (left <= 0)
        return 0; // SQLITE_BUSY: the statement gives up
    sqlite3_sleep(static_cast<int>(std::min<qint64>(left, 10)));
    return 1;
}

void ClubDb::setLockWait(int ms) noexcept
{
    ms = std::clamp(ms, 0, ownLockWaitMs());
    if (engine() == Engine::SQLite) {
        m_lockWaitMs = ms; // read by the busy handler at each wait
        return;
    }
    ms = lockWaitGrain(ms);
    if (ms == m_lockWaitMs)
        return; // a round trip to the server only when the wait changes
    try {
        const Statement wait = m_dialect.lockWait(ms);
        ExecSql(wait.sql, wait.binds);
        m_lockWaitMs = ms;
    } catch (const std::exception &) {
        // a lost link or an ended unit: the next statement fails anyway
        m_lockWaitMs = -1;
    }
}

ClubDb::QuickWait::QuickWait(ClubDb &db, int ms) : m_db(db)
{
    m_db.setLockWait(ms);
}

void ClubDb::QuickWait::bound(int ms)
{
    m_db.setLockWait(ms);
}

ClubDb::QuickWait::~QuickWait()
{
    m_db.setLockWait(m_db.ownLockWaitMs());
}

int ClubDb::lockWaitGrain(int ms) const
{
    // MariaDB waits whole seconds: rounded down, so the wait ends in time
    return engine() == Engine::MariaDB ? ms / 1000 * 1000 : ms;
}

int ClubDb::ownLockWaitMs() const
{
    if (engine() == Engine::SQLite)
        return m_spec.serverWaitSeconds > 0 ? m_spec.serverWaitSeconds * 1000 : BusyTimeoutMs;
    // half the wait for an answer: a held row is told as such well before the link is given up on
    return (m_spec.serverWaitSeconds > 0 ? m_spec.serverWaitSeconds : AnswerSeconds) * 1000 / 2;
}
