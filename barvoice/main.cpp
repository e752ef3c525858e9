#include "chineseTranslation.h"
#include "frmmain.h"
#include "messageBoxPrompter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installChineseTranslation(app);
    QApplication::setQuitOnLastWindowClosed(false);
    MessageBoxPrompter prompter;
    Tfmmain fmmain(prompter, IniFile::besideExecutable(), voiceFromEnvironment());
    prompter.setParent(&fmmain);
    if (!fmmain.FormCreate())
        return 1;
    fmmain.showMaximized();
    return app.exec();
}
