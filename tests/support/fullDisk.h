#pragma once

#include <QString>
#include <QTemporaryDir>

// A folder on a disk that has no room left: a tmpfs of a few pages mounted over a temporary
// folder while this lives. The test puts its files there, then fill() takes the rest of the
// space. Mounting takes the superuser (as the test runs in CI); otherwise isMounted() is false.
class FullDisk
{
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Writes a filler file until the disk refuses more; true when it is full.
    bool fill();
    // Makes room again.
    void free();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
