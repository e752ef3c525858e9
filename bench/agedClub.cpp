/*
 * Grows a test club database. addFloor adds rooms with their cards, technicians with their skills
 * and waiters in one transaction; addHistory fills the bills and every table around them with bulk
 * insert-selects; openToday writes a few bills, requests and messages of the current hour.
 * addHistory builds helper tables numbered from 0, so that generated row i picks its room, staff,
 * item or goods as i modulo their count, and drops them at the end. Bulk writes each statement for
 * SQLite or MariaDB, and addHistory leaves zy_maxxfd at its last bill number, which openToday
 * continues from.
 */
#include "agedClub.h"

#include "clubDb.h"
#include "clubWords.h"
#include "queueStates.h"

#include <QElapsedTimer>
#include <QStringList>

namespace agedclub {

namespace {

const QString Settled = QStringLiteral("已结账");
const QString Unpaid = QStringLiteral("未结账");
using queuestate::Announced;
using queuestate::Confirmed;
using queuestate::Unconfirmed;
// References to the clubword strings, used as states in the generated rows.
const QString &Ended = clubword::LineEnded;
const QString &Consumed = clubword::Consumed;

// The new rooms: floor 1 104-114, floor 2 204-214 (tea seat), floor 3 301-312; boards 607-640.
struct NewRoom
{
    QString name;
    QString board;
    QString floor;
};

// Boards are numbered in the order the rooms are made: 104 gets 607, 114 gets 617, 204 gets 618
// and 312 ends with 640, 11 + 11 + 12 = 34 rooms in all.
QList<NewRoom> newRooms()
{
    QList<NewRoom> rooms;
    int board = 607;
    // The lambda captures board by reference, so the numbering carries on from one floor to the
    // next.
    auto floor = [&](int level, int first, int last) {
        for (int n = first; n <= last; ++n, ++board)
            rooms.append({QString::number(level * 100 + n), QString::number(board), QString::number(level)});
    };
    floor(1, 4, 14);
    floor(2, 4, 14);
    floor(3, 1, 12);
    return rooms;
}

// The new technicians 31-60: both sexes, every shift, three groups.
constexpr int FirstTechnician = 31;
// Technician ids are therefore 31 to 60.
constexpr int NewTechnicians = 30;

// The parts of a bulk statement that the engines spell differently. Every time is an offset in
// seconds from the start of the history, kept in the one-row table bench_base.
struct Bulk
{
    ClubDb &db;
    bool sqlite;

    QString cat(const QStringList &parts) const
    {
        // SQLite joins strings with ||, MariaDB with concat(); each gives one parenthesised
        // expression to put into a statement.
        return sqlite ? QStringLiteral("(") + parts.join(QStringLiteral(" || ")) + QStringLiteral(")")
                      : QStringLiteral("concat(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    QString idiv(const QString &a, const QString &b) const
    {
        // Integer division in both engines: SQLite's / truncates on integers, MariaDB needs div.
        return sqlite ? QStringLiteral("((%1) / (%2))").arg(a, b) : QStringLiteral("((%1) div (%2))").arg(a, b);
    }
    // the time `seconds` after the start of the history
    QString at(const QString &seconds) const
    {
        // The expression names b.t, so every statement that uses it must join bench_base as b.
        return sqlite ? QStringLiteral("datetime(b.t, '+' || (%1) || ' seconds')").arg(seconds)
                      : QStringLiteral("(b.t + interval (%1) second)").arg(seconds);
    }
    QString text(const QString &number) const
    {
        return sqlite ? QStringLiteral("cast(%1 as text)").arg(number) : QStringLiteral("cast(%1 as char)").arg(number);
    }
    void exec(const QString &sql, const QVariantList &binds = {}) const { db.ExecSql(sql, binds); }
    // Runs an insert whose select ends with the range "x >= ? and x < ?" for [first, end), a
    // slice at a time: each statement ends well within the server's read time-out and keeps
    // its undo small. MariaDB joins in the written order, the numbers driving: left to itself
    // it may read the small tables first and the numbers once for each of their rows.
    void fill(QString sql, const QVariantList &binds, qint64 first, qint64 end) const
    {
        // The first " select " (8 characters with its spaces) becomes " select straight_join ", so
        // the statement must hold that word once, before any other select.
        if (!sqlite)
            sql.replace(sql.indexOf(QLatin1String(" select ")), 8, QStringLiteral(" select straight_join "));
        constexpr qint64 Slice = 50000;
        // The slice's bounds are appended after the statement's own binds, so its range
        // placeholders must be its last two. With first 0 and end 120000 the statement runs for
        // [0, 50000), [50000, 100000) and [100000, 120000).
        for (qint64 from = first; from < end; from += Slice)
            db.ExecSql(sql, binds + QVariantList{from, std::min(end, from + Slice)});
    }
};

int count(ClubDb &db, const QString &table)
{
    return db.GetSqlValue(QStringLiteral("select count(*) from ") + table).toInt();
}

} // namespace

QStringList benchRooms()
{
    // In the order of newRooms, floor by floor.
    QStringList names;
    for (const NewRoom &r : newRooms())
        names << r.name;
    return names;
}

QStringList benchTechnicians()
{
    QStringList ids;
    for (int n = 0; n < NewTechnicians; ++n)
        ids << QString::number(FirstTechnician + n);
    return ids;
}

void addFloor(ClubDb &db, const QDateTime &now)
{
    // Every insert of the floor is committed together at the end of the function.
    Transaction unit(db);
    // Room cards take the two-digit numbers 07 to 40, one for each of the 34 rooms.
    int card = 7;
    for (const NewRoom &r : newRooms()) {
        // fip ends in the board number less 590, from 17 for board 607 to 50 for board 640.
        db.ExecSql(QStringLiteral("insert into zy_room (froomname, fh, fip, flc, fstate, ffzstate) values (?, ?, ?, ?, ?, ?)"),
                   {r.name, r.board, QStringLiteral("127.0.0.%1").arg(r.board.toInt() - 590), r.floor, QStringLiteral("空闲"),
                    QString()});
        db.ExecSql(QStringLiteral("insert into zy_cardset (fcardid) values (?)"), {QStringLiteral("50000000%1").arg(card++, 2, 10, QLatin1Char('0'))});
        // Only the 11 rooms of floor 2 get the 茶位费 charge.
        if (r.floor == QLatin1String("2"))
            db.ExecSql(QStringLiteral("insert into zy_roomxf (froomname, fspname) values (?, ?)"), {r.name, QStringLiteral("茶位费")});
    }
    const QStringList shifts{QStringLiteral("早班"), QStringLiteral("中班"), QStringLiteral("晚班"), QStringLiteral("固定班")};
    const QStringList groups{QStringLiteral("A组"), QStringLiteral("B组"), QStringLiteral("C组")};
    const QStringList surnames{QStringLiteral("黄"), QStringLiteral("周"), QStringLiteral("吴"), QStringLiteral("徐"), QStringLiteral("孙"),
                               QStringLiteral("胡"), QStringLiteral("朱"), QStringLiteral("高"), QStringLiteral("林"), QStringLiteral("何")};
    const QStringList given{QStringLiteral("丽"), QStringLiteral("军"), QStringLiteral("静"), QStringLiteral("勇"), QStringLiteral("燕"),
                            QStringLiteral("杰")};
    const QDateTime morning(now.date(), QTime(10, 0));
    for (int n = 0; n < NewTechnicians; ++n) {
        const QString id = QString::number(FirstTechnician + n);
        // Each technician starts one second after the one before, from 10:00:07, and fxh runs from
        // 7 in the same order, so no two share a start or a place.
        const QString time = morning.addSecs(7 + n).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Every field rotates with n: the surname is n % 10, the given name n % 6, even n are
        // women, the shift is n % 4 and the group n % 3. For n = 5 the id is 36, the card
        // 1000000036, surname 5 with given name 5, a man on 中班 in C组.
        db.ExecSql(QStringLiteral("insert into zy_yg (fygid, fygname, fgkh, fdept, fxb, fbc, fdb, fstate, fsdtime, flztime, fxh, flzcount, fjl, fzw, fyy)"
                                  " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, '')"),
                   {id, QString(surnames.at(n % surnames.size()) + given.at(n % given.size())), QString(QStringLiteral("10000000") + id),
                    QStringLiteral("技师"), n % 2 == 0 ? QStringLiteral("女") : QStringLiteral("男"), shifts.at(n % shifts.size()),
                    QStringLiteral("上班"), QStringLiteral("空闲"), time, time, 7 + n, groups.at(n % groups.size())});
        QStringList items{QStringLiteral("足疗"), QStringLiteral("全身按摩")};
        // Three skills each: every third technician (n % 3 == 0) does 采耳, the others 精油开背.
        items << (n % 3 == 0 ? QStringLiteral("采耳") : QStringLiteral("精油开背"));
        for (const QString &item : items)
            db.ExecSql(QStringLiteral("insert into zy_jssdtype (fygid, fksdtype) values (?, ?)"), {id, item});
    }
    // Four waiters, 805 to 808, each with a login row whose card is "1000000" and the id,
    // 1000000805 for the first.
    for (int n = 805; n <= 808; ++n) {
        const QString id = QString::number(n);
        db.ExecSql(QStringLiteral("insert into zy_yg (fygid, fygname, fgkh, fdept, fxb, fbc, fdb, fstate, fxh, flzcount, fjl, fzw, fyy)"
                                  " values (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, '')"),
                   {id, QString(surnames.at(n % surnames.size()) + QStringLiteral("敏")), QString(QStringLiteral("1000000") + id), QStringLiteral("服务员"),
                    QStringLiteral("女"), shifts.at(n % shifts.size()), QStringLiteral("上班"), QStringLiteral("空闲"), QStringLiteral("楼面")});
        db.ExecSql(QStringLiteral("insert into zy_login (fgkh, fuser) values (?, ?)"), {QString(QStringLiteral("1000000") + id), id});
    }
    unit.commit();
}

QString addHistory(ClubDb &db, const HistorySize &size, const QDateTime &now)
{
    // One Bulk serves every statement below, so a single engine test chooses all the syntax.
    const Bulk q{db, db.engine() == Engine::SQLite};
    QStringList log;
    QElapsedTimer clock;
    clock.start();
    auto step = [&](const QString &table) {
        // Each line gives the table padded to 16 characters, its row count and the seconds since
        // the previous step, which restart() also resets.
        log << QStringLiteral("  %1 %2 rows (%3 s)").arg(table, -16).arg(count(db, table)).arg(clock.restart() / 1000.0, 0, 'f', 1);
    };

    // the keys of a table's rows, as the range [first, end)
    auto keys = [&](const QString &table) {
        const QList<QVariantList> r = db.rows(QStringLiteral("select min(fid), max(fid) from ") + table);
        // The end is one past the largest fid, so the pair reads as a half-open range for fill.
        return std::pair<qint64, qint64>(r.value(0).value(0).toLongLong(), r.value(0).value(1).toLongLong() + 1);
    };
    // members: a hundredth of the bills, each with a phone the text messages go to
    const int members = size.members();
    const int totalBills = size.bills + size.archivedBills();
    // bench_seq needs a number for each row of the largest fill among bills, bar requests,
    // messages, journal rows and members.
    const int largest = std::max({totalBills, size.barRequests(), size.messages(), size.journalRows(), members}) + 1;

    // helper tables: numbers, the history's start, and the rooms, staff, items and goods numbered from 0
    for (const char *t : {"bench_k", "bench_seq", "bench_base", "bench_room", "bench_tech", "bench_staff", "bench_item",
                          "bench_goods", "bench_phone"})
        db.ExecSql(QStringLiteral("drop table if exists %1").arg(QLatin1String(t)));
    q.exec(QStringLiteral("create table bench_k (i integer primary key)"));
    if (!q.sqlite)
        q.exec(QStringLiteral("set session max_recursive_iterations = ?"), {2100});
    // bench_k holds 0 to 1999.
    q.exec(QStringLiteral("insert into bench_k (i) with recursive n(i) as (select 0 union all select i + 1 from n where i < 1999) select i from n"));
    q.exec(QStringLiteral("create table bench_seq (i integer primary key)"));
    // a * 1000 + c with c below 1000 gives each number from 0 up to just under largest once, at
    // most two million of them; a = 3, c = 42 gives 3042.
    q.exec(QStringLiteral("insert into bench_seq (i) select a.i * 1000 + c.i from bench_k a cross join bench_k c"
                          " where c.i < 1000 and a.i * 1000 + c.i < ?"),
           {largest});
    q.exec(q.sqlite ? QStringLiteral("create table bench_base (t text)") : QStringLiteral("create table bench_base (t datetime)"));
    // The history starts at midnight, size.days days before today.
    const QDateTime start(now.date().addDays(-size.days), QTime(0, 0));
    q.exec(QStringLiteral("insert into bench_base (t) values (?)"), {start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    auto numbered = [&](const char *table, const QString &select) {
        // k numbers the rows from 0 in fid order, and the index on k serves the joins r.k = s.i %
        // count below.
        q.exec(QStringLiteral("create table %1 as select row_number() over (order by fid) - 1 as k, %2").arg(QLatin1String(table), select));
        q.exec(QStringLiteral("create index %1_k on %1 (k)").arg(QLatin1String(table)));
    };
    numbered("bench_room", QStringLiteral("froomname, fh, fip from zy_room"));
    numbered("bench_tech", QStringLiteral("fygid, fygname, fgkh, fxb from zy_yg where fdept = '技师'"));
    numbered("bench_staff", QStringLiteral("fygid, fygname, fgkh from zy_yg where fdept = '服务员'"));
    // fjzjg falls back to fjg, so an added clock always has a price.
    numbered("bench_item", QStringLiteral("fspid, fspname, fjg, fdzjg, coalesce(fjzjg, fjg) as fjzjg from zy_sp where ffjfw = '否'"));
    // The tea seat is left out here because each bill gets its own tea-seat line.
    numbered("bench_goods", QStringLiteral("fspid, fspname, fjg from zy_spxf where fspname <> '茶位费'"));
    const int rooms = count(db, QStringLiteral("bench_room"));
    const int techs = count(db, QStringLiteral("bench_tech"));
    const int staff = count(db, QStringLiteral("bench_staff"));
    const int items = count(db, QStringLiteral("bench_item"));
    const int goods = count(db, QStringLiteral("bench_goods"));

    // Member i gets number 890000 + i, the name 会员 and i, a card type by i % 3 and a balance of i
    // % 1000: member 4 has a 银卡 and 4 in balance.
    q.fill(QStringLiteral("insert into zy_hyxx (fhyid, fhyname, fhytype, fphone, fcardid, fpwd, fye, fhybid, fnote) select %1, %2,"
                          " case s.i % 3 when 0 then '金卡' when 1 then '银卡' else '储值卡' end, %3, %4, '123456', s.i % 1000, '', ''"
                          " from bench_seq s where s.i >= ? and s.i < ?")
               .arg(q.text(QStringLiteral("890000 + s.i")), q.cat({QStringLiteral("'会员'"), q.text(QStringLiteral("s.i"))}),
                    q.text(QStringLiteral("13000000000 + s.i * 7")), q.text(QStringLiteral("9100000000 + s.i"))),
           {}, 0, members);
    step(QStringLiteral("zy_hyxx"));
    // Numbered only after the members exist, since its rows are their phones.
    numbered("bench_phone", QStringLiteral("fphone, fhyname from zy_hyxx"));
    const int phones = count(db, QStringLiteral("bench_phone"));

    // Bill i of all the history's bills opens on day i * days / bills between 11:00 and 01:00.
    auto billTime = [&](const QString &bill, int extraSeconds) {
        return q.at(QStringLiteral("%1 * 86400 + 39600 + (%2 * 7919) % 50400 + %3")
                        .arg(q.idiv(QStringLiteral("%1 * %2").arg(bill).arg(size.days), QString::number(totalBills)), bill)
                        .arg(extraSeconds));
    };
    // Bill 0 is number 1001, so the last of totalBills is 1000 + totalBills.
    const QString billNo = q.text(QStringLiteral("1001 + s.i"));

    // Bill i takes room i % rooms and waiter i % staff, one of 40 payer cards and 1 to 4 people;
    // every bill is settled.
    q.fill(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fdatetime, fkduser, ffkh, frs, fstate)"
                          " select %1, r.froomname, %2, st.fygid, %3, %4, ? from bench_seq s cross join bench_base b"
                          " join bench_room r on r.k = s.i % ? join bench_staff st on st.k = s.i % ? where s.i >= ? and s.i < ?")
               .arg(billNo, billTime(QStringLiteral("s.i"), 0), q.text(QStringLiteral("5000000001 + s.i % 40")),
                    q.text(QStringLiteral("1 + s.i % 4"))),
           {Settled, rooms, staff}, 0, totalBills);
    // The counter is left at the last bill number, so openToday's next bill follows it.
    db.ExecSql(QStringLiteral("update zy_maxxfd set fmaxxfdid = ?"), {1000 + totalBills});
    step(QStringLiteral("zy_xfmain"));

    // Five lines a bill: a rotation line, a named technician's line, goods, an opening line
    // (the tea seat), and an added clock, a tip or a CALL钟 line. The oldest quarter of the bills
    // has its lines in the archive zy_xfclienthis.
    const QString columns = QStringLiteral(
        "(fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fcount, fxfje, ftotal, fld, fsdstate, fsex, fdatetime, fedatetime,"
        " fddtime, fxdid, ftxygid, fstate, fnote, fxfnote, fcz, fcz1, fcz2)");
    // Service lines start 10 minutes after their bill opens and end an hour later.
    const QString start0 = billTime(QStringLiteral("s.i"), 600), end0 = billTime(QStringLiteral("s.i"), 600 + 3600);
    auto lines = [&](const QString &table, int firstBill, int bills) {
        const QString from = QStringLiteral(" from bench_seq s cross join bench_base b join bench_room r on r.k = s.i % ?"
                                            " join bench_staff st on st.k = s.i % ?");
        const QString where = QStringLiteral(" where s.i >= ? and s.i < ?");
        // the bound values in the statements' order: the select list's, the rooms and staff of `from`, the joins', `where`
        auto binds = [&](const QVariantList &selected, const QVariantList &joined) {
            // Placeholders appear in the statement text in this order, and fill appends the where
            // range after them.
            return selected + QVariantList{rooms, staff} + joined;
        };
        // rotation line, ended
        q.fill(QStringLiteral("insert into %1 %2 select %3, r.froomname, t.fygid, t.fygname, i.fspid, i.fspname, i.fjg, 1, i.fjg, i.fjg,"
                              " '轮单', ?, t.fxb, %4, %5, %4, st.fygid, '', ?, null, null, '是', '是', '否'%6"
                              " join bench_tech t on t.k = (s.i * 3) % ? join bench_item i on i.k = s.i % ?%7")
                   .arg(table, columns, billNo, start0, end0, from, where),
               binds({Ended, Consumed}, {techs, items}), firstBill, firstBill + bills);
        // named technician (点钟), ended
        q.fill(QStringLiteral("insert into %1 %2 select %3, r.froomname, t.fygid, t.fygname, i.fspid, i.fspname, i.fdzjg, 1, i.fdzjg, i.fdzjg,"
                              " '点单', ?, t.fxb, %4, %5, %4, st.fygid, '', ?, null, '', '是', '是', '否'%6"
                              " join bench_tech t on t.k = (s.i * 7 + 1) % ? join bench_item i on i.k = (s.i + 1) % ?%7")
                   .arg(table, columns, billNo, start0, end0, from, where),
               binds({Ended, Consumed}, {techs, items}), firstBill, firstBill + bills);
        // goods
        q.fill(QStringLiteral("insert into %1 %2 select %3, r.froomname, '', null, g.fspid, g.fspname, g.fjg, 1 + s.i % 3, g.fjg * (1 + s.i % 3),"
                              " g.fjg * (1 + s.i % 3), '点单', '', null, %4, %4, %4, st.fygid, '', ?, null, null, '否', '否', '否'%5"
                              " join bench_goods g on g.k = s.i % ?%6")
                   .arg(table, columns, billNo, billTime(QStringLiteral("s.i"), 900), from, where),
               binds({Consumed}, {goods}), firstBill, firstBill + bills);
        // the opening line: the tea seat
        q.fill(QStringLiteral("insert into %1 %2 select %3, r.froomname, '', null, '107', '茶位费', 20, 1, 20, 20, null, null, null, %4, null, null,"
                              " null, null, ?, null, null, '否', '否', '否'%5%6")
                   .arg(table, columns, billNo, billTime(QStringLiteral("s.i"), 0), from, where),
               binds({Consumed}, {}), firstBill, firstBill + bills);
        // an added clock (half the bills), a tip or a CALL钟
        q.fill(QStringLiteral("insert into %1 %2 select %3, r.froomname, t.fygid, t.fygname,"
                              " case s.i % 3 when 1 then '0' else i.fspid end, case s.i % 3 when 1 then '小费' else i.fspname end,"
                              " case s.i % 3 when 0 then i.fjzjg when 1 then 20 else i.fdzjg end, 1,"
                              " case s.i % 3 when 0 then i.fjzjg when 1 then 20 else i.fdzjg end,"
                              " case s.i % 3 when 0 then i.fjzjg when 1 then 20 else i.fdzjg end,"
                              " case s.i % 3 when 0 then '加点' when 1 then '点单' else 'CALL钟' end,"
                              " case s.i % 3 when 1 then null else ? end, t.fxb, %4, %5, %4, t.fygid, t.fygid, ?,"
                              " case s.i % 3 when 0 then '加点' else null end, null, '是', '是', '否'%6"
                              " join bench_tech t on t.k = (s.i * 3) % ? join bench_item i on i.k = s.i % ?%7")
                   .arg(table, columns, billNo, end0, billTime(QStringLiteral("s.i"), 600 + 3600 + 1800), from, where),
               binds({Ended, Consumed}, {techs, items}), firstBill, firstBill + bills);
    };
    // The archive takes bills 0 to archivedBills - 1 and the live table the next size.bills, so
    // the newest bills stay in zy_xfclient.
    lines(QStringLiteral("zy_xfclienthis"), 0, size.archivedBills());
    step(QStringLiteral("zy_xfclienthis"));
    lines(QStringLiteral("zy_xfclient"), size.archivedBills(), size.bills);
    step(QStringLiteral("zy_xfclient"));

    // Bar requests, spread over the bills: goods, and one in ten a seat call or a called item.
    const int bar = size.barRequests();
    // Maps bar request i onto a bill evenly: with twice as many requests as bills, requests 0 and
    // 1 both fall on bill 0.
    const QString barBill = q.idiv(QStringLiteral("s.i * %1").arg(totalBills), QString::number(bar));
    // Every tenth request is a seat call with empty goods and count; the others read room, count
    // and goods. The room is the bill's, barBill % rooms, as in zy_xfmain; the request comes 20
    // minutes after the bill opens and ends 5 minutes later.
    q.fill(QStringLiteral("insert into zy_jshuiyy (froomname, fsender, fxdid, fshuiname, fcount, ftext, fdatetime, fstate, fpfstate, fedatetime, fuser)"
                          " select r.froomname, st.fygid, null, case when s.i % 10 = 0 then '' else g.fspname end,"
                          " case when s.i % 10 = 0 then '' else %1 end,"
                          " case when s.i % 10 = 0 then %2 else %3 end, %4, ?, ?, %5, st.fygid"
                          " from bench_seq s cross join bench_base b join bench_room r on r.k = (%6) % ? join bench_staff st on st.k = s.i % ?"
                          " join bench_goods g on g.k = s.i % ? where s.i >= ? and s.i < ?")
               .arg(q.text(QStringLiteral("1 + s.i % 3")),
                    q.cat({QStringLiteral("r.froomname"), QStringLiteral("'号房，第'"), q.text(QStringLiteral("1 + s.i % 6")),
                           QStringLiteral("'号座位需要服务'")}),
                    q.cat({QStringLiteral("r.froomname"), QStringLiteral("'号房，'"), q.text(QStringLiteral("1 + s.i % 3")),
                           QStringLiteral("'份'"), QStringLiteral("g.fspname")}),
                    billTime(barBill, 1200), billTime(barBill, 1500), barBill),
           {Confirmed, Announced, rooms, staff, goods}, 0, bar);
    step(QStringLiteral("zy_jshuiyy"));

    // Technician call texts, one for each line with a technician of the newer bills.
    q.fill(QStringLiteral("insert into zy_jsyy (froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate)"
                          " select c.froomname, c.fygid, c.fygname, c.fspname, %1, c.fddtime, ?, ? from zy_xfclient c"
                          " where c.fld = '轮单' and c.fid >= ? and c.fid < ?")
               .arg(q.cat({QStringLiteral("c.fygid"), QStringLiteral("'号 ,'"), QStringLiteral("c.fspname"), QStringLiteral("'，'"),
                           QStringLiteral("c.froomname"), QStringLiteral("'房轮单'")})),
           {Confirmed, Announced}, keys(QStringLiteral("zy_xfclient")).first, keys(QStringLiteral("zy_xfclient")).second);
    step(QStringLiteral("zy_jsyy"));

    // Text messages: checkout codes and the club's notices to its members, almost all sent.
    const int messages = size.messages();
    // Messages are spread over the days the way bills are, between 11:00 and 01:00.
    const QString messageTime = q.at(QStringLiteral("%1 + (s.i * 7919) % 50400 + 39600")
                                         .arg(q.idiv(QStringLiteral("s.i * %1").arg(size.days), QString::number(messages)) +
                                              QStringLiteral(" * 86400")));
    // The text rotates by i % 4; one message in 50 failed with fcount 4, the rest are sent with 0.
    // Member (13i) % phones receives it, and ftype is "1," and i.
    q.fill(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fdatetime, fstate, ftype, fadg, fcount)"
                          " select p.fhyname, p.fphone, case s.i % 4 when 0 then %1 when 1 then '尊敬的会员，本周二至周四足疗八折，欢迎光临。'"
                          " when 2 then '您的会员卡已充值，感谢您的支持。' else %2 end, %3,"
                          " case when s.i % 50 = 0 then ? else ? end, %4, case s.i % 2 when 0 then '411623' else '676766' end,"
                          " case when s.i % 50 = 0 then 4 else 0 end"
                          " from bench_seq s cross join bench_base b join bench_phone p on p.k = (s.i * 13) % ? where s.i >= ? and s.i < ?")
               .arg(q.cat({QStringLiteral("'您的结账验证码是'"), q.text(QStringLiteral("100000 + (s.i * 7919) % 900000")),
                           QStringLiteral("'，10分钟内有效'")}),
                    q.cat({QStringLiteral("'生日快乐！'"), QStringLiteral("p.fhyname"), QStringLiteral("'，本月到店赠送果盘一份。'")}),
                    messageTime, q.cat({QStringLiteral("'1,'"), q.text(QStringLiteral("s.i"))})),
           {QStringLiteral("发送失败"), QStringLiteral("已发送"), phones}, 0, messages);
    step(QStringLiteral("sms_mess"));

    // The exchange journal: the boards' requests of three years, answered.
    const int journal = size.journalRows();
    const QString journalBill = q.idiv(QStringLiteral("s.i * %1").arg(totalBills), QString::number(journal));
    // Each journal request carries the room's board, a code chosen by i % 6, the waiter's card and
    // i, each field closed by #.
    const QString datagram = q.cat({QStringLiteral("r.fh"), QStringLiteral("'#3#'"),
                                    QStringLiteral("case s.i % 6 when 0 then '12' when 1 then '20' when 2 then '05' when 3 then '06'"
                                                   " when 4 then '00' else '01' end"),
                                    QStringLiteral("'#0#'"), QStringLiteral("st.fgkh"), QStringLiteral("'#'"), q.text(QStringLiteral("s.i")),
                                    QStringLiteral("'#'")});
    // The answer is the request followed by a fixed reply, and the room is that of the journal
    // row's bill.
    q.fill(QStringLiteral("insert into zy_cmdata (fjscode, ffscode, fip, fdatetime, fstate)"
                          " select %1, %2, r.fip, %3, '发送成功'"
                          " from bench_seq s cross join bench_base b join bench_room r on r.k = (%4) % ? join bench_staff st on st.k = s.i % ?"
                          " where s.i >= ? and s.i < ?")
               .arg(datagram,
                    q.cat({datagram, QStringLiteral("'f1#10101010101010101010#成功　　　　　　　　　　　　　　　　　　　　　　　　#'")}),
                    billTime(journalBill, 1800), journalBill),
           {rooms, staff}, 0, journal);
    step(QStringLiteral("zy_cmdata"));

    // One cleaning a bill, asked for and done.
    q.fill(QStringLiteral("insert into zy_cleanyy (froomname, fsygid, fsygname, frygid, frygname, fbdatetime, fedatetime, ftext, fstate, fpfstate)"
                          " select r.froomname, st.fygid, st.fygname, st.fygid, st.fygname, %1, %2, %3, ?, ?"
                          " from bench_seq s cross join bench_base b join bench_room r on r.k = s.i % ? join bench_staff st on st.k = s.i % ?"
                          " where s.i >= ? and s.i < ?")
               .arg(billTime(QStringLiteral("s.i"), 9000), billTime(QStringLiteral("s.i"), 9600),
                    q.cat({QStringLiteral("'请到'"), QStringLiteral("r.froomname"), QStringLiteral("'房间清洁卫生'")})),
           {Confirmed, Announced, rooms, staff}, 0, totalBills);
    step(QStringLiteral("zy_cleanyy"));

    // Rotation requests queued for the front desk (one bill in three), all sent.
    const int queued = size.rotationRequests();
    // Request i belongs to bill 3i: its number 1001 + 3i, its room (3i) % rooms and its time are
    // all that bill's; even i ask for a woman, odd i for a man.
    q.fill(QStringLiteral("insert into zy_lzqq (froomname, fxfdid, fspid, fspname, fnvjs, fnanjs, fpnvjs, fpnanjs, fstate, fdatetime, fuser)"
                          " select r.froomname, %1, i.fspid, i.fspname, 1 - s.i % 2, s.i % 2, 1 - s.i % 2, s.i % 2, ?, %2, st.fygid"
                          " from bench_seq s cross join bench_base b join bench_room r on r.k = (s.i * 3) % ? join bench_staff st on st.k = s.i % ?"
                          " join bench_item i on i.k = s.i % ? where s.i >= ? and s.i < ?")
               .arg(q.text(QStringLiteral("1001 + s.i * 3")), billTime(QStringLiteral("s.i * 3"), 700)),
           {Confirmed, rooms, staff, items}, 0, queued);
    // One announcement for each queued request over the whole fid range, at the request's time.
    q.fill(QStringLiteral("insert into zy_lzqqyy (ftext, fdatetime, fpfstate) select %1, fdatetime, ? from zy_lzqq where fid >= ? and fid < ?")
               .arg(q.cat({QStringLiteral("froomname"), QStringLiteral("'房有轮钟请求'")})),
           {Announced}, keys(QStringLiteral("zy_lzqq")).first, keys(QStringLiteral("zy_lzqq")).second);
    step(QStringLiteral("zy_lzqq"));

    // Board commands sent long ago.
    q.fill(QStringLiteral("insert into zy_yycmd (fh, fcmd, fdatetime, flage) select r.fh, %1, %2, '是'"
                          " from bench_seq s cross join bench_base b join bench_room r on r.k = s.i % ? where s.i >= ? and s.i < ?")
               .arg(q.cat({QStringLiteral("r.fh"), QStringLiteral("'#31#1#11#'"), QStringLiteral("r.fh"), QStringLiteral("'#'")}),
                    billTime(QStringLiteral("s.i * 30"), 800)),
           {rooms}, 0, totalBills / 30);
    step(QStringLiteral("zy_yycmd"));

    // The helper tables go again, so nothing but club data is left.
    for (const char *t : {"bench_k", "bench_seq", "bench_base", "bench_room", "bench_tech", "bench_staff", "bench_item",
                          "bench_goods", "bench_phone"})
        db.ExecSql(QStringLiteral("drop table %1").arg(QLatin1String(t)));
    // Copies the write-ahead log into the database and truncates it, so the bulk inserts leave no
    // large log file beside it.
    if (q.sqlite)
        db.ExecSql(QStringLiteral("pragma wal_checkpoint(truncate)"));
    return log.join(QLatin1Char('\n'));
}

void openToday(ClubDb &db, const QDateTime &now)
{
    // A negative count lies in the future: ago(-40) is 40 minutes from now.
    auto ago = [&](int minutes) { return now.addSecs(-60 * minutes).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    Transaction unit(db);
    // The three bills take the numbers after the counter's last one, and the counter moves on by 3
    // in the same transaction.
    const int last = db.GetSqlValue(QStringLiteral("select fmaxxfdid from zy_maxxfd")).toInt();
    const QString bill101 = QString::number(last + 1), bill102 = QString::number(last + 2), bill201 = QString::number(last + 3);
    db.ExecSql(QStringLiteral("update zy_maxxfd set fmaxxfdid = ?"), {last + 3});
    // Opens a bill for two people with its room bed and marks the room occupied; the payer card
    // ends in the room's last digit, 5000000001 for 101.
    auto open = [&](const QString &bill, const QString &room, const QString &state, int minutes) {
        db.ExecSql(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fdatetime, fkduser, ffkh, frs, fstate) values (?, ?, ?, '801', ?, '2', ?)"),
                   {bill, room, ago(minutes), QString(QStringLiteral("500000000") + room.right(1)), state});
        db.ExecSql(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {bill, room});
        db.ExecSql(QStringLiteral("update zy_room set fstate = '占用' where froomname = ?"), {room});
    };
    const QString line = QStringLiteral(
        "insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fxfje, ftotal, fld, fsdstate, fsex, fdatetime,"
        " fedatetime, fddtime, fxdid, ftxygid, fstate) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '801', '', ?)");
    // 101: 王芳 in service for 足疗 since 20 minutes, and two drinks, one still open at the bar
    open(bill101, QStringLiteral("101"), Unpaid, 30);
    // Started 20 minutes ago and due to end 40 minutes from now, ordered 25 minutes ago.
    db.ExecSql(line, {bill101, QStringLiteral("101"), QStringLiteral("12"), QStringLiteral("王芳"), QStringLiteral("001"), QStringLiteral("足疗"),
                      108, 108, 108, QStringLiteral("点单"), QStringLiteral("上点"), QStringLiteral("女"), ago(20), ago(-40), ago(25), Consumed});
    db.ExecSql(line, {bill101, QStringLiteral("101"), QString(), QString(), QStringLiteral("101"), QStringLiteral("矿泉水"), 5, 10, 10,
                      QStringLiteral("点单"), QString(), QVariant(), ago(15), ago(15), ago(15), Consumed});
    // Technician 12 is marked occupied, as her open line needs.
    db.ExecSql(QStringLiteral("update zy_yg set fstate = '占用' where fygid = '12'"));
    db.ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fsender, fshuiname, fcount, ftext, fdatetime, fstate) values (?, ?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("101"), QStringLiteral("801"), QStringLiteral("矿泉水"), QStringLiteral("2"), QStringLiteral("101号房，2份矿泉水"),
                ago(15), Confirmed});
    // The one unconfirmed request, the row the bar should still have to confirm.
    db.ExecSql(QStringLiteral("insert into zy_jshuiyy (froomname, fsender, fshuiname, fcount, ftext, fdatetime, fstate) values (?, ?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("101"), QStringLiteral("801"), QStringLiteral("绿茶"), QStringLiteral("1"), QStringLiteral("101号房，1份绿茶"),
                ago(2), Unconfirmed});
    // 102: a rotation order for a man waiting for his technician, queued for the front desk
    open(bill102, QStringLiteral("102"), Unpaid, 5);
    // No technician and no start or end yet, only the order time of 4 minutes ago.
    db.ExecSql(line, {bill102, QStringLiteral("102"), QString(), QString(), QStringLiteral("002"), QStringLiteral("全身按摩"), 128, 128, 128,
                      QStringLiteral("轮单"), QStringLiteral("等待上点"), QStringLiteral("男"), QVariant(), QVariant(), ago(4), Consumed});
    // fnanjs 1: one man wanted.
    db.ExecSql(QStringLiteral("insert into zy_lzqq (froomname, fxfdid, fspid, fspname, fnvjs, fnanjs, fpnvjs, fpnanjs, fstate, fdatetime, fuser)"
                              " values ('102', ?, '002', '全身按摩', 0, 1, 0, 0, ?, ?, '801')"),
               {bill102, Unconfirmed, ago(4)});
    // 201: settled by the cashier, waiting for its cleaning to be asked
    open(bill201, QStringLiteral("201"), Settled, 90);
    db.ExecSql(line, {bill201, QStringLiteral("201"), QStringLiteral("21"), QStringLiteral("刘强"), QStringLiteral("001"), QStringLiteral("足疗"),
                      98, 98, 98, QStringLiteral("轮单"), Ended, QStringLiteral("男"), ago(85), ago(25), ago(86), Consumed});
    // 202 waits for its cleaner
    db.ExecSql(QStringLiteral("insert into zy_cleanyy (froomname, fsygid, fsygname, frygid, frygname, fbdatetime, ftext, fstate, fpfstate)"
                              " values ('202', '802', '吴刚', '', '', ?, '请到202房间清洁卫生', ?, '未播放')"),
               {ago(10), Unconfirmed});
    // texts: two checkout codes waiting for the gateway, one sent this morning
    for (int n = 0; n < 3; ++n)
        db.ExecSql(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fdatetime, fstate, ftype, fadg, fcount) values (?, ?, ?, ?, ?, ?, ?, 0)"),
                   {QStringLiteral("张先生"), QStringLiteral("13800138001"), QStringLiteral("您的结账验证码是%1，10分钟内有效").arg(482910 + n),
                    ago(60 - 20 * n), n == 0 ? QStringLiteral("已发送") : QStringLiteral("等待发送"), n == 0 ? QStringLiteral("1,1") : QString(),
                    QStringLiteral("411623")});
    // Nothing of today is written unless every insert above succeeded.
    unit.commit();
}

} // namespace agedclub
