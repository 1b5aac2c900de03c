// Simulated tuner: the boot loader (see BootLoaderState.h) and the main firmware's "LPF"
// command, which hands over to it.

#include "TunerSim.h"

#include <chrono>

namespace {

// The steady clock never runs backwards, so closedUs minus downloadStartedUs is a true elapsed
// time. A single stamp has no calendar meaning.
qint64 steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Takes the fault meant for the frame that starts now, if any.
void pickFault(BootLoaderState& b)
{
    b.faultActive = false;
    b.byteLost = false;
    // framesReceived goes up only when a frame completes, so at a frame's first byte it still
    // equals that frame's own number, counted from 0. takeAt removes the entry, so a fault strikes
    // once; of two entries for the same frame, the first in the list wins.
    for (qsizetype i = 0; i < b.faults.size(); ++i) {
        if (b.faults[i].frame == b.framesReceived) {
            b.active = b.faults.takeAt(i);
            b.faultActive = true;
            return;
        }
    }
}

// Adds the flash as 16-bit words, high byte first (bytes 12 34 count as 0x1234), and keeps the sum
// modulo 65536. An erased word, 0xFFFF, therefore counts as -1.
std::uint16_t flashWordSum(const std::vector<std::uint8_t>& flash)
{
    std::uint32_t sum = 0;
    for (size_t i = 0; i + 1 < flash.size(); i += 2)
        sum += std::uint32_t(flash[i]) << 8 | flash[i + 1];
    return std::uint16_t(sum);
}

// Acts on a complete frame; returns the answer to send (empty: none).
QByteArray finishFrame(TunerState& state)
{
    BootLoaderState& b = state.boot;
    // The frame is copied out and the buffer emptied first, so the next byte received starts a new
    // frame whichever way this one ends. b.active stays readable after faultActive is cleared,
    // because only pickFault overwrites it.
    QByteArray frame = b.frame;
    b.frame.clear();
    ++b.framesReceived;
    const bool fault = b.faultActive;
    b.faultActive = false;
    if (fault && b.active.kind == BootLoaderState::Fault::CorruptFrame)
        frame[10] = char(frame[10] ^ 0x5A);

    std::uint8_t sum = 0;
    for (char c : frame)
        sum = std::uint8_t(sum + std::uint8_t(c));
    const auto byteAt = [&](int i) { return std::uint32_t(std::uint8_t(frame[i])); };
    // Address bytes 80 08 01 give low16 0x0880, top 1 and address 0x10880. The closing frame
    // carries 00 08 02.
    const std::uint32_t low16 = byteAt(128) | byteAt(129) << 8;
    const std::uint32_t top = byteAt(130);
    const std::uint32_t address = low16 | top << 16;
    if (fault && b.active.kind == BootLoaderState::Fault::FlashError)
        frame[0] = char(frame[0] ^ 0x01);   // after the checksum test: the frame itself was good

    char answer = 'N';
    if (sum == 0 && top == 2 && low16 == BootLoaderState::FlashLow) {
        // The first row can only arrive here, since the block branch starts at FlashLow + 128. It
        // must be in place before flashWordSum runs over the whole area.
        std::copy(frame.begin(), frame.begin() + 128, b.flash.begin());
        b.closed = true;
        b.closedUs = steadyMicroseconds();
        b.downloading = false;
        b.imageGood = flashWordSum(b.flash) == 0;
        if (b.imageGood) {
            // Leaving the BootLoader program also ends the loop in simBootLoaderBytes, so bytes
            // after the closing frame stay in its input.
            state.program = TunerState::MainFirmware;
            if (!b.newVersion.isEmpty())
                state.version = b.newVersion;
            state.bitsPerSecond = b.mainBitsPerSecond;
        }
        answer = 'B';
    } else if (sum == 0 && top < 2 && address % 128 == 0 && address >= BootLoaderState::FlashLow + 128
               && address + 128 <= BootLoaderState::FlashHigh) {
        // The index is relative to FlashLow: address 0x880 lands at 128. The last block accepted
        // starts at 0x1FD00.
        std::copy(frame.begin(), frame.begin() + 128, b.flash.begin() + (address - BootLoaderState::FlashLow));
        ++b.blocksStored;
        answer = 'A';
    } else {
        ++b.framesRefused;
    }

    // The frame has already been stored or refused by now, so these faults change only what the
    // sender hears.
    if (fault) {
        switch (b.active.kind) {
        case BootLoaderState::Fault::MissAnswer: return QByteArray();
        case BootLoaderState::Fault::WrongAnswer: return QByteArray(1, b.active.answer);
        case BootLoaderState::Fault::LateAnswer: b.replyDelayMs = b.active.delayMs; break;
        case BootLoaderState::Fault::CorruptFrame:
        case BootLoaderState::Fault::LoseByte:
        case BootLoaderState::Fault::FlashError:
        case BootLoaderState::Fault::Hang: break;
        }
    }
    return QByteArray(1, answer);
}

}   // namespace

std::optional<QByteArray> simBootLoaderCommand(TunerSim&, TunerState& state, const QByteArray& command)
{
    // nullopt means the command is not handled here, while the empty array returned below means it
    // was handled and nothing is sent.
    if (command != "LPF")
        return std::nullopt;
    // The main firmware restarts into its boot loader, which listens at 38400 bit/s. No reply.
    state.boot.mainBitsPerSecond = state.bitsPerSecond;
    state.boot.downloading = false;
    state.boot.frame.clear();
    state.program = TunerState::BootLoader;
    state.bitsPerSecond = 38400;
    return QByteArray();
}

QByteArray simBootLoaderBytes(TunerSim&, TunerState& state, QByteArray& input)
{
    BootLoaderState& b = state.boot;
    QByteArray out;
    qsizetype i = 0;
    while (i < input.size() && state.program == TunerState::BootLoader && !b.hung) {
        const char c = input[i++];
        if (!b.downloading) {
            // Until download mode: the probe characters come back one for one, "D" starts a
            // download, the rest is ignored.
            if (c == ';') {
                out += c + state.wakeAnswerTail;
            } else if (c == '.' && !b.probesUnanswered) {
                out += c;
            } else if (c == 'D' && b.requestAnswer != 'D') {
                if (b.requestAnswer != '\0')
                    out += b.requestAnswer;
            } else if (c == 'D') {
                // finishFrame copies into this vector without resizing it, so it must have its
                // full size before downloading is set.
                b.flash.assign(BootLoaderState::FlashHigh - BootLoaderState::FlashLow, 0xFF);
                b.downloading = true;
                b.frame.clear();
                b.framesReceived = 0;
                b.blocksStored = 0;
                b.framesRefused = 0;
                b.closed = false;
                b.imageGood = false;
                b.downloadStartedUs = steadyMicroseconds();
                out += 'D';
            }
            continue;
        }
        if (b.frame.isEmpty() && !b.byteLost) {
            pickFault(b);
            if (b.faultActive && b.active.kind == BootLoaderState::Fault::Hang) {
                b.hung = true;
                break;
            }
        }
        // With 60 bytes held, the 61st is dropped. The size is still 60 at the next byte, and
        // byteLost keeps that one from being dropped too. The frame then fills up with the first
        // byte of whatever follows.
        if (b.faultActive && b.active.kind == BootLoaderState::Fault::LoseByte && !b.byteLost && b.frame.size() == 60) {
            b.byteLost = true;
            continue;
        }
        b.frame += c;
        if (b.frame.size() == BootLoaderState::FrameSize) {
            b.byteLost = false;
            out += finishFrame(state);
        }
    }
    // A hung loader swallows everything, on this call and on later ones. Otherwise only the bytes
    // read are removed.
    input.remove(0, b.hung ? input.size() : i);
    return out;
}
