#include "smsSettings.h"

#include "clubError.h"
#include "iniFile.h"

#include <QFile>

SmsSettings SmsSettings::read(const IniFile &ini)
{
    using namespace smskeys;
    SmsSettings s;
    s.connectString = ini.read(Section, ConnectString);
    s.user = ini.read(Section, User);
    s.password = ini.read(Section, Password);
    s.productId = ini.read(Section, ProductId);
    s.signature = ini.read(Section, Signature);
    s.autoSend = ini.read(Section, AutoSend);
    s.gateway.host = ini.read(Section, GatewayHost);
    const QString port = ini.read(Section, GatewayPort);
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        s.gateway.port = ok && p > 0 && p <= 65535 ? p : 0;
    }
    return s;
}

SendSettings SendSettings::read(const IniFile &ini)
{
    using namespace smskeys;
    SendSettings s;
    s.user = ini.read(Section, User, QStringLiteral("0"));
    s.password = ini.read(Section, Password);
    s.productId = ini.read(Section, ProductId);
    s.signature = ini.read(Section, Signature);
    s.autoStart = ini.read(Section, AutoSend) == QLatin1String("1");
    return s;
}

void SendSettings::save(const IniFile &ini) const
{
    using namespace smskeys;
    ini.write(Section, User, user);
    ini.write(Section, Password, password);
    ini.write(Section, ProductId, productId);
    ini.write(Section, Signature, signature);
    ini.write(Section, AutoSend, autoStart ? QStringLiteral("1") : QStringLiteral("0"));
    if (!QFile::setPermissions(ini.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ClubError(QStringLiteral("Unable to write to %1").arg(ini.path()));
}
