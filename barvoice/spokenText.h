#pragma once

#include <QString>

// The text the bar hears for a request: after each ASCII digit that another ASCII digit
// follows comes a double quote, so that room 101 is read digit by digit (1"0"1) and not as
// a hundred and one. A single digit between words is left as it is.
QString SplitDigits(const QString &ftext);

// Full-width digits (U+FF10..U+FF19) as ASCII digits: espeak-ng drops full-width digits
// without a sound, and the boards' texts carry them.
QString foldFullWidthDigits(const QString &text);
