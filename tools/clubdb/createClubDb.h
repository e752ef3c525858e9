#pragma once

#include <QString>

class Clock;

struct CreateOptions
{
    QString target;     // an SQLite file, or a connection string naming a MariaDB database
    bool demo = false;  // load the demo reference rows
    bool force = false; // replace an existing database
    QString iniPath;    // connect.ini to write; empty: none
};

// Creates a club database as the options say and writes its connect.ini. Raises ClubError with
// a message for the operator. Returns the connection string written.
QString createClubDatabase(const CreateOptions &options, const Clock &clock);

class ClubDb;

// A few lines an operator reads to see what a club database holds.
QString clubSummary(ClubDb &db);
