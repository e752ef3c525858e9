/*
 * Reads the schema scripts compiled in as resources, runs them to build a club database, and
 * compares the schema's indexes with those a live database has. schemaIndexes parses an engine's
 * script into index statements. missingIndexes sets them against the names the database lists.
 * addMissingIndexes, upgradeScript, upgradeCommand and reportMissingIndexes build on that list to
 * add the indexes, print a script that can be run again, name the command that adds them, or warn
 * at start-up.
 */
#include "clubSchema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace clubschema {

namespace {

// A resource that is absent from the build raises a ClubError instead of yielding empty text.
QString resource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ClubError(QStringLiteral("The schema file %1 is missing from this build").arg(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString schemaScript(Engine engine)
{
    switch (engine) {
    case Engine::SQLite: return resource(QStringLiteral(":/db/sqlite/schema.sql"));
    case Engine::MariaDB: return resource(QStringLiteral(":/db/mariadb/schema.sql"));
    case Engine::SqlServer: return resource(QStringLiteral(":/db/sqlserver/schema.sql"));
    }
    return {};
}

QString demoScript()
{
    return resource(QStringLiteral(":/db/demo.sql"));
}

void load(ClubDb &db, bool withDemo)
{
    // MariaDB commits each create statement by itself; the demo rows still go in as one unit.
    db.execScript(schemaScript(db.engine()));
    // The schema runs first and outside any transaction. The demo rows need its tables, and commit
    // is reached only when the whole demo script has run.
    if (withDemo) {
        Transaction unit(db);
        db.execScript(demoScript());
        unit.commit();
    }
}

bool hasClubTables(ClubDb &db)
{
    // Any DbError from counting the rows of zy_dm, such as a missing table, reads as no club
    // tables; other errors pass through.
    try {
        db.GetSqlValue(QStringLiteral("select count(*) from zy_dm"));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

QList<IndexStatement> schemaIndexes(Engine engine)
{
    static const QRegularExpression create(
        QStringLiteral("^create\\s+(?:unique\\s+)?index\\s+(?:if\\s+not\\s+exists\\s+)?([A-Za-z0-9_]+)\\s+on\\s+([A-Za-z0-9_.\\[\\]]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<IndexStatement> out;
    // Comment lines are dropped before matching because the pattern is anchored at the statement's
    // start. For "-- by card\ncreate unique index ix_card on member(card)" the kept text gives
    // name ix_card and table member, and sql holds the statement without its comment.
    for (const QString &statement : ClubDb::splitScript(schemaScript(engine))) {
        QStringList code;
        for (const QString &line : statement.split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1String("--")))
                code.append(line);
        }
        const QString sql = code.join(QLatin1Char('\n')).trimmed();
        const auto m = create.match(sql);
        if (m.hasMatch())
            out.append({m.captured(1), m.captured(2), sql});
    }
    return out;
}

namespace {

QSet<QString> databaseIndexNames(ClubDb &db)
{
    QString sql;
    switch (db.engine()) {
    // Each engine lists its indexes in its own catalogue. The names are lowercased so that
    // missingIndexes compares them without regard to case.
    case Engine::SQLite: sql = QStringLiteral("select name from sqlite_master where type = 'index'"); break;
    case Engine::MariaDB:
        sql = QStringLiteral("select distinct index_name from information_schema.statistics where table_schema = database()");
        break;
    case Engine::SqlServer: sql = QStringLiteral("select name from sys.indexes where name is not null"); break;
    }
    QSet<QString> names;
    for (const QStringList &row : db.textRows(sql))
        names.insert(row.value(0).toLower());
    return names;
}

} // namespace

QList<IndexStatement> missingIndexes(ClubDb &db)
{
    const QSet<QString> present = databaseIndexNames(db);
    QList<IndexStatement> missing;
    for (const IndexStatement &index : schemaIndexes(db.engine())) {
        if (!present.contains(index.name.toLower()))
            missing.append(index);
    }
    return missing;
}

QStringList addMissingIndexes(ClubDb &db, const std::function<void(const QString &)> &onAdded)
{
    QStringList added;
    // Indexes are added one at a time in schema order. The first failure stops the loop, so later
    // indexes are not tried; its message lists those already added, which a later run skips as
    // present.
    for (const IndexStatement &index : missingIndexes(db)) {
        try {
            db.ExecSql(index.sql);
        } catch (const ClubError &e) {
            throw ClubError(QStringLiteral("Adding the index %1 failed: %2%3")
                                .arg(index.name, e.message(),
                                     added.isEmpty() ? QString() : QStringLiteral(" (added before it: %1)").arg(added.join(QStringLiteral(", ")))));
        }
        added.append(index.name);
        // The callback hears each name as soon as its index stands, before the next one starts.
        if (onAdded)
            onAdded(index.name);
    }
    return added;
}

QString upgradeScript(Engine engine)
{
    static const QRegularExpression indexWord(QStringLiteral("\\bindex\\s+"), QRegularExpression::CaseInsensitiveOption);
    QString out = QStringLiteral("-- Adds the indexes of the club schema that the database lacks; no row is touched.\n"
                                 "-- Each index is added only when missing: the script can be run again.\n");
    for (const IndexStatement &index : schemaIndexes(engine)) {
        if (engine == Engine::SqlServer) {
            // names are plain identifiers from the schema, never from outside
            out += QStringLiteral("if not exists (select * from sys.indexes where name = '%1' and object_id = object_id('%2'))\n"
                                  "    %3;\nGO\n")
                       .arg(index.name, index.table, index.sql);
        } else {
            // Only the first "index" followed by space is replaced: "create unique index ix_a on
            // t(b)" becomes "create unique index if not exists ix_a on t(b)". schemaIndexes keeps
            // only statements its pattern matched, so the word is there.
            QString sql = index.sql;
            if (!sql.contains(QLatin1String("if not exists"), Qt::CaseInsensitive))
                sql.replace(sql.indexOf(indexWord), indexWord.match(sql).capturedLength(), QStringLiteral("index if not exists "));
            out += sql + QStringLiteral(";\n");
        }
    }
    return out;
}

QString upgradeCommand(const ConnectionSpec &spec)
{
    switch (spec.engine) {
    case Engine::SQLite: return QStringLiteral("clubdb --upgrade \"%1\"").arg(QDir::toNativeSeparators(spec.file));
    case Engine::MariaDB: {
        QStringList parts{QStringLiteral("Provider=MariaDB")};
        // A socket takes the place of server and port, and a port of 0 becomes 3306. A password
        // shows only as a placeholder, never its value.
        if (!spec.socket.isEmpty())
            parts << QStringLiteral("Socket=") + spec.socket;
        else
            parts << QStringLiteral("Server=") + spec.server << QStringLiteral("Port=%1").arg(spec.port ? spec.port : 3306);
        parts << QStringLiteral("Database=") + spec.database << QStringLiteral("User ID=") + spec.user;
        if (!spec.password.isEmpty())
            parts << QStringLiteral("Password=<密码>");
        return QStringLiteral("clubdb --upgrade \"%1\"").arg(parts.join(QLatin1Char(';')));
    }
    case Engine::SqlServer: return QStringLiteral("clubdb --print-upgrade sqlserver（在 SQL Server 上执行它打印的语句）");
    }
    return {};
}

void reportMissingIndexes(ClubDb &db, const std::function<void(const QString &)> &report)
{
    QStringList names;
    // Any failure while listing the indexes ends the check without a word.
    try {
        for (const IndexStatement &index : missingIndexes(db))
            names.append(index.name);
    } catch (const std::exception &) {
        return; // the program's own statements will say what is wrong with the database
    }
    if (names.isEmpty())
        return;
    report(QStringLiteral("数据库缺少 %1 个索引（%2），数据越多查询越慢。请停用各程序后运行 %3 补上")
               .arg(names.size())
               .arg(names.join(QStringLiteral("、")), upgradeCommand(db.spec())));
}

// Accepts a letter or underscore followed by up to 63 letters, digits or underscores. "club_1"
// passes; "1club" and "club-1" do not.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return plain.match(name).hasMatch();
}

} // namespace clubschema
