#pragma once
// Reading numbers out of the tuner's replies (C locale, byte texts).

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace LinkText {

// The number at the start of a text: decimal (blanks, sign, digits, fraction, exponent), or
// hexadecimal after a leading "&h". Whatever follows the number is ignored; a text that does
// not start with a number gives 0.
// The value of one hexadecimal digit (either case), or -1 for any other character.
int hexDigitValue(char c);

double numericValue(QByteArrayView text);

// The numeric value of a text cut toward zero to a whole number; nothing when it lies outside
// what a 64-bit integer holds.
std::optional<qint64> wholeValue(QByteArrayView text);

// The hexadecimal number formed by the leading hex digits of a text (0 when there are none).
quint64 hexValue(QByteArrayView text);

}   // namespace LinkText
