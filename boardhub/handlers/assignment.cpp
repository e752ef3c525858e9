// A technician asked for by number (03), and the changes a room asks for afterwards (10):
// another technician, another item, another room, another number of guests.
#include "clubHandlers.h"

using clubhandlers::notOpenYet;

void ClubHandlers::AssignTech(const QString &, const QString &, const QString &, const QString &, const QString &,
                              const QString &, QString &) { notOpenYet("AssignTech"); }
void ClubHandlers::ChangeRequest(const QString &, const QString &, const QString &, const QString &, QString &) { notOpenYet("ChangeRequest"); }
