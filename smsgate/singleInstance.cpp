#include "singleInstance.h"

#include <QDir>

SingleInstance::SingleInstance(const QString &path) : m_path(path), m_lock(path)
{
    // Only a lock whose process has gone is stale, however long the platform has been running.
    m_lock.setStaleLockTime(0);
}

SingleInstance::Outcome SingleInstance::acquire()
{
    if (m_lock.tryLock(0))
        return Outcome::Acquired;
    return m_lock.error() == QLockFile::LockFailedError ? Outcome::AlreadyRunning : Outcome::Failed;
}

QString SingleInstance::defaultPath()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("泉舍足浴短信平台.lock"));
}
