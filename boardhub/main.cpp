#include "chineseTranslation.h"
#include "clock.h"
#include "iniFile.h"
#include "tfmmain.h"

#include <QApplication>

namespace {
// The demo and the test harness move the boards' ports off the privileged ones.
quint16 portFromEnvironment(const char *name, quint16 fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 && v < 65536 ? static_cast<quint16>(v) : fallback;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installChineseTranslation(app);
    QApplication::setApplicationName(QStringLiteral("boardhub"));
    QApplication::setQuitOnLastWindowClosed(false);
    SystemClock clock;
    Collector::Ports ports;
    ports.listenPort = portFromEnvironment("BOARDHUB_LISTEN_PORT", ports.listenPort);
    ports.boardPort = portFromEnvironment("BOARDHUB_BOARD_PORT", ports.boardPort);
    Tfmmain fmmain(clock, ports);
    if (!fmmain.FormCreate(IniFile::besideExecutable()))
        return 1;
    fmmain.showMaximized();
    return QApplication::exec();
}
