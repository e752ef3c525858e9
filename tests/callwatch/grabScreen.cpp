// grabscreen FILE.png: saves what the X display shows, for a look at the windows under Xvfb.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: grabscreen FILE.png" << Qt::endl;
        return 1;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(args[1])) {
        QTextStream(stderr) << "grabscreen: cannot grab the screen into " << args[1] << Qt::endl;
        return 2;
    }
    return 0;
}
