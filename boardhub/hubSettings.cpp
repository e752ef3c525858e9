/*
 * Fills the settings from the connect section of connect.ini, each key with its own fallback, and
 * turns a shift-time text into a checked time of day. Both readers overwrite only the fields they
 * name, so every other field keeps what it held.
 */
#include "hubSettings.h"

#include "iniFile.h"

#include <QRegularExpression>

namespace {
const QString Section = QStringLiteral("connect");
}

void HubSettings::readStartKeys(const IniFile &ini)
{
    // A key missing from the file yields def. Flags and dates fall back to an empty text, and an
    // empty flag counts as off, since only "1" is on.
    auto read = [&](const char *key, const char *def = "") {
        return ini.read(Section, QLatin1String(key), QString::fromLatin1(def));
    };
    fdate = read("fdate");
    autocj = read("autocj");
    autolp = read("autolp");
    autohb = read("autohb");
    fautoxb = read("fautoxb");
    zbsbtime = read("zbsbtime", "12:00:00");
    zbxbtime = read("zbxbtime", "22:00:00");
    zbqpflag = read("zbqpflag");
    zbbqptime = read("zbbqptime", "16:00:00");
    zbeqptime = read("zbeqptime", "17:30:00");
    zhbsbtime = read("zhbsbtime", "12:00:00");
    zhbxbtime = read("zhbxbtime", "22:00:00");
    zhbqpflag = read("zhbqpflag");
    zhbbqptime = read("zhbbqptime", "16:00:00");
    zhbeqptime = read("zhbeqptime", "17:30:00");
    wbsbtime = read("wbsbtime", "12:00:00");
    wbxbtime = read("wbxbtime", "23:59:59");
    wbqpflag = read("wbqpflag");
    wbbqptime = read("wbbqptime", "16:00:00");
    wbeqptime = read("wbeqptime", "19:00:00");
    gdbsbtime = read("gdbsbtime", "12:00:00");
    gdbxbtime = read("gdbxbtime", "23:59:59");
    fdshb = read("fdshb", "0");
    fdatelong = read("fdatelong");
    ftqxd = read("ftqxd", "0");
}

void HubSettings::readReminderKeys(const IniFile &ini)
{
    fcz1 = ini.read(Section, QStringLiteral("fcz1"), QStringLiteral("1"));
    fcz2 = ini.read(Section, QStringLiteral("fcz2"), QStringLiteral("1"));
    fmp = ini.read(Section, QStringLiteral("fmp"), QStringLiteral("0"));
    fjz = ini.read(Section, QStringLiteral("fjz"), QStringLiteral("0"));
}

std::optional<QTime> HubSettings::timeOfDay(const QString &text)
{
    // The pattern demands two digits in each field, so "9:00:00" is refused here. fromString then
    // rejects fields out of range, so "24:00:00" or "12:60:00" also give none.
    static const QRegularExpression form(QStringLiteral("^[0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        return std::nullopt;
    return t;
}
