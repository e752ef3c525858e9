#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// The one text form of date-times in this system: "yyyy-MM-dd HH:mm:ss", used wherever a
// program writes a date-time and wherever it reads one back.
namespace timetext {

QString format(const QDateTime &t);
QString formatDate(const QDate &d);   // "yyyy-MM-dd"
QString formatTime(const QTime &t);   // "HH:mm:ss"

// Accepts "yyyy-MM-dd HH:mm:ss", with "T" as separator, fractions of a second, or a date alone.
std::optional<QDateTime> parse(const QString &text);

} // namespace timetext

// Text form of a value read from the database: NULL → "", whole numbers as digits, other
// numbers in plain decimal form with "." and no trailing zeros, date-times in the one format.
QString textOf(const QVariant &value);
