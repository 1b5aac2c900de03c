#pragma once
// Reading numbers out of the tuner's replies (C locale, byte texts).

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace LinkText {

// A decimal digit.
bool isDigit(char c);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int hexDigitValue(char c);

// The number at the start of a text: decimal (blanks, sign, digits, fraction, exponent), or
// hexadecimal after a leading "&h". Whatever follows the number is ignored; a text that does
// not start with a number gives 0.
double numericValue(QByteArrayView text);

// The numeric value of a text cut toward zero to a whole number; nothing when it lies outside
// what a 64-bit integer holds.
std::optional<qint64> wholeValue(QByteArrayView text);

// The hexadecimal number formed by the leading hex digits of a text (0 when there are none).
quint64 hexValue(QByteArrayView text);

// A byte of the late answers to wake-up ";"s: the ";", and the control characters and blanks
// that may come with it. Those answers carry nothing else.
bool isWakeAnswerByte(char c);

// What a line or an adapter adds to an answer: a carriage return, a line feed, a tab, a zero
// byte, a blank. Any other control character is a garble (one wrong bit turns a digit into one).
bool isAddedByLine(char c);

// A value as the tuner sent it, without what the line added behind it ("12345\r\n").
QByteArrayView withoutWhatTheLineAdded(QByteArrayView value);

}   // namespace LinkText
