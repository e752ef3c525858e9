/*
 * Picks a door lamp from a room's two state words and spells out the lamp command a board takes.
 * It then queues that command for one typed board or for every board of the club, inside a single
 * database unit. lampForRoom decides which lamp a room gets, lampText and lampCommand build the
 * text, and queueLamp writes the queue rows with one shared timestamp. The Button10Click to
 * Button14Click functions are thin entry points that fix the lamp and the copy counts.
 */
#include "doorLamps.h"

#include "clubDb.h"
#include "clubRows.h"
#include "hubContext.h"

namespace doorlamps {

namespace {
// The database compares state words ignoring trailing blanks; so does the lamp choice.
bool sameWord(const QString &value, const QString &word)
{
    // Only trailing characters at or below code 32 (blanks, tabs, line ends) are cut, so "空闲  "
    // matches "空闲", while a leading blank still makes the words differ.
    qsizetype end = value.size();
    while (end > 0 && value.at(end - 1).unicode() <= 32)
        --end;
    return QStringView(value).first(end) == word;
}
} // namespace

QString lampText(Lamp lamp)
{
    switch (lamp) {
    case Lamp::WhiteSteady: return QStringLiteral("#40#0#0#");
    case Lamp::GreenSteady: return QStringLiteral("#40#1#0#");
    case Lamp::GreenFlashing: return QStringLiteral("#40#1#1#");
    case Lamp::BlueSteady: return QStringLiteral("#40#2#0#");
    case Lamp::RedSteady: return QStringLiteral("#40#3#0#");
    }
    // Reached only for a value outside the enum; the command is then the board code alone.
    return {};
}

QString lampCommand(const QString &board, Lamp lamp)
{
    return board + lampText(lamp);
}

std::optional<Lamp> lampForRoom(const QString &fstate, const QString &ffzstate)
{
    // an open seat call outshines the room's state until the service is reported done
    if (sameWord(ffzstate, QStringLiteral("服务")))
        return Lamp::GreenFlashing;
    // The seat-call test above runs first, so an occupied or free room with an open call still
    // flashes green.
    if (sameWord(fstate, QStringLiteral("空闲")))
        return Lamp::WhiteSteady;
    if (sameWord(fstate, QStringLiteral("占用")))
        return Lamp::GreenSteady;
    for (const QString &over : {QStringLiteral("下点"), QStringLiteral("超时"), QStringLiteral("结账")})
        if (sameWord(fstate, over))
            return Lamp::BlueSteady;
    // The caller gets nothing here and must leave the lamp unchanged rather than pick a default.
    return std::nullopt;
}

int queueLamp(HubContext &hub, Lamp lamp, const QString &typedBoard, int copiesForTyped, int copiesForAll)
{
    ClubDb &db = hub.db();
    int queued = 0;
    db.runUnit([&] {
        // Reset inside the lambda, so a count from an earlier run of it never adds to this one.
        queued = 0;
        Transaction unit(db);
        QStringList boards;
        int copies = copiesForTyped;
        if (!typedBoard.isEmpty()) {
            boards.append(typedBoard);
        } else {
            copies = copiesForAll;
            // Each board code once, empty codes left out, ordered by the first room that names it.
            db.FillStringList(boards, QStringLiteral("select fh from zy_room where fh <> ? group by fh order by min(fid)"),
                              {QStringLiteral("")});
        }
        // One timestamp for every row of the batch.
        const QVariant at = hub.nowValue();
        // Rounds over the boards: three boards A, B, C with two copies are queued A B C A B C, and
        // queued ends at 6.
        for (int round = 0; round < copies; ++round) {
            for (const QString &board : boards) {
                clubrows::queueBoardCommand(db, board, lampCommand(board, lamp), at);
                ++queued;
            }
        }
        unit.commit();
    });
    return queued;
}

int Button10Click(HubContext &hub, const QString &Edit3) { return queueLamp(hub, Lamp::WhiteSteady, Edit3, 2, 2); }
int Button11Click(HubContext &hub, const QString &Edit3) { return queueLamp(hub, Lamp::GreenSteady, Edit3, 2, 2); }
// Flashing green and steady blue send three copies to every board, the other lamps two.
int Button12Click(HubContext &hub, const QString &Edit3) { return queueLamp(hub, Lamp::GreenFlashing, Edit3, 2, 3); }
int Button13Click(HubContext &hub, const QString &Edit3) { return queueLamp(hub, Lamp::BlueSteady, Edit3, 2, 3); }
int Button14Click(HubContext &hub, const QString &Edit3) { return queueLamp(hub, Lamp::RedSteady, Edit3, 2, 2); }

} // namespace doorlamps
