#pragma once

#include <QString>
#include <optional>

class HubContext;

// The lamp over each room's door, which the room's board drives: white for a free room, green
// for an occupied one (flashing while a guest waits for service), blue when the service is over
// or the bill settled, red only when the front desk asks for it.
namespace doorlamps {

enum class Lamp { WhiteSteady, GreenSteady, GreenFlashing, BlueSteady, RedSteady };

// What follows the board code in a lamp command: "#40#" + colour + "#" + mode + "#".
QString lampText(Lamp lamp);

// The whole lamp command for one board.
QString lampCommand(const QString &board, Lamp lamp);

// The lamp a room shows by its state and its open seat call; none for a room being cleaned,
// out of use or in any other state, whose lamp is left as it is.
std::optional<Lamp> lampForRoom(const QString &fstate, const QString &ffzstate);

// Queues lamp commands in the board command queue (zy_yycmd), which the 20-second tick sends
// one at a time. `typedBoard` is the board code the operator typed, taken as typed; when it is
// empty every board of the club gets the lamp. A board gets several copies, since a datagram
// lost on the way is never repeated. The copies go in rounds, so every board hears its first
// copy before any hears its second. All of it is queued, or nothing (the error is raised).
// Returns the number of commands queued.
int queueLamp(HubContext &hub, Lamp lamp, const QString &typedBoard, int copiesForTyped, int copiesForAll);

// The lamp buttons of the main window, with the text of Edit3. Each raises what went wrong
// (the window shows it in the default error box); nothing is queued then.
int Button10Click(HubContext &hub, const QString &Edit3); // "白色常亮"
int Button11Click(HubContext &hub, const QString &Edit3); // "绿色常亮"
int Button12Click(HubContext &hub, const QString &Edit3); // "绿色闪烁"
int Button13Click(HubContext &hub, const QString &Edit3); // "蓝色常亮"
int Button14Click(HubContext &hub, const QString &Edit3); // "红色常亮"

} // namespace doorlamps
