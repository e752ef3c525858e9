#pragma once

#include <QString>

// Trims blanks and control characters (code 32 or less) from both ends, as the club's
// software always has. Unlike QString::trimmed() it keeps the full-width blank U+3000.
QString trimControl(const QString &text);

// True when text is a plain dotted IPv4 address ("192.168.1.20"). A datagram to anything else
// would go to this machine, so every board address is checked with this first.
bool isDottedIPv4(const QString &text);
