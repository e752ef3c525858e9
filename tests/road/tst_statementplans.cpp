// Every statement the programs run on the tables that grow with the club's history finds its rows
// through an index: the boards' requests, boardhub's ticks, smsgate's list, search and check for
// numbers that had a text, and the bar's poll are played on a small club, each distinct statement
// is recorded with its values, and its plan is taken twice (SQLite's EXPLAIN QUERY PLAN, MariaDB's
// EXPLAIN): on a fresh, empty schema that has never been analysed, and on a club that holds a
// year of settled history and today's open work and whose statistics have been taken (what
// SQLite's periodic "pragma optimize" and MariaDB's own statistics do on a grown database). A plan
// that reads one of these tables whole fails: on a club of some years such a statement takes a
// board's answer from half a millisecond to a good part of a second, and the bar's 3-second poll
// from a millisecond to tens of them.
#include "agedClub.h"
#include "barCounter.h"
#include "hubFixture.h"
#include "messageQueue.h"
#include "queueMonitor.h"
#include "recordingVoice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace {

const QStringList HistoryTables{QStringLiteral("zy_xfclient"), QStringLiteral("zy_xfmain"),
                                QStringLiteral("zy_jshuiyy"),  QStringLiteral("sms_mess"),
                                QStringLiteral("zy_cmdata"),   QStringLiteral("zy_xfclienthis"),
                                QStringLiteral("zy_cleanyy"),  QStringLiteral("zy_lzqq")};

struct Recorded
{
    QString sql;
    QVariantList binds;
};

// The distinct statements a connection runs, with the values of their first run.
class StatementRecorder
{
public:
    void watch(ClubDb &db)
    {
        db.setStatementObserver([this](const QString &sql, const QVariantList &binds) {
            if (!m_seen.contains(sql)) {
                m_seen.insert(sql);
                m_statements.append({sql, binds});
            }
        });
    }
    const QList<Recorded> &statements() const { return m_statements; }

private:
    QSet<QString> m_seen;
    QList<Recorded> m_statements;
};

// The history tables a statement names, by the name or the alias its plan shows.
QHash<QString, QString> historyNames(const QString &sql)
{
    QHash<QString, QString> names;
    static const QRegularExpression table(QStringLiteral("\\b(zy_\\w+|sms_\\w+)(?:\\s+(?:as\\s+)?(\\w+))?"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QStringList keywords{QStringLiteral("where"), QStringLiteral("set"),   QStringLiteral("order"),
                                      QStringLiteral("group"), QStringLiteral("left"),  QStringLiteral("join"),
                                      QStringLiteral("on"),    QStringLiteral("limit"), QStringLiteral("values"),
                                      QStringLiteral("select"), QStringLiteral("inner")};
    for (auto it = table.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1).toLower();
        if (!HistoryTables.contains(name))
            continue;
        names.insert(name, name);
        const QString alias = m.captured(2).toLower();
        if (!alias.isEmpty() && !keywords.contains(alias))
            names.insert(alias, name);
    }
    return names;
}

// Statements that read rows; an insert of values reads none, transaction control and settings
// none of the club's.
bool readsRows(const QString &sql)
{
    static const QRegularExpression head(QStringLiteral("^\\s*(select|update|delete|insert\\s+into\\s+\\w+\\s*(\\([^)]*\\))?\\s*select)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return head.match(sql).hasMatch();
}

// Rows of each history table, by name.
QHash<QString, qint64> historyRows(ClubDb &db)
{
    QHash<QString, qint64> rows;
    for (const QString &table : HistoryTables)
        rows.insert(table, db.GetSqlValue(QStringLiteral("select count(*) from ") + table).toLongLong());
    return rows;
}

// The ranges of an index that MariaDB weighed for the statement it planned last (in its optimizer
// trace) and that hold most of a history table: a "<>" on the column an index leads with is the
// two ranges either side of the value. Even when another index is chosen, weighing them reads
// their index pages at every run.
QStringList weighedWholeRanges(ClubDb &db, const QHash<QString, QString> &names, const QHash<QString, qint64> &tableRows)
{
    QStringList found;
    const QString trace = db.GetSqlValue(QStringLiteral("select trace from information_schema.optimizer_trace"));
    std::function<void(const QJsonValue &, const QString &)> walk = [&](const QJsonValue &v, const QString &table) {
        if (v.isArray()) {
            for (const QJsonValue &e : v.toArray())
                walk(e, table);
            return;
        }
        if (!v.isObject())
            return;
        const QJsonObject o = v.toObject();
        const QString here = o.contains(QLatin1String("table")) ? o.value(QLatin1String("table")).toString().toLower() : table;
        if (o.contains(QLatin1String("range_scan_alternatives")) && names.contains(here)) {
            const qint64 held = tableRows.value(names.value(here));
            for (const QJsonValue &a : o.value(QLatin1String("range_scan_alternatives")).toArray()) {
                // "(v) <= (col) <= (v)" is one value, weighed by two probes of the index; an open
                // range such as "(v) < (col)" is weighed by reading through it
                QStringList ranges;
                for (const QJsonValue &r : a.toObject().value(QLatin1String("ranges")).toArray())
                    ranges.append(r.toString());
                const bool open = ranges.join(QLatin1Char(' ')).contains(QRegularExpression(QStringLiteral("\\) < \\(")));
                const qint64 rows = a.toObject().value(QLatin1String("rows")).toInteger();
                if (open && rows * 4 > held)
                    found.append(QStringLiteral("%1 weighs index %2 over %3 of %4 rows: %5")
                                     .arg(here, a.toObject().value(QLatin1String("index")).toString())
                                     .arg(rows)
                                     .arg(held)
                                     .arg(ranges.join(QStringLiteral(", "))));
            }
        }
        for (const QJsonValue &child : o)
            walk(child, here);
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trace.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {QStringLiteral("no readable optimizer trace: ") + error.errorString()};
    walk(document.object(), QString());
    return found;
}

// The parts of a plan that read a history table whole; empty when every one is searched.
// tableRows: the rows of each history table when the database holds history and statistics,
// empty for the fresh schema.
QStringList fullScans(ClubDb &db, const Recorded &s, const QHash<QString, QString> &names,
                      const QHash<QString, qint64> &tableRows)
{
    QStringList found;
    if (db.engine() == Engine::SQLite) {
        // "SCAN t" (also "SCAN t USING [COVERING] INDEX i", which walks the whole index) reads
        // every row; "SEARCH t USING ..." reads those the index finds
        static const QRegularExpression scan(QStringLiteral("^SCAN (\\w+)"));
        for (const QVariantList &row : db.rows(QStringLiteral("explain query plan ") + s.sql, s.binds)) {
            const QString detail = row.last().toString();
            const auto m = scan.match(detail);
            if (m.hasMatch() && names.contains(m.captured(1).toLower()))
                found.append(detail);
        }
        return found;
    }
    const auto rows = db.rows(QStringLiteral("explain ") + s.sql, s.binds);
    for (const QVariantList &row : rows) {
        // id, select_type, table, type, possible_keys, key, key_len, ref, rows, Extra
        const QString alias = row.value(2).toString().toLower();
        if (!names.contains(alias))
            continue;
        const QString type = row.value(3).toString();
        const bool whole = type == QLatin1String("ALL") || type == QLatin1String("index");
        if (tableRows.isEmpty()) {
            // MariaDB plans an empty table as "ALL" even where an index would serve, so what
            // fails there is a whole read that no index could have spared
            if (whole && row.value(4).toString().isEmpty())
                found.append(QStringLiteral("%1 %2 (no possible key)").arg(alias, type));
            continue;
        }
        // With history and statistics the plan is the one the club gets: a whole read fails,
        // and so does a chosen range that holds most of the history.
        const qint64 estimate = row.value(8).toLongLong();
        const qint64 held = tableRows.value(names.value(alias));
        if (whole || estimate * 4 > held)
            found.append(QStringLiteral("%1 %2 key %3, %4 of %5 rows")
                             .arg(alias, type, row.value(5).toString())
                             .arg(estimate)
                             .arg(held));
    }
    if (!tableRows.isEmpty())
        found += weighedWholeRanges(db, names, tableRows);
    return found;
}

// The statistics of a grown club, taken whole: SQLite's "pragma optimize" runs ANALYZE on the
// tables that grew (the programs sample a few hundred rows of each index, an ANALYZE of
// another tool reads them all), MariaDB keeps its own.
void analyse(ClubDb &db)
{
    if (db.engine() == Engine::SQLite) {
        db.ExecSql(QStringLiteral("pragma analysis_limit=0"));
        db.ExecSql(QStringLiteral("analyze"));
        return;
    }
    QStringList tables;
    db.FillStringList(tables, QStringLiteral("select table_name from information_schema.tables"
                                             " where table_schema = database() and table_type = ?"),
                      {QStringLiteral("BASE TABLE")});
    for (const QString &table : tables)
        db.rows(QStringLiteral("analyze table ") + table);
    // what the planner weighed, for weighedWholeRanges, whole
    db.ExecSql(QStringLiteral("set optimizer_trace = 'enabled=on'"));
    db.ExecSql(QStringLiteral("set optimizer_trace_max_mem_size = ?"), {16 * 1024 * 1024});
}

} // namespace

class TestStatementPlans : public QObject
{
    Q_OBJECT

private:
    // One board request and a word of the answer that shows it went the whole way.
    void play(HubFixture &f, const QByteArray &datagram, const QString &expected)
    {
        const QString answer = shown(f.request(datagram));
        // not refused with the code's error reply, nor left unanswered
        QVERIFY2(!answer.contains(QStringLiteral("号错误")) && answer != QLatin1String("(none)") && answer != QLatin1String("(not handled)"),
                 qPrintable(QString::fromLatin1(datagram) + QStringLiteral(" -> ") + answer));
        QVERIFY2(answer.contains(expected), qPrintable(QString::fromLatin1(datagram) + QStringLiteral(" -> ") + answer));
        m_codes.insert(datagram.split('#').value(2));
    }

    // A floor's evening: a room opened, technicians sent by rotation and by name, clocks started,
    // added and ended, calls, goods, tips, queries of every kind, a checkout, the cleaning; the
    // ticks in between. Under 定位牌 and with the rotation queued for the front desk the same
    // requests take the counts of jslzcount and the queue of rotation requests.
    void playEvening(StatementRecorder &recorder, const QString &rule, const QString &autoRotation)
    {
        HubFixture f({QStringLiteral("autocj=1"), QStringLiteral("autolp=1"), QStringLiteral("fjz=1"),
                      QStringLiteral("fmp=1"), QStringLiteral("fcz1=1"), QStringLiteral("fcz2=1"),
                      QStringLiteral("fautoxb=1"), QStringLiteral("ftqxd=120")});
        QVERIFY(f.started);
        f.t.db().ExecSql(QStringLiteral("update zy_dm set flzgz = ?, fautolz = ?"), {rule, autoRotation});
        f.hub.reset();
        // the options are read at start: a collector that starts afresh on them
        f.hub = std::make_unique<Collector>(f.t.clock(), f.prompter, f.log, [&] {
            CollectorPorts ports;
            ports.listenAddress = QHostAddress::LocalHost;
            ports.listenPort = 0; // a free port: other tests run beside this one
            ports.boardPort = f.board.localPort();
            return ports;
        }());
        QVERIFY(f.hub->FormCreate(IniFile(f.iniPath)));
        recorder.watch(f.hub->db());
        const QDateTime evening(QDate(2026, 12, 12), QTime(19, 0, 0));
        f.setTime(evening);

        play(f, "601#3#12#0#", QStringLiteral("场内预约技师请直接下单"));
        play(f, "601#3#02#0#1000000801#5000000001#2#", QStringLiteral("开房成功"));
        play(f, "604#3#02#0#1000000801#5000000004#1#", QStringLiteral("开房成功"));
        play(f, "601#3#04#0#1000000801#1#0#001#", QStringLiteral("轮"));
        f.hub->Timer1Timer();
        play(f, "601#3#03#0#1000000801#12##002#", QStringLiteral("点钟成功"));
        play(f, "601#3#00#0#1000000012#", QStringLiteral("起钟成功"));
        play(f, "601#3#00#0#1000000011#", QStringLiteral("钟"));
        play(f, "601#3#11#0#1000000012#1#003#", QStringLiteral("加钟成功"));
        play(f, "601#3#13#0#1000000012#50#", QStringLiteral("输入成功"));
        play(f, "601#3#20#0#5#", QStringLiteral("呼叫服务成功"));
        play(f, "601#3#05#0#1000000801#2#102#", QStringLiteral("呼叫服务成功"));
        play(f, "601#3#06#0#1000000801##2#101#", QStringLiteral("下单成功"));
        play(f, "601#3#05#3#1000000801#", QStringLiteral("服务成功"));
        play(f, "604#3#04#0#1000000801#0#1#001#", QStringLiteral("轮"));
        play(f, "604#3#10#0#1000000021#", QStringLiteral("换技师"));
        for (char kind = '0'; kind <= '9'; ++kind)
            play(f, QByteArray("601#3#07#") + kind + "###", QStringLiteral(""));
        play(f, "601#3#21#0#1000000801#11#", QStringLiteral(""));
        play(f, "601#3#09#0#1000000801#13800138001#", QStringLiteral("验证码已发送"));
        // past the ends of the clocks: the reminders are due, the shifts over
        f.setTime(evening.addSecs(200 * 60));
        f.hub->Timer2Timer();
        f.hub->Timer1Timer();
        play(f, "601#3#01#0#1000000012#", QStringLiteral("下钟成功"));
        play(f, "601#3#01#0#1000000011#", QStringLiteral("钟"));
        // the cashier settles the bill, then the room is cleaned
        f.t.db().ExecSql(QStringLiteral("update zy_xfmain set fstate = ? where froomname = ?"),
                         {QStringLiteral("已结账"), QStringLiteral("101")});
        play(f, "601#3#08#0#1000000801#", QStringLiteral("清洁请求发送成功"));
        play(f, "601#3#08#1#1000000801#", QStringLiteral("清房成功"));
        f.hub->Timer2Timer();
        f.hub->Timer3Timer();
        m_evenings += 1;
    }

    // smsgate's refresh, its search on every box and its check before 新增发送; the bar's poll.
    void playDesks(StatementRecorder &recorder)
    {
        TestDb t;
        recorder.watch(t.db());
        const QDate today(2026, 12, 12);
        MessageQueue queue(t.db(), QDateTime(today, QTime(12, 0)));
        queue.loadNumbersWith(QStringLiteral("周末八折"));
        for (const QString &state : {QStringLiteral("全部"), QStringLiteral("等待发送")}) {
            const QueueRange range{today.addDays(-1), today, state};
            t.db().rows(queuesql::view(t.db().dialect(), range));
            t.db().rows(queuesql::count(t.db().dialect(), QStringLiteral("已发送"), range));
        }
        const QueueRange all{today.addDays(-7), today, {}};
        const QString box = QStringLiteral("x");
        for (const SearchBoxes &boxes : {SearchBoxes{}, SearchBoxes{box, {}, {}, {}}, SearchBoxes{{}, box, {}, {}},
                                         SearchBoxes{{}, {}, box, {}}, SearchBoxes{{}, {}, {}, box}})
            t.db().rows(queuesql::search(t.db().dialect(), boxes, all));

        MemoryLog log;
        const ManualClock clock(QDateTime(today, QTime(12, 0)));
        for (const BarSettings &settings : {BarSettings{}, BarSettings{QStringLiteral("1"), QStringLiteral("1")}}) {
            BarCounter counter(t.db(), clock, settings, std::make_unique<RecordingVoice>(), log);
            counter.tick();
        }
    }

private slots:
    void everyStatementOnTheHistoryFindsItsRowsThroughAnIndex()
    {
        CLUB_REQUIRE_ENGINE();
        StatementRecorder recorder;
        playEvening(recorder, QStringLiteral("大轮牌"), QStringLiteral("是"));
        playEvening(recorder, QStringLiteral("定位牌"), QStringLiteral("否"));
        playDesks(recorder);
        // every command code was carried out, not refused before its statements
        const QSet<QByteArray> codes{"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "20", "21"};
        QCOMPARE(m_codes, codes);
        QCOMPARE(m_evenings, 2);

        // the plans of a fresh club, never analysed: they must not lean on statistics
        TestDb empty(false);
        if (empty.engine() == Engine::SQLite) {
            if (empty.db().GetSqlValue(QStringLiteral("select count(*) from sqlite_master where name = 'sqlite_stat1'")) != QLatin1String("0"))
                QCOMPARE(empty.db().GetSqlValue(QStringLiteral("select count(*) from sqlite_stat1")), QStringLiteral("0"));
        }
        // the plans of a club a year old: its statistics taken over the settled history (by
        // night, when every request is confirmed and announced, every bill settled), then the
        // day's open work
        TestDb aged(true);
        const QDateTime now(QDate(2026, 12, 12), QTime(19, 0, 0));
        agedclub::HistorySize year;
        year.bills = 900;
        year.days = 365;
        agedclub::addHistory(aged.db(), year, now);
        analyse(aged.db());
        agedclub::openToday(aged.db(), now);
        const QHash<QString, qint64> agedRows = historyRows(aged.db());
        QVERIFY2(agedRows.value(QStringLiteral("zy_jshuiyy")) >= 3000, qPrintable(QString::number(agedRows.value(QStringLiteral("zy_jshuiyy")))));

        int planned = 0;
        QStringList failures;
        for (const Recorded &s : recorder.statements()) {
            const auto names = historyNames(s.sql);
            if (names.isEmpty() || !readsRows(s.sql))
                continue;
            ++planned;
            for (const auto &[club, rows] : {std::pair<TestDb *, QHash<QString, qint64>>{&empty, {}}, {&aged, agedRows}}) {
                const QStringList scans = fullScans(club->db(), s, names, rows);
                if (!scans.isEmpty())
                    failures.append(s.sql + (rows.isEmpty() ? QStringLiteral("\n  fresh:") : QStringLiteral("\n  aged:"))
                                    + QStringLiteral("\n    ") + scans.join(QStringLiteral("\n    ")));
            }
        }
        // each on its own line: a message of the test is cut after a kilobyte
        for (const QString &failure : failures)
            qWarning().noquote() << "read whole:" << failure;
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 statements read a history table whole").arg(failures.size())));
        // the road, the ticks and the desks read the history in many ways
        QVERIFY2(planned >= 50, qPrintable(QString::number(planned)));
    }

private:
    QSet<QByteArray> m_codes;
    int m_evenings = 0;
};

QTEST_MAIN(TestStatementPlans)
#include "tst_statementplans.moc"
