/*
 * Turns a bench program's command line into the engines to measure and its whole-number options,
 * or into an exit code that ends the run. The arguments are copied from argv into a
 * QCommandLineParser, each number is checked against its least value, then the engines are chosen
 * from --engine and the CLUB_TEST_MARIADB server.
 */
#include "benchOptions.h"

#include "commandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

BenchOptions readBenchOptions(int argc, const char *const argv[], const QString &about, const QList<NumberOption> &numbers,
                              int &exitCode)
{
    // -1 means the run goes on; each path that ends it overwrites this, and the caller ends the
    // run on any value of 0 or more.
    exitCode = -1;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    BenchOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(about);
    const QCommandLineOption engine(QStringLiteral("engine"),
                                    QStringLiteral("sqlite, mariadb or both (MariaDB needs CLUB_TEST_MARIADB naming a server; "
                                                   "without this option: SQLite, and MariaDB when a server is named)."),
                                    QStringLiteral("engine"));
    parser.addOption(engine);
    for (const NumberOption &n : numbers)
        parser.addOption({n.name, QStringLiteral("%1 (default %2).").arg(n.help).arg(n.defaultValue), QStringLiteral("n")});

    const QString name = QFileInfo(arguments.value(0)).fileName();
    // Sets the code that commandline::refuseToolUse gives and returns the options half-filled; the
    // caller is to ignore them.
    auto refuse = [&](const QString &why) {
        exitCode = commandline::refuseToolUse(name, why);
        return options;
    };
    if (const auto status = commandline::readToolOptions(parser, arguments, name)) {
        exitCode = *status;
        return options;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

    for (const NumberOption &n : numbers) {
        // An option left unset keeps its default without the minimum check, so a default of 15
        // with a least of 1 is stored as 15.
        int value = n.defaultValue;
        if (parser.isSet(n.name)) {
            bool ok = false;
            value = parser.value(n.name).toInt(&ok);
            if (!ok)
                return refuse(QStringLiteral("--%1 takes a whole number, not \"%2\"").arg(n.name, parser.value(n.name)));
            if (value < n.minimum)
                return refuse(QStringLiteral("--%1 takes at least %2").arg(n.name).arg(n.minimum));
        }
        options.numbers.insert(n.name, value);
    }

    options.server = qEnvironmentVariable("CLUB_TEST_MARIADB");
    // Without --engine, sqlite keeps its default of true and MariaDB is added when the variable
    // names a server.
    if (!parser.isSet(engine)) {
        options.mariadb = !options.server.isEmpty();
        return options;
    }
    const QString asked = parser.value(engine);
    if (asked == QLatin1String("sqlite")) {
        options.mariadb = false;
    } else if (asked == QLatin1String("mariadb") || asked == QLatin1String("both")) {
        options.sqlite = asked == QLatin1String("both");
        options.mariadb = true;
        // The options are still returned whole, but exitCode 2 ends the run once the message is
        // printed.
        if (options.server.isEmpty()) {
            fprintf(stderr, "--engine %s: no MariaDB server is named; set CLUB_TEST_MARIADB "
                            "(e.g. \"Provider=MariaDB;Socket=/path/to/socket;User ID=root\")\n",
                    qPrintable(asked));
            exitCode = 2;
        }
    } else {
        return refuse(QStringLiteral("--engine takes sqlite, mariadb or both, not \"%1\"").arg(asked));
    }
    return options;
}
