#pragma once

#include "clubDb.h"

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

// Database names are identifiers, which no engine lets us bind: only letters, digits and "_".
bool isPlainName(const QString &name);

} // namespace clubschema
