#pragma once
// Simulated tuner: the boot loader and the flash memory it programs.
//
// The boot loader answers "." with "." and enters download mode on "D" (answered "D"), which
// erases the application area. In download mode every byte belongs to a 132-byte frame: 128
// data bytes, the address (three bytes, least significant first; the top byte 2 marks the
// closing frame, which carries the first row) and a checksum byte that makes the frame's byte
// sum 0. After each complete frame it answers one character: "A" for a stored block, "B" for
// the closing frame, "N" for a frame it refused (bad checksum or address). After the closing
// frame it checks the flash's 16-bit word sum: zero starts the new main firmware, anything
// else leaves the tuner in its boot loader.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

struct BootLoaderState {
    static constexpr std::uint32_t FlashLow = 0x800;      // first address of the application area
    static constexpr std::uint32_t FlashHigh = 0x1FD80;   // first address above it
    static constexpr int FrameSize = 132;

    // A fault on one frame of a download, chosen by the frame's number (frames counted from 0
    // since "D", refused and filler frames included).
    struct Fault {
        enum Kind {
            MissAnswer,     // the frame is handled but its answer is lost
            WrongAnswer,    // the frame is handled but answered with `answer`
            LateAnswer,     // the frame is handled and answered delayMs later
            CorruptFrame,   // a byte of the frame is changed on the line: the frame is refused
            LoseByte,       // a byte of the frame is lost on the line: the frame ends one byte later
            FlashError,     // the frame is accepted but its first byte lands wrong in the flash
            Hang,           // from this frame on the boot loader takes and answers nothing
        };
        Kind kind = MissAnswer;
        int frame = 0;
        char answer = '?';
        int delayMs = 0;
    };

    // Faults of the boot loader outside a download (tests): the character it answers the download
    // request "D" with ('D' accepts it; any other answers wrongly and stays out of download mode;
    // '\0' ignores the request), and probes "." that go unanswered.
    char requestAnswer = 'D';
    bool probesUnanswered = false;

    bool downloading = false;          // between "D" and the closing frame
    bool hung = false;                 // answers nothing any more (Fault::Hang)
    std::vector<std::uint8_t> flash;   // FlashHigh - FlashLow bytes once erased; index = address - FlashLow
    QByteArray frame;                  // bytes of the frame being received
    int framesReceived = 0;            // complete frames since "D"
    int blocksStored = 0;              // accepted image frames since "D"
    int framesRefused = 0;             // frames answered "N" since "D"
    bool closed = false;               // the closing frame was accepted
    bool imageGood = false;            // the word sum after the closing frame was zero
    QByteArray newVersion;             // what the new main firmware reports ("RV"); empty: the old version
    int mainBitsPerSecond = 38400;     // the main firmware's line speed, restored at its restart
    QList<Fault> faults;

    // Time stamps (steady clock, microseconds) of "D" and of the closing frame.
    qint64 downloadStartedUs = 0;
    qint64 closedUs = 0;

    // Internal: the fault of the frame being received, whether its byte was lost, and a delay
    // that the simulator applies to the answer it is about to send.
    Fault active;
    bool faultActive = false;
    bool byteLost = false;
    int replyDelayMs = 0;
};
