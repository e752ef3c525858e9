#include "exchangeJournal.h"

#include "boardProtocol.h"
#include "clubDb.h"
#include "gbk.h"

#include <QDeadlineTimer>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <utility>

const QString ExchangeJournal::Sent = QStringLiteral("发送成功");
const QString ExchangeJournal::Failed = QStringLiteral("发送失败");

ExchangeJournal::ExchangeJournal()
{
    std::array<quint32, 8> words;
    QRandomGenerator::system()->generate(words.begin(), words.end());
    m_key = QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words));
}

QString ExchangeJournal::keptText(const boardprotocol::Request &request) const
{
    if (!request.hasSecret())
        return gbk::decode(request.raw);
    const QByteArray digest =
        QMessageAuthenticationCode::hash(request.secret(), m_key, QCryptographicHash::Sha256).toHex().left(16);
    return gbk::decode(request.withSecret("******" + digest));
}

namespace {
// A batch is looked up and written in statements of a few fixed sizes, so that each size is
// prepared once and used again.
constexpr std::array<qsizetype, 5> StatementSizes{256, 64, 16, 4, 1};

// The smallest size that holds `n` (at most the largest).
qsizetype sizeHolding(qsizetype n)
{
    qsizetype size = StatementSizes.front();
    for (const qsizetype s : StatementSizes)
        if (s >= n)
            size = s;
    return size;
}

// The largest size that `n` fills.
qsizetype sizeFilledBy(qsizetype n)
{
    for (const qsizetype s : StatementSizes)
        if (s <= n)
            return s;
    return 1;
}
} // namespace

QList<std::optional<QString>> ExchangeJournal::earlierReplies(ClubDb &db, const QList<Asked> &asked)
{
    // "This or the last minute" as a lower bound on the time: the index on the sender, the
    // datagram and the time then finds the few rows each may be, however long the journal. A
    // request read as it came has waited less than a second; each started minute it waited in
    // the socket reaches one minute further back.
    qint64 waitedSeconds = 0;
    for (const Asked &a : asked)
        waitedSeconds = std::max(waitedSeconds, a.waitedMs / 1000);
    const qint64 minutesBack = 1 + (waitedSeconds + 59) / 60;
    QHash<QPair<QString, QString>, QString> found;
    for (qsizetype from = 0; from < asked.size();) {
        const qsizetype size = sizeHolding(asked.size() - from);
        QVariantList binds{minutesBack, Sent};
        for (qsizetype i = 0; i < size; ++i) {
            // a short chunk asks its last request again to fill the statement
            const Asked &a = asked.at(std::min(from + i, asked.size() - 1));
            binds << a.sender << a.kept;
        }
        const QList<QStringList> rows = db.textRows(
            QStringLiteral("select fip, fjscode, ffscode from zy_cmdata where fdatetime>=") + db.dialect().minuteStartBefore()
                + QStringLiteral(" and fstate=? and (") + QStringList(size, QStringLiteral("fip=? and fjscode=?")).join(QStringLiteral(" or "))
                + QStringLiteral(") order by fid"),
            binds);
        for (const QStringList &row : rows)
            if (!found.contains({row.value(0), row.value(1)}))
                found.insert({row.value(0), row.value(1)}, row.value(2));
        from += size;
    }
    QList<std::optional<QString>> replies;
    replies.reserve(asked.size());
    for (const Asked &a : asked) {
        const auto it = found.constFind({a.sender, a.kept});
        replies.append(it == found.cend() ? std::nullopt : std::optional<QString>(*it));
    }
    return replies;
}

ExchangeJournal::BoardLocks::BoardLocks(ClubDb &db, QStringList boards, int waitMs) : m_db(db)
{
    if (db.dialect().takeNamedLocks(1).isEmpty())
        return;
    // one name per board, always in the same order: two collectors never wait for each other
    // the wrong way round
    boards.sort();
    boards.removeDuplicates();
    const QDeadlineTimer until(waitMs);
    try {
        for (qsizetype from = 0; from < boards.size();) {
            // Without a wait one statement takes many locks; a wait is shared out one board at a
            // time, so that the last lock is not waited for past the end of it.
            const qsizetype size = waitMs > 0 ? 1 : sizeHolding(boards.size() - from);
            const qint64 wait = waitMs > 0 ? until.remainingTime() : 0;
            QStringList names;
            QVariantList binds;
            for (qsizetype i = 0; i < size; ++i) {
                names.append(boards.at(std::min(from + i, boards.size() - 1))); // taken again to fill
                binds << names.last() << wait;
            }
            const QStringList granted = db.textRows(db.dialect().takeNamedLocks(size), binds).value(0);
            for (qsizetype i = 0; i < size; ++i) {
                if (granted.value(i) == QLatin1String("1"))
                    m_held.append(names.at(i));
                else if (!m_refused.contains(names.at(i)))
                    m_refused.append(names.at(i));
            }
            from += size;
        }
    } catch (...) {
        release();
        throw;
    }
}

ExchangeJournal::BoardLocks::~BoardLocks()
{
    release();
}

void ExchangeJournal::BoardLocks::release() noexcept
{
    const QStringList held = std::exchange(m_held, {});
    for (qsizetype from = 0; from < held.size();) {
        const qsizetype size = sizeFilledBy(held.size() - from);
        try {
            m_db.ExecSql(m_db.dialect().releaseNamedLocks(size), QVariantList(held.begin() + from, held.begin() + from + size));
        } catch (...) {
            // a lost connection took its locks with it
        }
        from += size;
    }
}

void ExchangeJournal::write(ClubDb &db, const QList<Row> &rows)
{
    for (qsizetype from = 0; from < rows.size();) {
        const qsizetype size = sizeFilledBy(rows.size() - from);
        QVariantList binds;
        for (qsizetype i = from; i < from + size; ++i) {
            const Row &r = rows.at(i);
            binds << r.kept << r.reply << r.sender << db.dialect().dateTimeValue(r.when) << r.state;
        }
        db.ExecSql(QStringLiteral("insert into zy_cmdata(fjscode,ffscode,fip,fdatetime,fstate) values ")
                       + QStringList(size, QStringLiteral("(?,?,?,?,?)")).join(QLatin1Char(',')),
                   binds);
        from += size;
    }
}

void ExchangeJournal::markFailed(ClubDb &db, const QString &kept, const QString &sender, const QDateTime &when)
{
    db.ExecSql(QStringLiteral("update zy_cmdata set fstate=? where fip=? and fdatetime=? and fjscode=? and fstate=?"),
               {Failed, sender, db.dialect().dateTimeValue(when), kept, Sent});
}
