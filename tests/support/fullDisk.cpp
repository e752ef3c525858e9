#include "fullDisk.h"

#include <QFile>
#include <QStringList>

#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
const QString Filler = QStringLiteral(".filler");
}

FullDisk::FullDisk()
{
    if (!m_dir.isValid() || ::geteuid() != 0)
        return;
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        "size=64k,mode=0755")
                == 0;
}

FullDisk::~FullDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool FullDisk::fill()
{
    QFile filler(m_dir.filePath(Filler));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray page(4096, 'x');
    while (filler.write(page) == page.size()) {
    }
    return filler.error() == QFileDevice::ResourceError || filler.error() == QFileDevice::WriteError;
}

void FullDisk::free()
{
    QFile::remove(m_dir.filePath(Filler));
}

AsNobody::AsNobody(const QStringList &owned)
{
    if (::geteuid() != 0)
        return;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return;
    for (const QString &file : owned)
        if (::chown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            return;
    if (::setegid(nobody->pw_gid) != 0 || ::seteuid(nobody->pw_uid) != 0)
        return;
    m_switched = true;
}

AsNobody::~AsNobody()
{
    if (m_switched && (::seteuid(0) != 0 || ::setegid(0) != 0))
        qFatal("cannot become the superuser again");
}

bool AsNobody::holds() const
{
    return m_switched || ::geteuid() != 0;
}

uint AsNobody::uid()
{
    if (::geteuid() != 0)
        return ::geteuid();
    const passwd *nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}
