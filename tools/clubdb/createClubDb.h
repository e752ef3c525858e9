#pragma once

#include <QStringList>
#include <functional>

class Clock;

struct CreateOptions
{
    QString target;     // an SQLite file, or a connection string naming a MariaDB database
    bool demo = false;  // load the demo reference rows
    bool force = false; // replace an existing database
    QString iniPath;    // connect.ini to write; empty: none
};

// Creates a club database as the options say and writes its connect.ini (a new one the owner's
// only, one that was there keeps its mode and owner).
// Raises ClubError with a message for the operator; what the run made is removed then (never
// a database or file it did not make). Returns the connection string written.
QString createClubDatabase(const CreateOptions &options, const Clock &clock);

// Adds the indexes of the schema that an existing club database (an SQLite file or a MariaDB
// connection string) lacks; no row is touched. Each name goes to `added` as its index stands;
// returns the names added, none when it was up to date. Raises ClubError naming the target when
// it holds no club database (found out before anything is written to it) or an index cannot be
// added.
QStringList upgradeClubDatabase(const QString &target, const Clock &clock, const std::function<void(const QString &)> &added = {});

// A few lines an operator reads to see what the club database at the target holds. Nothing is
// written to it; a target that holds no club database is refused as by upgradeClubDatabase().
QString clubSummary(const QString &target, const Clock &clock);
