// Compiled into every test that has a MariaDB variant: before any case runs, the variant
// makes sure the server CLUB_TEST_MARIADB names answers, and otherwise ends as skipped.
#include "clubDb.h"
#include "engineGate.h"
#include "manualClock.h"

#include <QCoreApplication>

namespace {

// Runs once the test's application object exists (the MariaDB driver is a plugin it loads).
void checkSharedServer()
{
    if (!enginegate::mariaDbVariant())
        return;
    const QString server = qEnvironmentVariable("CLUB_TEST_MARIADB");
    if (server.isEmpty())
        enginegate::endUnrunnable(QStringLiteral("CLUB_TEST_MARIADB names no server"));
    try {
        const ManualClock clock(QDateTime::currentDateTime());
        auto db = ClubDb::open(server, {}, clock, QStringLiteral("MariaDB"));
        db->GetSqlValue(QStringLiteral("select 1"));
    } catch (const std::exception &e) {
        enginegate::endUnrunnable(QStringLiteral("the server CLUB_TEST_MARIADB names does not answer: ")
                                  + QString::fromUtf8(e.what()));
    }
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(checkSharedServer)
