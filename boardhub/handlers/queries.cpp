// What the boards ask to see (07) and a technician's own state (21).
#include "clubHandlers.h"

using clubhandlers::notOpenYet;

void ClubHandlers::BoardQuery(const QString &, const QString &, const QString &, const QString &, QString &) { notOpenYet("BoardQuery"); }
void ClubHandlers::TechStateQuery(const QString &, const QString &, QString &) { notOpenYet("TechStateQuery"); }
