#include "barCounter.h"

#include "clock.h"
#include "clubDb.h"
#include "clubSchema.h"
#include "clubStartup.h"
#include "coreLog.h"
#include "iniFile.h"
#include "outageNotice.h"
#include "queueStates.h"
#include "spokenText.h"
#include "timeText.h"

namespace {

using queuestate::Announced;
using queuestate::Confirmed;
using queuestate::Unconfirmed;
// zy_jshuiyy.fpfstate of a new request, from the column's default: nobody has read it out yet.
const QString NotAnnounced = QStringLiteral("未播放");
// zy_spxf.fpf of goods the bar never announces (a tea seat charged at opening, ...).
const QString NeverAnnounced = QStringLiteral("否");

// The floor and counter of this workstation, for the goods list and the first announcement.
void addFilters(QString &where, QVariantList &binds, const BarSettings &s)
{
    if (!s.flc.isEmpty()) {
        where += QStringLiteral(" and froomname in (select froomname from zy_room where flc = ?)");
        binds.append(s.flc);
    }
    if (!s.fsb.isEmpty()) {
        where += QStringLiteral(" and fshuiname in (select fspname from zy_spxf where fcpb = ?)");
        binds.append(s.fsb);
    }
}

} // namespace

BarCounter::BarCounter(ClubDb &db, const Clock &clock, BarSettings settings, std::unique_ptr<Voice> voice,
                       CoreLog &log)
    : m_db(db),
      m_clock(clock),
      m_settings(std::move(settings)),
      m_log(log),
      m_goods(RequestList::goodsColumns()),
      m_smallItems(RequestList::smallItemColumns()),
      m_allRequests(RequestList::goodsColumns()),
      m_speech(std::move(voice), m_fpf, m_log)
{
    const QString body = RequestList::selectList() + QStringLiteral(" from zy_jshuiyy");
    const QString select = QStringLiteral("select ") + body;
    // Requests made in the same second stand newest first by their number, on every engine.
    const QString newestFirst = QStringLiteral(" order by fdatetime desc, fid desc");
    const QString notGoods = QStringLiteral(" and fshuiname not in (select distinct fspname from zy_spxf)");
    // The open requests among all the years' confirmed and announced ones, found through the
    // state columns' indexes whatever the statistics say.
    const Dialect &d = m_db.dialect();
    const QString unconfirmed = QStringLiteral(" where ") + d.fewRows(QStringLiteral("fstate = ?"));
    const QString unannounced = QStringLiteral(" where ") + d.fewRows(QStringLiteral("fpfstate = ?"));

    QString where = unconfirmed;
    QVariantList binds{Unconfirmed};
    addFilters(where, binds, m_settings);
    m_goodsQuery = {select + where + newestFirst, binds};

    // The first unannounced request in the server's order: by number, so that every engine
    // picks the same one.
    where = unannounced;
    binds = {NotAnnounced};
    addFilters(where, binds, m_settings);
    m_firstQuery = d.selectTop(1, body + where + QStringLiteral(" order by fid"), binds);

    m_smallItemQuery = {select + unconfirmed + notGoods + newestFirst, {Unconfirmed}};
    m_allQuery = {select + unconfirmed + QStringLiteral(" order by fid"), {Unconfirmed}};
    // Driven by the state columns' indexes: "<" or ">" rather than "<>", each side a range of
    // the index in a branch of its own (an "or" of ranges lets an engine without statistics
    // read a whole index instead), and the goods checked row by row (an "in" would lead the
    // engine through every request ever made for them).
    const QString neverAnnounced = QStringLiteral(
        " and exists (select fspname from zy_spxf where zy_spxf.fspname = zy_jshuiyy.fshuiname and zy_spxf.fpf = ?)");
    QStringList branches;
    QVariantList neverBinds;
    for (const auto &[column, target] : {std::pair{QStringLiteral("fstate"), Confirmed},
                                         std::pair{QStringLiteral("fpfstate"), Announced}}) {
        for (const QString &off : {QStringLiteral(" < ?"), QStringLiteral(" > ?"), QStringLiteral(" is null")}) {
            branches << QStringLiteral("select fid from zy_jshuiyy where ") + d.fewRows(column + off) + neverAnnounced;
            if (!off.endsWith(QLatin1String("null")))
                neverBinds << target;
            neverBinds << NeverAnnounced;
        }
    }
    m_neverAnnouncedQuery = {branches.join(QStringLiteral(" union ")), neverBinds};
    // Whatever the floor and counter: a seat call or a room change is for every bar.
    m_secondQuery = d.selectTop(1, body + unannounced + notGoods + newestFirst, {NotAnnounced});
}

BarCounter::~BarCounter() = default;

std::unique_ptr<BarCounter> BarCounter::start(const IniFile &ini, const Clock &clock, Prompter &prompter,
                                              std::unique_ptr<Voice> voice, CoreLog &log)
{
    // The bar's window waits on the database at most a few seconds at a stretch: a frozen server
    // or a file another program holds is told while the bar still looks, and the window still
    // answers the waiters (and a close) meanwhile.
    std::unique_ptr<ClubDb> db = clubstartup::openClubDatabase(ini, clock, prompter, QStringLiteral("SQLOLEDB.1"),
                                                               clubstartup::deskWaits);
    if (!db)
        return nullptr;
    // a lost database and its recovery show in the status bar, once each
    db->setReporter([&log](const QString &line) { log.append(line); });
    clubschema::reportMissingIndexes(*db, [&log](const QString &line) { log.append(line); });
    auto counter = std::make_unique<BarCounter>(*db, clock, BarSettings::read(ini), std::move(voice), log);
    counter->m_ownDb = std::move(db);
    return counter;
}

void BarCounter::tick()
{
    // A restarted database server is opened anew and the step tried once more. What the
    // clean-up raises is the tick's error, raised once the lists are read: a file the bar may
    // read but not write still shows its requests.
    std::exception_ptr cleanUpFailed;
    try {
        m_db.runUnit([this] { cleanUp(); });
    } catch (...) {
        cleanUpFailed = std::current_exception();
    }
    const auto refresh = [this, &cleanUpFailed] {
        // a claim that cannot be written leaves the lists after it to be read all the same
        std::exception_ptr claimFailed;
        const auto announce = [&](const Statement &query) {
            try {
                // a claim is a write: after a clean-up that could not write, it would only wait
                // on the same held file or stopped server; the request waits for a later tick
                if (m_fpf && !cleanUpFailed)
                    announceFirstOf(query);
            } catch (...) {
                if (!claimFailed)
                    claimFailed = std::current_exception();
            }
        };
        reload(m_goods, m_goodsQuery);
        announce(m_firstQuery);
        reload(m_smallItems, m_smallItemQuery);
        reload(m_allRequests, m_allQuery);
        announce(m_secondQuery);
        if (claimFailed)
            std::rethrow_exception(claimFailed);
    };
    try {
        // The clean-up has just tried to open a lost database anew: the lists are read on the
        // connection it left open (a file opened for reading only) rather than waiting for the
        // next try; with none open they keep what they showed.
        if (!m_db.isLost()) {
            m_db.runUnit(refresh);
            m_lastDropped.clear();
        } else if (m_db.connection().isOpen()) {
            refresh();
            m_lastDropped.clear();
        }
    } catch (const std::exception &e) {
        // while the clean-up fails, its error tells what is wrong
        if (!cleanUpFailed)
            drop(e);
    } catch (...) {
        if (!cleanUpFailed)
            drop(std::exception());
    }
    if (cleanUpFailed)
        std::rethrow_exception(cleanUpFailed);
}

void BarCounter::cleanUp()
{
    m_db.ExecSql(QStringLiteral("delete from zy_jshuiyy where ftext = ? or ftext is null"), {QString(QLatin1String(""))});
    // Goods never announced count as served and announced as soon as the bar sees them. The
    // requests of earlier days are so already, and the history grows without end: an update
    // that went through all of them every 3 seconds would hold the club's database from
    // boardhub. The rows still to change are found through the state columns' indexes (a read,
    // which holds nobody up), and only those are written. Another bar may have written a row
    // since this one read it: the write leaves a row that is so already.
    const Statement &find = m_neverAnnouncedQuery;
    const Dialect &d = m_db.dialect();
    static const QString notYetSo = QStringLiteral("update zy_jshuiyy set fstate = ?, fpfstate = ? where fid = ?"
                                                   " and (%1 or fstate is null or %2 or fpfstate is null)");
    const QString write = notYetSo.arg(d.differs(QStringLiteral("fstate")), d.differs(QStringLiteral("fpfstate")));
    for (const QVariantList &row : m_db.rows(find.sql, find.binds))
        m_db.ExecSql(write, {Confirmed, Announced, row.value(0).toLongLong(), Confirmed, Announced});
}

void BarCounter::reload(RequestList &list, const Statement &query)
{
    list.setRows(m_db.rows(query.sql, query.binds), m_clock.now().date());
}

void BarCounter::announceFirstOf(const Statement &query)
{
    static const auto fidField = RequestList::fields().indexOf(QStringLiteral("fid"));
    static const auto textField = RequestList::fields().indexOf(QStringLiteral("ftext"));
    const QList<QVariantList> rows = m_db.rows(query.sql, query.binds);
    if (rows.isEmpty())
        return;
    const QVariantList &row = rows.first();
    const QString ftext = textOf(row.value(textField));
    if (ftext.isEmpty())
        return;
    // Claimed first, then handed over: two bars whose floors or counters overlap see the same
    // request, and only the one whose mark changes the row reads it out. From now on it
    // counts as announced, whether or not the voice manages; if the mark fails nothing is
    // said and the request is announced at a later tick.
    const int claimed = m_db.execAffected(QStringLiteral("update zy_jshuiyy set fpfstate = ? where fid = ? and fpfstate = ?"),
                                          {Announced, row.value(fidField).toLongLong(), NotAnnounced});
    if (claimed == 1)
        m_speech.speak(SplitDigits(ftext));
}

BarCounter::Confirmation BarCounter::confirm(qint64 fid)
{
    Confirmation outcome = Confirmation::Confirmed;
    try {
        m_db.runUnit([&] {
            const int changed = m_db.execAffected(
                QStringLiteral("update zy_jshuiyy set fstate = ? where fid = ? and (fstate <> ? or fstate is null)"),
                {Confirmed, fid, Confirmed});
            if (changed == 1)
                outcome = Confirmation::Confirmed;
            else if (m_db.RecordExists(QStringLiteral("select fid from zy_jshuiyy where fid = ?"), {fid}))
                outcome = Confirmation::AlreadyConfirmed;
            else
                outcome = Confirmation::Gone;
        });
    } catch (const std::exception &e) {
        qWarning("barvoice: request %lld could not be confirmed: %s", static_cast<long long>(fid), e.what());
        const QString why = operatorReason(e, QStringLiteral("数据库拒绝了这次修改"));
        throw ClubError(QStringLiteral("确认编号为 %1 的请求时写入数据库失败：%2。\n该请求仍未确认，仍在列表中，请稍后再双击确认。")
                            .arg(fid)
                            .arg(why));
    }
    if (outcome == Confirmation::AlreadyConfirmed)
        m_log.append(QStringLiteral("编号为 %1 的请求已由其他吧台确认").arg(fid));
    else if (outcome == Confirmation::Gone)
        m_log.append(QStringLiteral("编号为 %1 的请求已被删除，无需确认").arg(fid));
    return outcome;
}

void BarCounter::drop(const std::exception &error)
{
    try {
        qWarning("barvoice: refreshing the requests failed: %s", error.what());
        // a failure that lasts is logged once, not at every tick
        const QString line = QStringLiteral("刷新请求失败：") + OutageNotice::reasonFor(error);
        if (line != m_lastDropped)
            m_log.append(line);
        m_lastDropped = line;
    } catch (...) {
        // a failing log must not end the tick's caller
    }
}
