// Stands in for another of the club's programs on the same SQLite file: inserts rows one
// statement at a time, as boardhub queues its requests.
#include "clock.h"
#include "clubDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // connectstring, tag, rows[, pause in ms between the rows]
    if (args.size() != 4 && args.size() != 5)
        return 2;
    const int pauseMs = args.size() == 5 ? args.at(4).toInt() : 0;
    SystemClock clock;
    try {
        auto db = ClubDb::open(args.at(1), QDir::currentPath(), clock);
        const int rows = args.at(3).toInt();
        for (int i = 0; i < rows; ++i) {
            db->ExecSql(QStringLiteral("insert into zy_yycmd (fcmd, flage) values (?, ?)"),
                        {QStringLiteral("%1-%2").arg(args.at(2)).arg(i), QStringLiteral("否")});
            if (pauseMs > 0)
                QThread::msleep(static_cast<unsigned long>(pauseMs));
        }
    } catch (const ClubError &e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
