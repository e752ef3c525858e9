#pragma once

#include "hubContext.h"

#include <QByteArray>
#include <QString>

// The collector's side of the board maintenance: collection off, and the second socket, which
// sends from the collection port while collection is off and drops what the boards send.
// sendToBoard() sends through the second socket.
class MaintenanceSocket : public BoardSender
{
public:
    // Closes the collection socket and stops the 20-second tick.
    virtual void stopCollection() = 0;
    // Opens the second socket on the collection port unless it is open; raises when it cannot.
    virtual void openSecondSocket() = 0;
};

// What the operator typed into the top panel of the main window.
struct NetworkSettings
{
    QString oldAddress; // 原ip: where the board is now
    QString newAddress; // 新ip
    QString gateway;    // 网关
    QString collector;  // 服务器: this workstation, as the board is to reach it
};

// The operator's work on the boards themselves: the catalogue the boards offer on their keys,
// and a board's network settings. Both leave collection off until "开始采集".
class BoardMaintenance
{
public:
    BoardMaintenance(HubContext &hub, MaintenanceSocket &socket) : m_hub(hub), m_socket(socket) {}

    // 项目下载: after the operator's OK, stops collection and sends every board the item
    // categories, the service items and the free goods of each category. The limits of the
    // boards' keys refuse the download with a log line. A failing statement or send raises;
    // boards already served keep what they got.
    void downloadCatalogue();

    // 设置交换机IP: sends the board at its present address its new address, gateway and the
    // collector's address, and tells the operator. A box that holds no address is refused
    // before anything changes; a send that fails is told instead of the success.
    void sendNetworkSettings(const NetworkSettings &typed);

private:
    // Sends one datagram to every board, one log line each: address + what + "-----发送成功-----" + time.
    void sendToEveryBoard(const QStringList &boards, const QByteArray &datagram, const QString &what);

    HubContext &m_hub;
    MaintenanceSocket &m_socket;
};

namespace boardmaintenance {

// A name as the boards can show it: a "#" (which ends a field on the boards) as the full-width
// "＃", and a character GBK lacks as the full-width "？", so that every field stays whole and a
// name keeps two bytes to a Chinese character. Any other name is returned as it is.
QString boardText(const QString &name);

// A name as the boards' 10-byte cells take it (boardText): one to four Chinese characters (2, 4,
// 6 or 8 GBK bytes) are filled with full-width blanks to 10 bytes; any other name goes whole,
// a long one too.
QByteArray paddedName(const QString &name);

// "c0#" + new address + "#" + collector + "#8080#" + gateway + "#255.255.255.0#"
QByteArray networkDatagram(const NetworkSettings &typed);

} // namespace boardmaintenance
