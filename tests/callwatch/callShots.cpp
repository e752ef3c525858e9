// callshots PREFIX: the alert window at the desk, as the X display shows it, after a member's
// call (PREFIX-call.png), after a call whose member could not be looked up because the club's
// file went away (PREFIX-failed-lookup.png), after the next call once it is back
// (PREFIX-recovered.png), during and after a call whose database server does
// not answer (PREFIX-pending.png, PREFIX-no-answer.png), after a number typed while it still does
// not (PREFIX-typed-no-answer.png, with the error box) and after 关闭设备 (PREFIX-closed.png).
// Run under Xvfb at the desk's screen size. Not a test: a look at what the desk reads.
#include "chineseTranslation.h"
#include "screenShot.h"
#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "deviceEvents.h"
#include "frmCallAlert.h"
#include "gbk.h"
#include "iniFile.h"
#include "scriptedPrompter.h"

#include <QPlainTextEdit>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The box on the line, always there.
class DeskLineBox : public LineBoxDevice
{
public:
    std::int32_t open() override { return 1; }
    void close() override {}
};

void call(const QString &number)
{
    const QByteArray n = gbk::encode(number), at = gbk::encode(QStringLiteral("2026-12-12 14:00:00"));
    DeviceEventProc(0, Ringing, 0, 0, 0, 0);
    DeviceEventProc(0, CallerNumber, reinterpret_cast<std::intptr_t>(n.constData()),
                    reinterpret_cast<std::intptr_t>(at.constData()), 0, 0);
}

bool lookupFailed(const TfrmCallAlert &w)
{
    return QTest::qWaitFor([&] { return w.Edit2->text() == QStringLiteral("会员查询失败"); }, 60000);
}

bool grab(const QString &file)
{
    return screenshot::save(file, "callshots");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // the boxes' buttons as the program shows them
    installChineseTranslation(app);
    const QString prefix = screenshot::prefixArgument("callshots");
    if (prefix.isEmpty())
        return 1;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("club.db"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString connectString = QStringLiteral("Provider=SQLite;Data Source=") + file;
    SystemClock clock;
    clubschema::load(*ClubDb::open(connectString, dir.path(), clock), true);
    const IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), connectString);

    ScriptedPrompter prompter;
    TfrmCallAlert w(std::make_unique<DeskLineBox>(), &prompter);
    if (!w.FormCreate(ini))
        return 2;
    w.show();
    call(QStringLiteral("13800138001"));  // 张先生, 金卡, in the demo rows
    if (!grab(prefix + QStringLiteral("-call.png")))
        return 3;

    DeviceEventProc(0, HungUp, 0, 0, 0, 0);
    QFile::rename(file, file + QStringLiteral(".away"));
    call(QStringLiteral("13900139002"));
    if (!lookupFailed(w) || !grab(prefix + QStringLiteral("-failed-lookup.png")))
        return 3;

    DeviceEventProc(0, HungUp, 0, 0, 0, 0);
    QFile::rename(file + QStringLiteral(".away"), file);
    QTest::qWait(3100);  // a lost database is tried again every few seconds
    call(QStringLiteral("13800138001"));
    if (!QTest::qWaitFor([&] { return w.Edit2->text() == QStringLiteral("张先生"); }, 60000)
        || !grab(prefix + QStringLiteral("-recovered.png")))
        return 3;

    // the club's server switched off on the network: it takes the connection, never answers
    DeviceEventProc(0, HungUp, 0, 0, 0, 0);
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost))
        return 4;
    ConnectionSpec spec = ConnectionSpec::parse(QStringLiteral("Provider=MariaDB;Server=127.0.0.1;Database=club;User ID=desk"), {}, {});
    spec.port = silent.serverPort();
    w.core().lookUpIn(spec);
    call(QStringLiteral("13800138001"));
    if (!grab(prefix + QStringLiteral("-pending.png")) || !lookupFailed(w) || !grab(prefix + QStringLiteral("-no-answer.png")))
        return 3;
    w.Edit1->clear();
    w.Edit1->setFocus();
    QTest::keyClicks(w.Edit1, QStringLiteral("13900139002"));
    if (!QTest::qWaitFor([&] { return w.Memo1->toPlainText().contains(QStringLiteral("13900139002")); }, 60000)
        || !grab(prefix + QStringLiteral("-typed-no-answer.png")))
        return 3;

    prompter.answers = {Prompter::Answer::Ok};
    w.btnClose->click();
    if (!grab(prefix + QStringLiteral("-closed.png")))
        return 3;
    return 0;
}
