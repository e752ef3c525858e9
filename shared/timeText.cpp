#include "timeText.h"

#include <QLocale>
#include <cmath>

namespace timetext {

QString format(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString formatDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString formatTime(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QDateTime> parse(const QString &text)
{
    QString s = text;
    while (!s.isEmpty() && s.back() <= QLatin1Char(' '))
        s.chop(1);
    while (!s.isEmpty() && s.front() <= QLatin1Char(' '))
        s.remove(0, 1);
    if (s.size() > 10 && s.at(10) == QLatin1Char('T'))
        s[10] = QLatin1Char(' ');
    const qsizetype dot = s.indexOf(QLatin1Char('.'), 19);
    if (dot == 19)
        s.truncate(19);
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
        return std::nullopt;
    }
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
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}
