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
    const QString earlier = db.GetSqlValue(
        QStringLiteral("select fid from zy_cmdata where fjscode=? and ")
            + db.dialect().minutesBetween(QStringLiteral("fdatetime"), db.dialect().now())
            + QStringLiteral("<=1 and fstate=? and fip=? order by fid"),
        {kept, Sent, sender});
    if (earlier.isEmpty())
        return std::nullopt;
    return db.GetSqlValue(QStringLiteral("select ffscode from zy_cmdata where fid=?"), {earlier.toLongLong()});
}

void ExchangeJournal::write(ClubDb &db, const QString &kept, const QByteArray &reply, const QString &sender,
                            const QString &state, const QDateTime &when)
{
    db.ExecSql(QStringLiteral("insert into zy_cmdata(fjscode,ffscode,fip,fdatetime,fstate) values (?,?,?,?,?)"),
               {kept, gbk::decode(reply), sender, db.dialect().dateTimeValue(when), state});
}
