#pragma once

#include "boardHandlers.h"
#include "requestChecks.h"

class ClubDb;
class HubContext;

// The board requests carried out against the club database. Each group of codes lives in a
// file of its own in this folder: rooms (02, 08), clocks (00, 01, 11, 13), rotation (04),
// assignment (03, 10), calls (20, 05), orders (06), queries (07, 21), checkout (09).
class ClubHandlers : public BoardHandlers
{
public:
    explicit ClubHandlers(HubContext &hub);

    void StartClock(const QString &techCard, const QString &boardCode, QString &body) override;
    void EndClock(const QString &techCard, const QString &boardCode, QString &body) override;
    void OpenRoom(const QString &staffCard, const QString &roomCard, const QString &boardCode, const QString &guests,
                  QString &body) override;
    void AssignTech(const QString &item, const QString &staffCard, const QString &techNo, const QString &flag,
                    const QString &boardCode, const QString &confirm, QString &body) override;
    void RotationRequest(const QString &staffCard, const QString &item, const QString &women, const QString &men,
                         const QString &boardCode, QString &body) override;
    void ServiceCall(const QString &card, const QString &field2, const QString &field3, const QString &flag,
                     const QString &field4, const QString &boardCode, QString &body) override;
    void PlaceOrder(const QString &card, const QString &item, const QString &count, const QString &operatorId,
                    const QString &boardCode, QString &body) override;
    void BoardQuery(const QString &field1, const QString &flag, const QString &techNo, const QString &boardCode,
                    QString &body) override;
    void CleanRoom(const QString &staffCard, const QString &flag, const QString &boardCode, QString &body) override;
    void MemberCheckout(const QString &flag, const QString &card, const QString &field2, const QString &field3,
                        const QString &field4, const QString &field5, const QString &boardCode, QString &body) override;
    void ChangeRequest(const QString &field1, const QString &flag, const QString &field2, const QString &boardCode,
                       QString &body) override;
    void AddClock(const QString &techCard, const QString &item, const QString &count, const QString &boardCode,
                  const QString &confirm, QString &body) override;
    void InputTip(const QString &card, const QString &amount, const QString &boardCode, QString &body) override;
    void SeatServiceCall(const QString &seat, const QString &boardCode, QString &body) override;
    void TechStateQuery(const QString &staffCard, const QString &techNo, QString &body) override;

private:
    ClubDb &db();
    // The workstation's clock as a value for a date-time column.
    QVariant nowValue();
    // A row of the bar's request queue, waiting and not yet announced.
    void queueBarRequest(const QString &room, const QString &sender, const QString &what, const QString &count,
                         const QString &text);
    HubContext &m_hub;
};

namespace clubhandlers {
// A reply body of the codes that carry only a text ("f0", "f1", "f2", "q0", "q1").
QString reply(const char *code, const QString &text);
} // namespace clubhandlers
