// Technicians asked for by rotation (04): the next ones in turn, or a place in the queue.
#include "clubHandlers.h"

using clubhandlers::notOpenYet;

void ClubHandlers::RotationRequest(const QString &, const QString &, const QString &, const QString &, const QString &,
                                   QString &) { notOpenYet("RotationRequest"); }
