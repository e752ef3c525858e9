#pragma once

#include <QString>

// The MariaDB variant of a database test runs only where its server is: elsewhere the whole
// executable ends at start with exit status 77, which ctest lists as skipped, and a line saying
// why. scripts/test starts the server itself and sets CLUB_TEST_REQUIRE_MARIADB=1: there a
// server that is not reached is a failure (status 1), never a silent skip.
namespace enginegate {

inline constexpr int SkipStatus = 77;

// Ends the test executable as skipped (or failed, when the server is required) with `why`.
[[noreturn]] void endUnrunnable(const QString &why);

// Whether this run asks for the MariaDB variant (CLUB_TEST_ENGINE=mariadb).
bool mariaDbVariant();

} // namespace enginegate
