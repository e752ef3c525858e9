// A technician's service clock: start (00), end (01), added time (11) and the tip (13).
#include "clubHandlers.h"

using clubhandlers::notOpenYet;

void ClubHandlers::StartClock(const QString &, const QString &, QString &) { notOpenYet("StartClock"); }
void ClubHandlers::EndClock(const QString &, const QString &, QString &) { notOpenYet("EndClock"); }
void ClubHandlers::AddClock(const QString &, const QString &, const QString &, const QString &, const QString &,
                            QString &) { notOpenYet("AddClock"); }
void ClubHandlers::InputTip(const QString &, const QString &, const QString &, QString &) { notOpenYet("InputTip"); }
