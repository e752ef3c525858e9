#pragma once

#include <QDateTime>
#include <QString>


// The time and number texts the handlers write and read back.
namespace hubtexts {

// A date-time text read back; raises when it is none.
QDateTime parseTime(const QString &text);

// Optional sign and decimal digits; raises on anything else (the request then fails).
qint64 parseWhole(const QString &text);
// A decimal number with "."; raises on anything else.
double parseDecimal(const QString &text);
// Shortest general form, up to 15 significant digits, no trailing zeros.
QString decimalText(double value);

} // namespace hubtexts
