#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class QCommandLineParser;

// What every executable of the club does with its command line: the four programs and the tools
// alike answer --help and --version with status 0 and refuse a wrong option or argument with 2.
namespace commandline {

// The release the executables were built from, "0.1".
QString version();

// What --version prints: "clubdb 0.1" and a line end.
QString versionLine(const QString &name);

// Writes UTF-8 text as it is.
void print(std::FILE *to, const QString &text);

// Reads a tool's command line with `parser`, which holds the tool's own options (-h/--help and
// -v/--version are added here). Help goes to stdout, the version line too; a wrong option or a
// missing value is told on stderr. Gives the exit status when the tool is to end now, nothing
// when it is to run.
std::optional<int> readToolOptions(QCommandLineParser &parser, const QStringList &arguments, const QString &name);

// Tells a wrong use of a tool on stderr and gives the status it ends with (2).
int refuseToolUse(const QString &name, const QString &why);

} // namespace commandline
