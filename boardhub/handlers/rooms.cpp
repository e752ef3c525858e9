// Opening a room for guests (02) and the cleaning of a room after they left (08).
#include "clubHandlers.h"

using clubhandlers::notOpenYet;

void ClubHandlers::OpenRoom(const QString &, const QString &, const QString &, const QString &, QString &) { notOpenYet("OpenRoom"); }
void ClubHandlers::CleanRoom(const QString &, const QString &, const QString &, QString &) { notOpenYet("CleanRoom"); }
