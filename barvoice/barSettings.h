#pragma once

#include <QString>

class IniFile;

// What the bar counter reads from connect.ini once at start, beside the club database's
// connectstring that the start-up reads.
struct BarSettings
{
    // When set, the goods list and the first announcement keep to rooms of this floor
    // (zy_room.flc) ...
    QString flc;
    // ... and to goods served from this bar counter (zy_spxf.fcpb).
    QString fsb;

    static BarSettings read(const IniFile &ini);
};
