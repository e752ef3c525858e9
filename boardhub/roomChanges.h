#pragma once

#include <QString>

class HubContext;

// A party of guests that moves to another room, or grows or shrinks, keeps its bill. The board
// asks for both through its change request; each sets the reply body the board shows.
namespace roomchanges {

// Moves the bill of the board's room, with its link and every line (ended ones too), to the
// free room whose board is newBoardCode; the old room becomes free. The technicians'
// announcer and the bar are told where the guests went.
void ChangeRoom(HubContext &hub, const QString &staffCard, const QString &boardCode, const QString &newBoardCode,
                QString &body);

// Writes the number of guests, as the board sent it, on the bill of the board's room.
void ChangeGuestCount(HubContext &hub, const QString &staffCard, const QString &guests, const QString &boardCode,
                      QString &body);

} // namespace roomchanges
