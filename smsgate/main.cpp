/*
 * Starts the SMS platform. It answers command-line requests from the usage text before any window
 * exists, then builds the application, clock, prompter and main window. FormCreate returns
 * ExitRunning to go on; any other code ends the program with that code.
 */
#include "frmmain.h"
#include "clock.h"
#include "messageBoxPrompter.h"
#include "programStart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const ProgramUsage usage{
        QStringLiteral("smsgate"), QStringLiteral("信息发送平台"),
        QStringLiteral("通过短信网关发送俱乐部数据库中排队的短信（含自助结账验证码），"
                       "并可录入、导入、查询、重发、导出短信和维护联系人。网关账号见 connect.ini 的 "
                       "smsuser、smspwd、smsid、smsqm、smshost、smsport。"),
        {}};
    if (const auto status = programstart::answerCommandLine(argc, argv, usage))
        return *status;
    QApplication app(argc, argv);
    programstart::dressInChinese(app, usage);
    // Quitting is tied to the window's closed signal, so closing the last window alone does not
    // quit the program.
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
