/*
 * Helpers shared by the screenshot tools. save() waits, grabs the primary screen's root window (id
 * 0) and writes it to a file. prefixArgument() accepts exactly one non-empty command-line
 * argument.
 */
#include "screenShot.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTextStream>

namespace screenshot {

bool save(const QString &file, const char *tool)
{
    // qWait keeps processing events for 400 ms, so pending paints land before the grab.
    QTest::qWait(400);
    QScreen *screen = QGuiApplication::primaryScreen();
    const bool saved = screen && screen->grabWindow(0).save(file);
    if (!saved)
        QTextStream(stderr) << tool << ": cannot save " << file << Qt::endl;
    return saved;
}

QString prefixArgument(const char *tool)
{
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && !args[1].isEmpty())
        return args[1];
    QTextStream(stderr) << "usage: " << tool << " PREFIX" << Qt::endl;
    return {};
}

} // namespace screenshot
