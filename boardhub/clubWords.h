#pragma once

#include <QString>

// The words the club's database holds for the states of its staff, rooms and bill lines. The
// front desk, the cashier and the other programs read the same rows: a word spelled two ways
// would leave a technician or a line that nobody ever sees again.
namespace clubword {

// zy_yg.fstate and fdb: a technician's state and his shift presence
inline const QString Free = QStringLiteral("空闲");
inline const QString Busy = QStringLiteral("占用");
inline const QString Reserved = QStringLiteral("预约");
inline const QString OnDuty = QStringLiteral("上班");
inline const QString OffDuty = QStringLiteral("下班");
inline const QString Circle = QStringLiteral("圈牌");
// zy_yg.fdept
inline const QString Technician = QStringLiteral("技师");

// zy_xfclient.fsdstate: a service line's progress
inline const QString LineWaiting = QStringLiteral("等待上点");
inline const QString LineServing = QStringLiteral("上点");
inline const QString LineEnded = QStringLiteral("已下点");

// zy_xfclient.fld: how a line came to the bill
inline const QString ByRotation = QStringLiteral("轮单");
inline const QString ByName = QStringLiteral("点单");

// zy_xfclient.fstate: every line the boards book
inline const QString Consumed = QStringLiteral("正常消费");

} // namespace clubword
