/*
 * Turns a request text into what espeak-ng is given: full-width digits are first folded to ASCII,
 * then a double quote goes between each pair of neighbouring ASCII digits.
 */
#include "spokenText.h"

namespace {
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

QString SplitDigits(const QString &ftext)
{
    QString spoken;
    // Twice the size is enough: n digits in a row grow to 2n - 1 characters.
    spoken.reserve(ftext.size() * 2);
    for (qsizetype i = 0; i < ftext.size(); ++i) {
        spoken.append(ftext.at(i));
        if (isAsciiDigit(ftext.at(i)) && i + 1 < ftext.size() && isAsciiDigit(ftext.at(i + 1)))
            spoken.append(QLatin1Char('"'));
    }
    return spoken;
}

QString foldFullWidthDigits(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(static_cast<char16_t>(u'0' + (c.unicode() - 0xFF10)));
    }
    return folded;
}

QString espeakText(const QString &sptext)
{
    return SplitDigits(foldFullWidthDigits(sptext));
}
