#include "frmmain.h"
#include "chineseTranslation.h"
#include "clock.h"
#include "messageBoxPrompter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installChineseTranslation(app);
    QApplication::setApplicationName(QStringLiteral("smsgate"));
    QApplication::setQuitOnLastWindowClosed(false);
    const SystemClock clock;
    MessageBoxPrompter prompter;
    Tfmmain window(SmsGateEnvironment::besideExecutable(prompter, clock));
    if (const int code = window.FormCreate(); code != ExitRunning)
        return code;
    prompter.setParent(&window);
    QObject::connect(&window, &Tfmmain::closed, &app, &QCoreApplication::quit);
    window.showMaximized();
    return app.exec();
}
