/*
 * Runs each built program and tool as a separate process and checks how it answers --help,
 * --version and bad command lines. Each run happens with every display variable removed, so an
 * answer that needs a window system fails. Each row fixes the exit code, text that must appear on
 * standard output or standard error, and that the other stream stays empty. helpBindsNoPort goes
 * further. It runs boardhub next to a connect.ini that would start collection, and watches its UDP
 * port while --help runs.
 */
#include "iniFile.h"
#include "testDb.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

// Every program answers --help and --version and refuses what it does not know, from the
// command line alone: no window, no socket, no database. The tools and the benches answer the
// same way.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void helpBindsNoPort();
};

namespace {
// finished is true only for a normal exit within the time limit. exitCode keeps -1 semantics only
// where the code below leaves it.
struct Run
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs without any display: a program that made its window system connection before deciding
// would end with Qt's "could not connect to display" instead of its answer.
Run runWithoutDisplay(const QString &program, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these removed, no platform plugin can reach a display, so any program that opens one
    // before parsing ends with an error instead.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Run run;
    // A crash counts as not finished, just like a timeout.
    run.finished = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        // A hung program is killed so that the test ends. Its partial output is still collected
        // for the failure message.
        p.kill();
        p.waitForFinished(5000);
    }
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}
} // namespace

void TestCommandLine::answers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outHas");
    QTest::addColumn<QStringList>("errHas");

    const QString connectIni = QStringLiteral("connect.ini");
    // The four GUI programs differ only in path, Chinese title and the environment variables their
    // --help must name.
    const struct
    {
        const char *name;
        QString path;
        QString title;
        QStringList environment;
    } programs[] = {
        {"boardhub", QStringLiteral(BOARDHUB_PATH), QStringLiteral("房态版数据采集"),
         {QStringLiteral("BOARDHUB_LISTEN_PORT"), QStringLiteral("BOARDHUB_BOARD_PORT")}},
        {"smsgate", QStringLiteral(SMSGATE_PATH), QStringLiteral("信息发送平台"), {QStringLiteral("smshost")}},
        {"barvoice", QStringLiteral(BARVOICE_PATH), QStringLiteral("水吧台语音"), {QStringLiteral("CLUB_VOICE")}},
        {"callwatch", QStringLiteral(CALLWATCH_PATH), QStringLiteral("会员来电提醒"), {QStringLiteral("LINEBOX_SOCKET")}},
    };
    for (const auto &p : programs) {
        const QString name = QString::fromLatin1(p.name);
        // The long --help must name the program, its title, connect.ini and each of its
        // environment variables. The short -h only needs the title.
        QTest::addRow("%s --help", p.name) << p.path << QStringList{QStringLiteral("--help")} << 0
                                           << (QStringList{name, p.title, connectIni} + p.environment) << QStringList{};
        QTest::addRow("%s -h", p.name) << p.path << QStringList{QStringLiteral("-h")} << 0 << QStringList{p.title}
                                       << QStringList{};
        QTest::addRow("%s --version", p.name) << p.path << QStringList{QStringLiteral("--version")} << 0
                                              << QStringList{name + QStringLiteral(" 0.")} << QStringList{};
        // Unknown options exit with 2, and the message quotes the option exactly as given.
        QTest::addRow("%s unknown option", p.name) << p.path << QStringList{QStringLiteral("--port=8080")} << 2
                                                   << QStringList{} << QStringList{QStringLiteral("未知选项“--port=8080”")};
        QTest::addRow("%s argument", p.name) << p.path << QStringList{QStringLiteral("connect.ini")} << 2 << QStringList{}
                                             << QStringList{QStringLiteral("不接受参数")};
        // a wrong word is refused even when --help follows it
        QTest::addRow("%s wrong before help", p.name) << p.path << QStringList{QStringLiteral("-x"), QStringLiteral("--help")}
                                                      << 2 << QStringList{} << QStringList{QStringLiteral("未知选项“-x”")};
        // "-platform" is a Qt option, so it must be refused for its missing value rather than
        // passed to Qt.
        QTest::addRow("%s Qt option without its value", p.name) << p.path << QStringList{QStringLiteral("-platform")} << 2
                                                                << QStringList{} << QStringList{QStringLiteral("缺少值")};
    }
    // TOOL_PATHS is a comma-separated list. Each tool is named in its tags and texts by its file
    // name.
    for (const QString &path : QStringLiteral(TOOL_PATHS).split(QLatin1Char(','))) {
        const QString name = QFileInfo(path).fileName();
        const QByteArray tag = name.toLatin1();
        QTest::addRow("%s --help", tag.constData()) << path << QStringList{QStringLiteral("--help")} << 0
                                                    << QStringList{name, QStringLiteral("--version")} << QStringList{};
        QTest::addRow("%s --version", tag.constData()) << path << QStringList{QStringLiteral("--version")} << 0
                                                       << QStringList{name + QStringLiteral(" 0.")} << QStringList{};
        // A tool's refusal must name the bad option and point to "<name> --help".
        QTest::addRow("%s unknown option", tag.constData()) << path << QStringList{QStringLiteral("--nosuch")} << 2
                                                            << QStringList{} << QStringList{QStringLiteral("nosuch"), name + QStringLiteral(" --help")};
        QTest::addRow("%s wrong before help", tag.constData()) << path << QStringList{QStringLiteral("-x"), QStringLiteral("--help")}
                                                               << 2 << QStringList{} << QStringList{QStringLiteral("'x'")};
    }
}

void TestCommandLine::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outHas);
    QFETCH(QStringList, errHas);
    const Run run = runWithoutDisplay(program, arguments);
    QVERIFY2(run.finished, qPrintable(run.out + run.err));
    QCOMPARE(run.exitCode, exitCode);
    for (const QString &text : std::as_const(outHas))
        QVERIFY2(run.out.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + run.out));
    for (const QString &text : std::as_const(errHas))
        QVERIFY2(run.err.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + run.err));
    // Success writes only to standard output and failure only to standard error. Any text on the
    // other stream fails the row.
    QVERIFY2(exitCode == 0 ? run.err.isEmpty() : run.out.isEmpty(), qPrintable(run.out + run.err));
}

// boardhub beside a connect.ini that starts collection at once: --help answers and ends, and the
// collection port is never taken.
void TestCommandLine::helpBindsNoPort()
{
    TestDb club;
    QTemporaryDir dir;
    const QString hub = dir.filePath(QStringLiteral("boardhub"));
    // The copy makes boardhub find the connect.ini written beside it in the same folder.
    QVERIFY(QFile::copy(QStringLiteral(BOARDHUB_PATH), hub));
    IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), club.connectString());
    // autocj=1 is the setting that would start collection at once if boardhub ran normally.
    ini.write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));

    quint16 port = 0;
    {
        QUdpSocket probe;
        // Binding to port 0 gets a free port from the system. The probe is released at the end of
        // the block so that boardhub could take it.
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        port = probe.localPort();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen lets boardhub create its application without a display, so the port check tests
    // its --help path, not a display failure.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("BOARDHUB_LISTEN_PORT"), QString::number(port));
    env.insert(QStringLiteral("BOARDHUB_BOARD_PORT"), QString::number(port + 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(hub, {QStringLiteral("--help")});
    bool taken = false;
    // Checks every 10 ms until boardhub ends. Each new probe binds exclusively, and the bind fails
    // while boardhub holds the port.
    while (!p.waitForFinished(10)) {
        if (p.state() == QProcess::NotRunning)
            break;
        QUdpSocket probe;
        taken = taken || !probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
        if (taken)
            break;
    }
    // A break on a taken port leaves boardhub running. It then gets 10 more seconds to end before
    // being killed.
    const bool finished = p.state() == QProcess::NotRunning || p.waitForFinished(10000);
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    QVERIFY2(!taken, "boardhub --help took the collection port");
    QVERIFY2(finished, "boardhub --help did not end");
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("BOARDHUB_LISTEN_PORT")));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
