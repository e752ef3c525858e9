#pragma once

#include <QString>
#include <QTime>
#include <optional>

class IniFile;

// The collector's settings: texts as connect.ini and zy_dm hold them, read at start and kept
// by the main window for the handlers and ticks. Flags are "1" for on.
struct HubSettings
{
    QString fkfsb, FBusyFlag, autocj, autolp, autohb;
    QString zbsbtime, zbxbtime, zbqpflag, zbbqptime, zbeqptime;
    QString wbsbtime, wbxbtime, wbqpflag, wbbqptime, wbeqptime;
    QString fhxm, fautoxb, fjz, fmp;
    QString zhbsbtime, zhbxbtime, zhbqpflag, zhbbqptime, zhbeqptime;
    QString fdshb, fdate, fdatelong, ftqxd, fczpb, fcz1, fcz2, flzgz, fautolz;
    QString gdbsbtime, gdbxbtime;

    // Set once the settings dialog has saved in this run. The dialog then opens with what the
    // file holds, so that a second save does not put back what the first one changed; the
    // collector keeps working with the values above until its next start.
    bool savedByDialog = false;

    // The keys read from connect.ini before the options table is consulted, in the start-up order.
    void readStartKeys(const IniFile &ini);
    // The reminder and lamp keys, read after fczpb.
    void readReminderKeys(const IniFile &ini);

    // A time of day as the settings dialog writes the shift times: "HH:mm:ss", two-digit 24-hour
    // fields. None for an empty or malformed text, which the staff tick must not act on.
    static std::optional<QTime> timeOfDay(const QString &text);
};
