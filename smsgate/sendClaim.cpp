#include "sendClaim.h"

#include "clubDb.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One name for every smsgate of a club; the dialect keeps two clubs on one server apart.
const QString LockName = QStringLiteral("smsgate send service");

const QString OtherSends = QStringLiteral("另一个短信发送服务正在发送，本机不重复发送，待它停止后接替");

} // namespace

SendClaim::SendClaim(ClubDb &db) : m_db(db) {}

SendClaim::~SendClaim()
{
    // A server's lock goes with the session when the connection closes; nothing to run here.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SendClaim::lockFileOf(const QString &databaseFile)
{
    return databaseFile + QStringLiteral(".sendlock");
}

bool SendClaim::hold()
{
    m_problem.clear();
    return m_db.engine() == Engine::SQLite ? holdFile() : holdSessionLock();
}

bool SendClaim::holdFile()
{
    if (m_fd >= 0)
        return true;
    const QString path = lockFileOf(m_db.spec().file);
    const QByteArray name = QFile::encodeName(path);
    struct stat db;
    // Whoever may read the club's file may open its lock: smsgate may run as another user.
    const mode_t mode = ::stat(QFile::encodeName(m_db.spec().file).constData(), &db) == 0 ? (db.st_mode & 0666) : 0600;
    const bool existed = ::access(name.constData(), F_OK) == 0;
    // Read access is enough for the lock, so a file another user made serves as well.
    const int fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) {
        m_problem = QStringLiteral("不能打开发送锁文件 %1（%2），为免重复发送，本机不发送短信")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!existed)
        ::fchmod(fd, mode); // the mask of this process does not decide who may share it
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        m_problem = OtherSends;
        return false;
    }
    m_fd = fd;
    return true;
}

bool SendClaim::holdSessionLock()
{
    const QString session = m_db.connection().connectionName();
    if (session == m_session)
        return true;
    m_session.clear();
    const Dialect &d = m_db.dialect();
    if (m_db.GetSqlValue(d.takeNamedLocks(1), {LockName, 0}) != QLatin1String("1")) {
        m_problem = OtherSends;
        return false;
    }
    m_session = session;
    return true;
}

void SendClaim::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_session.isEmpty())
        return;
    const bool sameSession = m_db.connection().connectionName() == m_session;
    m_session.clear();
    if (!sameSession)
        return;
    try {
        m_db.ExecSql(m_db.dialect().releaseNamedLocks(1), {LockName});
    } catch (const std::exception &) {
        // A link that is gone has dropped the lock with its session.
    }
}
