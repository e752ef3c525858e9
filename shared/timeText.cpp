/*
 * Writes and reads the system's date-time text. The formatters fill a QString of fixed length in
 * place through the put helpers, which advance one shared output pointer, and fall back to Qt's
 * format strings for invalid values and years outside 1000 to 9999. parse first normalises blanks,
 * a "T" separator and fractions, then tries Qt's formats. textOf maps database values onto these
 * forms.
 */
#include "timeText.h"

#include <QLocale>
#include <cmath>

namespace {

// Every answer to a board writes a few of these texts; Qt's format strings take several times
// longer than the answer's own statements. The digits are written directly, for the years of
// four digits; other years and invalid values keep Qt's forms.
bool fourDigitYear(const QDate &d)
{
    return d.isValid() && d.year() >= 1000 && d.year() <= 9999;
}

// Writes n as exactly width digits from the right, zero-padded: 7 with width 2 gives "07". Digits
// beyond the width are dropped, which is why only four-digit years come here.
void putDigits(QChar *&out, int n, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QLatin1Char(static_cast<char>('0' + n % 10));
        n /= 10;
    }
    out += width;
}

void putDate(QChar *&out, const QDate &d)
{
    putDigits(out, d.year(), 4);
    *out++ = QLatin1Char('-');
    putDigits(out, d.month(), 2);
    *out++ = QLatin1Char('-');
    putDigits(out, d.day(), 2);
}

void putTime(QChar *&out, const QTime &t)
{
    putDigits(out, t.hour(), 2);
    *out++ = QLatin1Char(':');
    putDigits(out, t.minute(), 2);
    *out++ = QLatin1Char(':');
    putDigits(out, t.second(), 2);
}

} // namespace

namespace timetext {

QString format(const QDateTime &t)
{
    if (!t.isValid())
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDate d = t.date();
    if (!fourDigitYear(d))
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // 19 characters: 10 for the date, one blank and 8 for the time, each written before the text
    // is returned.
    QString text(19, Qt::Uninitialized);
    QChar *out = text.data();
    putDate(out, d);
    *out++ = QLatin1Char(' ');
    putTime(out, t.time());
    return text;
}

QString formatDate(const QDate &d)
{
    if (!fourDigitYear(d))
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    QString text(10, Qt::Uninitialized);
    QChar *out = text.data();
    putDate(out, d);
    return text;
}

QString formatTime(const QTime &t)
{
    if (!t.isValid())
        return t.toString(QStringLiteral("HH:mm:ss"));
    QString text(8, Qt::Uninitialized);
    QChar *out = text.data();
    putTime(out, t);
    return text;
}

std::optional<QDateTime> parse(const QString &text)
{
    QString s = text;
    // Strips characters with codes up to 32 from both ends, as trimControl does.
    while (!s.isEmpty() && s.back() <= QLatin1Char(' '))
        s.chop(1);
    while (!s.isEmpty() && s.front() <= QLatin1Char(' '))
        s.remove(0, 1);
    if (s.size() > 10 && s.at(10) == QLatin1Char('T'))
        s[10] = QLatin1Char(' ');
    // Only a dot right after the 19 characters of date and seconds starts a fraction, such as
    // ".250", which is cut off. A dot anywhere else stays and makes every format fail.
    const qsizetype dot = s.indexOf(QLatin1Char('.'), 19);
    if (dot == 19)
        s.truncate(19);
    // Exactly 10 characters is read as a date alone, at midnight.
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
        return std::nullopt;
    }
    // The second form accepts a one-digit hour and the third a time without seconds, read as
    // second 0; the first valid result wins.
    for (const QString &fmt : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd H:mm:ss"),
                              QStringLiteral("yyyy-MM-dd HH:mm")}) {
        const QDateTime t = QDateTime::fromString(s, fmt);
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

} // namespace timetext

QString textOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // A whole value below 9e15 in magnitude is written as an integer: 12.0 gives "12", while
        // 12.5 goes on to the shortest decimal "12.5". The bound keeps the cast inside qint64's
        // range.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDateTime:
        return timetext::format(value.toDateTime());
    case QMetaType::QDate:
        return timetext::formatDate(value.toDate());
    case QMetaType::QTime:
        return timetext::formatTime(value.toTime());
    // Byte arrays are read as UTF-8.
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}
