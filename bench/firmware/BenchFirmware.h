#pragma once
// What the firmware benchmarks share: the image they send.

#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>

// Every address from 0x800 up to the end of `blocks` rows above the first one, random bytes, the
// reconciliation word left to the loader.
inline QMap<std::uint32_t, std::uint8_t> firmwareOf(int blocks)
{
    QMap<std::uint32_t, std::uint8_t> firmware;
    QRandomGenerator random(2024);
    const std::uint32_t end = std::min<std::uint32_t>(0x880 + std::uint32_t(blocks) * 128, 0x1FD7F);
    for (std::uint32_t a = 0x800; a < end; ++a)
        firmware[a] = std::uint8_t(random.bounded(256));
    firmware[0x800] = 0;
    firmware[0x801] = 0;
    firmware[end - 1] = 0x5A;   // the last row is used up to its end
    return firmware;
}
