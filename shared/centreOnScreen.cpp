/*
 * Centres a window's frame on its screen's full geometry; without a screen, nothing moves.
 */
#include "centreOnScreen.h"

#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget *window)
{
    if (const QScreen *s = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(s->geometry().center());
        window->move(frame.topLeft());
    }
}
