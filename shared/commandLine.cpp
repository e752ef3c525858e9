/*
 * Gives the executables one way to handle the command line: version text, UTF-8 output, and
 * readToolOptions. readToolOptions adds the help and version options to a tool's parser, parses,
 * and decides whether the tool ends now or runs on. It gives 0 for help or version, 2 through
 * refuseToolUse for a parse error, and nothing when the tool is to run.
 */
#include "commandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace commandline {

QString version()
{
    return QStringLiteral(CLUB_VERSION);
}

QString versionLine(const QString &name)
{
    return name + QLatin1Char(' ') + version() + QLatin1Char('\n');
}

void print(std::FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Written as raw bytes and flushed at once, so the text is out even when the tool ends right
    // after.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    std::fflush(to);
}

std::optional<int> readToolOptions(QCommandLineParser &parser, const QStringList &arguments, const QString &name)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows these options and ends."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Shows the version and ends."));
    parser.addOption(help);
    parser.addOption(versionOption);
    // parse, not process, is used, so a bad option yields an exit status instead of Qt ending the
    // program, and no application object is needed.
    if (!parser.parse(arguments))
        return refuseToolUse(name, parser.errorText());
    if (parser.isSet(help)) {
        // Before the application object exists the usage line lacks the name the tool was
        // called by; it gets the one it has afterwards.
        QString text = parser.helpText();
        if (!QCoreApplication::instance())
            text.replace(QStringLiteral("<executable_name>"), arguments.value(0));
        print(stdout, text);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        print(stdout, versionLine(name));
        return 0;
    }
    return std::nullopt;
}

int refuseToolUse(const QString &name, const QString &why)
{
    print(stderr, name + QStringLiteral(": ") + why + QStringLiteral(" (") + name + QStringLiteral(" --help lists the options)\n"));
    return 2;
}

} // namespace commandline
