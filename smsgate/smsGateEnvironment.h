#pragma once

#include "gatewayClient.h"

#include <QString>

class Clock;
class Prompter;

// What the SMS platform is started with: the files it reads and the collaborators it talks
// through. The program takes them beside its executable; tests point them at their own.
struct SmsGateEnvironment
{
    QString iniPath;  // connect.ini; relative SQLite paths of its connectstring start in its folder
    QString lockPath; // the single-instance lock
    Prompter *prompter = nullptr;
    const Clock *clock = nullptr;
    int gatewayTimeoutMs = GatewayClient::DefaultTimeoutMs;

    static SmsGateEnvironment besideExecutable(Prompter &prompter, const Clock &clock);
};

// How the program ends when its start-up does not get through.
enum SmsGateExit { ExitRunning = 0, ExitNoDatabase = 1, ExitAlreadyRunning = 2, ExitStartFailed = 3 };
