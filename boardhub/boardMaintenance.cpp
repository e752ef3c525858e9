#include "boardMaintenance.h"

#include "clubDb.h"
#include "coreLog.h"
#include "gbk.h"
#include "prompter.h"
#include "textChecks.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// The boards' keys: at most 50 service items, 9 goods categories and 50 goods in each.
constexpr int MostItems = 50;
constexpr int MostCategories = 9;
constexpr int MostGoodsPerCategory = 50;

const QString FreeGoods = QStringLiteral("是");

QByteArray twoDigits(qsizetype n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

// Category ids: "001" is the service category, the goods categories follow from "002".
QByteArray categoryId(qsizetype n)
{
    return QByteArray::number(n).rightJustified(3, '0');
}

// The ids one after the other, then the padded names, each list closed by "#".
QByteArray idsAndNames(const QList<QStringList> &rows)
{
    QByteArray ids, names;
    for (const QStringList &row : rows) {
        ids += gbk::encode(row.at(0));
        names += boardmaintenance::paddedName(row.at(1));
    }
    return ids + '#' + names + '#';
}

// Both group queries name a category as the server groups it; on a server that groups
// without regard to case or trailing blanks the two may spell one category differently.
QString categoryKey(const QString &name)
{
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == QLatin1Char(' '))
        --end;
    return name.left(end).toCaseFolded();
}

} // namespace

namespace boardmaintenance {

QString boardText(const QString &name)
{
    const QChar hash = QLatin1Char('#');
    if (!name.contains(hash) && gbk::decode(gbk::encode(name)) == name)
        return name;
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // one character, two halves beyond the Basic Multilingual Plane
        const qsizetype length = name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = name.mid(i, length);
        i += length - 1;
        if (character == hash)
            shown += QStringLiteral("＃");
        else if (gbk::decode(gbk::encode(character)) != character)
            shown += QStringLiteral("？");
        else
            shown += character;
    }
    return shown;
}

QByteArray paddedName(const QString &name)
{
    QByteArray bytes = gbk::encode(boardText(name));
    if (bytes.size() == 2 || bytes.size() == 4 || bytes.size() == 6 || bytes.size() == 8) {
        while (bytes.size() < 10)
            bytes += "\xA1\xA1";
    }
    return bytes;
}

QByteArray networkDatagram(const NetworkSettings &typed)
{
    return "c0#" + gbk::encode(typed.newAddress) + '#' + gbk::encode(typed.collector) + "#8080#"
        + gbk::encode(typed.gateway) + "#255.255.255.0#";
}

} // namespace boardmaintenance

void BoardMaintenance::downloadCatalogue()
{
    if (m_hub.prompter.ask({QStringLiteral("系统提示"), QStringLiteral("项目下载将关闭数据采集，建议在非营业状态使用"),
                            Prompter::Icon::Question, Prompter::Buttons::OkCancel})
        == Prompter::Answer::Cancel)
        return;
    m_socket.stopCollection();
    m_hub.log.append(QStringLiteral("数据采集关闭，可以开始项目下载"));

    ClubDb &db = m_hub.db();
    const QList<QStringList> items = db.textRows(QStringLiteral("select fspid, fspname from zy_sp order by fspid"));
    if (items.size() > MostItems) {
        m_hub.log.append(QStringLiteral("服务项目不能超过50条数据,项目停止下载"));
        return;
    }
    // Both group queries in one order, so that each category keeps one id in every datagram.
    const QList<QStringList> categories = db.textRows(
        QStringLiteral("select fsptype, count(fid) as fcount from zy_spxf group by fsptype order by fsptype"));
    if (categories.size() > MostCategories) {
        m_hub.log.append(QStringLiteral("商品项目分类不能超过9钟,每种不能超过50个项目,项目停止下载"));
        return;
    }
    for (const QStringList &category : categories) {
        if (category.at(1).toLongLong() > MostGoodsPerCategory) {
            m_hub.log.append(category.at(0) + QStringLiteral("类商品超过50钟,项目停止下载"));
            return;
        }
    }

    QByteArray ids = categoryId(1);
    QByteArray names = gbk::encode(QStringLiteral("服务类消费"));
    QHash<QString, QByteArray> idByName, idByKey;
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const QString &name = categories.at(i).at(0);
        const QByteArray id = categoryId(i + 2);
        ids += id;
        names += boardmaintenance::paddedName(name);
        idByName.insert(name, id);
        idByKey.insert(categoryKey(name), id);
    }
    const QByteArray categoriesDatagram = "z0#" + twoDigits(categories.size() + 1) + '#' + ids + '#' + names + '#';

    // The boards get every name; those they cannot show as the club stored them are told once.
    const auto tellChanged = [this](const QString &kind, const QString &name) {
        const QString shown = boardmaintenance::boardText(name);
        if (shown != name)
            m_hub.log.append(QStringLiteral("%1“%2”不能原样显示在门牌上，发送为“%3”").arg(kind, name, shown));
    };
    for (const QStringList &category : categories)
        tellChanged(QStringLiteral("商品分类"), category.at(0));
    for (const QStringList &item : items)
        tellChanged(QStringLiteral("服务项目"), item.at(1));

    m_socket.openSecondSocket();
    QStringList boards;
    for (const QStringList &row : db.textRows(QStringLiteral("select distinct fip from zy_room order by fip"))) {
        const QString address = trimControl(row.at(0));
        if (!address.isEmpty() && !boards.contains(address))
            boards.append(address);
    }
    sendToEveryBoard(boards, categoriesDatagram, QStringLiteral("项目类型"));
    sendToEveryBoard(boards, "z1#" + categoryId(1) + '#' + twoDigits(items.size()) + '#' + idsAndNames(items),
                     QStringLiteral("服务项目"));

    const QList<QStringList> freeCategories = db.textRows(
        QStringLiteral("select fsptype, count(fid) as fcount from zy_spxf where fxz = ? group by fsptype order by fsptype"),
        {FreeGoods});
    for (const QStringList &category : freeCategories) {
        const QString &name = category.at(0);
        // the id the category has in the categories datagram, so the boards file the goods
        // under the right key also when a category before it has no free goods
        QByteArray id = idByName.value(name);
        if (id.isEmpty())
            id = idByKey.value(categoryKey(name));
        if (id.isEmpty())
            throw ClubError(QStringLiteral("商品分类“%1”在下载中途有变动，项目停止下载").arg(name));
        const QList<QStringList> goods = db.textRows(
            QStringLiteral("select fspid, fspname from zy_spxf where fsptype = ? and fxz = ? order by fspid"), {name, FreeGoods});
        for (const QStringList &g : goods)
            tellChanged(QStringLiteral("免费商品"), g.at(1));
        sendToEveryBoard(boards, "z1#" + id + '#' + twoDigits(goods.size()) + '#' + idsAndNames(goods),
                         QStringLiteral("免费商品项目"));
    }
}

void BoardMaintenance::sendToEveryBoard(const QStringList &boards, const QByteArray &datagram, const QString &what)
{
    for (const QString &address : boards) {
        m_socket.sendToBoard(datagram, address);
        // UDP tells nothing of delivery: handed to the socket is sent
        m_hub.log.append(address + what + QStringLiteral("-----发送成功-----") + m_hub.nowText());
    }
}

void BoardMaintenance::sendNetworkSettings(const NetworkSettings &typed)
{
    // A board told a malformed address is lost to the floor until someone resets it at the
    // room, and a datagram to a malformed address would go to this workstation: refused before
    // collection stops.
    const std::pair<QString, QString> boxes[] = {{QStringLiteral("原ip"), typed.oldAddress},
                                                 {QStringLiteral("新ip"), typed.newAddress},
                                                 {QStringLiteral("网关"), typed.gateway},
                                                 {QStringLiteral("服务器"), typed.collector}};
    for (const auto &[label, text] : boxes) {
        if (isDottedIPv4(text))
            continue;
        const QString why = text.isEmpty() ? label + QStringLiteral("不能为空，请输入内容")
                                           : QStringLiteral("%1“%2”不是有效的IP地址，请重新输入").arg(label, text);
        m_hub.prompter.ask({QStringLiteral("系统提示"), why, Prompter::Icon::Warning, Prompter::Buttons::Ok});
        return;
    }
    m_socket.stopCollection();
    try {
        m_socket.openSecondSocket();
        m_socket.sendToBoard(boardmaintenance::networkDatagram(typed), typed.oldAddress);
    } catch (const std::exception &e) {
        m_hub.prompter.ask({QStringLiteral("系统提示"), QStringLiteral("IP地址设置失败"), Prompter::Icon::Critical,
                            Prompter::Buttons::Ok, QString::fromUtf8(e.what())});
        return;
    }
    // a lost datagram shows only at the board
    m_hub.prompter.ask({QCoreApplication::applicationName(), QStringLiteral("IP地址设置成功"), Prompter::Icon::NoIcon,
                        Prompter::Buttons::Ok});
}
