#include "clubFile.h"

#include "fileAccess.h"

#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace clubfile {

const QStringList SideFiles{QStringLiteral("-wal"), QStringLiteral("-shm")};

// SQLite gives the -wal and -shm files it makes the database file's mode: made while the file
// was read-only, they stay read-only after the file is put right, and every write fails until
// they are put right too. Those this program owns get the file's mode again.
void matchSideFileModes(const QString &file)
{
#ifdef Q_OS_UNIX
    struct stat db;
    if (::stat(QFile::encodeName(file).constData(), &db) != 0 || !writableByMe(file))
        return;
    for (const QString &suffix : SideFiles) {
        const QByteArray side = QFile::encodeName(file + suffix);
        struct stat st;
        if (::stat(side.constData(), &st) == 0 && st.st_uid == ::geteuid() && !writableByMe(file + suffix))
            ::chmod(side.constData(), db.st_mode & 07777);
    }
#else
    Q_UNUSED(file);
#endif
}

FileIdentity fileIdentity(const QString &path)
{
    FileIdentity id;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.exists = true;
        id.dev = static_cast<quint64>(st.st_dev);
        id.ino = static_cast<quint64>(st.st_ino);
    }
#else
    // Windows does not let a program remove a file another has open; only its presence counts
    id.exists = QFileInfo::exists(path);
#endif
    return id;
}

QString unwritablePart(const QString &file)
{
    if (!writableByMe(file))
        return file;
    bool sideFileToMake = false;
    for (const QString &suffix : SideFiles) {
        if (!QFileInfo::exists(file + suffix))
            sideFileToMake = true;
        else if (!writableByMe(file + suffix))
            return file + suffix;
    }
    // SQLite makes the -wal and -shm beside the file as it opens it, and takes them away when the
    // last program closes it: a folder that may not be written keeps a writable file from use
    const QString folder = QFileInfo(file).absolutePath();
    if (sideFileToMake && !writableByMe(folder))
        return folder;
    return {};
}

} // namespace clubfile
