#pragma once

#include "clubDb.h"

class QComboBox;

// Empties the box (items and typed text), then adds the first column of every row. A refused
// statement leaves the box empty and reaches the caller.
void FillComboBox(ClubDb &db, QComboBox *box, const QString &sql, const QVariantList &binds = {});
