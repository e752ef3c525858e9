// callwatch: shows the desk the member behind an incoming call on the club's telephone.

#include "frmCallAlert.h"
#include "programStart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const ProgramUsage usage{
        QStringLiteral("callwatch"), QStringLiteral("会员来电提醒"),
        QStringLiteral("来电盒报告来电时，显示来电号码对应的会员资料，并把窗口提到最前。"),
        {QStringLiteral("LINEBOX_SOCKET   来电盒服务的套接字路径"),
         QStringLiteral("XDG_RUNTIME_DIR  未设 LINEBOX_SOCKET 时，套接字为其中的 linebox.sock"
                        "（两者都未设时为 /tmp/linebox-<用户号>.sock）")}};
    if (const auto status = programstart::answerCommandLine(argc, argv, usage))
        return *status;
    QApplication app(argc, argv);
    programstart::dressInChinese(app, usage);
    // The window hides into the tray between calls; the program ends from the tray menu.
    QApplication::setQuitOnLastWindowClosed(false);
    TfrmCallAlert frmCallAlert;
    if (!frmCallAlert.FormCreate())
        return 1;
    frmCallAlert.show();
    return QApplication::exec();
}
