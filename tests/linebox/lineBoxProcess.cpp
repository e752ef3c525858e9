/*
 * Runs a private `uboxsend serve` line box for one test and drives it with the injector. The
 * constructor fixes the socket path inside its own temporary folder and exports it as
 * LINEBOX_SOCKET, so the library in this process and every child process use the same socket.
 * start() must come before send(). The destructor stops the box, so each test's box ends with the
 * test.
 */
#include "lineBoxProcess.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

// m_path is built from m_dir, which works only because m_dir is declared before m_path.
LineBoxProcess::LineBoxProcess() : m_path(m_dir.filePath(QStringLiteral("linebox.sock")))
{
    qputenv("LINEBOX_SOCKET", m_path.toLocal8Bit());
    // The box logs every event; nobody reads it here.
    m_box.setStandardOutputFile(QProcess::nullDevice());
    // The box's error output goes to the test's own error output, so its complaints show up in the
    // test log.
    m_box.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

LineBoxProcess::~LineBoxProcess()
{
    stop();
}

bool LineBoxProcess::start()
{
    m_box.start(QStringLiteral(UBOXSEND_PATH), {QStringLiteral("serve")});
    if (!m_box.waitForStarted())
        return false;
    // Probes for up to 10 s, stopping early if the box exits. A successful connection, not just a
    // started process, is taken as "answers".
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_box.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(1000))
            return true;
        QThread::msleep(20);
    }
    return false;
}

void LineBoxProcess::stop()
{
    if (m_box.state() == QProcess::NotRunning)
        return;
    m_box.terminate();
    // The box gets 10 s to end on SIGTERM before it is killed. The last wait then reaps it either
    // way.
    if (!m_box.waitForFinished(10000))
        m_box.kill();
    m_box.waitForFinished();
}

int LineBoxProcess::send(const QStringList &args, QString *out) const
{
    QProcess injector;
    injector.setProcessChannelMode(QProcess::MergedChannels);
    injector.start(QStringLiteral(UBOXSEND_PATH), args);
    // -1 means the injector did not end in 10 s or crashed. Any other value is its own exit code.
    if (!injector.waitForFinished(10000))
        return -1;
    if (out)
        *out = QString::fromUtf8(injector.readAll());
    return injector.exitStatus() == QProcess::NormalExit ? injector.exitCode() : -1;
}
