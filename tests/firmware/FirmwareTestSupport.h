#pragma once
// What the firmware loader's tests share: a stand-in main window, a message-box recorder, and
// an Intel-hex writer with an image builder that works independently of the loader.

#include "StandInWindow.h"
#include "link/Globals.h"
#include "link/Window1Api.h"
#include "platform/SerialPort.h"
#include "platformui/Dialogs.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Answers every message box at once and keeps its text.
struct MessageRecorder {
    QStringList messages;
    MessageRecorder()
    {
        Platform::Responder r;
        r.message = [this](const Platform::MessageRequest& request) {
            messages.append(request.message);
            return 0;
        };
        Platform::setResponder(r);
    }
    ~MessageRecorder() { Platform::setResponder({}); }
};

namespace hex {

// One record: ":" count address type data checksum, upper-case digits.
inline QByteArray record(std::uint8_t type, std::uint16_t address, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum = std::uint8_t(sum + std::uint8_t(c));
    bytes.append(char(std::uint8_t(0x100 - sum)));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

inline QByteArray endRecord() { return record(0x01, 0, QByteArray()); }

// A whole file for bytes at 32-bit addresses (address order), in 16-byte records with an
// extended linear address record wherever the upper half changes; gaps break records.
inline QByteArray fileFor(const QMap<std::uint32_t, std::uint8_t>& bytes)
{
    QByteArray out;
    std::int64_t upper = -1;
    auto it = bytes.cbegin();
    while (it != bytes.cend()) {
        const std::uint32_t start = it.key();
        if (std::int64_t(start >> 16) != upper) {
            upper = start >> 16;
            out += record(0x04, 0, QByteArray(1, char(upper >> 8)) + char(upper & 0xFF));
        }
        QByteArray data;
        std::uint32_t next = start;
        while (it != bytes.cend() && it.key() == next && data.size() < 16 && (next >> 16) == std::uint32_t(upper)) {
            data.append(char(it.value()));
            ++it;
            ++next;
        }
        out += record(0x00, std::uint16_t(start & 0xFFFF), data);
    }
    return out + endRecord();
}

}   // namespace hex

// The tuner's memory image for the given bytes, built the way the tuner must end up: the window
// 0x800..0x1FD7F, 0xFF where nothing is given, the window's last byte always 0xFF, and a
// reconciliation word at 0x800 (when the file leaves it 0000) that makes the word sum zero.
inline std::vector<std::uint8_t> expectedImage(const QMap<std::uint32_t, std::uint8_t>& bytes)
{
    constexpr std::uint32_t low = 0x800, high = 0x1FD80;
    std::vector<std::uint8_t> image(high - low, 0xFF);
    for (auto it = bytes.cbegin(); it != bytes.cend(); ++it) {
        if (it.key() >= low && it.key() < high - 1)
            image[it.key() - low] = it.value();
    }
    if (image[0] == 0 && image[1] == 0) {
        std::uint32_t sum = 0;
        for (size_t i = 0; i < image.size(); i += 2)
            sum += std::uint32_t(image[i]) * 256 + image[i + 1];
        const std::uint16_t word = std::uint16_t(0x10000 - (sum & 0xFFFF));
        image[0] = std::uint8_t(word >> 8);
        image[1] = std::uint8_t(word);
    }
    return image;
}

inline void writeFile(const QString& path, const QByteArray& contents)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(contents);
}
