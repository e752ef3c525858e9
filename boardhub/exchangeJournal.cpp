#include "exchangeJournal.h"

#include "boardProtocol.h"
#include "clubDb.h"
#include "gbk.h"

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
    // datagram and the time then finds the few rows each may be, however long the journal.
    QHash<QPair<QString, QString>, QString> found;
    for (qsizetype from = 0; from < asked.size();) {
        const qsizetype size = sizeHolding(asked.size() - from);
        QVariantList binds{Sent};
        for (qsizetype i = 0; i < size; ++i) {
            // a short chunk asks its last request again to fill the statement
            const Asked &a = asked.at(std::min(from + i, asked.size() - 1));
            binds << a.sender << a.kept;
        }
        const QList<QStringList> rows = db.textRows(
            QStringLiteral("select fip, fjscode, ffscode from zy_cmdata where fdatetime>=") + db.dialect().minuteStartBefore(1)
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

ExchangeJournal::BoardLocks::BoardLocks(ClubDb &db, const QList<Asked> &asked) : m_db(db)
{
    if (db.dialect().takeNamedLocks(1).isEmpty())
        return;
    // one name per board, always in the same order: two collectors never wait for each other
    // the wrong way round
    QStringList boards;
    for (const Asked &a : asked)
        boards.append(a.sender);
    boards.sort();
    boards.removeDuplicates();
    try {
        for (qsizetype from = 0; from < boards.size();) {
            const qsizetype size = sizeHolding(boards.size() - from);
            QVariantList names;
            for (qsizetype i = 0; i < size; ++i)
                names.append(boards.at(std::min(from + i, boards.size() - 1))); // taken again to fill
            m_taken.append(names);
            const QList<QStringList> granted = db.textRows(db.dialect().takeNamedLocks(size), names);
            if (granted.isEmpty() || granted.first().contains(QStringLiteral("0")) || granted.first().contains(QString()))
                throw DbError(QStringLiteral("Another collector on the club database has held the requests of a board "
                                             "among %1 for too long")
                                  .arg(boards.join(QLatin1Char(' '))));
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
    for (const QVariantList &names : std::exchange(m_taken, {})) {
        try {
            m_db.ExecSql(m_db.dialect().releaseNamedLocks(names.size()), names);
        } catch (...) {
            // a lost connection took its locks with it
        }
    }
}

void ExchangeJournal::write(ClubDb &db, const QList<Row> &rows)
{
    for (qsizetype from = 0; from < rows.size();) {
        const qsizetype size = sizeFilledBy(rows.size() - from);
        QVariantList binds;
        for (qsizetype i = from; i < from + size; ++i) {
            const Row &r = rows.at(i);
            binds << r.kept << gbk::decode(r.reply) << r.sender << db.dialect().dateTimeValue(r.when) << r.state;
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
