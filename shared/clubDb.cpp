#include "clubDb.h"

#include "clock.h"
#include "timeText.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

namespace {

QAtomicInt connectionSerial;

QString nextConnectionName()
{
    return QStringLiteral("club-%1").arg(connectionSerial.fetchAndAddRelaxed(1) + 1);
}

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
    case Engine::MariaDB:
        if (!socket.isEmpty())
            return QStringLiteral("MariaDB on socket %1, database %2").arg(socket, database);
        return QStringLiteral("MariaDB on %1:%2, database %3").arg(server).arg(port ? port : 3306).arg(database);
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
    case Engine::MariaDB:
        if (!socket.isEmpty())
            return QStringLiteral("MariaDB %1，数据库 %2").arg(socket, database);
        return QStringLiteral("MariaDB %1:%2，数据库 %3").arg(server).arg(port ? port : 3306).arg(database);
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
    const QString name = nextConnectionName();
    std::unique_ptr<ClubDb> db(new ClubDb(spec, name));
    QSqlDatabase c;
    switch (spec.engine) {
    case Engine::SQLite:
        if (!QFileInfo(spec.file).isFile())
            throw DbError(QStringLiteral("Cannot open the club database: %1 does not exist").arg(spec.describe()),
                          QStringLiteral("数据库文件不存在：%1（相对路径从程序所在的文件夹算起）").arg(spec.file));
        c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(spec.file);
        // The programs share the file on one workstation: wait for another's write, not fail.
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        break;
    case Engine::MariaDB: {
        c = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        c.setHostName(spec.server);
        if (spec.port)
            c.setPort(spec.port);
        c.setDatabaseName(spec.database);
        c.setUserName(spec.user);
        c.setPassword(spec.password);
        QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30");
        if (!spec.socket.isEmpty())
            options += QStringLiteral(";UNIX_SOCKET=") + spec.socket;
        c.setConnectOptions(options);
        break;
    }
    case Engine::SqlServer: {
        c = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        // FreeTDS speaks to SQL Server; the club's varchar texts arrive as UTF-8.
        QString odbc = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;DATABASE=%2;UID=%3;PWD=%4;ClientCharset=UTF-8;TDS_Version=7.4")
                           .arg(odbcQuoted(spec.server), odbcQuoted(spec.database), odbcQuoted(spec.user),
                                odbcQuoted(spec.password));
        c.setDatabaseName(odbc);
        c.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15"));
        break;
    }
    }
    if (!c.isValid())
        throw DbError(QStringLiteral("Cannot open the club database (%1): the Qt driver is missing").arg(spec.describe()),
                      QStringLiteral("本机缺少%1的数据库驱动").arg(engineName(spec.engine)));
    if (!c.open())
        throw DbError(QStringLiteral("Cannot open the club database (%1): %2").arg(spec.describe(), errorText(c.lastError())),
                      spec.engine == Engine::SQLite ? QStringLiteral("无法打开数据库文件：%1").arg(spec.describeForOperator())
                                                    : QStringLiteral("无法连接数据库服务器：%1（服务器未启动、地址或账号不对）")
                                                          .arg(spec.describeForOperator()));

    if (spec.engine == Engine::SQLite) {
        const QVariant handle = c.driver()->handle();
        auto *raw = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.data()) : nullptr;
        if (!raw || sqlite3_create_function_v2(raw, "getdate", 0, SQLITE_UTF8, const_cast<Clock *>(&clock),
                                               sqliteGetdate, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("Cannot open the club database (%1): getdate() not available").arg(spec.describe()));
        db->ExecSql(QStringLiteral("pragma journal_mode=wal"));
    } else if (spec.engine == Engine::SqlServer) {
        // The date-time texts the programs write are year-month-day whatever the login's language.
        db->ExecSql(QStringLiteral("set dateformat ymd"));
    }
    return db;
}

ClubDb::ClubDb(ConnectionSpec spec, QString connectionName)
    : m_spec(std::move(spec)), m_name(std::move(connectionName)), m_dialect(m_spec.engine)
{
}

ClubDb::~ClubDb()
{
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

QSqlQuery ClubDb::run(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    bool ok;
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : binds)
                q.addBindValue(boundValue(v));
            ok = q.exec();
        }
    }
    if (!ok)
        throw DbError(errorText(q.lastError()));
    return q;
}

QList<QVariantList> ClubDb::rows(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = run(sql, binds);
    if (!q.isSelect())
        throw DbError(QStringLiteral("The statement returned no rows to read"));
    QList<QVariantList> result;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        result.append(row);
    }
    if (q.lastError().isValid())
        throw DbError(errorText(q.lastError()));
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
    run(sql, binds);
    return true;
}

int ClubDb::execAffected(const QString &sql, const QVariantList &binds)
{
    return run(sql, binds).numRowsAffected();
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
        if (!m_db.connection().transaction())
            throw DbError(QStringLiteral("Cannot begin a transaction: %1").arg(errorText(m_db.connection().lastError())));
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
        if (!m_db.connection().commit())
            throw DbError(QStringLiteral("Cannot commit: %1").arg(errorText(m_db.connection().lastError())));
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
        if (m_level == 0)
            m_db.connection().rollback();
        else
            m_db.ExecSql(m_db.m_dialect.rollbackToSavepoint(QStringLiteral("unit%1").arg(m_level)));
    } catch (...) {
        // Rolling back after a lost connection fails too; the server drops the work anyway.
    }
}
