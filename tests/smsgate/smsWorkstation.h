#pragma once

#include "clubDb.h"
#include "gatewayRecorder.h"
#include "iniFile.h"
#include "scriptedPrompter.h"
#include "smsGateEnvironment.h"
#include "testDb.h"

#include <QFile>
#include <QTemporaryDir>

// A workstation folder for smsgate on a fresh club database (with the demo members and
// contacts): its connect.ini, its lock, and the gateway stand-in on 127.0.0.1.
struct SmsWorkstation
{
    SmsWorkstation()
    {
        write(QStringLiteral("connectstring"), t.connectString());
        write(QStringLiteral("smsuser"), QStringLiteral("club01"));
        write(QStringLiteral("smspwd"), QStringLiteral("pw9"));
        write(QStringLiteral("smsid"), QStringLiteral("9001"));
        write(QStringLiteral("smsqm"), QStringLiteral("【泉舍】"));
        write(QStringLiteral("smshost"), QStringLiteral("127.0.0.1"));
        write(QStringLiteral("smsport"), QString::number(gateway.port()));
    }

    void write(const QString &key, const QString &value) const
    {
        IniFile(dir.filePath(QStringLiteral("connect.ini"))).write(QStringLiteral("connect"), key, value);
    }

    SmsGateEnvironment env()
    {
        return {dir.filePath(QStringLiteral("connect.ini")), dir.filePath(QStringLiteral("smsgate.lock")), &prompter,
                &t.clock(), 5000};
    }

    ClubDb &db() { return t.db(); }

    // The rows of a select, as text.
    QList<QStringList> rows(const QString &sql, const QVariantList &binds = {}) { return db().textRows(sql, binds); }

    // The texts the operator was shown, in order.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const Prompter::Message &m : prompter.shown)
            texts << m.text;
        return texts;
    }

    TestDb t{true};
    QTemporaryDir dir;
    GatewayRecorder gateway;
    ScriptedPrompter prompter;
};

// A second workstation of the same club: its own folder (a copy of the first's connect.ini),
// its own lock and operator.
struct SmsNeighbour
{
    explicit SmsNeighbour(SmsWorkstation &first) : club(first)
    {
        QFile::copy(first.dir.filePath(QStringLiteral("connect.ini")), dir.filePath(QStringLiteral("connect.ini")));
    }

    SmsGateEnvironment env()
    {
        return {dir.filePath(QStringLiteral("connect.ini")), dir.filePath(QStringLiteral("smsgate.lock")), &prompter,
                &club.t.clock(), 5000};
    }

    SmsWorkstation &club;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
};
