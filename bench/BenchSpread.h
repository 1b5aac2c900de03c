#pragma once
// Median and spread of a benchmark's figures, as every benchmark prints them.

#include <QList>

#include <algorithm>

struct Spread {
    double median = 0, low = 0, high = 0;
    int count = 0;
};

inline Spread spreadOf(QList<double> values)
{
    Spread s;
    s.count = int(values.size());
    if (values.isEmpty())
        return s;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.first();
    s.high = values.last();
    return s;
}
