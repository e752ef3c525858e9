/*
 * Reads the workstation's floor and counter filters, flc and fsb, from the ini file's connect
 * section.
 */
#include "barSettings.h"

#include "iniFile.h"

BarSettings BarSettings::read(const IniFile &ini)
{
    const QString section = QStringLiteral("connect");
    BarSettings s;
    s.flc = ini.read(section, QStringLiteral("flc"));
    s.fsb = ini.read(section, QStringLiteral("fsb"));
    return s;
}
