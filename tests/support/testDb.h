#pragma once

#include "manualClock.h"
#include "clubDb.h"

#include <QTemporaryDir>
#include <memory>

// A fresh club database for one test, on the engine CLUB_TEST_ENGINE names ("sqlite", the
// default, or "mariadb" on the server CLUB_TEST_MARIADB names). It is removed afterwards.
class TestDb
{
public:
    explicit TestDb(bool demo = true);
    ~TestDb();

    // False (with the reason) when the engine asked for cannot be reached here.
    static bool available(QString *why);
    static QString engineName();

    ClubDb &db() { return *m_db; }
    ManualClock &clock() { return m_clock; }
    Engine engine() const { return m_db->engine(); }
    // A connectstring other processes can open (a path or the server's database).
    const QString &connectString() const { return m_connectString; }
    const QString &dir() const { return m_dirPath; }

    // Sets the server's clock for this connection (and the workstation clock with it).
    void setServerTime(const QDateTime &t);

private:
    QTemporaryDir m_dir;
    QString m_dirPath;
    ManualClock m_clock;
    QString m_connectString;
    QString m_mariaDatabase;
    std::unique_ptr<ClubDb> m_db;
};

// Skips the test case when the engine is not reachable here.
#define CLUB_REQUIRE_ENGINE()                                                                      \
    do {                                                                                           \
        QString why_;                                                                              \
        if (!TestDb::available(&why_))                                                             \
            QSKIP(qPrintable(why_));                                                               \
    } while (false)
