#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QUdpSocket>

// Runs the club's programs as the club would: each its own process, in a folder of its own
// with its connect.ini beside the executable.
namespace road {

inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Copies a built program into `dir` (where its connect.ini lies) and gives back its path.
inline QString install(const QString &built, const QString &dir)
{
    const QString target = QDir(dir).filePath(QFileInfo(built).fileName());
    QFile::remove(target);
    if (!QFile::copy(built, target))
        return {};
    QFile::setPermissions(target, QFile::permissions(built));
    return target;
}

inline QString buildDir()
{
    return QStringLiteral(CLUB_BUILD_DIR);
}

} // namespace road
