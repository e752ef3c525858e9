// Does the club stay as quick after three years as on its first day? In one run, for each
// engine, a fresh club database and an aged one with the same floor and the same open work
// today: every board code sent as real datagrams to a real collector, one board waiting for
// each answer; the collector's three ticks; smsgate's queue refresh, search and duplicate check;
// and the idle round trip of code 12 while the ticks run. Medians and p90, fresh | aged | ratio.
// Measured, never asserted.
//
//   bench_agedclub [--bills N] [--repeats N] [--rotation N] [--ticks N] [--idle S] [--keep 1] [--engine sqlite|mariadb|both]
#include "agedClub.h"
#include "benchOptions.h"
#include "boardClient.h"
#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "coreLog.h"
#include "gbk.h"
#include "iniFile.h"
#include "messageQueue.h"
#include "queueMonitor.h"
#include "scriptedPrompter.h"
#include "smsPlatform.h"
#include "tfmmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace {

using benchboard::BoardSocket;

const QString StaffCard = QStringLiteral("1000000801");

// The figures of one club database, by what was measured ("06", "tick 5 s", ...), in ms.
struct Figures
{
    std::map<QString, std::vector<double>> ms;
    std::map<QString, int> errors;
    std::map<QString, int> refusals;
    std::map<QString, QString> firstRefusal;
    QString history;
};

// Where a club database lives and how the programs reach it.
struct Club
{
    QString name; // "fresh" or "aged"
    QString connectString;
};

QString cardOf(const QString &staffId)
{
    return QStringLiteral("10000000") + staffId.rightJustified(2, QLatin1Char('0'));
}

// The shift swap rests in the hours 00, 01, 03 and 04: a run then would time a tick that does
// nothing. The bench moves its clock to a working hour instead (the database server's sessions
// with it); the offset from UTC in hours, or nothing when the hour is a working one already.
std::optional<int> workingHours()
{
    const int hour = QTime::currentTime().hour();
    if (hour != 0 && hour != 1 && hour != 3 && hour != 4)
        return std::nullopt;
    const int utcHour = QDateTime::currentDateTimeUtc().time().hour();
    for (int offset = 8;; ++offset)
        if ((utcHour + offset) % 24 >= 10 && (utcHour + offset) % 24 <= 20)
            return offset > 14 ? offset - 24 : offset;
}

std::optional<int> g_offset;

void alignServerClock(ClubDb &db)
{
    if (g_offset && db.engine() == Engine::MariaDB)
        db.ExecSql(QStringLiteral("set time_zone = ?"),
                   {QStringLiteral("%1%2:00").arg(*g_offset < 0 ? QStringLiteral("-") : QStringLiteral("+")).arg(std::abs(*g_offset), 2, 10, QLatin1Char('0'))});
}

std::unique_ptr<ClubDb> openClub(const QString &connectString, const QString &dir, const Clock &clock)
{
    auto db = ClubDb::open(connectString, dir, clock, QStringLiteral("MariaDB"));
    alignServerClock(*db);
    return db;
}

QString iniPath(const Club &club, const QString &dir)
{
    return dir + QStringLiteral("/") + club.name + QStringLiteral(".ini");
}

// The collector with its log window, its timers still: the bench runs the ticks itself.
std::unique_ptr<Tfmmain> startCollector(const Club &club, const QString &dir, const Clock &clock, quint16 boardPort,
                                        Prompter &prompter)
{
    IniFile ini(iniPath(club, dir));
    ini.write(QStringLiteral("connect"), QStringLiteral("connectstring"), club.connectString);
    ini.write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));
    ini.write(QStringLiteral("connect"), QStringLiteral("autolp"), QStringLiteral("1"));
    ini.write(QStringLiteral("connect"), QStringLiteral("fjz"), QStringLiteral("1"));
    ini.write(QStringLiteral("connect"), QStringLiteral("fmp"), QStringLiteral("1"));
    ini.write(QStringLiteral("connect"), QStringLiteral("ftqxd"), QStringLiteral("600"));
    ini.write(QStringLiteral("connect"), QStringLiteral("autohb"), QStringLiteral("1"));
    CollectorPorts ports;
    ports.listenAddress = QHostAddress::LocalHost;
    ports.listenPort = 0;
    ports.boardPort = boardPort;
    auto window = std::make_unique<Tfmmain>(clock, ports, &prompter);
    if (!window->FormCreate(ini))
        return nullptr;
    alignServerClock(window->hub().db());
    window->showMaximized();
    window->hub().Timer1.stop();
    window->hub().Timer2.stop();
    window->hub().Timer3.stop();
    return window;
}

// One board of the bench's rooms, and the front desk's own connection for what the boards do not
// do (the cashier settling a bill) and for reading who the rotation picked. Lives on the boards'
// thread.
class Floor
{
public:
    Floor(Figures &figures, quint16 target, quint16 boardPort, const QString &connectString, const QString &dir, const Clock &clock)
        : m_figures(figures), m_target(target), m_board(0, boardPort), m_desk(openClub(connectString, dir, clock))
    {
    }

    // Sends a request from the room's board and keeps its time under `what` ("" keeps none).
    std::string ask(const QString &what, const QString &datagram)
    {
        std::string answer;
        const QString kept = what.isEmpty() ? QStringLiteral("(requests between)") : what;
        // a tail field no handler reads makes every datagram new to the journal's repeat check
        const QByteArray bytes = gbk::encode(datagram + QStringLiteral("bench%1#").arg(++m_sent));
        const double us = m_board.ask(m_target, bytes.toStdString(), answer);
        if (us < 0 || benchboard::isErrorReply(answer)) {
            ++m_figures.errors[kept];
            if (!m_figures.firstRefusal.count(kept))
                m_figures.firstRefusal[kept] = us < 0 ? QStringLiteral("(no answer)") : benchboard::shownText(answer);
            return answer;
        }
        const std::string code = answer.substr(11, 2);
        if (code == "f2" || code == "f4" || code == "q0") {
            ++m_figures.refusals[kept];
            if (!m_figures.firstRefusal.count(kept))
                m_figures.firstRefusal[kept] = QString::fromStdString(datagram.toStdString()) + QStringLiteral(": ") + benchboard::shownText(answer);
        }
        if (!what.isEmpty())
            m_figures.ms[what].push_back(us / 1000.0);
        return answer;
    }

    QString value(const QString &sql, const QVariantList &binds) { return m_desk->GetSqlValue(sql, binds); }
    void exec(const QString &sql, const QVariantList &binds) { m_desk->ExecSql(sql, binds); }
    QString billOf(const QString &room) { return value(QStringLiteral("select fxfdid from zy_xfdroombed where froomname = ?"), {room}); }
    // the technician the rotation sent to the bill last
    QString rotationPick(const QString &bill)
    {
        return value(QStringLiteral("select fygid from zy_xfclient where fxfdid = ? and fld = '轮单' and fsdstate = '等待上点' order by fid desc"),
                     {bill});
    }
    QString cardOfTechnician(const QString &id) { return value(QStringLiteral("select fgkh from zy_yg where fygid = ?"), {id}); }
    // The front desk takes the bill's orders back, frees their technicians and the room, and
    // settles the empty bill.
    void cancelVisit(const QString &bill, const QString &room)
    {
        exec(QStringLiteral("update zy_yg set fstate = '空闲' where fygid in (select fygid from zy_xfclient where fxfdid = ?)"), {bill});
        exec(QStringLiteral("delete from zy_xfclient where fxfdid = ?"), {bill});
        exec(QStringLiteral("delete from zy_xfdroombed where fxfdid = ?"), {bill});
        exec(QStringLiteral("update zy_room set fstate = '空闲' where froomname = ?"), {room});
        settle(bill);
    }
    // the cashier settles the bill
    void settle(const QString &bill) { exec(QStringLiteral("update zy_xfmain set fstate = '已结账' where fxfdid = ?"), {bill}); }

private:
    Figures &m_figures;
    quint16 m_target;
    BoardSocket m_board;
    std::unique_ptr<ClubDb> m_desk;
    // counts over the whole run: the same datagram from the same board within the minute is
    // answered from the journal, not carried out
    static inline std::atomic<int> m_sent{0};
};

struct Room
{
    QString name;
    QString board;
    QString card;
};

QList<Room> benchRooms(ClubDb &db)
{
    QList<Room> rooms;
    int n = 7;
    for (const QString &name : agedclub::benchRooms())
        rooms.append({name, db.GetSqlValue(QStringLiteral("select fh from zy_room where froomname = ?"), {name}),
                      QStringLiteral("50000000%1").arg(n++, 2, 10, QLatin1Char('0'))});
    return rooms;
}

// A guest's visit from opening to cleaning, every board code on the way: 点钟 of a woman, a man
// from the rotation and then changed, both clocks started, an added clock and a tip, goods
// ordered and called, the fixed answer and a seat call, every query, a checkout code, both clocks ended, the bill
// settled at the desk and the room cleaned.
void visit(Floor &f, const Room &room, const QString &technician)
{
    const QString h = room.board;
    auto at = [&](const QString &code, const QString &flag, const QString &fields) -> QString {
        return h + QStringLiteral("#3#") + code + QLatin1Char('#') + flag + QLatin1Char('#') + fields;
    };
    f.ask(QStringLiteral("02"), h + QStringLiteral("#1#02#0#%1#%2#2##").arg(StaffCard, room.card));
    const QString bill = f.billOf(room.name);
    f.ask(QStringLiteral("03"), h + QStringLiteral("#1#03#0#%1#%2##001##").arg(StaffCard, technician));
    f.ask(QStringLiteral("04"), at(QStringLiteral("04"), QStringLiteral("0"), StaffCard + QStringLiteral("#0#1#001#")));
    const QString first = f.rotationPick(bill);
    f.ask(QStringLiteral("10/1"), h + QStringLiteral("#1#10#1#%1#").arg(f.cardOfTechnician(first)));
    const QString man = f.rotationPick(bill);
    const QString womanCard = cardOf(technician), manCard = f.cardOfTechnician(man);
    f.ask(QStringLiteral("00"), at(QStringLiteral("00"), QStringLiteral("0"), womanCard + QLatin1Char('#')));
    f.ask(QStringLiteral("00"), at(QStringLiteral("00"), QStringLiteral("0"), manCard + QLatin1Char('#')));
    f.ask(QStringLiteral("11"), at(QStringLiteral("11"), QStringLiteral("0"), womanCard + QStringLiteral("#1###")));
    f.ask(QStringLiteral("13"), at(QStringLiteral("13"), QStringLiteral("0"), womanCard + QStringLiteral("#20#")));
    f.ask(QStringLiteral("06"), at(QStringLiteral("06"), QStringLiteral("0"), StaffCard + QStringLiteral("##2#101#")));
    f.ask(QStringLiteral("05"), at(QStringLiteral("05"), QStringLiteral("0"), StaffCard + QStringLiteral("#2#102##")));
    f.ask(QStringLiteral("12"), at(QStringLiteral("12"), QStringLiteral("0"), QString()));
    f.ask(QStringLiteral("20"), at(QStringLiteral("20"), QStringLiteral("0"), QStringLiteral("5#")));
    for (int kind = 0; kind <= 9; ++kind) {
        const QString asked = kind == 0 ? technician
                              : kind == 8 ? QStringLiteral("13800138001")
                              : kind == 9 ? QStringLiteral("9000000001")
                                          : QString();
        f.ask(QStringLiteral("07/%1").arg(kind), at(QStringLiteral("07"), QString::number(kind), StaffCard + QLatin1Char('#') + asked + QLatin1Char('#')));
    }
    f.ask(QStringLiteral("21"), at(QStringLiteral("21"), QStringLiteral("0"), StaffCard + QLatin1Char('#') + technician + QLatin1Char('#')));
    f.ask(QStringLiteral("09"), at(QStringLiteral("09"), QStringLiteral("0"), StaffCard + QStringLiteral("#13800138001####")));
    f.ask(QStringLiteral("05/3"), at(QStringLiteral("05"), QStringLiteral("3"), StaffCard + QLatin1Char('#')));
    f.ask(QStringLiteral("01"), at(QStringLiteral("01"), QStringLiteral("0"), womanCard + QLatin1Char('#')));
    f.ask(QStringLiteral("01"), at(QStringLiteral("01"), QStringLiteral("0"), manCard + QLatin1Char('#')));
    f.settle(bill);
    f.ask(QStringLiteral("08/0"), h + QStringLiteral("#1#08#0#%1#").arg(StaffCard));
    f.ask(QStringLiteral("08/1"), h + QStringLiteral("#1#08#1#%1#").arg(StaffCard));
}

// Under 定位牌: a room opened for a rotation order of a woman and the head of the rotation asked;
// then the front desk takes the order back and frees the room. Only the rotation's own codes are
// kept.
void rotationVisit(Floor &f, const Room &room)
{
    const QString h = room.board;
    f.ask(QString(), h + QStringLiteral("#1#02#0#%1#%2#2##").arg(StaffCard, room.card));
    const QString bill = f.billOf(room.name);
    f.ask(QStringLiteral("04 定位牌"), h + QStringLiteral("#3#04#0#%1#1#0#001#").arg(StaffCard));
    f.ask(QStringLiteral("07/4 定位牌"), h + QStringLiteral("#3#07#4#%1##").arg(StaffCard));
    f.cancelVisit(bill, room.name);
}

// Each tick timed on its own; the shift swap finds each time that today's swap is still to do.
void timeTicks(Collector &hub, const QString &ini, int repeats, Figures &figures)
{
    const std::pair<QString, std::function<void()>> ticks[] = {
        {QStringLiteral("tick 5 s (staff states)"), [&] { hub.Timer1Timer(); }},
        {QStringLiteral("tick 20 s (reminders, lamps)"), [&] { hub.Timer2Timer(); }},
        {QStringLiteral("tick 10 s (shift swap)"), [&] { hub.Timer3Timer(); }},
    };
    for (int n = 0; n < repeats; ++n)
        for (const auto &[what, tick] : ticks) {
            IniFile(ini).write(QStringLiteral("connect"), QStringLiteral("fdate"), QStringLiteral("2000-01-01"));
            QElapsedTimer t;
            t.start();
            tick();
            figures.ms[what].push_back(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
    hub.Timer1.stop();
    hub.Timer2.stop();
    hub.Timer3.stop();
}

// What the collector logged of the requests that failed, for the run's log.
void showFailures(Tfmmain &window)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    int shown = 0;
    for (const QString &line : window.Memo1->toPlainText().split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("错误")) || line.contains(QLatin1String("rror")))
            if (shown++ < 6)
                printf("    collector: %s\n", qPrintable(line.left(300)));
}

// The board side of a club, and its collector's ticks.
void measureBoards(const Club &club, const QString &dir, const Clock &clock, quint16 boardPort, int repeats, int rotationRepeats,
                   int tickRepeats, int idleSeconds, Figures &figures)
{
    ScriptedPrompter prompter;
    QList<Room> rooms;
    {
        auto db = openClub(club.connectString, dir, clock);
        rooms = benchRooms(*db);
    }
    const QStringList technicians = agedclub::benchTechnicians();
    {
        auto window = startCollector(club, dir, clock, boardPort, prompter);
        if (!window) {
            printf("%s: the collector did not start\n", qPrintable(club.name));
            return;
        }
        const quint16 target = window->hub().boundPort();
        benchboard::runBesideEventLoop([&] {
            Floor floor(figures, target, boardPort, club.connectString, dir, clock);
            for (int n = 0; n < repeats; ++n)
                visit(floor, rooms.at(n % rooms.size()), technicians.at((n * 2) % technicians.size()));
        });
        showFailures(*window);
    }
    {
        auto db = openClub(club.connectString, dir, clock);
        db->ExecSql(QStringLiteral("update zy_dm set flzgz = '定位牌'"));
    }
    {
        auto window = startCollector(club, dir, clock, boardPort, prompter);
        const quint16 target = window->hub().boundPort();
        benchboard::runBesideEventLoop([&] {
            Floor floor(figures, target, boardPort, club.connectString, dir, clock);
            for (int n = 0; n < rotationRepeats; ++n)
                rotationVisit(floor, rooms.at(n % rooms.size()));
        });
    }
    {
        auto db = openClub(club.connectString, dir, clock);
        db->ExecSql(QStringLiteral("update zy_dm set flzgz = '大轮牌'"));
    }
    auto window = startCollector(club, dir, clock, boardPort, prompter);
    timeTicks(window->hub(), iniPath(club, dir), tickRepeats, figures);

    // A quiet floor: a board asks code 12 now and then while the ticks run at their own times,
    // the first of each early in the window (each tick starts its timer again when done), so
    // that a short window holds the 20-second tick too.
    if (idleSeconds > 0) {
        Collector &hub = window->hub();
        QTimer::singleShot(1000, &hub, [&hub] { hub.Timer2Timer(); });
        QTimer::singleShot(2500, &hub, [&hub] { hub.Timer1Timer(); });
        QTimer::singleShot(4000, &hub, [&hub] { hub.Timer3Timer(); });
        const quint16 target = window->hub().boundPort();
        benchboard::runBesideEventLoop([&] {
            BoardSocket board(0, boardPort);
            const auto until = benchboard::Clock::now() + std::chrono::seconds(idleSeconds);
            int n = 0;
            std::string answer;
            while (benchboard::Clock::now() < until) {
                const double us = board.ask(target, "601#3#12#0#idle" + std::to_string(++n) + "#", answer);
                if (us < 0)
                    ++figures.errors[QStringLiteral("12 idle, ticks running")];
                else
                    figures.ms[QStringLiteral("12 idle, ticks running")].push_back(us / 1000.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(47));
            }
        });
    }
}

// smsgate on the club: the queue view's refresh (today), the search by phone (this month) and
// the duplicate check before 新增发送.
void measureSmsGate(const Club &club, const QString &dir, const Clock &clock, int repeats, Figures &figures)
{
    const QString ini = dir + QStringLiteral("/sms-") + club.name + QStringLiteral(".ini");
    IniFile(ini).write(QStringLiteral("connect"), QStringLiteral("connectstring"), club.connectString);
    ScriptedPrompter prompter;
    CoreLog log;
    SmsPlatform platform({ini, dir + QStringLiteral("/sms-") + club.name + QStringLiteral(".lock"), &prompter, &clock, 5000}, log);
    if (platform.FormCreate() != ExitRunning || !platform.monitor()) {
        printf("%s: smsgate did not start\n", qPrintable(club.name));
        return;
    }
    platform.Timer1.stop();
    alignServerClock(*platform.database());
    const QDate today = platform.today();
    for (int n = 0; n < repeats; ++n) {
        QElapsedTimer t;
        platform.monitor()->setRange({today, today, QStringLiteral("全部")});
        t.start();
        platform.monitor()->Timer1Timer();
        figures.ms[QStringLiteral("smsgate refresh (today)")].push_back(t.nsecsElapsed() / 1e6);
        platform.Timer1.stop();

        platform.monitor()->setRange({today.addDays(-30), today, QStringLiteral("全部")});
        t.restart();
        platform.monitor()->search({QString(), QStringLiteral("13800138001"), QString(), QString()});
        figures.ms[QStringLiteral("smsgate search by phone (30 days)")].push_back(t.nsecsElapsed() / 1e6);

        // a text never sent, and the weekly notice that a quarter of the history holds
        const std::pair<QString, QString> texts[] = {
            {QStringLiteral("smsgate duplicate check (new text)"), QStringLiteral("元旦三天全场七折，会员再享九五折。%1").arg(n)},
            {QStringLiteral("smsgate duplicate check (notice)"), QStringLiteral("尊敬的会员，本周二至周四足疗八折，欢迎光临。")},
        };
        for (const auto &[what, text] : texts) {
            t.restart();
            MessageQueue queue(*platform.database(), clock.now());
            queue.loadNumbersWith(text);
            figures.ms[what].push_back(t.nsecsElapsed() / 1e6);
        }
    }
}

void buildClub(const Club &club, const QString &dir, const Clock &clock, const agedclub::HistorySize *history, Figures &figures)
{
    auto db = openClub(club.connectString, dir, clock);
    QElapsedTimer t;
    t.start();
    clubschema::load(*db, true);
    const QDateTime now = clock.now();
    agedclub::addFloor(*db, now);
    if (history)
        figures.history = agedclub::addHistory(*db, *history, now);
    agedclub::openToday(*db, now);
    printf("  %s club ready in %.1f s\n%s%s", qPrintable(club.name), t.elapsed() / 1000.0, qPrintable(figures.history),
           figures.history.isEmpty() ? "" : "\n");
    fflush(stdout);
}

void printTable(const QString &engine, const Figures &fresh, const Figures &aged)
{
    printf("\n%s                              fresh: median   p90  |  aged: median     p90  |  x median   errors (refused)\n",
           qPrintable(engine));
    for (const auto &[what, _] : fresh.ms) {
        std::vector<double> f = fresh.ms.at(what);
        std::vector<double> a = aged.ms.count(what) ? aged.ms.at(what) : std::vector<double>{};
        const double fm = benchboard::percentile(f, 50), f90 = benchboard::percentile(f, 90);
        const double am = benchboard::percentile(a, 50), a90 = benchboard::percentile(a, 90);
        const bool idle = what.startsWith(QLatin1String("12 idle"));
        const double fshow = idle ? benchboard::percentile(f, 99) : f90, ashow = idle ? benchboard::percentile(a, 99) : a90;
        auto count = [&](const std::map<QString, int> &m) { return m.count(what) ? m.at(what) : 0; };
        printf("  %-36s %9.2f %8.2f%s | %9.2f %8.2f%s | %8.1f   %d/%d (%d/%d)\n", qPrintable(what), fm, fshow, idle ? "*" : " ", am, ashow,
               idle ? "*" : " ", fm > 0 ? am / fm : 0.0, count(fresh.errors), count(aged.errors), count(fresh.refusals),
               count(aged.refusals));
    }
    auto total = [](const std::map<QString, int> &m) {
        int sum = 0;
        for (const auto &[_, n] : m)
            sum += n;
        return sum;
    };
    printf("  (* p99 instead of p90; times in ms; x = aged median / fresh median; errors fresh/aged)\n"
           "  error replies in all: fresh %d, aged %d; refusals in all: fresh %d, aged %d\n",
           total(fresh.errors), total(aged.errors), total(fresh.refusals), total(aged.refusals));
    for (const Figures *f : {&fresh, &aged})
        for (const auto &[what, text] : f->firstRefusal)
            printf("  %s %s: first refusal or error: %s\n", f == &fresh ? "fresh" : "aged", qPrintable(what), qPrintable(text));
}

} // namespace

int main(int argc, char *argv[])
{
    g_offset = workingHours();
    if (g_offset) {
        // POSIX spells the offset east of UTC with a minus
        qputenv("TZ", QStringLiteral("CLUB%1%2").arg(*g_offset > 0 ? QStringLiteral("-") : QStringLiteral("+")).arg(std::abs(*g_offset)).toLatin1());
        tzset();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int exitCode = 0;
    const BenchOptions options = readBenchOptions(
        argc, argv,
        QStringLiteral("Every board code, the ticks and smsgate's views on a fresh and a three-year-old club database, side by side."),
        {{QStringLiteral("bills"), QStringLiteral("Settled bills of the aged club (lines, bar requests, texts and journal grow with it)"), 300000, 100},
         {QStringLiteral("repeats"), QStringLiteral("Guests' visits per club: samples of each board code"), 7, 3},
         {QStringLiteral("rotation"), QStringLiteral("Rotation orders per club under 定位牌 (04 and 07/4)"), 3, 1},
         {QStringLiteral("ticks"), QStringLiteral("Runs of each tick and of each smsgate view per club"), 3, 1},
         {QStringLiteral("idle"), QStringLiteral("Seconds of code 12 now and then while the ticks run at their own times (0: none)"), 12, 0},
         {QStringLiteral("keep"), QStringLiteral("1: leave the MariaDB clubs in place and print their names, to look at their plans"), 0, 0}},
        exitCode);
    if (exitCode >= 0)
        return exitCode;
    QApplication app(argc, argv);
    agedclub::HistorySize history;
    history.bills = options.number(QStringLiteral("bills"));
    const int repeats = options.number(QStringLiteral("repeats"));
    const int rotationRepeats = options.number(QStringLiteral("rotation"));
    const int tickRepeats = options.number(QStringLiteral("ticks"));
    const int idleSeconds = options.number(QStringLiteral("idle"));
    const bool keep = options.number(QStringLiteral("keep")) != 0;
    if (g_offset)
        printf("the shift swap rests at this hour: the bench's clock runs at UTC%+d\n", *g_offset);

    const quint16 boardPort = benchboard::freeBoardPort();
    QTemporaryDir dir;
    SystemClock clock;
    QStringList engines;
    if (options.sqlite)
        engines << QStringLiteral("SQLite");
    if (options.mariadb)
        engines << QStringLiteral("MariaDB");
    for (const QString &engine : engines) {
        QList<Club> clubs;
        QStringList databases;
        for (const QString &name : {QStringLiteral("fresh"), QStringLiteral("aged")}) {
            if (engine == QLatin1String("SQLite")) {
                const QString file = dir.filePath(name + QStringLiteral(".db"));
                QFile(file).open(QIODevice::WriteOnly);
                clubs.append({name, QStringLiteral("Provider=SQLite;Data Source=") + file});
            } else {
                const QString database = QStringLiteral("clubbench_%1_%2").arg(QCoreApplication::applicationPid()).arg(name);
                auto admin = openClub(options.server, dir.path(), clock);
                admin->ExecSql(QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_general_ci").arg(database));
                databases << database;
                clubs.append({name, options.server + QStringLiteral(";Database=") + database});
            }
        }
        printf("%s: building the clubs (%d bills of history)\n", qPrintable(engine), history.bills);
        fflush(stdout);
        Figures fresh, aged;
        buildClub(clubs.at(0), dir.path(), clock, nullptr, fresh);
        buildClub(clubs.at(1), dir.path(), clock, &history, aged);
        for (int n = 0; n < 2; ++n) {
            Figures &figures = n == 0 ? fresh : aged;
            QElapsedTimer t;
            t.start();
            measureBoards(clubs.at(n), dir.path(), clock, boardPort, repeats, rotationRepeats, tickRepeats, idleSeconds, figures);
            measureSmsGate(clubs.at(n), dir.path(), clock, tickRepeats, figures);
            printf("  %s club measured in %.1f s\n", qPrintable(clubs.at(n).name), t.elapsed() / 1000.0);
            fflush(stdout);
        }
        printTable(engine, fresh, aged);
        fflush(stdout);
        for (const QString &database : databases) {
            if (keep) {
                printf("  kept: %s\n", qPrintable(database));
                continue;
            }
            auto admin = openClub(options.server, dir.path(), clock);
            admin->ExecSql(QStringLiteral("drop database `%1`").arg(database));
        }
    }
    return 0;
}
