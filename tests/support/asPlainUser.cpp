/*
 * Lets a test run by the superuser work as nobody: the constructor gives the listed paths to
 * nobody, then switches group and user. The destructor switches back, and holds tells whether file
 * modes bind the process.
 */
#include "asPlainUser.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

AsPlainUser::AsPlainUser(const QStringList &owned)
{
    if (::geteuid() != 0)
        return;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return;
    for (const QString &file : owned)
        if (::chown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            return;
    // Group before user, since once the user is nobody the process may not change its group.
    if (::setegid(nobody->pw_gid) != 0 || ::seteuid(nobody->pw_uid) != 0)
        return;
    m_switched = true;
}

AsPlainUser::~AsPlainUser()
{
    // User before group, so that the group change is allowed.
    if (m_switched && (::seteuid(0) != 0 || ::setegid(0) != 0))
        qFatal("cannot become the superuser again");
}

bool AsPlainUser::holds() const
{
    return m_switched || ::geteuid() != 0;
}

uint AsPlainUser::uid()
{
    if (::geteuid() != 0)
        return ::geteuid();
    const passwd *nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

QStringList AsPlainUser::folderAndEntries(const QString &dir)
{
    const QDir folder(dir);
    QStringList all{dir};
    // Only one level deep, hidden entries included.
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        all.append(folder.filePath(entry));
    return all;
}
