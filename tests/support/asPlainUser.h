#pragma once

#include <QString>
#include <QStringList>

// The superuser writes to any file whatever its mode says: while this lives, the test process
// works as the unprivileged user "nobody", who owns the given files and folders (for a test run
// by a plain user nothing changes).
class AsPlainUser
{
public:
    explicit AsPlainUser(const QStringList &owned = {});
    ~AsPlainUser();
    AsPlainUser(const AsPlainUser &) = delete;
    AsPlainUser &operator=(const AsPlainUser &) = delete;

    // False when the file modes would not hold for this process.
    bool holds() const;
    // The user the test works as: nobody's id, or this process's own when it is not the superuser.
    static uint uid();
    // A folder with everything in it, for a club's folder that is all nobody's.
    static QStringList folderAndEntries(const QString &dir);

private:
    bool m_switched = false;
};
