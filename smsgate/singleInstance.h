#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second smsgate from running on the workstation: two copies would send every queued
// message twice. The lock goes with the process, also when it crashes.
class SingleInstance
{
public:
    enum class Outcome { Acquired, AlreadyRunning, Failed };

    explicit SingleInstance(const QString &path);
    Outcome acquire();
    QString path() const { return m_path; }

    // The workstation's lock: in the temporary folder, under the platform's name.
    static QString defaultPath();

private:
    QString m_path;
    QLockFile m_lock;
};
