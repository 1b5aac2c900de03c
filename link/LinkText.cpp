/*
 * Scans numbers out of reply bytes without needing a terminating zero. wholeValue builds on
 * numericValue, which hands text after "&h" to hexValue; these readers take the longest valid
 * start and ignore the rest. The other functions classify single bytes or trim what trails a
 * value.
 */
#include "link/LinkText.h"

#include <cmath>

namespace LinkText {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

quint64 hexValue(QByteArrayView text)
{
    quint64 value = 0;
    for (char c : text) {
        const int d = hexDigitValue(c);
        if (d < 0)
            break;
        // Unsigned arithmetic wraps, so with more than sixteen significant digits only the low 64
        // bits remain.
        value = value * 16 + quint64(d);
    }
    return value;
}

double numericValue(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i + 1 < n && text[i] == '&' && (text[i + 1] == 'h' || text[i + 1] == 'H'))
        return double(hexValue(text.sliced(i + 2)));

    const qsizetype start = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent counts only when a digit follows: "2e+" leaves i at the "e" and gives 2.
        qsizetype j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double value = text.sliced(start, i - start).toByteArray().toDouble(&ok);
    return ok ? value : 0;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and would pass as
// blanks.
bool isWakeAnswerByte(char c) { return c == ';' || uchar(c) <= ' ' || uchar(c) == 0x7F; }

bool isAddedByLine(char c) { return c == '\r' || c == '\n' || c == '\t' || c == '\0' || c == ' '; }

QByteArrayView withoutWhatTheLineAdded(QByteArrayView value)
{
    while (!value.isEmpty() && isAddedByLine(value.back()))
        value.chop(1);
    return value;
}

std::optional<qint64> wholeValue(QByteArrayView text)
{
    const double value = std::trunc(numericValue(text));
    // The limits lie just inside the 64-bit range (about 9.22e18), so the cast below cannot
    // overflow; "-3.9" arrives as -3.
    if (!(value > -9.2e18 && value < 9.2e18))
        return std::nullopt;
    return qint64(value);
}

}   // namespace LinkText
