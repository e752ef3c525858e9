#include "clubSchema.h"

#include <QFile>
#include <QRegularExpression>

namespace clubschema {

namespace {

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
    if (withDemo) {
        Transaction unit(db);
        db.execScript(demoScript());
        unit.commit();
    }
}

bool hasClubTables(ClubDb &db)
{
    try {
        db.GetSqlValue(QStringLiteral("select count(*) from zy_dm"));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return plain.match(name).hasMatch();
}

} // namespace clubschema
