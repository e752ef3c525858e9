// clubdb: creates a club database (an SQLite file or a MariaDB database) from the schema
// kept with the programs, optionally with the demo reference rows, and writes connect.ini;
// brings the indexes of an existing club database up to the schema's.
#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "commandLine.h"
#include "createClubDb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

// Handles the options in a fixed order, and the first that applies ends the run: print-schema,
// print-upgrade, the one-target check, summary, upgrade, then creation. It exits 2 for an unknown
// engine, 1 for any std::exception, and 0 otherwise, unless the refusal helpers return a status of
// their own.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates a club database, or adds the schema's missing indexes to an existing one (--upgrade).\n"
        "target: an SQLite file (club.db), or a MariaDB connection string such as\n"
        "  \"Provider=MariaDB;Server=127.0.0.1;Port=3306;Database=club;User ID=club;Password=...\""));
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Load the demo reference rows.")});
    parser.addOption({QStringLiteral("force"), QStringLiteral("Replace an existing database.")});
    parser.addOption({QStringLiteral("ini"), QStringLiteral("Write the connectstring into this connect.ini."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("summary"), QStringLiteral("Print what the database holds and end.")});
    parser.addOption({QStringLiteral("print-schema"), QStringLiteral("Print the schema of an engine (sqlite, mariadb, sqlserver) and end."), QStringLiteral("engine")});
    parser.addOption({QStringLiteral("upgrade"), QStringLiteral("Add the indexes the schema has and the existing database lacks; no row is touched.")});
    parser.addOption({QStringLiteral("print-upgrade"), QStringLiteral("Print the statements that add the missing indexes on an engine (sqlserver for a club's SQL Server) and end."), QStringLiteral("engine")});
    parser.addPositionalArgument(QStringLiteral("target"), QStringLiteral("SQLite file or MariaDB connection string"));
    // When readToolOptions yields a status, main returns it before any option is acted on or any
    // target is touched.
    if (const auto status = commandline::readToolOptions(parser, QCoreApplication::arguments(), QStringLiteral("clubdb")))
        return *status;

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        // print-schema is tried before print-upgrade, so if both are given only the schema is
        // printed. Neither needs a target, which is why they run ahead of the positional-argument
        // check.
        for (const QString &option : {QStringLiteral("print-schema"), QStringLiteral("print-upgrade")}) {
            if (!parser.isSet(option))
                continue;
            const QMap<QString, Engine> engines{{QStringLiteral("sqlite"), Engine::SQLite},
                                                {QStringLiteral("mariadb"), Engine::MariaDB},
                                                {QStringLiteral("sqlserver"), Engine::SqlServer}};
            const QString name = parser.value(option);
            // The name is lowercased before the lookup, so "SqlServer" or "MARIADB" find their
            // engine just as "sqlserver" and "mariadb" do.
            const auto engine = engines.constFind(name.toLower());
            // A misspelt engine must not hand out another engine's script under its name.
            if (engine == engines.cend()) {
                err << "clubdb: unknown engine \"" << name << "\"; give sqlite, mariadb or sqlserver" << Qt::endl;
                return 2;
            }
            // The script goes to stdout exactly as the schema module returns it; no newline is
            // added here.
            out << (option == QLatin1String("print-schema") ? clubschema::schemaScript(*engine) : clubschema::upgradeScript(*engine));
            return 0;
        }
        // Refuses both a missing target and two or more, so the first() calls below always have
        // exactly one argument to read.
        if (parser.positionalArguments().size() != 1)
            return commandline::refuseToolUse(QStringLiteral("clubdb"), QStringLiteral("give one target"));
        // summary outranks upgrade and creation, so giving it with --upgrade or --force writes
        // nothing.
        if (parser.isSet(QStringLiteral("summary"))) {
            SystemClock clock;
            // it only reads: the target is looked at read-only like one to upgrade
            out << clubSummary(parser.positionalArguments().first(), clock);
            return 0;
        }
        if (parser.isSet(QStringLiteral("upgrade"))) {
            SystemClock clock;
            // each index as it stands: on a large database one takes a while
            const QStringList added = upgradeClubDatabase(parser.positionalArguments().first(), clock,
                                                          [&out](const QString &name) { out << "clubdb: added the index " << name << Qt::endl; });
            // An empty list means the database was already up to date; otherwise each added name
            // has already been printed by the callback.
            if (added.isEmpty())
                out << "clubdb: every index of the schema is there; nothing to do" << Qt::endl;
            return 0;
        }
        // This point is reached only without summary or upgrade, so --demo, --force and --ini
        // matter only here.
        CreateOptions options;
        options.target = parser.positionalArguments().first();
        options.demo = parser.isSet(QStringLiteral("demo"));
        options.force = parser.isSet(QStringLiteral("force"));
        // An unset --ini gives an empty value, which the options read as writing no connect.ini.
        options.iniPath = parser.value(QStringLiteral("ini"));
        SystemClock clock;
        createClubDatabase(options, clock);
        // A target containing '=' is taken to be a connection string and reported generically. For
        // example, "club.db" is echoed as given, while "Provider=MariaDB;...;Password=..." prints
        // only "the MariaDB database".
        out << "clubdb: created " << (options.target.contains(QLatin1Char('=')) ? QStringLiteral("the MariaDB database") : options.target)
            << (options.demo ? " with the demo rows" : "") << Qt::endl;
        if (!options.iniPath.isEmpty())
            out << "clubdb: wrote connectstring to " << options.iniPath << Qt::endl;
        return 0;
    } catch (const std::exception &e) {
        // e.what() is decoded as UTF-8, so a message with non-ASCII text reaches stderr intact.
        err << "clubdb: " << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}
