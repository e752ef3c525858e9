#include "engineGate.h"

#include "testDb.h"

#include <cstdio>
#include <cstdlib>

namespace enginegate {

bool mariaDbVariant()
{
    return TestDb::engineName() == QLatin1String("mariadb");
}

void endUnrunnable(const QString &why)
{
    const bool required = qEnvironmentVariable("CLUB_TEST_REQUIRE_MARIADB") == QLatin1String("1");
    const QByteArray line = (required ? QByteArrayLiteral("FAIL: the MariaDB variant cannot run: ")
                                      : QByteArrayLiteral("SKIP: the MariaDB variant cannot run here: "))
                            + why.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    // No test case has run yet: nothing is left to clean up, and the test's own objects must
    // not see an application that is half made.
    std::_Exit(required ? 1 : SkipStatus);
}

} // namespace enginegate
