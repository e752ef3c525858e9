#pragma once

#include <QString>
#include <QStringList>

// The embedded database is three files: the database, its write-ahead log (-wal) and its shared
// index (-shm). The rules this program keeps for them.
namespace clubfile {

extern const QStringList SideFiles;

// Gives the side files this program owns the database file's mode again.
void matchSideFileModes(const QString &file);

// The file as the system knows it: whether it is there, its device and inode.
struct FileIdentity
{
    bool exists = false;
    quint64 dev = 0, ino = 0;
};
FileIdentity fileIdentity(const QString &path);

// What keeps this program from writing the embedded database: the database file first, then a
// side file that is there (another user's, read-only), then the folder when a side file is not
// there and cannot be made in it; "" when nothing does. The one check behind start-up's warning,
// a reopen that finds the database still unwritable, and the operator's message naming it.
QString unwritablePart(const QString &file);

} // namespace clubfile
