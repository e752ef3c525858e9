// clubdb: creates a club database (an SQLite file or a MariaDB database) from the schema
// kept with the programs, optionally with the demo reference rows, and writes connect.ini.
#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "createClubDb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates a club database.\n"
        "target: an SQLite file (club.db), or a MariaDB connection string such as\n"
        "  \"Provider=MariaDB;Server=127.0.0.1;Port=3306;Database=club;User ID=club;Password=...\""));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Load the demo reference rows.")});
    parser.addOption({QStringLiteral("force"), QStringLiteral("Replace an existing database.")});
    parser.addOption({QStringLiteral("ini"), QStringLiteral("Write the connectstring into this connect.ini."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("summary"), QStringLiteral("Print what the database holds and end.")});
    parser.addOption({QStringLiteral("print-schema"), QStringLiteral("Print the schema of an engine (sqlite, mariadb, sqlserver) and end."), QStringLiteral("engine")});
    parser.addPositionalArgument(QStringLiteral("target"), QStringLiteral("SQLite file or MariaDB connection string"));
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        if (parser.isSet(QStringLiteral("print-schema"))) {
            const QString e = parser.value(QStringLiteral("print-schema")).toLower();
            const Engine engine = e == QLatin1String("mariadb") ? Engine::MariaDB
                                  : e == QLatin1String("sqlserver") ? Engine::SqlServer
                                                                      : Engine::SQLite;
            out << clubschema::schemaScript(engine);
            return 0;
        }
        if (parser.positionalArguments().size() != 1)
            parser.showHelp(2);
        if (parser.isSet(QStringLiteral("summary"))) {
            SystemClock clock;
            const QString target = parser.positionalArguments().first();
            const QString connectString = target.contains(QLatin1Char('=')) ? target : QStringLiteral("Provider=SQLite;Data Source=") + target;
            auto db = ClubDb::open(connectString, QDir::currentPath(), clock, QStringLiteral("MariaDB"));
            out << clubSummary(*db);
            return 0;
        }
        CreateOptions options;
        options.target = parser.positionalArguments().first();
        options.demo = parser.isSet(QStringLiteral("demo"));
        options.force = parser.isSet(QStringLiteral("force"));
        options.iniPath = parser.value(QStringLiteral("ini"));
        SystemClock clock;
        createClubDatabase(options, clock);
        out << "clubdb: created " << (options.target.contains(QLatin1Char('=')) ? QStringLiteral("the MariaDB database") : options.target)
            << (options.demo ? " with the demo rows" : "") << Qt::endl;
        if (!options.iniPath.isEmpty())
            out << "clubdb: wrote connectstring to " << options.iniPath << Qt::endl;
        return 0;
    } catch (const ClubError &e) {
        err << "clubdb: " << e.message() << Qt::endl;
        return 1;
    }
}
