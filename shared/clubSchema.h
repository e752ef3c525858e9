#pragma once

#include "clubDb.h"

#include <functional>

// Building a club database from the schema kept with the programs (db/ in the source tree,
// compiled in as resources).
namespace clubschema {

// The schema's statements for an engine, and the demo reference rows.
QString schemaScript(Engine engine);
QString demoScript();

// Creates every table, view and procedure, and the demo rows when asked.
void load(ClubDb &db, bool withDemo);

// True when the database already holds the club's tables.
bool hasClubTables(ClubDb &db);

// An index the schema creates: its name, its table and its statement as the schema has it.
struct IndexStatement
{
    QString name;
    QString table;
    QString sql;
};

// Every "create [unique] index" of an engine's schema, in the schema's order.
QList<IndexStatement> schemaIndexes(Engine engine);

// The schema's indexes the database lacks (compared by name, without regard to case).
QList<IndexStatement> missingIndexes(ClubDb &db);

// Adds the missing indexes to an existing club database, one statement each; no row is
// touched. Each name goes to `added` as soon as its index stands (one index of a large club
// database takes a while); the names are returned too. Raises on the first that fails, naming
// those added before it (running it again goes on from there).
QStringList addMissingIndexes(ClubDb &db, const std::function<void(const QString &)> &added = {});

// The same as a script for the database's administrator: each index guarded so that the
// script adds only what is missing and can be run again.
QString upgradeScript(Engine engine);

// The clubdb command that adds the missing indexes to this database (never the password).
QString upgradeCommand(const ConnectionSpec &spec);

// At start-up: when the database lacks indexes the programs rely on, one line naming them and
// the command that adds them goes to `report` (the program's log or status). The program runs
// on all the same, only slower; a check that cannot be made says nothing.
void reportMissingIndexes(ClubDb &db, const std::function<void(const QString &)> &report);

// Database names are identifiers, which no engine lets us bind: only letters, digits and "_".
bool isPlainName(const QString &name);

} // namespace clubschema
