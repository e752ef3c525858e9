/*
 * Drives the collector's board maintenance on loopback: the catalogue download, which sends a
 * category record, the service-item record and one record per category with free goods to each
 * board address, and the network-settings datagram, which goes to a board's old address. Most
 * tests build a HubFixture and use twoBoards to point rooms at two loopback addresses. They then
 * use received, which waits 200 ms for late datagrams, to read what each board socket got. They
 * check the prompts shown, the log lines, whether collection still runs and the state of the
 * collector's two sockets. windowButtons reaches the same paths through the main window's buttons
 * and the settings dialog.
 */
#include "hubFixture.h"
#include "frmsysset.h"
#include "tfmmain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

// The catalogue download and the network settings as the boards receive them, on loopback.
class TestBoardMaintenance : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function, so every test here is guarded by CLUB_REQUIRE_ENGINE.
    void init() { CLUB_REQUIRE_ENGINE(); }
    void paddedNames_data();
    void paddedNames();
    void catalogue_data();
    void catalogue();
    void namesTheBoardsCannotShow();
    void downloadRefused_data();
    void downloadRefused();
    void networkSettings_data();
    void networkSettings();
    void networkSettingsNotSent();
    void windowButtons();
};

namespace {

// The service-item record every catalogue download sends from the demo data: category 001, six
// items 001 to 006, each name padded to ten GBK bytes with full-width blanks. For example, 采耳 is 4
// bytes plus three 2-byte blanks.
const QByteArray ServiceItems = gbk::encode(
    QStringLiteral("z1#001#06#001002003004005006#足疗　　　全身按摩　精油开背　采耳　　　修脚　　　擦鞋　　　#"));

// Reads the datagrams the socket holds, in arrival order, and keeps going until 200 ms pass with
// nothing new. Each call therefore costs at least 200 ms, and an empty list means nothing arrived
// within that window.
QList<QByteArray> received(QUdpSocket &board)
{
    QList<QByteArray> got;
    while (board.hasPendingDatagrams() || board.waitForReadyRead(200)) {
        // pendingDatagramSize gives the size of the next datagram only, so each buffer holds
        // exactly one datagram.
        QByteArray data(static_cast<int>(board.pendingDatagramSize()), '\0');
        board.readDatagram(data.data(), data.size());
        got.append(data);
    }
    return got;
}

// GBK-encodes each text in order, so expectations can be compared with raw datagrams.
QList<QByteArray> encoded(const QStringList &texts)
{
    QList<QByteArray> out;
    for (const QString &t : texts)
        out.append(gbk::encode(t));
    return out;
}

// Rooms 101 and 102 share the board address 127.0.0.1, 103 and 203 have 127.0.0.2; 201 and 202
// have none. The second board listens on the port of the fixture's.
bool twoBoards(HubFixture &f, QUdpSocket &second)
{
    ClubDb &db = f.t.db();
    const QString update = QStringLiteral("update zy_room set fip = ? where froomname = ?");
    // Two rooms share each address, and the expected logs name each address once per record, so a
    // shared board must get one copy, not one per room.
    db.ExecSql(update, {QStringLiteral("127.0.0.1"), QStringLiteral("101")});
    db.ExecSql(update, {QStringLiteral("127.0.0.1"), QStringLiteral("102")});
    db.ExecSql(update, {QStringLiteral("127.0.0.2"), QStringLiteral("103")});
    db.ExecSql(update, {QStringLiteral("127.0.0.2"), QStringLiteral("203")});
    // Room 201 gets an empty address and 202 a null one; the expected logs name neither, so both
    // forms mean "no board".
    db.ExecSql(update, {QString(), QStringLiteral("201")});
    db.ExecSql(QStringLiteral("update zy_room set fip = null where froomname = ?"), {QStringLiteral("202")});
    return second.bind(QHostAddress(QStringLiteral("127.0.0.2")), f.board.localPort());
}

// fxz holds 是 or 否; only 是 goods appear in the free-goods records the tests expect, while 否 goods
// still count as goods of their category.
void insertGoods(ClubDb &db, const QString &id, const QString &name, const QString &category, const QString &free)
{
    db.ExecSql(QStringLiteral("insert into zy_spxf (fspid, fspname, fsptype, fxz) values (?, ?, ?, ?)"),
               {id, name, category, free});
}

} // namespace

void TestBoardMaintenance::paddedNames_data()
{
    // A name whose GBK length is even and under ten gets full-width blanks, two bytes each, up to
    // ten bytes: 茶 is 2 bytes plus four blanks, and 全身按摩 is 8 bytes plus one. Odd lengths, ten
    // bytes or more, and the empty name go out unchanged.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sent");
    QTest::newRow("one character") << "茶" << "茶　　　　";
    QTest::newRow("two characters") << "饮料" << "饮料　　　";
    QTest::newRow("four characters") << "全身按摩" << "全身按摩　";
    QTest::newRow("five characters unchanged") << "三四五六七" << "三四五六七";
    QTest::newRow("odd length unchanged") << "B类" << "B类";
    // A1 is two ASCII bytes, so it gets the same four blanks as one Chinese character.
    QTest::newRow("two ASCII bytes") << "A1" << "A1　　　　";
    QTest::newRow("empty") << "" << "";
    // the boards cut fields at "#", and show what GBK holds: the names keep two bytes a character
    QTest::newRow("a hash") << "茶#水" << "茶＃水　　";
    // The replacements ＃ and ？ are two bytes each, so the name keeps an even length and pads as
    // usual: 咖啡？ is 6 bytes plus two blanks.
    QTest::newRow("a character GBK lacks") << "咖啡☕" << "咖啡？　　";
    // The emoji is two UTF-16 units, yet it becomes a single ？, so 茶？ pads as four bytes.
    QTest::newRow("beyond the Basic Multilingual Plane") << "茶😀" << "茶？　　　";
    // Sixteen bytes: nothing is cut down to ten.
    QTest::newRow("long name whole") << "鲜榨西瓜汁大杯装" << "鲜榨西瓜汁大杯装";
    QTest::newRow("long name with a hash, whole") << "鲜榨西瓜汁#大杯" << "鲜榨西瓜汁＃大杯";
}

void TestBoardMaintenance::paddedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, sent);
    QCOMPARE(boardmaintenance::paddedName(name), gbk::encode(sent));
}

void TestBoardMaintenance::catalogue_data()
{
    // Each row is one zy_spxf row; catalogue splits it at |.
    QTest::addColumn<QStringList>("goods"); // fspid|fspname|fsptype|fxz
    // Records in the order sent: the z0 category list, the service items, then one z1 record per
    // category that holds 是 goods.
    QTest::addColumn<QList<QByteArray>>("expected");

    // 茶水 has no free goods: 饮料's free goods keep its id 004
    QTest::newRow("a category without free goods")
        << QStringList{"101|矿泉水|饮料|是", "102|可乐|饮料|是", "103|红牛|饮料|否", "104|果盘|小吃|否", "105|瓜子|小吃|是",
                       "106|绿茶|茶水|否", "107|茶位费|茶水|否"}
        << (QList<QByteArray>{gbk::encode(QStringLiteral("z0#04#001002003004#服务类消费小吃　　　茶水　　　饮料　　　#")),
                              ServiceItems}
            + encoded({QStringLiteral("z1#002#01#105#瓜子　　　#"), QStringLiteral("z1#004#02#101102#矿泉水　　可乐　　　#")}));
    // Ten entries push the count to 10 and the last number to 010. B类 (odd length) and 三四五六七 and
    // 服务类消费 (ten bytes) go unpadded. Only 赠品 in 不 is 是, so a single z1 record follows.
    QTest::newRow("nine categories, the last one 010")
        << QStringList{"201|g1|A1|否",   "202|g2|B类|否", "203|g3|一|否",  "204|g4|丁戊己庚|否", "205|g5|七八|否",
                       "206|g6|三四五六七|否", "207|g7|上|否",  "208|g8|下下|否", "209|赠品|不|是",      "210|g10|不|否"}
        << QList<QByteArray>{gbk::encode(QStringLiteral("z0#10#001002003004005006007008009010#服务类消费A1　　　　B类一　　　　"
                                                        "丁戊己庚　七八　　　三四五六七上　　　　下下　　　不　　　　#")),
                             ServiceItems, gbk::encode(QStringLiteral("z1#010#01#209#赠品　　　#"))};
    // An empty goods table still sends the category record, holding the service entry alone,
    // followed by the service items.
    QTest::newRow("no goods at all") << QStringList{}
                                     << QList<QByteArray>{gbk::encode(QStringLiteral("z0#01#001#服务类消费#")), ServiceItems};
}

void TestBoardMaintenance::catalogue()
{
    QFETCH(QStringList, goods);
    QFETCH(QList<QByteArray>, expected);
    HubFixture f;
    QVERIFY(f.started);
    QUdpSocket second;
    QVERIFY(twoBoards(f, second));
    // Clears the fixture's goods so only the row's goods are sent; the service items in zy_sp
    // remain.
    f.t.db().ExecSql(QStringLiteral("delete from zy_spxf"));
    for (const QString &g : goods) {
        const QStringList v = g.split(QLatin1Char('|'));
        insertGoods(f.t.db(), v[0], v[1], v[2], v[3]);
    }
    // Clearing the log here keeps the fixture's start-up lines out of the comparison below.
    f.log.clear();

    // One OK/Cancel prompt comes first; no answer is scripted here, and the download goes on
    // regardless.
    f.hub->maintenance().downloadCatalogue();
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown.first().text, QStringLiteral("项目下载将关闭数据采集，建议在非营业状态使用"));
    QCOMPARE(f.prompter.shown.first().buttons, Prompter::Buttons::OkCancel);
    // Both boards must hold the same records in the same order, each sent once although two rooms
    // share each address.
    QCOMPARE(received(f.board), expected);
    QCOMPARE(received(second), expected);

    QStringList log{QStringLiteral("数据采集关闭，可以开始项目下载")};
    QStringList kinds{QStringLiteral("项目类型"), QStringLiteral("服务项目")};
    while (kinds.size() < expected.size())
        kinds.append(QStringLiteral("免费商品项目"));
    // Every success line must end with the same nowText value, read once after the download.
    const QString now = f.hub->context().nowText();
    for (const QString &kind : kinds) {
        for (const QString &board : {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")})
            log.append(board + kind + QStringLiteral("-----发送成功-----") + now);
    }
    QCOMPARE(f.log.lines, log);

    // collection stays off; what the boards send meanwhile reaches the second socket unanswered
    QVERIFY(!f.hub->collecting());
    // The download turned collection off: Timer2 has stopped and IdUDPServer1 is closed, while
    // IdUDPServer2 stays bound.
    QVERIFY(!f.hub->Timer2.isActive());
    QCOMPARE(f.hub->IdUDPServer1->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(f.hub->IdUDPServer2->state(), QAbstractSocket::BoundState);
    // Waiting on readyRead proves the datagram, shaped as a command-20 request, reached
    // IdUDPServer2. The board socket still gets nothing and the log does not grow.
    QSignalSpy arrived(f.hub->IdUDPServer2, &QUdpSocket::readyRead);
    QUdpSocket room;
    room.writeDatagram("601#3#20#0#5#", QHostAddress::LocalHost, f.hub->IdUDPServer2->localPort());
    QVERIFY(arrived.wait());
    QVERIFY(received(f.board).isEmpty());
    QCOMPARE(f.log.lines, log);

    // 开始采集 closes the second socket
    f.hub->Button3Click();
    QVERIFY(f.hub->collecting());
    QCOMPARE(f.hub->IdUDPServer2->state(), QAbstractSocket::UnconnectedState);
}

// A name holding "#" or a character GBK lacks goes out so that the board's fields stay whole, and
// the log says which names the boards show otherwise than stored; a long name goes whole.
void TestBoardMaintenance::namesTheBoardsCannotShow()
{
    HubFixture f;
    QVERIFY(f.started);
    QUdpSocket second;
    QVERIFY(twoBoards(f, second));
    ClubDb &db = f.t.db();
    // Only the five goods below remain, in two categories, 茶水 and 饮料, so z0 counts 03.
    db.ExecSql(QStringLiteral("delete from zy_spxf"));
    insertGoods(db, QStringLiteral("108"), QStringLiteral("柠檬水"), QStringLiteral("茶水"), QStringLiteral("是"));
    insertGoods(db, QStringLiteral("201"), QStringLiteral("茶#水"), QStringLiteral("茶水"), QStringLiteral("是"));
    insertGoods(db, QStringLiteral("202"), QStringLiteral("奶#茶"), QStringLiteral("茶水"), QStringLiteral("否")); // never sent
    insertGoods(db, QStringLiteral("301"), QStringLiteral("咖啡☕"), QStringLiteral("饮料"), QStringLiteral("是"));
    insertGoods(db, QStringLiteral("302"), QStringLiteral("鲜榨西瓜汁大杯装"), QStringLiteral("饮料"), QStringLiteral("是"));
    // Renaming service item 004 puts a # into the service-item record as well.
    db.ExecSql(QStringLiteral("update zy_sp set fspname = ? where fspid = ?"), {QStringLiteral("采耳#"), QStringLiteral("004")});
    f.log.clear();

    f.hub->maintenance().downloadCatalogue();
    // 茶水's 108 and 201 are 是 and 202 is not, so that record holds two goods. 302 is 16 bytes and
    // goes whole.
    const QList<QByteArray> expected = encoded(
        {QStringLiteral("z0#03#001002003#服务类消费茶水　　　饮料　　　#"),
         QStringLiteral("z1#001#06#001002003004005006#足疗　　　全身按摩　精油开背　采耳＃　　修脚　　　擦鞋　　　#"),
         QStringLiteral("z1#002#02#108201#柠檬水　　茶＃水　　#"), QStringLiteral("z1#003#02#301302#咖啡？　　鲜榨西瓜汁大杯装#")});
    QCOMPARE(received(f.board), expected);
    QCOMPARE(received(second), expected);
    // z0 has four fields and each z1 has five, so a # left in any name would show up as an extra
    // separator.
    for (const QByteArray &datagram : expected)
        QCOMPARE(datagram.count('#'), datagram.startsWith("z0") ? 4 : 5); // every field whole

    // One warning per changed name: the service item first, then the free goods in sending order.
    // 鲜榨西瓜汁大杯装 is sent as stored, so it draws no warning.
    const QStringList told{QStringLiteral("服务项目“采耳#”不能原样显示在门牌上，发送为“采耳＃”"),
                           QStringLiteral("免费商品“茶#水”不能原样显示在门牌上，发送为“茶＃水”"),
                           QStringLiteral("免费商品“咖啡☕”不能原样显示在门牌上，发送为“咖啡？”")};
    QStringList logged;
    for (const QString &line : f.log.lines) {
        if (line.contains(QStringLiteral("不能原样显示")))
            logged.append(line);
    }
    QCOMPARE(logged, told); // once each, not once a board
    // Four records to two boards make 8 success lines.
    QCOMPARE(f.log.lines.filter(QStringLiteral("发送成功")).size(), 8);
}

void TestBoardMaintenance::downloadRefused_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("moreItems");      // demo: 6 service items
    QTest::addColumn<int>("moreCategories"); // demo: 3 goods categories
    QTest::addColumn<int>("moreDrinks");     // demo: 3 goods of 饮料
    QTest::addColumn<QString>("stop");       // the last log line; empty: the download went on

    // With Cancel the download must leave no trace; stop is empty here, but the test returns
    // before using it.
    QTest::newRow("cancelled") << true << 0 << 0 << 0 << "";
    // Six demo items plus 45 make 51, one over the limit of 50; 44 more make exactly 50, which
    // passes.
    QTest::newRow("51 service items") << false << 45 << 0 << 0 << "服务项目不能超过50条数据,项目停止下载";
    QTest::newRow("50 service items go on") << false << 44 << 0 << 0 << "";
    // Three demo categories plus 7 make 10, over the limit of 9.
    QTest::newRow("10 goods categories") << false << 0 << 7 << 0
                                         << "商品项目分类不能超过9钟,每种不能超过50个项目,项目停止下载";
    // Six more categories reach exactly 9. Three demo drinks plus 48 make 51 goods in 饮料, which
    // trips the per-category limit of 50 although every added drink is 否.
    QTest::newRow("9 categories, one with 51 goods") << false << 0 << 6 << 48 << "饮料类商品超过50钟,项目停止下载";
}

void TestBoardMaintenance::downloadRefused()
{
    QFETCH(bool, cancel);
    QFETCH(int, moreItems);
    QFETCH(int, moreCategories);
    QFETCH(int, moreDrinks);
    QFETCH(QString, stop);
    HubFixture f;
    QVERIFY(f.started);
    QUdpSocket second;
    QVERIFY(twoBoards(f, second));
    ClubDb &db = f.t.db();
    // Zero-padded ids S00, S01, … which the expected service record lists after the demo's 001 to
    // 006.
    for (int i = 0; i < moreItems; ++i)
        db.ExecSql(QStringLiteral("insert into zy_sp (fspid, fspname) values (?, ?)"),
                   {QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("项目%1").arg(i)});
    // Each extra category holds a single 否 good, so it adds a category but no free-goods record.
    for (int i = 0; i < moreCategories; ++i)
        insertGoods(db, QStringLiteral("C%1").arg(i), QStringLiteral("商品%1").arg(i), QStringLiteral("分类%1").arg(i),
                    QStringLiteral("否"));
    for (int i = 0; i < moreDrinks; ++i)
        insertGoods(db, QStringLiteral("D%1").arg(i), QStringLiteral("饮料%1").arg(i), QStringLiteral("饮料"), QStringLiteral("否"));
    f.log.clear();
    // Only the cancel row scripts an answer; the other rows leave the prompt unscripted.
    if (cancel)
        f.prompter.answers = {Prompter::Answer::Cancel};

    f.hub->maintenance().downloadCatalogue();
    // Cancel stops before the opening log line: collection keeps running and no board hears
    // anything.
    if (cancel) {
        QVERIFY(f.log.lines.isEmpty());
        QVERIFY(f.hub->collecting());
        QVERIFY(received(f.board).isEmpty());
        return;
    }
    QVERIFY(!f.hub->collecting());
    QCOMPARE(f.log.lines.first(), QStringLiteral("数据采集关闭，可以开始项目下载"));
    const QList<QByteArray> got = received(second);
    // A limit stops the download after collection is already off. Nothing reaches either board,
    // IdUDPServer2 is closed, and the log holds just the opening line and the reason.
    if (!stop.isEmpty()) {
        QCOMPARE(f.log.lines, (QStringList{QStringLiteral("数据采集关闭，可以开始项目下载"), stop}));
        QVERIFY(got.isEmpty());
        QVERIFY(received(f.board).isEmpty());
        QCOMPARE(f.hub->IdUDPServer2->state(), QAbstractSocket::UnconnectedState);
        return;
    }
    QCOMPARE(got.size(), 4); // categories, service items, free goods of 小吃 and 茶水
    // The service record must report 50 items with the demo ids first; on failure, QVERIFY2 prints
    // the record's first 40 bytes.
    QVERIFY2(got.at(1).startsWith("z1#001#50#001002003004005006S00S01"), got.at(1).left(40).constData());
}

void TestBoardMaintenance::networkSettings_data()
{
    // Each failing row breaks one input, so told is the one warning expected for it.
    QTest::addColumn<QString>("oldAddress");
    QTest::addColumn<QString>("newAddress");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("collector");
    QTest::addColumn<QString>("told");

    QTest::newRow("sent to the old address") << "127.0.0.2" << "127.0.0.5" << "127.0.0.254" << "127.0.0.1" << "IP地址设置成功";
    // Three parts do not make an address.
    QTest::newRow("old address cut short") << "127.0.0" << "127.0.0.5" << "127.0.0.254" << "127.0.0.1"
                                           << "原ip“127.0.0”不是有效的IP地址，请重新输入";
    // 256 is out of range for one part.
    QTest::newRow("new address out of range") << "127.0.0.2" << "127.0.0.256" << "127.0.0.254" << "127.0.0.1"
                                              << "新ip“127.0.0.256”不是有效的IP地址，请重新输入";
    QTest::newRow("no gateway") << "127.0.0.2" << "127.0.0.5" << "" << "127.0.0.1" << "网关不能为空，请输入内容";
    // Nothing is trimmed, so a trailing blank makes the collector address invalid.
    QTest::newRow("collector's address with a blank") << "127.0.0.2" << "127.0.0.5" << "127.0.0.254" << "127.0.0.1 "
                                                      << "服务器“127.0.0.1 ”不是有效的IP地址，请重新输入";
}

void TestBoardMaintenance::networkSettings()
{
    QFETCH(QString, oldAddress);
    QFETCH(QString, newAddress);
    QFETCH(QString, gateway);
    QFETCH(QString, collector);
    QFETCH(QString, told);
    HubFixture f;
    QVERIFY(f.started);
    QUdpSocket second;
    QVERIFY(twoBoards(f, second));
    f.log.clear();

    // The fields are the old address, new address, gateway and collector, in that order.
    f.hub->maintenance().sendNetworkSettings({oldAddress, newAddress, gateway, collector});
    // Whether the send succeeds or not, exactly one prompt is shown and nothing is logged.
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown.first().text, told);
    QVERIFY(f.log.lines.isEmpty());
    QVERIFY(received(f.board).isEmpty()); // the old address only
    // Any text other than the success message means the input was refused: a warning, no datagram,
    // and collection left running.
    if (told != QStringLiteral("IP地址设置成功")) {
        QCOMPARE(f.prompter.shown.first().icon, Prompter::Icon::Warning);
        QVERIFY(received(second).isEmpty());
        QVERIFY(f.hub->collecting()); // nothing changed
        return;
    }
    QCOMPARE(f.prompter.shown.first().caption, QCoreApplication::applicationName());
    QCOMPARE(received(second), QList<QByteArray>{"c0#127.0.0.5#127.0.0.1#8080#127.0.0.254#255.255.255.0#"});
    // A successful send turns collection off but leaves IdUDPServer2 bound.
    QVERIFY(!f.hub->collecting());
    QCOMPARE(f.hub->IdUDPServer2->state(), QAbstractSocket::BoundState);
}

void TestBoardMaintenance::networkSettingsNotSent()
{
    // another program holds the collector's port, so the second socket cannot send from it
    HubFixture f(QStringList{});
    QVERIFY(f.started);
    QUdpSocket holder;
    // Port 0 lets the system choose a free port, which holder keeps for the rest of the test.
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
    ScriptedPrompter prompter;
    MemoryLog log;
    // A second Collector, sharing the fixture's clock, ini file and board port, is told to listen
    // on holder's port.
    CollectorPorts ports;
    ports.listenAddress = QHostAddress::LocalHost;
    ports.listenPort = holder.localPort();
    ports.boardPort = f.board.localPort();
    Collector hub(f.t.clock(), prompter, log, ports);
    QVERIFY(hub.FormCreate(IniFile(f.iniPath)));

    // All inputs are valid, so the failure comes from sending alone; the old address is f.board's,
    // yet f.board gets nothing.
    hub.maintenance().sendNetworkSettings(
        {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.5"), QStringLiteral("127.0.0.254"), QStringLiteral("127.0.0.1")});
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown.first().text, QStringLiteral("IP地址设置失败"));
    // A failed send shows a Critical prompt, unlike the Warning for refused input.
    QCOMPARE(prompter.shown.first().icon, Prompter::Icon::Critical);
    QVERIFY(received(f.board).isEmpty());
}

void TestBoardMaintenance::windowButtons()
{
    TestDb t(true);
    const QString iniPath = t.dir() + QStringLiteral("/connect.ini");
    // ftqxd = 4 is the value the settings dialog later shows in Edit2.
    IniFile(iniPath).write(QStringLiteral("connect"), {{QStringLiteral("connectstring"), t.connectString()},
                                                       {QStringLiteral("autocj"), QStringLiteral("1")},
                                                       {QStringLiteral("ftqxd"), QStringLiteral("4")}});
    t.db().ExecSql(QStringLiteral("update zy_room set fip = ?"), {QStringLiteral("127.0.0.2")});
    QUdpSocket board;
    QVERIFY(board.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    ScriptedPrompter prompter;
    CollectorPorts ports;
    ports.listenAddress = QHostAddress::LocalHost;
    ports.listenPort = 0;
    ports.boardPort = board.localPort();
    Tfmmain w(t.clock(), ports, &prompter);
    QVERIFY(w.FormCreate(IniFile(iniPath)));
    w.show();

    // 设置交换机IP: the panel's double-click shows the boxes; they take digits and points only
    QTest::mouseDClick(w.Panel1, Qt::LeftButton);
    QVERIFY(w.Button8->isVisible());
    // The trailing x is refused by the box, as the compare below checks.
    QTest::keyClicks(w.Edit2, QStringLiteral("127.0.0.2x"));
    QTest::keyClicks(w.Edit1, QStringLiteral("127.0.0.5"));
    QTest::keyClicks(w.Edit4, QStringLiteral("127.0.0.254"));
    QTest::keyClicks(w.Edit5, QStringLiteral("127.0.0.1"));
    QCOMPARE(w.Edit2->text(), QStringLiteral("127.0.0.2"));
    // Edit2 is the old address, Edit1 the new one, Edit4 the gateway and Edit5 the collector,
    // matching the fields of the c0 record received.
    w.Button8->click();
    QCOMPARE(prompter.shown.last().text, QStringLiteral("IP地址设置成功"));
    QCOMPARE(received(board), QList<QByteArray>{"c0#127.0.0.5#127.0.0.1#8080#127.0.0.254#255.255.255.0#"});
    // A second double-click hides the boxes again.
    QTest::mouseDClick(w.Panel1, Qt::LeftButton);
    QVERIFY(!w.Button8->isVisible());

    // 项目下载 after the operator's OK
    w.Button3->click();
    w.Button1->click();
    QVERIFY(!w.hub().collecting());
    const QList<QByteArray> got = received(board);
    QVERIFY(!got.isEmpty());
    QVERIFY(got.first().startsWith("z0#04#001002003004#"));
    // Memo1 may update later through the event loop, so QTRY_VERIFY retries until the line appears
    // or its timeout passes.
    QTRY_VERIFY(w.Memo1->toPlainText().contains(QStringLiteral("127.0.0.2项目类型-----发送成功")));

    // 系统设置 opens the dialog modally with the collector's settings
    QString title, minutes;
    // Button4's click does not return while the dialog is modal. A 20 ms timer therefore polls for
    // the dialog, reads its title and Edit2, and clicks Button2 to close it; without it the test
    // would block.
    QTimer look;
    connect(&look, &QTimer::timeout, &w, [&] {
        if (auto *d = qobject_cast<Tfmsysset *>(QApplication::activeModalWidget())) {
            // Stopping first keeps the timer from reaching the dialog again while it closes.
            look.stop();
            title = d->windowTitle();
            minutes = d->Edit2->text();
            d->Button2->click();
        }
    });
    look.start(20);
    w.Button4->click();
    QCOMPARE(title, QStringLiteral("数据采集-自动圈牌设置"));
    QCOMPARE(minutes, QStringLiteral("4"));
}

// QTEST_MAIN creates a QApplication, which the window in windowButtons needs.
QTEST_MAIN(TestBoardMaintenance)
#include "tst_boardmaintenance.moc"
