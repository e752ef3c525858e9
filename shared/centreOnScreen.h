#pragma once

class QWidget;

// Moves a window to the middle of the screen it is on, where the club's dialogs have always
// opened (a Qt dialog opens over its parent instead).
void centreOnScreen(QWidget *window);
