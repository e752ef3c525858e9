#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class ClubDb;
class HubContext;

// The collector's tick every 10 seconds: the morning and evening shifts swap at their time, and
// the technicians' rotation order is set anew so that the morning shift stands first, the middle
// shift next and the evening shift last. The same re-sequencing runs at the operator's command
// (手动重置技师排位).
class ShiftSwap
{
public:
    explicit ShiftSwap(HubContext &hub) : m_hub(hub) {}

    // One tick (Timer3), on the workstation's clock. In the small hours (00, 01, 03 and 04
    // o'clock) it does nothing. Otherwise it reads the swap keys afresh from connect.ini into
    // the settings, and a swap that is due (the daily one, or the one every N days, which wins
    // when both are on) runs as one unit of the database with its write of fdate: all of it or
    // nothing. A swap that its settings hold back (the days between two swaps not a whole number
    // of at least 1, a connect.ini that cannot be written) changes nothing, is told once in the
    // program's error box once the tick is over, and is tried again at the next tick, also while
    // that box waits for a click. Raises what made a swap fail;
    // nothing of it stays.
    void run();

    // 手动重置技师排位: after the operator's OK the keys are read afresh, the shifts are swapped
    // when the operator says so, the technicians are re-sequenced and the day's extra turns
    // (fjl) are cleared, all as one unit. fdate is not written. Raises what made it fail; nothing
    // of it stays.
    void resetByHand();

private:
    // What one swap or re-sequencing does, in the order of the database unit.
    struct Plan
    {
        bool swapShifts = false;
        bool numberMiddle = true; // under 定位牌, the middle shift gets its place anew
        bool clearExtraTurns = false;
        QString nextDate; // fdate to write, empty for none
    };

    void readKeys();
    // Tells the operator why the swap that is due cannot run; the same reason only once. The box
    // opens after the tick, so the swap is tried again at the next ticks while it waits.
    void holdBack(const QString &reason);
    // The plan's statements and the write of fdate, in one transaction.
    void carryOut(const Plan &plan);
    void SwapShifts(ClubDb &db);
    void ResequenceShifts(ClubDb &db, bool numberMiddle);
    void NumberAllTechnicians(ClubDb &db);
    void numberShifts(ClubDb &db, const QStringList &shifts);

    HubContext &m_hub;
    bool m_running = false;
    QString m_heldBack; // the reason last told, until a tick finds nothing held back
    QObject m_boxes;    // the boxes still to open go with the swap
};
