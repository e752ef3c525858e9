#include "createClubDb.h"

#include "clock.h"
#include "clubDb.h"
#include "clubFile.h"
#include "clubSchema.h"
#include "iniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

// What this run made, taken away again when the run fails: a full disk or a server that drops
// the connection half-way must not leave a half-built database that the next run refuses as
// "already exists". Only what this run created is listed.
class MadeSoFar
{
public:
    // `undo` removes one thing and returns "" or why it could not.
    void add(std::function<QString()> undo) { m_undo.push_back(std::move(undo)); }
    bool isEmpty() const { return m_undo.empty(); }
    // Removes everything, the last made first; returns what could not be removed.
    QStringList removeAll()
    {
        QStringList left;
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
            if (const QString why = (*it)(); !why.isEmpty())
                left.append(why);
        }
        m_undo.clear();
        return left;
    }

private:
    std::vector<std::function<QString()>> m_undo;
};

// A fresh build has no build/demo yet: the folder of a file clubdb writes is made first.
void makeFolderOf(const QString &file, MadeSoFar &made)
{
    QDir folder = QFileInfo(file).absoluteDir();
    QStringList missing; // innermost first
    for (QDir d = folder; !d.exists(); d.setPath(QFileInfo(d.absolutePath()).absolutePath()))
        missing.append(d.absolutePath());
    if (missing.isEmpty())
        return;
    if (!QDir().mkpath(folder.path()))
        throw ClubError(QStringLiteral("Cannot create the folder %1").arg(folder.path()));
    for (auto it = missing.crbegin(); it != missing.crend(); ++it) {
        const QString path = *it;
        // only while empty: what someone else put there meanwhile stays
        made.add([path] { QDir().rmdir(path); return QString(); });
    }
}

// The programs take a relative Data Source from their own folder, where connect.ini lives:
// a file in that folder or below it keeps the short, movable relative form; any other file is
// named in full.
QString dataSourceFor(const QString &file, const QString &iniPath)
{
    if (iniPath.isEmpty())
        return file;
    const QString relative = QFileInfo(iniPath).absoluteDir().relativeFilePath(file);
    const bool outside = QDir::isAbsolutePath(relative) || relative == QLatin1String("..")
                         || relative.startsWith(QLatin1String("../"));
    return outside ? file : relative;
}

QString createSqlite(const CreateOptions &o, const Clock &clock, MadeSoFar &made)
{
    const QString file = QFileInfo(o.target).absoluteFilePath();
    if (QFileInfo::exists(file)) {
        if (!o.force)
            throw ClubError(QStringLiteral("%1 already exists; give --force to replace it").arg(file));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);
    }
    makeFolderOf(file, made);
    // The file holds every member's card password: it is the owner's only from its first byte,
    // and the -wal and -shm files SQLite adds take the same permissions.
    QFile touch(file);
    if (!touch.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ClubError(QStringLiteral("Cannot create %1: %2").arg(file, touch.errorString()));
    touch.close();
    made.add([file] {
        QStringList left;
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (QFileInfo::exists(file + suffix) && !QFile::remove(file + suffix))
                left.append(file + suffix);
        }
        return left.isEmpty() ? QString() : QStringLiteral("could not remove %1").arg(left.join(QStringLiteral(", ")));
    });

    const QString source = dataSourceFor(file, o.iniPath);
    const QString connectString = QStringLiteral("Provider=SQLite;Data Source=%1").arg(source);
    ConnectionSpec spec;
    spec.engine = Engine::SQLite;
    spec.provider = QStringLiteral("SQLite");
    spec.file = file;
    auto db = ClubDb::open(spec, clock);
    clubschema::load(*db, o.demo);
    return connectString;
}

QString createMariaDb(const CreateOptions &o, const Clock &clock, MadeSoFar &made)
{
    const ConnectionSpec spec = ConnectionSpec::parse(o.target, QDir::currentPath(), QStringLiteral("MariaDB"));
    if (spec.engine != Engine::MariaDB)
        throw ClubError(QStringLiteral("clubdb creates SQLite files and MariaDB databases; %1 is neither").arg(spec.describe()));
    if (!clubschema::isPlainName(spec.database))
        throw ClubError(QStringLiteral("The database name \"%1\" must be letters, digits and _ only").arg(spec.database));

    {
        ConnectionSpec server = spec;
        server.database.clear();
        std::unique_ptr<ClubDb> admin;
        try {
            admin = ClubDb::open(server, clock);
        } catch (const DbError &e) {
            // the link is to the server alone: the operator reads which database was meant
            throw ClubError(QStringLiteral("%1: %2").arg(spec.describe(), e.message()));
        }
        const bool exists = admin->RecordExists(
            QStringLiteral("select schema_name from information_schema.schemata where schema_name = ?"), {spec.database});
        if (exists) {
            if (!o.force)
                throw ClubError(QStringLiteral("The database %1 already exists; give --force to replace it").arg(spec.database));
            admin->ExecSql(QStringLiteral("drop database `%1`").arg(spec.database));
        }
        admin->ExecSql(QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_general_ci").arg(spec.database));
        made.add([server, name = spec.database, &clock] {
            try {
                ClubDb::open(server, clock)->ExecSql(QStringLiteral("drop database if exists `%1`").arg(name));
                return QString();
            } catch (const ClubError &e) {
                return QStringLiteral("could not drop the database %1 (%2); drop it by hand").arg(name, e.message());
            }
        });
    }
    auto db = ClubDb::open(spec, clock);
    clubschema::load(*db, o.demo);
    return o.target;
}

} // namespace

QString createClubDatabase(const CreateOptions &options, const Clock &clock)
{
    const bool isConnectString = options.target.contains(QLatin1Char('='));
    MadeSoFar made;
    try {
        // Before the database, so that a connect.ini that cannot be placed leaves nothing half made.
        if (!options.iniPath.isEmpty())
            makeFolderOf(options.iniPath, made);
        const QString connectString = isConnectString ? createMariaDb(options, clock, made) : createSqlite(options, clock, made);
        if (!options.iniPath.isEmpty()) {
            const IniFile ini(options.iniPath);
            // a new file is the owner's only; one that was there keeps the mode its owner gave it
            ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), connectString);
        }
        return connectString;
    } catch (const std::exception &e) {
        if (made.isEmpty())
            throw;
        // the connection the failure came from is closed by now: the files can go
        const QStringList left = made.removeAll();
        throw ClubError(QString::fromUtf8(e.what())
                        + (left.isEmpty() ? QStringLiteral("; removed what this run had made")
                                          : QStringLiteral("; ") + left.join(QStringLiteral("; "))));
    }
}

namespace {

// The first bytes of every SQLite database file.
const QByteArray SqliteHeader("SQLite format 3\0", 16);

// Why this user cannot work on the SQLite file, naming what it may not write (the file, its -wal
// or -shm, or its folder: see clubfile::unwritablePart) and what to change.
ClubError cannotWrite(const QString &name, const QString &part)
{
    if (QFileInfo(part).isDir())
        return ClubError(QStringLiteral("%1 cannot be opened: this user may not write its folder %2, where SQLite must make "
                                        "the -wal and -shm files beside it; let this user write the folder (its owner or "
                                        "mode), or run clubdb as a user who may")
                             .arg(name, part));
    return ClubError(QStringLiteral("%1 can be read but not written: this user may not write %2; give it the owner or mode "
                                    "that lets this user write it, or run clubdb as a user who may")
                         .arg(name, part));
}

// Whether the target holds a club database, found out without writing to it: another
// program's file, an empty file or one that is no database at all is left as it was.
void lookForClubDatabase(const ConnectionSpec &spec, const Clock &clock)
{
    const QString name = spec.describe();
    if (spec.engine == Engine::SQLite) {
        QFile file(spec.file);
        if (!file.exists())
            throw ClubError(QStringLiteral("%1 does not exist").arg(name));
        if (!file.open(QIODevice::ReadOnly))
            throw ClubError(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()));
        const QByteArray header = file.read(SqliteHeader.size());
        if (header.isEmpty())
            throw ClubError(QStringLiteral("%1 is empty: it holds no club database; create one with clubdb first").arg(name));
        if (header != SqliteHeader)
            throw ClubError(QStringLiteral("%1 is not an SQLite database (file is not a database)").arg(name));
    }
    ConnectionSpec look = spec;
    look.readOnly = true;
    bool club = false;
    try {
        club = clubschema::hasClubTables(*ClubDb::open(look, clock));
    } catch (const DbError &e) {
        throw ClubError(QStringLiteral("%1: %2").arg(name, e.message()));
    }
    if (!club) {
        // a file in WAL mode cannot even be read where its -shm cannot be made: that is no sign
        // of a file without a club database
        if (spec.engine == Engine::SQLite) {
            if (const QString part = clubfile::unwritablePart(spec.file); QFileInfo(part).isDir())
                throw cannotWrite(name, part);
        }
        throw ClubError(QStringLiteral("%1 holds no club database; create one with clubdb first").arg(name));
    }
}

// The target on the command line: a connection string, or else an SQLite file.
ConnectionSpec specOf(const QString &target)
{
    const QString connectString = target.contains(QLatin1Char('=')) ? target : QStringLiteral("Provider=SQLite;Data Source=") + target;
    return ConnectionSpec::parse(connectString, QDir::currentPath(), QStringLiteral("MariaDB"));
}

} // namespace

QStringList upgradeClubDatabase(const QString &target, const Clock &clock, const std::function<void(const QString &)> &added)
{
    const ConnectionSpec spec = specOf(target);
    if (spec.engine == Engine::SqlServer)
        throw ClubError(QStringLiteral("clubdb upgrades SQLite files and MariaDB databases; for SQL Server give "
                                       "--print-upgrade sqlserver and run its statements on the server"));
    lookForClubDatabase(spec, clock);
    auto db = ClubDb::open(spec, clock);
    // refused before the first index, not by SQLite half-way
    if (db->readOnly())
        throw cannotWrite(spec.describe(), clubfile::unwritablePart(spec.file));
    return clubschema::addMissingIndexes(*db, added);
}

QString clubSummary(const QString &target, const Clock &clock)
{
    ConnectionSpec spec = specOf(target);
    lookForClubDatabase(spec, clock);
    spec.readOnly = true;
    const std::unique_ptr<ClubDb> club = ClubDb::open(spec, clock);
    ClubDb &db = *club;
    QString out;
    const char *tables[] = {"zy_room", "zy_yg", "zy_login", "zy_sp", "zy_spxf", "zy_hyxx", "zy_jssdtype",
                            "zy_xfmain", "zy_xfclient", "zy_jshuiyy", "sms_mess", "zy_cmdata"};
    out += QStringLiteral("Rows per table:\n");
    for (const char *t : tables) {
        // table names come from the list above, never from outside
        const QString count = db.GetSqlValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(t)));
        out += QStringLiteral("  %1 %2\n").arg(QLatin1String(t), -12).arg(count);
    }
    out += QStringLiteral("Rooms (room, board code, board address, floor, state):\n");
    for (const QStringList &r : db.textRows(QStringLiteral("select froomname, fh, fip, flc, fstate from zy_room order by fid")))
        out += QStringLiteral("  ") + r.join(QStringLiteral("  ")) + QLatin1Char('\n');
    out += QStringLiteral("Staff cards (card, staff id, name, department, shift, state):\n");
    for (const QStringList &r : db.textRows(QStringLiteral(
             "select l.fgkh, y.fygid, y.fygname, y.fdept, y.fbc, y.fstate from zy_login l join zy_yg y on y.fygid = l.fuser order by l.fid")))
        out += QStringLiteral("  ") + r.join(QStringLiteral("  ")) + QLatin1Char('\n');
    return out;
}
