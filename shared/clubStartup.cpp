/*
 * Opens the club database named by connect.ini and turns any failure on the way into one message
 * for the operator and one line for the console. Faults of the ini file itself (no GBK conversion,
 * the file absent, no connectstring) raise IniProblem, which carries the operator's text apart
 * from the console's. reasonForOperator picks that text, a database error's own text, or a general
 * one. openClubDatabase catches everything, shows it through showStartupFailure and returns
 * nullptr.
 */
#include "clubStartup.h"

#include "gbk.h"
#include "iniFile.h"
#include "prompter.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace clubstartup {

namespace {
// Raised for what is wrong with connect.ini itself, before any database is tried.
class IniProblem : public ClubError
{
public:
    // message goes to the console through what(); forOperator goes under the dialog's text.
    IniProblem(QString message, QString forOperator) : ClubError(std::move(message)), m_forOperator(std::move(forOperator)) {}
    QString m_forOperator;
};
} // namespace

QString reasonForOperator(const std::exception &e)
{
    if (const auto *ini = dynamic_cast<const IniProblem *>(&e))
        return ini->m_forOperator;
    return operatorReason(e, QStringLiteral("打开数据库时出错，详情见程序的控制台输出"));
}

QString cannotWriteWarning(const ClubDb &db)
{
    if (!db.readOnly())
        return {};
    const QString warning = db.cannotWriteText(QStringLiteral("改好之前，所有请求都会失败"));
    // the console says it in the same words as the log window
    qWarning("%s: %s", qUtf8Printable(QCoreApplication::applicationName()), qUtf8Printable(warning));
    return warning;
}

void showStartupFailure(Prompter &prompter, const QString &reason, const QString &detail)
{
    qWarning("%s: start-up failed: %s", qUtf8Printable(QCoreApplication::applicationName()), qUtf8Printable(detail));
    // A prompter that throws is ignored, because the console line above has already recorded the
    // failure.
    try {
        Prompter::Message m{QStringLiteral("系统提示"), QStringLiteral("连接数据库失败，请检查连接配置！"),
                            Prompter::Icon::Critical, Prompter::Buttons::OkCancel};
        m.detail = reason;
        prompter.ask(m);
    } catch (...) {
        // the program ends either way
    }
}

void deskWaits(ConnectionSpec &spec)
{
    spec.serverWaitSeconds = ConnectionSpec::DeskWaitSeconds;
}

std::unique_ptr<ClubDb> openClubDatabase(const IniFile &ini, const Clock &clock, Prompter &prompter,
                                         const QString &presetProvider,
                                         const std::function<void(ConnectionSpec &)> &tune)
{
    try {
        if (!gbk::available())
            throw IniProblem(QStringLiteral("This Qt build cannot convert GBK text"),
                             QStringLiteral("本机的 Qt 不能转换 GBK 文字"));
        // Checked first, so that a missing file is reported as missing rather than as lacking a
        // connectstring.
        if (!QFileInfo(ini.path()).isFile())
            throw IniProblem(QStringLiteral("%1 does not exist").arg(ini.path()),
                             QStringLiteral("找不到配置文件：%1").arg(ini.path()));
        const QString connectString = ini.read(QStringLiteral("connect"), QStringLiteral("connectstring"));
        if (connectString.trimmed().isEmpty())
            throw IniProblem(QStringLiteral("%1 names no club database (connectstring)").arg(ini.path()),
                             QStringLiteral("配置文件 %1 中没有 connectstring").arg(ini.path()));
        // parse gets the ini file's folder as its base. tune then adjusts the parsed spec before
        // the open, so its settings take the place of connect.ini's.
        ConnectionSpec spec = ConnectionSpec::parse(connectString, QFileInfo(ini.path()).absolutePath(), presetProvider);
        if (tune)
            tune(spec);
        return ClubDb::open(spec, clock);
    } catch (const std::exception &e) {
        showStartupFailure(prompter, reasonForOperator(e), QString::fromUtf8(e.what()));
        return nullptr;
    }
}

} // namespace clubstartup
