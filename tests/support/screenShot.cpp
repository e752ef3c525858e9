#include "screenShot.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTextStream>

namespace screenshot {

bool save(const QString &file, const char *tool)
{
    QTest::qWait(400);
    QScreen *screen = QGuiApplication::primaryScreen();
    const bool saved = screen && screen->grabWindow(0).save(file);
    if (!saved)
        QTextStream(stderr) << tool << ": cannot save " << file << Qt::endl;
    return saved;
}

} // namespace screenshot
