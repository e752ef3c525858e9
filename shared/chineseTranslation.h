#pragma once

class QCoreApplication;

// Qt's own texts (the buttons of message boxes, the edit menus, the calendar) in Chinese, as
// the club's staff read every other word of the windows. Without the translation file
// (qt6-translations-l10n) they stay English and the program runs on; returns whether it was found.
bool installChineseTranslation(QCoreApplication &app);
