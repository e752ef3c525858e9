#pragma once

#include "clubDb.h"

#include <functional>
#include <memory>

class Clock;
class IniFile;
class Prompter;

// The start of every program: the club database named by connect.ini's connectstring.
namespace clubstartup {

// Opens the club database. On failure the operator sees the club's message
// "连接数据库失败，请检查连接配置！" with the reason under it, the reason also goes to the
// console for whoever set the workstation up, and nullptr comes back: the program ends.
// `tune` sets what the program asks of its connection beyond connect.ini (its waits, say).
std::unique_ptr<ClubDb> openClubDatabase(const IniFile &ini, const Clock &clock, Prompter &prompter,
                                         const QString &presetProvider,
                                         const std::function<void(ConnectionSpec &)> &tune = {});
// The waits of a connection that serves a window: a frozen server or a held file is told within
// seconds and the window goes on.
void deskWaits(ConnectionSpec &spec);

// The same message for a failure after the database is open (a taken port, say): `reason` is
// the operator's text, `detail` what the console gets.
void showStartupFailure(Prompter &prompter, const QString &reason, const QString &detail);

// What the operator is told at start when the database opened but cannot be written (an
// embedded file with the wrong owner or mode): the program runs, and every request that writes
// fails until the file is put right. "" when it can be written. The console gets it too.
QString cannotWriteWarning(const ClubDb &db);

// The operator's text for an error raised while opening the database.
QString reasonForOperator(const std::exception &e);

} // namespace clubstartup
