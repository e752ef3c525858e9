/*
 * Declares an abstract interface with one pure virtual method per board request. An implementation
 * supplies what each request does, and the caller passes the request's fields as texts, with the
 * reply body always the last, output parameter. The parameters of each method follow the field
 * order of its request rather than one shared order; for example, AssignTech takes the item before
 * the staff card, and MemberCheckout takes the flag first.
 */
#pragma once

#include <QString>

// The request handlers of the board command codes. Each takes texts (fields, flag, board code)
// and sets the reply body, or leaves it empty for no reply. A handler may raise; the dispatcher
// answers the board with the code's error reply.
class BoardHandlers
{
public:
    // A virtual destructor, so that an implementation can be destroyed through a BoardHandlers
    // pointer or reference.
    virtual ~BoardHandlers() = default;

    virtual void StartClock(const QString &techCard, const QString &boardCode, QString &body) = 0;
    virtual void EndClock(const QString &techCard, const QString &boardCode, QString &body) = 0;
    virtual void OpenRoom(const QString &staffCard, const QString &roomCard, const QString &boardCode,
                          const QString &guests, QString &body) = 0;
    // AssignTech and AddClock are the only two handlers that also take a confirm text, which comes
    // after the board code.
    virtual void AssignTech(const QString &item, const QString &staffCard, const QString &techNo, const QString &flag,
                            const QString &boardCode, const QString &confirm, QString &body) = 0;
    virtual void RotationRequest(const QString &staffCard, const QString &item, const QString &women,
                                 const QString &men, const QString &boardCode, QString &body) = 0;
    virtual void ServiceCall(const QString &card, const QString &field2, const QString &field3, const QString &flag,
                             const QString &field4, const QString &boardCode, QString &body) = 0;
    virtual void PlaceOrder(const QString &card, const QString &item, const QString &count, const QString &operatorId,
                            const QString &boardCode, QString &body) = 0;
    virtual void BoardQuery(const QString &field1, const QString &flag, const QString &techNo,
                            const QString &boardCode, QString &body) = 0;
    virtual void CleanRoom(const QString &staffCard, const QString &flag, const QString &boardCode, QString &body) = 0;
    // This is the widest handler: besides the flag and the card, it takes four anonymous fields,
    // and their meaning is left entirely to the implementation.
    virtual void MemberCheckout(const QString &flag, const QString &card, const QString &field2,
                                const QString &field3, const QString &field4, const QString &field5,
                                const QString &boardCode, QString &body) = 0;
    virtual void ChangeRequest(const QString &field1, const QString &flag, const QString &field2,
                               const QString &boardCode, QString &body) = 0;
    virtual void AddClock(const QString &techCard, const QString &item, const QString &count,
                          const QString &boardCode, const QString &confirm, QString &body) = 0;
    virtual void InputTip(const QString &card, const QString &amount, const QString &boardCode, QString &body) = 0;
    // SeatServiceCall takes nothing but the seat and the board code.
    virtual void SeatServiceCall(const QString &seat, const QString &boardCode, QString &body) = 0;
    // TechStateQuery is the only handler that does not take a board code; it gets a staff card and
    // a technician number.
    virtual void TechStateQuery(const QString &staffCard, const QString &techNo, QString &body) = 0;
};
