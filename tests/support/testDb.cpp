/*
 * Builds a throwaway club database for each TestDb. On MariaDB this is a uniquely named database
 * on the shared server; on SQLite it is a file in the object's temporary folder. The schema is
 * then loaded and both clocks are set to one fixed start. The destructor closes the connection
 * before it drops the MariaDB database.
 */
#include "testDb.h"

#include "clubSchema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>

namespace {
// Shared by every TestDb in the process. Together with the pid it makes names distinct: in process
// 4321 the second object gets clubtest_4321_1.
QAtomicInt serial;

QString serverString()
{
    return qEnvironmentVariable("CLUB_TEST_MARIADB");
}
} // namespace

QString TestDb::engineName()
{
    const QString e = qEnvironmentVariable("CLUB_TEST_ENGINE");
    return e.isEmpty() ? QStringLiteral("sqlite") : e;
}

bool TestDb::available(QString *why)
{
    if (engineName() == QLatin1String("mariadb") && serverString().isEmpty()) {
        *why = QStringLiteral("CLUB_TEST_MARIADB names no MariaDB server");
        return false;
    }
    return true;
}

// Members are initialized in declaration order, so m_dir exists before its path is taken.
TestDb::TestDb(bool demo) : m_dirPath(m_dir.path()), m_clock(QDateTime(QDate(2026, 12, 12), QTime(14, 0, 0)))
{
    if (engineName() == QLatin1String("mariadb")) {
        m_mariaDatabase = QStringLiteral("clubtest_%1_%2").arg(QCoreApplication::applicationPid()).arg(serial.fetchAndAddRelaxed(1));
        {
            auto admin = ClubDb::open(serverString(), m_dirPath, m_clock, QStringLiteral("MariaDB"));
            // Drops any database left under the same name by an earlier process that had the same
            // pid.
            admin->ExecSql(QStringLiteral("drop database if exists `%1`").arg(m_mariaDatabase));
            admin->ExecSql(QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_general_ci").arg(m_mariaDatabase));
        }
        m_connectString = serverString() + QStringLiteral(";Database=") + m_mariaDatabase;
        m_db = ClubDb::open(m_connectString, m_dirPath, m_clock, QStringLiteral("MariaDB"));
    } else {
        const QString file = m_dir.filePath(QStringLiteral("club.db"));
        // Creates an empty file at the path before the connection opens it.
        QFile touch(file);
        touch.open(QIODevice::WriteOnly);
        touch.close();
        m_connectString = QStringLiteral("Provider=SQLite;Data Source=") + file;
        m_db = ClubDb::open(m_connectString, m_dirPath, m_clock);
    }
    clubschema::load(*m_db, demo);
    // Gives the server the manual clock's time, so server-side timestamps match the workstation
    // clock from the start.
    setServerTime(m_clock.now());
}

TestDb::~TestDb()
{
    // The test's own connection is closed before its database is dropped.
    m_db.reset();
    if (!m_mariaDatabase.isEmpty()) {
        // Errors are swallowed because a destructor must not throw; on failure the database is
        // left behind.
        try {
            auto admin = ClubDb::open(serverString(), m_dirPath, m_clock, QStringLiteral("MariaDB"));
            admin->ExecSql(QStringLiteral("drop database if exists `%1`").arg(m_mariaDatabase));
        } catch (...) {
        }
    }
}

void TestDb::setServerTime(const QDateTime &t)
{
    m_clock.set(t);
    // MariaDB's session variable timestamp fixes NOW() for this connection only. SQLite has no
    // server clock to set.
    if (engine() == Engine::MariaDB)
        m_db->ExecSql(QStringLiteral("set timestamp = ?"), {t.toSecsSinceEpoch()});
}
