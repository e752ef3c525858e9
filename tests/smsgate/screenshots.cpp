// The operator's windows of smsgate as they look on a club workstation, for a person to look
// at: the main window on both tabs with a day of messages and a gateway that refuses (its reason
// in the status bar), the contact window, and the main window with its database lost. Run under Xvfb by screenshot.sh.
//   smsgate_screenshots OUT_DIR SUFFIX
#include "fillComboBox.h"
#include "frmmain.h"
#include "frmxgxx.h"
#include "queueMonitor.h"
#include "resultSet.h"
#include "sendService.h"
#include "smsPlatform.h"
#include "smsWorkstation.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>

namespace {

void settle(int ms)
{
    const QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void save(QWidget *window, const QString &path)
{
    settle(300);
    if (!window->screen()->grabWindow(0).save(path))
        qFatal("cannot write %s", qPrintable(path));
    qInfo().noquote() << "screenshot:" << path;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        qFatal("usage: smsgate_screenshots OUT_DIR SUFFIX");
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString suffix = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    SmsWorkstation ws;
    ws.gateway.refuse();
    ClubDb &db = ws.db();
    const QStringList states{QStringLiteral("等待发送"), QStringLiteral("已发送"), QStringLiteral("发送失败")};
    const QStringList names{QStringLiteral("张先生"), QStringLiteral("李女士"), QStringLiteral("王先生"), QStringLiteral("导入")};
    const QStringList texts{QStringLiteral("尊敬的会员，本周末足浴八折，欢迎光临泉舍足浴，详询前台。"),
                            QStringLiteral("您的验证码为：654321，本次消费合计：268元"),
                            QStringLiteral("生日快乐！泉舍足浴送您一次免费肩颈按摩，有效期至月底。"),
                            QStringLiteral("新店开业")};
    for (int i = 0; i < 14; ++i) {
        const QString state = states.at(i % 3);
        db.ExecSql(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fdatetime, fstate, ftype, fadg, fcount) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {names.at(i % 4), QStringLiteral("1380013%1").arg(8000 + i), texts.at(i % 4),
                    db.dialect().dateTimeValue(QDateTime(QDate(2026, 12, 12), QTime(8 + i / 2, (i * 7) % 60, 5))), state,
                    state == states.at(1) ? QStringLiteral("1,20261212%1").arg(i) : QStringLiteral("-9,账户余额不足"),
                    QStringLiteral("411623"), 0});
    }

    Tfmmain w(ws.env());
    if (w.FormCreate() != ExitRunning)
        qFatal("smsgate did not start");
    w.setGeometry(w.screen()->availableGeometry());
    w.show();
    w.BitBtn2->click();
    w.Timer1Timer();
    const QDeadlineTimer until(10000);
    while (w.serviceTroubleText().isEmpty() && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    w.DBGrid1CellClick(w.ADODataSet1->index(2, 1));
    save(&w, QStringLiteral("%1/smsgate-queue-%2.png").arg(out, suffix));

    w.PageControl1->setCurrentWidget(w.TabSheet3);
    w.BitBtn10->click();
    w.BitBtn1->click();
    save(&w, QStringLiteral("%1/smsgate-search-%2.png").arg(out, suffix));

    Tfmxgxx contact(w.platform(), QStringLiteral("13600136001"), Tfmxgxx::Use::Change, &w);
    contact.show();
    contact.ComboBox1->showPopup();
    save(&contact, QStringLiteral("%1/smsgate-contact-%2.png").arg(out, suffix));
    contact.ComboBox1->hidePopup();
    contact.hide();

    // a number two contacts share: the window says which one it shows
    ws.db().ExecSql(QStringLiteral("insert into sms_ptype (fname, fphone, fadg, fmail, ftype) values (?, ?, ?, ?, ?)"),
                    {QStringLiteral("陈经理的助理"), QStringLiteral("13600136001"), QStringLiteral("二楼"), QString(),
                     QStringLiteral("供应商")});
    Tfmxgxx shared(w.platform(), QStringLiteral("13600136001"), Tfmxgxx::Use::Look, &w);
    shared.show();
    save(&shared, QStringLiteral("%1/smsgate-contact-shared-%2.png").arg(out, suffix));
    shared.hide();

    // The club database's file moved away: the status bar says so instead of the gateway's trouble.
    w.PageControl1->setCurrentWidget(w.TabSheet1);
    const QString file = db.spec().file;
    if (!QFile::rename(file, file + QStringLiteral(".away")))
        qFatal("cannot move %s away", qPrintable(file));
    w.Timer1Timer();
    save(&w, QStringLiteral("%1/smsgate-lost-%2.png").arg(out, suffix));
    QFile::rename(file + QStringLiteral(".away"), file);

    // A second workstation of the club with its service on: it waits while this one sends, then,
    // this one stopped, it sends to a gateway that answers too late.
    SmsNeighbour second(ws);
    GatewayRecorder slow;
    slow.defaultReply = GatewayRecorder::late(2000);
    IniFile(second.dir.filePath(QStringLiteral("connect.ini")))
        .write(QStringLiteral("connect"), QStringLiteral("smsport"), QString::number(slow.port()));
    SmsGateEnvironment secondEnv = second.env();
    secondEnv.gatewayTimeoutMs = 300;
    Tfmmain w2(secondEnv);
    if (w2.FormCreate() != ExitRunning)
        qFatal("the second smsgate did not start");
    w2.setGeometry(w2.screen()->availableGeometry());
    w2.show();
    w2.BitBtn2->click();
    w2.Timer1Timer();
    const auto waitFor = [&w2](const QString &part) {
        const QDeadlineTimer until(10000);
        while (!w2.serviceTroubleText().contains(part) && !until.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    waitFor(QStringLiteral("另一个短信发送服务"));
    save(&w2, QStringLiteral("%1/smsgate-standby-%2.png").arg(out, suffix));
    w.BitBtn7->click();
    waitFor(QStringLiteral("回答太慢"));
    save(&w2, QStringLiteral("%1/smsgate-slow-%2.png").arg(out, suffix));
    return 0;
}
