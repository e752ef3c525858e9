/*
 * Starts the bar counter: a command-line answer returns its status before any QApplication exists;
 * otherwise the window gets a message-box prompter, the ini file beside the executable and the
 * voice the environment picks, and the event loop runs only once FormCreate succeeds.
 */
#include "frmmain.h"
#include "messageBoxPrompter.h"
#include "programStart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const ProgramUsage usage{
        QStringLiteral("barvoice"), QStringLiteral("水吧台语音"),
        QStringLiteral("列出各房间的吧台请求（点单、呼叫服务等），逐条语音播报，服务员双击确认。"
                       "connect.ini 的 flc（楼层）和 fsb（吧台）限定本机处理的请求。"),
        {QStringLiteral("CLUB_VOICE=log  不发声，把播报的文字逐行打印到标准输出（演示和测试用）")}};
    if (const auto status = programstart::answerCommandLine(argc, argv, usage))
        return *status;
    QApplication app(argc, argv);
    programstart::dressInChinese(app, usage);
    QApplication::setQuitOnLastWindowClosed(false);
    // The bar's window is often left alone with a box open: a close must still end it.
    MessageBoxPrompter prompter(nullptr, MessageBoxPrompter::ErrorBoxes::Beside);
    Tfmmain fmmain(prompter, IniFile::besideExecutable(), voiceFromEnvironment());
    prompter.setParent(&fmmain);
    // FormCreate has already told the bar why, so the program ends with 1 and the window is never
    // shown.
    if (!fmmain.FormCreate())
        return 1;
    fmmain.showMaximized();
    return app.exec();
}
