#pragma once

#include <QString>

// The text the bar hears for a request: after each ASCII digit that another ASCII digit
// follows comes a double quote, so that room 101 is read digit by digit (1"0"1) and not as
// a hundred and one. A single digit between words is left as it is, and so are full-width
// digits.
QString SplitDigits(const QString &ftext);

// Full-width digits (U+FF10..U+FF19) as ASCII digits: espeak-ng drops full-width digits
// without a sound, and the boards' texts carry them.
QString foldFullWidthDigits(const QString &text);

// What espeak-ng is given for a text handed to the speech thread. The boards write room
// numbers in full-width digits; they become ASCII digits first and are split afterwards, so
// that "１０１号房" is read one-zero-one like "101号房" and never as a hundred and one.
QString espeakText(const QString &sptext);
