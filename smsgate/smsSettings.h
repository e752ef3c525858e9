#pragma once

#include "gatewayClient.h"

#include <QString>

class IniFile;

// What smsgate reads from connect.ini at start and keeps until it ends: settings saved later
// take effect at the next start.
struct SmsSettings
{
    QString connectString; // connectstring
    QString user;          // smsuser: the gateway account
    QString password;      // smspwd
    QString productId;     // smsid
    QString signature;     // smsqm: appended to every message the service sends
    QString autoSend;      // fautosend: "1" starts the service with the program
    // smshost: the gateway host, which only the club knows (empty until set: every request then
    // fails with a clear error and the queue waits); smsport: 8800 when absent.
    GatewayAddress gateway;

    static SmsSettings read(const IniFile &ini);
};

// The gateway account as the settings dialog shows and saves it. The dialog reads the file
// afresh rather than the values the main window holds.
struct SendSettings
{
    QString user;
    QString password;
    QString productId;
    QString signature;
    bool autoStart = false;

    // An absent account shows as "0", as the dialog always has.
    static SendSettings read(const IniFile &ini);

    // Writes the five keys; the file keeps the gateway password, so it is left readable by its
    // owner only. Raises ClubError when the file cannot be written.
    void save(const IniFile &ini) const;
};

namespace smskeys {
inline const QString Section = QStringLiteral("connect");
inline const QString ConnectString = QStringLiteral("connectstring");
inline const QString User = QStringLiteral("smsuser");
inline const QString Password = QStringLiteral("smspwd");
inline const QString ProductId = QStringLiteral("smsid");
inline const QString Signature = QStringLiteral("smsqm");
inline const QString AutoSend = QStringLiteral("fautosend");
inline const QString GatewayHost = QStringLiteral("smshost");
inline const QString GatewayPort = QStringLiteral("smsport");
} // namespace smskeys
