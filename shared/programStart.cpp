/*
 * Checks the command line before the application object exists, and afterwards gives the program
 * its Chinese name, version and locale. answerCommandLine walks argv once. A help or version word
 * prints and ends with 0, a word Qt's application object knows is stepped over (with its value
 * when it takes one), and anything else is refused with status 2 through refuse. helpText builds
 * the --help text from the ProgramUsage, and dressInChinese needs the QApplication and sets the
 * names Qt shows in captions.
 */
#include "programStart.h"

#include "chineseTranslation.h"
#include "commandLine.h"

#include <QApplication>
#include <QLocale>

namespace {

// Options Qt's application object takes for itself, with whether a value follows.
struct QtOption
{
    const char *name;
    bool takesValue;
};
// Names are stored without dashes and without any "=value", so "-style fusion", "--style fusion"
// and "--style=fusion" all find the entry for style.
constexpr QtOption qtOptions[] = {
    {"platform", true},    {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},    {"qwindowtitle", true},  {"session", true},
    {"style", true},       {"stylesheet", true},         {"display", true},       {"geometry", true},
    {"reverse", false},    {"widgetcount", false},       {"nograb", false},       {"dograb", false},
    {"sync", false},
};

const QtOption *qtOption(const QString &word)
{
    for (const QtOption &o : qtOptions)
        if (word == QLatin1String(o.name))
            return &o;
    return nullptr;
}

// Writes the reason and a short usage line to stderr and returns 2, the status answerCommandLine
// hands back for every wrong argument.
int refuse(const ProgramUsage &usage, const QString &why)
{
    commandline::print(stderr, usage.name + QStringLiteral("：") + why + QStringLiteral("\n用法：") + usage.name
                                   + QStringLiteral(" [--help] [--version]（详见 ") + usage.name + QStringLiteral(" --help）\n"));
    return 2;
}

} // namespace

namespace programstart {

QString helpText(const ProgramUsage &usage)
{
    QString text = usage.name + QStringLiteral(" —— ") + usage.title + QStringLiteral("\n") + usage.summary
                   + QStringLiteral("\n\n用法：") + usage.name
                   + QStringLiteral(" [选项]\n"
                                    "  -h, --help     显示本说明后退出\n"
                                    "  -v, --version  显示版本后退出\n\n"
                                    "配置：读取程序所在文件夹中的 connect.ini（[connect] 节；connectstring 指定俱乐部数据库）。\n");
    if (!usage.environment.isEmpty()) {
        text += QStringLiteral("环境变量：\n");
        for (const QString &line : usage.environment)
            text += QStringLiteral("  ") + line + QLatin1Char('\n');
    }
    return text;
}

std::optional<int> answerCommandLine(int argc, const char *const argv[], const ProgramUsage &usage)
{
    // Index 0 is the program's path and is skipped. The first refusal ends the walk, so "-x
    // --help" gives 2 without printing help.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            commandline::print(stdout, helpText(usage));
            return 0;
        }
        if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            commandline::print(stdout, commandline::versionLine(usage.name));
            return 0;
        }
        // A lone "-" and any word without a leading dash count as arguments, and the programs take
        // none.
        if (!arg.startsWith(QLatin1Char('-')) || arg.size() < 2)
            return refuse(usage, QStringLiteral("不接受参数“%1”").arg(arg));
        // Qt takes its options with one dash or two, the value after a blank or an "="
        QString word = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        const bool valueAttached = equals >= 0;
        if (valueAttached)
            word.truncate(equals);
        const QtOption *o = qtOption(word);
        // "--reverse=1" is refused: reverse takes no value, so an attached one makes the word
        // unknown.
        if (!o || (valueAttached && !o->takesValue))
            return refuse(usage, QStringLiteral("未知选项“%1”").arg(arg));
        // A detached value is the next argv word and is skipped unchecked: "-platform xcb"
        // consumes both, while a trailing "-platform" has no value and is refused.
        if (o->takesValue && !valueAttached) {
            if (i + 1 >= argc)
                return refuse(usage, QStringLiteral("选项“%1”缺少值").arg(arg));
            ++i;
        }
    }
    return std::nullopt;
}

void dressInChinese(QApplication &app, const ProgramUsage &usage)
{
    QApplication::setApplicationName(usage.name);
    QApplication::setApplicationVersion(commandline::version());
    QApplication::setApplicationDisplayName(usage.title);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installChineseTranslation(app);
}

} // namespace programstart
