/*
 * Runs a MariaDB server as a child process of the test. start() initializes the data folder once
 * with mariadb-install-db, then launch() starts mariadbd on a Unix socket inside the temporary
 * folder and pings it with mariadb-admin until it answers. stop() and the destructor end the
 * process, and freeze() and thaw() pause and resume it by signal. connectString() and createClub()
 * address that socket as root. A startup function ends the MariaDB variant as unrunnable, before
 * any case, when the server programs are missing.
 */
#include "privateMariaDb.h"

#include "clubDb.h"
#include "clubSchema.h"
#include "engineGate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {
// Both programs are looked up on PATH. mariadb-admin, which launch() uses to ping, is not checked
// here.
bool serverInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("mariadbd")).isEmpty();
}

// A test that starts a server of its own cannot run where MariaDB is not installed: its
// MariaDB variant ends as skipped before any case runs. Where it is installed, a server that
// does not start is the test's failure. (This object file is linked into a test exactly when
// the test uses PrivateMariaDb, so the check comes with the class.)
void checkServerInstalled()
{
    if (enginegate::mariaDbVariant() && !serverInstalled())
        enginegate::endUnrunnable(QStringLiteral("mariadb-install-db or mariadbd is not installed"));
}

QString currentUser()
{
    // getpwuid gives null for a uid with no passwd entry, and then the name root is passed to the
    // server.
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
}
} // namespace

// Runs once the QCoreApplication object is constructed, before the test cases.
Q_COREAPP_STARTUP_FUNCTION(checkServerInstalled)

PrivateMariaDb::PrivateMariaDb() = default;

PrivateMariaDb::~PrivateMariaDb()
{
    stop();
}

bool PrivateMariaDb::start(QString *why, const QStringList &options)
{
    // An empty list keeps the options of an earlier start, so a start after stop() runs with the
    // same ones.
    if (!options.isEmpty())
        m_options = options;
    // The data folder is initialized once per object and survives stop(), so a restarted server
    // keeps its databases.
    if (!m_installed) {
        if (!serverInstalled()) {
            *why = QStringLiteral("mariadb-install-db or mariadbd is not installed");
            return false;
        }
        const QString install = QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db"));
        QProcess p;
        // The normal root authentication method is what lets connectString() log in as root with
        // no password over the socket.
        p.start(install, {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir.filePath(QStringLiteral("data")),
                          QStringLiteral("--user=") + currentUser(),
                          QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")});
        // Waits up to two minutes. On a timeout or a nonzero exit, stderr becomes the reason and
        // m_installed stays false, so the next start() tries the install again.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            *why = QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        m_installed = true;
    }
    return launch(why);
}

bool PrivateMariaDb::launch(QString *why)
{
    const QString socket = m_dir.filePath(QStringLiteral("sock"));
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // --skip-networking leaves the socket as the only way in. The test's options are appended
    // after the fixed ones.
    m_server.start(QStandardPaths::findExecutable(QStringLiteral("mariadbd")),
                   QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir.filePath(QStringLiteral("data")),
                    QStringLiteral("--socket=") + socket, QStringLiteral("--pid-file=") + m_dir.filePath(QStringLiteral("pid")),
                    QStringLiteral("--skip-networking"), QStringLiteral("--user=") + currentUser(),
                    QStringLiteral("--log-error=") + m_dir.filePath(QStringLiteral("error.log")),
                    QStringLiteral("--character-set-server=utf8mb4"), QStringLiteral("--collation-server=utf8mb4_general_ci"),
                    QStringLiteral("--innodb-buffer-pool-size=32M")}
                       + m_options);
    // waitForStarted only says the program was executed, not that it accepts connections; the ping
    // loop below checks that.
    if (!m_server.waitForStarted(10000)) {
        *why = QStringLiteral("mariadbd did not start");
        return false;
    }
    // ready once the socket takes connections
    const QDeadlineTimer deadline(60000);
    // Up to 60 s in all. Each ping may take up to 5 s, and the 100 ms wait on the server between
    // pings is the pause.
    while (!deadline.hasExpired()) {
        QProcess ping;
        ping.start(QStringLiteral("mariadb-admin"), {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socket,
                                                     QStringLiteral("-uroot"), QStringLiteral("ping")});
        if (ping.waitForFinished(5000) && ping.exitCode() == 0)
            return true;
        // waiting on the process (not sleeping) notices a server that has already ended
        if (m_server.state() != QProcess::Running || m_server.waitForFinished(100))
            break;
    }
    *why = QStringLiteral("mariadbd did not answer");
    return false;
}

void PrivateMariaDb::freeze()
{
    // processId() is 0 when no process runs, and kill() with pid 0 would signal the whole process
    // group; the state check avoids that.
    if (m_server.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_server.processId()), SIGSTOP);
}

void PrivateMariaDb::thaw()
{
    if (m_server.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_server.processId()), SIGCONT);
}

void PrivateMariaDb::stop()
{
    thaw(); // a frozen server cannot end
    if (m_server.state() == QProcess::NotRunning)
        return;
    // terminate() sends SIGTERM and gives mariadbd 30 s to shut down. Only then does kill() send
    // SIGKILL.
    m_server.terminate();
    if (!m_server.waitForFinished(30000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

QString PrivateMariaDb::connectString(const QString &database) const
{
    // For example, a folder /tmp/x gives "Provider=MariaDB;Socket=/tmp/x/sock;User ID=root", and
    // the database club adds ";Database=club".
    QString s = QStringLiteral("Provider=MariaDB;Socket=%1;User ID=root").arg(m_dir.filePath(QStringLiteral("sock")));
    if (!database.isEmpty())
        s += QStringLiteral(";Database=") + database;
    return s;
}

QString PrivateMariaDb::createClub(const QString &database, bool demo, const Clock &clock) const
{
    // A first connection without a database creates it, then a second connection on the new
    // database loads the schema.
    auto admin = ClubDb::open(connectString(), {}, clock, QStringLiteral("MariaDB"));
    // The name goes between backquotes as it stands, so it must not contain a backquote.
    admin->ExecSql(QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_general_ci").arg(database));
    auto db = ClubDb::open(connectString(database), {}, clock, QStringLiteral("MariaDB"));
    clubschema::load(*db, demo);
    return connectString(database);
}
