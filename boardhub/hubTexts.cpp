/*
 * Strict readers for texts the handlers wrote: each raises ClubError rather than returning a
 * default.
 */
#include "hubTexts.h"

#include "clubError.h"
#include "timeText.h"

#include <QRegularExpression>
#include <cmath>

namespace hubtexts {

QDateTime parseTime(const QString &text)
{
    const auto t = timetext::parse(text);
    if (!t)
        throw ClubError(QStringLiteral("\"%1\" is not a date-time").arg(text));
    return *t;
}

qint64 parseWhole(const QString &text)
{
    // ok stays false on a mismatch, and also on a match outside qint64, such as twenty digits.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 v = whole.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw ClubError(QStringLiteral("\"%1\" is not a whole number").arg(text));
    return v;
}

double parseDecimal(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    bool ok = false;
    const double v = number.match(text).hasMatch() ? text.toDouble(&ok) : 0;
    // No exponent, "nan" or "inf" passes the pattern, and isfinite still rejects a digit string
    // too large for a double.
    if (!ok || !std::isfinite(v))
        throw ClubError(QStringLiteral("\"%1\" is not a number").arg(text));
    return v;
}

QString decimalText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace hubtexts
