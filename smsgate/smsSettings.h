#pragma once

#include "gatewayClient.h"

#include <QString>

class IniFile;

// The gateway account: who the club is at the outside SMS gateway and how its messages are
// signed. The send service, the test message, the balance query and the settings dialog all
// speak of the same four keys of connect.ini.
struct GatewayAccount
{
    QString user;      // smsuser: sent as username
    QString password;  // smspwd
    QString productId; // smsid: the service's start check and the test message use it
    QString signature; // smsqm: appended to every message the service sends

    // An absent smsuser reads as `absentUser`.
    static GatewayAccount read(const IniFile &ini, const QString &absentUser = {});
    // Raises ClubError when the file cannot be written.
    void write(const IniFile &ini) const;
};

// What smsgate reads from connect.ini at start and keeps until it ends: settings saved later
// take effect at the next start. The connectstring is read by the club's common start-up.
struct SmsSettings
{
    GatewayAccount account;
    QString autoSend; // fautosend: "1" starts the service with the program
    // smshost: the gateway host, which only the club knows (empty until set: the service then
    // says that it cannot send); smsport: 8800 when absent.
    GatewayAddress gateway;

    static SmsSettings read(const IniFile &ini);
};

// The gateway account as the settings dialog shows and saves it. The dialog reads the file
// afresh rather than the values the platform holds.
struct SendSettings
{
    GatewayAccount account;
    bool autoStart = false;

    // An absent account shows as "0", as the dialog always has.
    static SendSettings read(const IniFile &ini);

    // Writes the five keys; the file keeps the gateway password, so it is left readable by its
    // owner only. Raises ClubError when the file cannot be written.
    void save(const IniFile &ini) const;
};

namespace smskeys {
inline const QString Section = QStringLiteral("connect");
inline const QString User = QStringLiteral("smsuser");
inline const QString Password = QStringLiteral("smspwd");
inline const QString ProductId = QStringLiteral("smsid");
inline const QString Signature = QStringLiteral("smsqm");
inline const QString AutoSend = QStringLiteral("fautosend");
inline const QString GatewayHost = QStringLiteral("smshost");
inline const QString GatewayPort = QStringLiteral("smsport");
} // namespace smskeys
