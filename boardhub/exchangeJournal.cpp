#include "exchangeJournal.h"

#include "boardProtocol.h"
#include "clubDb.h"
#include "gbk.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <array>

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

std::optional<QString> ExchangeJournal::earlierReply(ClubDb &db, const QString &kept, const QString &sender)
{
    // "This or the last minute" as a lower bound on the time: the index on the sender, the
    // datagram and the time then finds the few rows it may be, however long the journal.
    const QList<QStringList> earlier = db.textRows(
        QStringLiteral("select ffscode from zy_cmdata where fip=? and fjscode=? and fdatetime>=")
            + db.dialect().minuteStartBefore(1) + QStringLiteral(" and fstate=? order by fid"),
        {sender, kept, Sent});
    if (earlier.isEmpty())
        return std::nullopt;
    return earlier.first().value(0);
}

void ExchangeJournal::write(ClubDb &db, const QString &kept, const QByteArray &reply, const QString &sender,
                            const QString &state, const QDateTime &when)
{
    db.ExecSql(QStringLiteral("insert into zy_cmdata(fjscode,ffscode,fip,fdatetime,fstate) values (?,?,?,?,?)"),
               {kept, gbk::decode(reply), sender, db.dialect().dateTimeValue(when), state});
}

void ExchangeJournal::markFailed(ClubDb &db, const QString &kept, const QString &sender, const QDateTime &when)
{
    db.ExecSql(QStringLiteral("update zy_cmdata set fstate=? where fip=? and fdatetime=? and fjscode=? and fstate=?"),
               {Failed, sender, db.dialect().dateTimeValue(when), kept, Sent});
}
