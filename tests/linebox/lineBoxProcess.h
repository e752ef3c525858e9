#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A line box of one test's own: `uboxsend serve` on a socket in a temporary folder, which
// LINEBOX_SOCKET names to the library in this process and to the injector.
class LineBoxProcess
{
public:
    LineBoxProcess();
    ~LineBoxProcess();
    LineBoxProcess(const LineBoxProcess &) = delete;
    LineBoxProcess &operator=(const LineBoxProcess &) = delete;

    // Starts the box and waits until it answers.
    bool start();
    // Stops it as an operator would (SIGTERM); the programs listening see it go.
    void stop();

    // Runs the injector with these arguments; its exit code, and its output in *out.
    int send(const QStringList &args, QString *out = nullptr) const;

    const QString &socketPath() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QProcess m_box;
};
