/*
 * Mounts a 64 KiB tmpfs over the temporary folder, but only when running as the superuser, and
 * detaches it on destruction. fill() and free() work on one filler file of the same name, so
 * free() gives back exactly what fill() took.
 */
#include "fullDisk.h"

#include <QFile>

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
    // The loop ends on the first short or failed write. Only a resource or write error counts as a
    // full disk, so a failed open or any other error gives false.
    return filler.error() == QFileDevice::ResourceError || filler.error() == QFileDevice::WriteError;
}

void FullDisk::free()
{
    QFile::remove(m_dir.filePath(Filler));
}
