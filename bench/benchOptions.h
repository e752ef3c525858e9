#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A whole-number option of a bench run.
struct NumberOption
{
    QString name;
    QString help;
    int defaultValue = 0;
    int minimum = 0;
};

// What a bench run was asked for: the engines and its whole-number options.
struct BenchOptions
{
    bool sqlite = true;
    bool mariadb = false;
    QString server; // CLUB_TEST_MARIADB, when MariaDB is measured
    QMap<QString, int> numbers;

    int number(const QString &name) const { return numbers.value(name); }
};

// Reads a bench's command line. --help prints the options and --version the version, and either
// ends the run with 0; an unknown option or engine, a value that is no whole number (or below its
// least), or MariaDB asked for with no server in CLUB_TEST_MARIADB is told on stderr and ends it
// with 2. Without --engine
// the run takes SQLite, and MariaDB too when a server is named. `exitCode` is set when the run
// is to end; then the options are meaningless. Read before the application object exists, so
// that --help and --version say nothing else.
BenchOptions readBenchOptions(int argc, const char *const argv[], const QString &about, const QList<NumberOption> &numbers,
                              int &exitCode);
