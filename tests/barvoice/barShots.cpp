// barshots FILE.png [--lost|--box]: the bar's window, maximised, with its three lists full of the
// longest requests a floor sends, saved as the X display shows it (run under Xvfb at the bar's
// screen size; see the README). With --lost the club file is removed after the first refresh:
// the lists as they were and the reason in the status bar; with --box the same with the bar's
// own error box open beside the window. Not a test: a look at what the waiters read.
#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "frmmain.h"
#include "iniFile.h"
#include "messageBoxPrompter.h"
#include "programStart.h"
#include "scriptedPrompter.h"
#include "voice.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // the box's caption and button as barvoice shows them
    programstart::dressInChinese(app, {QStringLiteral("barvoice"), QStringLiteral("水吧台语音"), {}, {}});
    const QStringList args = QCoreApplication::arguments();
    const bool box = args.size() == 3 && args[2] == QLatin1String("--box");
    const bool lost = box || (args.size() == 3 && args[2] == QLatin1String("--lost"));
    if (args.size() != 2 && !lost) {
        QTextStream(stderr) << "usage: barshots FILE.png [--lost|--box]" << Qt::endl;
        return 1;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("club.db"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString connectString = QStringLiteral("Provider=SQLite;Data Source=") + file;
    SystemClock clock;
    {
        auto db = ClubDb::open(connectString, dir.path(), clock);
        clubschema::load(*db, true);
        db->ExecSql(QStringLiteral("insert into zy_spxf (fspid, fspname, fsptype, fjg, fxz, fpf, fcpb) values (?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("109"), QStringLiteral("鲜榨西瓜汁"), QStringLiteral("饮料"), 28, QStringLiteral("否"),
                     QStringLiteral("是"), QStringLiteral("1")});
        // room|staff|goods|count|text|minutes ago; the oldest from yesterday
        const QStringList requests{
            QStringLiteral("301|||1|301房开房,人数4人|1500"),
            QStringLiteral("208|8012|鲜榨西瓜汁|2|208号房需要鲜榨西瓜汁服务|14"),
            QStringLiteral("VIP818||||VIP818号房，第12号座位需要服务|12"),
            QStringLiteral("101|8003|可乐|1|101号房需要可乐服务|9"),
            QStringLiteral("VIP806||VIP805换到VIP806|1|VIP805换到VIP806|7"),
            QStringLiteral("102|8012|会员杯|1|102号房需要1088号会员杯|5"),
            QStringLiteral("203|8003|绿茶|3|203号房需要绿茶服务|3"),
            QStringLiteral("305||||305号房，第3号座位需要服务|1"),
        };
        for (const QString &r : requests) {
            const QStringList f = r.split(QLatin1Char('|'));
            db->ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fxdid, fshuiname, fcount, ftext, fdatetime, fstate)"
                                       " values (?, ?, ?, ?, ?, ?, ?)"),
                        {f.at(0), f.at(1), f.at(2), f.at(3), f.at(4),
                         db->dialect().dateTimeValue(clock.now().addSecs(-60 * f.at(5).toInt())), QStringLiteral("未确定")});
        }
    }
    const IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), connectString);
    ScriptedPrompter scripted;
    MessageBoxPrompter boxes(nullptr, MessageBoxPrompter::ErrorBoxes::Beside);
    Prompter &prompter = box ? static_cast<Prompter &>(boxes) : scripted;
    Tfmmain fmmain(prompter, ini, voiceFromEnvironment());
    boxes.setParent(&fmmain);
    if (!fmmain.FormCreate())
        return 2;
    fmmain.Timer1->stop();
    // no window manager under Xvfb: the maximised window is given the screen by hand
    fmmain.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    fmmain.showMaximized();
    QTest::qWait(300);
    fmmain.Timer1Timer();
    QTest::qWait(1500);  // time for the voice to say whether it can speak
    const auto save = [&] { return QGuiApplication::primaryScreen()->grabWindow(0).save(args[1]); };
    bool saved = false;
    if (lost) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);
        // the box waits in the tick: the screen is saved while it is open, then it is answered
        QTimer::singleShot(500, &fmmain, [&] {
            if (auto *shown = fmmain.findChild<QMessageBox *>()) {
                saved = save();
                shown->accept();
            }
        });
        fmmain.Timer1Timer();
        QTest::qWait(600);
    }
    if (!saved && !save()) {
        QTextStream(stderr) << "barshots: cannot save " << args[1] << Qt::endl;
        return 3;
    }
    return 0;
}
