#pragma once

#include "iniFile.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>

class HubContext;
struct HubSettings;

// The collector's keys of connect.ini as the settings dialog shows and edits them: every key
// but the connection string. Flags are ticked or not, times and the swap day are values of
// their own, the two numbers are texts as typed.
struct SettingsForm
{
    bool autocj = false, autolp = false, autohb = false, zbqpflag = false, wbqpflag = false, zhbqpflag = false;
    bool fcz1 = false, fcz2 = false, fmp = false, fjz = false, fautoxb = false, fdshb = false, fczpb = false;
    // A time the main window holds empty shows the key's own default, the value the collector
    // would take without the key.
    QTime zbsbtime{12, 0}, zbxbtime{22, 0}, zbbqptime{16, 0}, zbeqptime{17, 30};
    QTime zhbsbtime{12, 0}, zhbxbtime{22, 0}, zhbbqptime{16, 0}, zhbeqptime{17, 30};
    QTime wbsbtime{12, 0}, wbxbtime{23, 59, 59}, wbbqptime{16, 0}, wbeqptime{19, 0};
    QTime gdbsbtime{12, 0}, gdbxbtime{23, 59, 59};
    QString fdatelong = QStringLiteral("7"); // days between two swaps
    QDate fdate;                             // the next swap every N days
    QString ftqxd = QStringLiteral("0");     // minutes a technician may end early
};

namespace hubsettingsfile {

// A check box of the dialog, the key it shows and writes, in the order the keys are saved.
struct FlagKey
{
    const char *key;
    int checkBox; // CheckBoxN
    bool SettingsForm::*form;
    QString HubSettings::*field;
};
extern const std::array<FlagKey, 13> Flags;

// A time picker of the dialog and its key, in the order they are shown and saved.
struct TimeKey
{
    const char *key;
    const char *label; // the setting as the dialog names it, UTF-8
    int picker;        // DateTimePickerN
    QTime SettingsForm::*form;
    QString HubSettings::*field;
};
extern const std::array<TimeKey, 14> Times;

// The form as the main window's settings give it. Each field is taken on its own: a text
// that gives no time or date leaves only its own control as created, and its complaint (the
// setting, its key and the text) comes back for the operator.
SettingsForm load(const HubSettings &settings, QDate today, QStringList *complaints);

// Why the form cannot be saved, in the operator's words; empty when it can. A clock-off
// needs ftqxd as a whole number, and the swap every N days needs at least one day.
QString refusal(const SettingsForm &form);

// The keys a save writes, in the order the club's files have them: the flags, the swap day
// and its length when a swap mode is ticked, ftqxd, the times.
QList<IniFile::Entry> entries(const SettingsForm &form, QDate today);

// Writes the keys into connect.ini in one step, the file's other lines as they were.
// Raises IniWriteError when it cannot; the file is then as before.
void save(const IniFile &ini, const SettingsForm &form, QDate today);

// What the dialog shows when it opens: the main window's settings, or the file once the dialog
// has saved in this run. A field that gives no time or date is told in the program's error
// box, naming the setting and the file; the dialog still opens.
SettingsForm shownForm(HubContext &hub);

// 保存: a form that cannot be saved is refused with its reason, a file that cannot be written
// is told in the program's error box; otherwise the keys are written and the operator is told
// they take effect at the next start. The main window's settings stay as they are (the dialog
// opens with the file from now on). True when the file was written.
bool saveForm(HubContext &hub, const SettingsForm &form);

// "HH:mm:ss" texts (also "H:m" and "H:m:s") and "yyyy-MM-dd" texts (also "yyyy-M-d").
QTime parseTime(const QString &text);
QDate parseDate(const QString &text);

} // namespace hubsettingsfile
