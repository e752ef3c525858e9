#pragma once

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

// The superuser writes to any file whatever its mode says: while this lives, the test process
// works as the unprivileged user "nobody", who owns the club's folder and files (for a test run
// by a plain user nothing changes).
class AsPlainUser
{
public:
    explicit AsPlainUser(const QString &dir)
    {
        if (::geteuid() != 0)
            return;
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            return;
        for (const QString &entry : QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotDot | QDir::Hidden))
            if (::chown(QFile::encodeName(QDir(dir).filePath(entry)).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                return;
        if (::setegid(nobody->pw_gid) != 0 || ::seteuid(nobody->pw_uid) != 0)
            return;
        m_switched = true;
    }
    ~AsPlainUser()
    {
        if (m_switched && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot become the superuser again");
    }
    AsPlainUser(const AsPlainUser &) = delete;
    AsPlainUser &operator=(const AsPlainUser &) = delete;
    // False when the file modes would not hold for this process.
    bool holds() const { return m_switched || ::geteuid() != 0; }

private:
    bool m_switched = false;
};
