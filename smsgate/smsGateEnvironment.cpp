/*
 * Builds the program's start-up environment: connect.ini beside the executable, the workstation's
 * default lock, and the caller's prompter and clock, which are held by address and so must outlive
 * the result.
 */
#include "smsGateEnvironment.h"

#include "iniFile.h"
#include "singleInstance.h"

SmsGateEnvironment SmsGateEnvironment::besideExecutable(Prompter &prompter, const Clock &clock)
{
    SmsGateEnvironment env;
    env.iniPath = IniFile::besideExecutable().path();
    env.lockPath = SingleInstance::defaultPath();
    env.prompter = &prompter;
    env.clock = &clock;
    return env;
}
