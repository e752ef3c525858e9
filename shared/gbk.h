#pragma once

#include <QByteArray>
#include <QString>

// The club's boards, connect.ini and byte-counted texts speak GBK (code page 936).
namespace gbk {

// True when this Qt build can convert GBK; the programs check it once at start.
bool available();

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Length of the text in GBK bytes: one per ASCII character, two per Chinese character.
qsizetype byteLength(const QString &text);

// The first n characters of a GBK byte string (a two-byte character counts as one).
QByteArray leftChars(const QByteArray &bytes, qsizetype n);

// True when byte b starts a two-byte GBK character.
inline bool isLeadByte(char b) { return static_cast<unsigned char>(b) >= 0x81 && static_cast<unsigned char>(b) != 0xFF; }

} // namespace gbk
