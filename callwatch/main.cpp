// callwatch: shows the desk the member behind an incoming call on the club's telephone.

#include "chineseTranslation.h"
#include "frmCallAlert.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installChineseTranslation(app);
    // The window hides into the tray between calls; the program ends from the tray menu.
    QApplication::setQuitOnLastWindowClosed(false);
    TfrmCallAlert frmCallAlert;
    if (!frmCallAlert.FormCreate())
        return 1;
    frmCallAlert.show();
    return QApplication::exec();
}
