/*
 * Starts the collector: it answers the command line, sets up the Qt application, reads the two UDP
 * ports from the environment and shows the main window until the event loop ends.
 */
#include "clock.h"
#include "iniFile.h"
#include "programStart.h"
#include "tfmmain.h"

#include <QApplication>

namespace {
// The demo and the test harness move the boards' ports off the privileged ones.
quint16 portFromEnvironment(const char *name, quint16 fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    // An unset, non-numeric, zero or out-of-range value gives the fallback, so each port stays
    // within 1 to 65535.
    return ok && v > 0 && v < 65536 ? static_cast<quint16>(v) : fallback;
}
} // namespace

int main(int argc, char *argv[])
{
    const ProgramUsage usage{
        QStringLiteral("boardhub"), QStringLiteral("房态版数据采集"),
        QStringLiteral("接收房间牌的请求（开房、上钟、点单、呼叫、结账……），写入俱乐部数据库并回复房间牌；"
                       "定时催钟、控制门灯、安排技师上下班和轮牌。"),
        {QStringLiteral("BOARDHUB_LISTEN_PORT  接收房间牌数据的 UDP 端口（默认 8080）"),
         QStringLiteral("BOARDHUB_BOARD_PORT   房间牌接收回复的 UDP 端口（默认 180）")}};
    if (const auto status = programstart::answerCommandLine(argc, argv, usage))
        return *status;
    QApplication app(argc, argv);
    programstart::dressInChinese(app, usage);
    QApplication::setQuitOnLastWindowClosed(false);
    SystemClock clock;
    Collector::Ports ports;
    ports.listenPort = portFromEnvironment("BOARDHUB_LISTEN_PORT", ports.listenPort);
    ports.boardPort = portFromEnvironment("BOARDHUB_BOARD_PORT", ports.boardPort);
    Tfmmain fmmain(clock, ports);
    // A failed start exits with status 1 before any window is shown.
    if (!fmmain.FormCreate(IniFile::besideExecutable()))
        return 1;
    fmmain.showMaximized();
    return QApplication::exec();
}
