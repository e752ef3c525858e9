#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QApplication;

// What a program of the club says about itself: its name on the command line, the title the
// staff know it by, and the help text's lines.
struct ProgramUsage
{
    QString name;            // the executable's name, "boardhub"
    QString title;           // the main window's caption, "房态版数据采集"
    QString summary;         // what the program does, in a sentence or two
    QStringList environment; // one line per environment variable it honours: name, blanks, meaning
};

namespace programstart {

// Answers --help and --version and refuses anything else on the command line (the programs
// take no arguments; the desktop's own Qt options such as -platform still pass). Decided from
// argv alone, before the application object exists: no window opens, no socket is bound and no
// database is opened. Gives the exit status when the program is to end now (0 after help or
// version, 2 for a wrong argument), nothing when it is to start.
std::optional<int> answerCommandLine(int argc, const char *const argv[], const ProgramUsage &usage);

// The help text --help prints.
QString helpText(const ProgramUsage &usage);

// The program's Chinese face whatever the workstation's locale (C.UTF-8 on a fresh Debian):
// message boxes without a caption of their own carry the program's title, dates and calendar
// pop-ups are Chinese, and Qt's own texts (buttons, edit menus) are translated.
void dressInChinese(QApplication &app, const ProgramUsage &usage);

} // namespace programstart
