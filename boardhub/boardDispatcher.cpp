/*
 * Turns a board's datagram into the reply for its command code. Codes 30 and 31 get an empty body,
 * and 12 gets a fixed reply that reaches no handler. Each other known code reads its payload
 * fields in turn, decodes them from GBK, and wraps the matching BoardHandlers call in a closure
 * that the unit runs. A passing database failure propagates to the caller. Any other exception
 * becomes the code's error reply. failureReply builds that same error frame without a dispatcher,
 * for a request that never reached the database.
 */
#include "boardDispatcher.h"

#include "boardHandlers.h"
#include "boardProtocol.h"
#include "clubDb.h"
#include "gbk.h"

#include <QList>

using namespace boardprotocol;

BoardDispatcher::BoardDispatcher(BoardHandlers &handlers, Unit unit) : m_handlers(handlers), m_unit(std::move(unit))
{
    // Without a unit the handler runs bare, outside any transaction.
    if (!m_unit)
        m_unit = [](const std::function<void()> &work) { work(); };
}

void BoardDispatcher::DispatchBoardCommand(const QByteArray &datagram, QString &body)
{
    DispatchBoardCommand(Request::parse(datagram), body);
}

void BoardDispatcher::DispatchBoardCommand(const Request &r, QString &body)
{
    const QString code = QString::fromLatin1(r.code);
    // An empty body means no reply.
    if (code == QLatin1String("30") || code == QLatin1String("31")) {
        body.clear();
        return;
    }
    // Answered before any field is read, so this code never calls a handler or the unit.
    if (code == QLatin1String("12")) {
        BuildReply(QStringLiteral("f0"), {}, {}, {}, QStringLiteral("场内预约技师请直接下单"), body);
        return;
    }

    const QString board = gbk::decode(r.boardCode);
    const QString flag = gbk::decode(r.flag);
    // The reader is consumed in sequence, so the order of the calls in each branch fixes which
    // field each value gets.
    PayloadReader p(r.payload);
    auto text = [](const QByteArray &b) { return gbk::decode(b); };
    BoardHandlers &h = m_handlers;

    // The fields are decoded and copied into the closure before the unit starts, so only the
    // handler call itself runs inside it.
    std::function<void(QString &)> call;
    if (code == QLatin1String("00")) {
        const QString card = text(p.field());
        call = [=, &h](QString &b) { h.StartClock(card, board, b); };
    } else if (code == QLatin1String("01")) {
        const QString card = text(p.field());
        call = [=, &h](QString &b) { h.EndClock(card, board, b); };
    } else if (code == QLatin1String("02")) {
        const QString staff = text(p.field());
        const QString roomCard = text(p.field());
        const QString guests = text(p.firstBytes(1));
        call = [=, &h](QString &b) { h.OpenRoom(staff, roomCard, board, guests, b); };
    } else if (code == QLatin1String("03")) {
        const QString staff = text(p.field());
        const QString tech = text(p.field());
        // This field is passed over and reaches no handler.
        p.skip();
        const QString item = text(p.firstBytes(3));
        const QString confirm = text(p.firstBytes(1));
        call = [=, &h](QString &b) { h.AssignTech(item, staff, tech, flag, board, confirm, b); };
    } else if (code == QLatin1String("04")) {
        const QString staff = text(p.field());
        const QString women = text(p.field());
        const QString men = text(p.field());
        const QString item = text(p.firstBytes(3));
        call = [=, &h](QString &b) { h.RotationRequest(staff, item, women, men, board, b); };
    } else if (code == QLatin1String("05")) {
        const QString card = text(p.field());
        const QString f2 = text(p.field());
        const QString f3 = text(p.field());
        const QString f4 = text(p.field());
        call = [=, &h](QString &b) { h.ServiceCall(card, f2, f3, flag, f4, board, b); };
    } else if (code == QLatin1String("06")) {
        const QString card = text(p.field());
        const QString op = text(p.field());
        const QString count = text(p.field());
        const QString item = text(p.firstBytes(3));
        call = [=, &h](QString &b) { h.PlaceOrder(card, item, count, op, board, b); };
    } else if (code == QLatin1String("07")) {
        const QString f1 = text(p.field());
        const QString tech = text(p.field());
        call = [=, &h](QString &b) { h.BoardQuery(f1, flag, tech, board, b); };
    } else if (code == QLatin1String("08")) {
        const QString staff = text(p.field());
        call = [=, &h](QString &b) { h.CleanRoom(staff, flag, board, b); };
    } else if (code == QLatin1String("09")) {
        const QString f1 = text(p.field());
        const QString f2 = text(p.field());
        const QString f3 = text(p.field());
        const QString f4 = text(p.field());
        const QString f5 = text(p.field());
        call = [=, &h](QString &b) { h.MemberCheckout(flag, f1, f2, f3, f4, f5, board, b); };
    } else if (code == QLatin1String("10")) {
        const QString f1 = text(p.field());
        const QString f2 = text(p.field());
        call = [=, &h](QString &b) { h.ChangeRequest(f1, flag, f2, board, b); };
    } else if (code == QLatin1String("11")) {
        const QString card = text(p.field());
        const QString count = text(p.field());
        const QString f3 = text(p.field());
        const QString f4 = text(p.field());
        const bool asked = f3 == QLatin1String("q"); // the board repeats a confirmed request
        // When the third field is "q", the item is left empty and the fourth field is ignored;
        // otherwise the third field is the item and the fourth the confirmation.
        const QString item = asked ? QString() : f3;
        const QString confirm = asked ? QStringLiteral("q") : f4;
        call = [=, &h](QString &b) { h.AddClock(card, item, count, board, confirm, b); };
    } else if (code == QLatin1String("13")) {
        const QString card = text(p.field());
        const QString f2 = text(p.field());
        call = [=, &h](QString &b) { h.InputTip(card, f2, board, b); };
    } else if (code == QLatin1String("20")) {
        const QString seat = text(p.field());
        call = [=, &h](QString &b) { h.SeatServiceCall(seat, board, b); };
    } else if (code == QLatin1String("21")) {
        const QString staff = text(p.field());
        const QString tech = text(p.field());
        call = [=, &h](QString &b) { h.TechStateQuery(staff, tech, b); };
    } else {
        // body is left as the caller gave it; in ProcessDatagram that is empty.
        return; // no entry: no reply
    }

    // The unit has been rolled back; whatever the handler built is replaced.
    const auto failed = [&] { BuildReply(QStringLiteral("f0"), {}, {}, {}, errorText(code), body); };
    try {
        // The handler writes into a copy, and body takes it only when the unit returns normally. A
        // rethrown passing failure therefore leaves body untouched.
        QString result = body;
        m_unit([&] { call(result); });
        body = result;
    } catch (const std::exception &e) {
        // A failure of the moment says nothing of the request: the road answers it, and the
        // board's repeat is carried out.
        if (passingFailure(e))
            throw;
        // Any other standard exception counts as the request's own failure and gets the code's
        // error text.
        failed();
    } catch (...) {
        // Exceptions not derived from std::exception are answered the same way.
        failed();
    }
}

QByteArray BoardDispatcher::ProcessDatagram(const Request &request)
{
    QString body;
    DispatchBoardCommand(request, body);
    // The frame is built around the raw request, so the reply carries the request's head.
    return replyFrame(request.raw, body);
}

QByteArray BoardDispatcher::ProcessDatagram(const QByteArray &datagram)
{
    return ProcessDatagram(Request::parse(datagram));
}

QByteArray BoardDispatcher::failureReply(const Request &request)
{
    // These are the codes the dispatcher answers; 30, 31 and unknown codes get no failure frame,
    // as they get no reply.
    static const QList<QByteArray> answered{"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "20", "21"};
    if (!answered.contains(request.code))
        return {};
    QString body;
    BuildReply(QStringLiteral("f0"), {}, {}, {}, errorText(QString::fromLatin1(request.code)), body);
    return replyFrame(request.raw, body);
}
