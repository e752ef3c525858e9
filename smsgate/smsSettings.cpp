/*
 * Reads and writes the connect section of connect.ini. GatewayAccount reads and writes the four
 * account keys. SmsSettings is what the platform reads once at start: the account, the raw
 * auto-send text and the gateway address. SendSettings is the dialog's view: it reads an absent
 * user as "0", turns the auto-send flag into a bool, and on save writes it back as "1" or "0"
 * after the account keys.
 */
#include "smsSettings.h"

#include "clubError.h"
#include "iniFile.h"

#include <QFile>

GatewayAccount GatewayAccount::read(const IniFile &ini, const QString &absentUser)
{
    using namespace smskeys;
    GatewayAccount a;
    a.user = ini.read(Section, User, absentUser);
    a.password = ini.read(Section, Password);
    a.productId = ini.read(Section, ProductId);
    a.signature = ini.read(Section, Signature);
    return a;
}

void GatewayAccount::write(const IniFile &ini) const
{
    using namespace smskeys;
    ini.write(Section, User, user);
    ini.write(Section, Password, password);
    ini.write(Section, ProductId, productId);
    ini.write(Section, Signature, signature);
}

SmsSettings SmsSettings::read(const IniFile &ini)
{
    using namespace smskeys;
    SmsSettings s;
    s.account = GatewayAccount::read(ini);
    s.autoSend = ini.read(Section, AutoSend);
    s.gateway.host = ini.read(Section, GatewayHost);
    const QString port = ini.read(Section, GatewayPort);
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        // Text that is not a number, or lies outside 1..65535, becomes 0; for example "70000" and
        // "abc" both give 0. An absent or empty key leaves the port as GatewayAddress starts it.
        s.gateway.port = ok && p > 0 && p <= 65535 ? p : 0;
    }
    return s;
}

SendSettings SendSettings::read(const IniFile &ini)
{
    using namespace smskeys;
    SendSettings s;
    s.account = GatewayAccount::read(ini, QStringLiteral("0"));
    // Only the exact text "1" counts as on; anything else, an absent key included, reads as off.
    s.autoStart = ini.read(Section, AutoSend) == QLatin1String("1");
    return s;
}

void SendSettings::save(const IniFile &ini) const
{
    using namespace smskeys;
    account.write(ini);
    ini.write(Section, AutoSend, autoStart ? QStringLiteral("1") : QStringLiteral("0"));
}
