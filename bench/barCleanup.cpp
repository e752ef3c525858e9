// What the bar's 3-second tick costs the club's database as the request queue's history grows:
// the tick's clean-up (requests without text, goods never announced) and the whole tick, over
// an empty history (the floor) and over 10^5 and 10^6 old requests, in one run, each figure once
// before and once after the history's statistics are taken (SQLite's ANALYZE of the whole
// file, MariaDB's ANALYZE TABLE); beside them the clean-up as it was when it rewrote every row of
// the goods never announced. On SQLite and, when CLUB_TEST_MARIADB names a server, on MariaDB.
// Measured, never asserted.
//
//   bench_barcleanup [--ticks N] [--engine sqlite|mariadb|both]
#include "barCounter.h"
#include "benchOptions.h"
#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "coreLog.h"
#include "queueStates.h"
#include "voice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Adds `rows` old requests, all confirmed and announced, spread over the last year: three in
// ten tea seats (goods the bar never announces), five in ten drinks, two in ten seat calls.
void addHistory(ClubDb &db, int rows)
{
    const QString teaSeat = QStringLiteral("茶位费"), cola = QStringLiteral("可乐");
    const QVariantList binds{rows,
                             teaSeat,
                             cola,
                             QString(QLatin1String("")),
                             QStringLiteral("号房茶位费1位"),
                             QStringLiteral("号房可乐1瓶"),
                             QStringLiteral("号房，第1号座位需要服务"),
                             queuestate::Confirmed,
                             queuestate::Announced};
    const QString columns = QStringLiteral(
        "insert into zy_jshuiyy (froomname, fsender, fxdid, fshuiname, fcount, ftext, fdatetime, fstate, fpfstate) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) ");
    if (db.engine() == Engine::SQLite) {
        db.ExecSql(columns + QStringLiteral(
                       "select 100 + i % 60, '', '', case when i % 10 < 3 then ? when i % 10 < 8 then ? else ? end, '1', "
                       "(100 + i % 60) || case when i % 10 < 3 then ? when i % 10 < 8 then ? else ? end, "
                       "datetime('now', 'localtime', '-' || (1 + i % 365) || ' days'), ?, ? from n"),
                   binds);
    } else {
        db.ExecSql(QStringLiteral("set session max_recursive_iterations = ?"), {rows + 10});
        db.ExecSql(columns + QStringLiteral(
                       "select 100 + i % 60, '', '', case when i % 10 < 3 then ? when i % 10 < 8 then ? else ? end, '1', "
                       "concat(100 + i % 60, case when i % 10 < 3 then ? when i % 10 < 8 then ? else ? end), "
                       "now() - interval (1 + i % 365) day, ?, ? from n"),
                   binds);
    }
}

// The clean-up as it was: every row of the goods never announced, written at every tick.
void rewriteEveryRow(ClubDb &db)
{
    db.ExecSql(QStringLiteral("update zy_jshuiyy set fstate = ?, fpfstate = ?"
                              " where fshuiname in (select fspname from zy_spxf where fpf = ?)"),
               {queuestate::Confirmed, queuestate::Announced, QStringLiteral("否")});
}

// The statistics of the grown queue: all of each index read, as an ANALYZE of another tool does
// (the programs sample a few hundred rows of it).
void analyse(ClubDb &db)
{
    if (db.engine() == Engine::SQLite) {
        db.ExecSql(QStringLiteral("pragma analysis_limit=0"));
        db.ExecSql(QStringLiteral("analyze"));
        db.ExecSql(QStringLiteral("pragma analysis_limit=400"));
    } else {
        for (const char *table : {"zy_jshuiyy", "zy_spxf", "zy_room"})
            db.rows(QStringLiteral("analyze table %1").arg(QLatin1String(table)));
    }
}

// Median milliseconds of `times` runs.
double medianMs(int times, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

struct Setup
{
    QString name;
    QString connectString;
};

} // namespace

int main(int argc, char *argv[])
{
    int exitCode = 0;
    const BenchOptions options = readBenchOptions(
        argc, argv, QStringLiteral("The bar's 3-second clean-up and tick over a long request history."),
        {{QStringLiteral("ticks"), QStringLiteral("Ticks measured per figure (median)"), 15, 1}}, exitCode);
    if (exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    const int ticks = options.number(QStringLiteral("ticks"));
    const QString &server = options.server;

    QTemporaryDir dir;
    SystemClock clock;
    QList<Setup> setups;
    if (options.sqlite) {
        const QString file = dir.filePath(QStringLiteral("club.db"));
        QFile(file).open(QIODevice::WriteOnly);
        setups.append({QStringLiteral("SQLite"), QStringLiteral("Provider=SQLite;Data Source=") + file});
    }
    QString mariaDatabase;
    if (options.mariadb) {
        mariaDatabase = QStringLiteral("clubbarbench_%1").arg(QCoreApplication::applicationPid());
        auto admin = ClubDb::open(server, dir.path(), clock, QStringLiteral("MariaDB"));
        admin->ExecSql(QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_general_ci").arg(mariaDatabase));
        setups.append({QStringLiteral("MariaDB"), server + QStringLiteral(";Database=") + mariaDatabase});
    }

    printf("The bar's tick, median of %d, in ms. clean-up: the tick's first step as the bar runs it;\n"
           "tick: the whole tick (clean-up, three lists, two announcement queries); old clean-up: the step\n"
           "when it rewrote every row of the goods never announced; analysed: the same once the history's\n"
           "statistics are taken.\n",
           ticks);
    for (const Setup &s : setups) {
        auto db = ClubDb::open(s.connectString, dir.path(), clock, QStringLiteral("MariaDB"));
        clubschema::load(*db, true);
        CoreLog log;
        BarCounter bar(*db, clock, {}, std::make_unique<LogVoice>(), log);
        double floorCleanUp = 0, floorTick = 0;
        int history = 0;
        for (const int rows : {0, 100000, 1000000}) {
            if (rows > history) {
                QElapsedTimer t;
                t.start();
                addHistory(*db, rows - history);
                history = rows;
                printf("%s: history filled to %d rows in %.1f s\n", qPrintable(s.name), rows, t.elapsed() / 1000.0);
            }
            const double cleanUp = medianMs(ticks, [&] { bar.cleanUp(); });
            const double tick = medianMs(ticks, [&] { bar.tick(); });
            // the old form is slow by design: a few runs tell its figure
            const double old = medianMs(std::min(ticks, 3), [&] { rewriteEveryRow(*db); });
            if (rows == 0) {
                floorCleanUp = cleanUp;
                floorTick = tick;
            }
            analyse(*db);
            const double analysedCleanUp = medianMs(ticks, [&] { bar.cleanUp(); });
            const double analysedTick = medianMs(ticks, [&] { bar.tick(); });
            printf("%-8s %8d old rows: clean-up %8.2f (floor %.2f)  tick %8.2f (floor %.2f)  old clean-up %9.2f"
                   "  analysed: clean-up %8.2f  tick %8.2f\n",
                   qPrintable(s.name), rows, cleanUp, floorCleanUp, tick, floorTick, old, analysedCleanUp, analysedTick);
            fflush(stdout);
        }
    }
    if (!mariaDatabase.isEmpty()) {
        auto admin = ClubDb::open(server, dir.path(), clock, QStringLiteral("MariaDB"));
        admin->ExecSql(QStringLiteral("drop database `%1`").arg(mariaDatabase));
    }
    return 0;
}
