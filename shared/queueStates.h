#pragma once

#include <QString>

// The state words of the rows the programs hand each other through the club database. They are
// the contract between boardhub, the bar, the SMS platform and the cashier's software: a word
// spelled differently here would leave a row that no other program ever picks up.
namespace queuestate {

// zy_jshuiyy (the bar's requests) and zy_jsyy (called technician services)
inline const QString Unconfirmed = QStringLiteral("未确定");
inline const QString Confirmed = QStringLiteral("已确定");
// zy_jshuiyy.fbfstate: announced by the bar's voice
inline const QString Announced = QStringLiteral("已播放");

// sms_mess
inline const QString SmsWaiting = QStringLiteral("等待发送");
inline const QString SmsSent = QStringLiteral("已发送");
inline const QString SmsFailed = QStringLiteral("发送失败");

} // namespace queuestate
