#pragma once
// Reading numbers and echoes out of the tuner's replies (C locale, byte texts).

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

// Where the answer that carries `echo` begins in a reply: the last answer (the text at the
// start or after a ";") that begins with the echo; -1 when none does. Letters compare without
// regard to case. A reply may hold a late answer to an earlier command in front of the answer
// wanted, so the value is read relative to this position; an echo inside another answer is no
// answer (the link's one rule: a reply begins with its own command's echo).
qsizetype echoPosition(const QByteArray& reply, const QByteArray& echo);

}   // namespace LinkText
