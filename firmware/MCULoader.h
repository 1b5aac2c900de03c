#pragma once
// The firmware loader: reads an Intel-hex firmware file, builds the memory image of the tuner's
// microcontroller from it and loads that image through the tuner's boot loader.
//
// The image covers the addresses 0x800 up to, not including, 0x1FD80; bytes the file does not
// give hold 0xFF. Its first word (high byte first) reconciles the image's 16-bit word sum to 0.
// The boot loader takes the image in 132-byte blocks (128 bytes, a 24-bit address, a checksum)
// from 0x880 upwards and answers each with one character; the closing block carries the first
// row and restarts the tuner into the new firmware.
//
// All state is module state and one pass or load runs at a time, on the user-interface thread.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace MCULoader {

// ---- Image reader ----------------------------------------------------------------------------

// The stream of the current pass (open only while a pass runs).
extern std::unique_ptr<QFile> bs;
extern bool m_fIsReadOK;                             // the current pass has had no error
extern bool m_fIsEndOfFile;                          // the end record has been read
extern std::uint8_t m_bCheckSum;                     // byte sum of the current record so far
extern std::uint8_t m_bcb;                           // byte count of the current record
extern std::array<std::uint8_t, 256> m_abData;       // data bytes of the current record, then its checksum
extern std::uint32_t m_dwOffset;                     // set by the extended address records
extern std::uint32_t m_dwAddressLimitLow;            // image window: 0x800 once a build has started
extern std::uint32_t m_dwAddressLimitHigh;           // first address above it; 0 keeps every record out
extern std::vector<std::uint8_t> m_firmwareBuffer;   // index i: address m_dwAddressLimitLow + i
extern qint64 m_pbStart;                             // index of the image's first byte (0)
extern qint64 m_pbEnd;                               // index of the image's last byte (0x1F57F once built)

// Files larger than this are refused before they are read (a full image in hex is about 0.4 MB).
constexpr qint64 MaxFileSize = 8 * 1024 * 1024;
// Whether a file of this size is refused, and the log line that says why.
bool TooLarge(qint64 size);
QString TooLargeReason(const QString& name, qint64 size);
// The log line for a file known only to be larger: its transfer was stopped past the limit.
QString TooLargeReason(const QString& name);

// Verification pass over the file at the full path: true when every record reads cleanly up to
// and including the end record. Stores nothing into the image.
bool Verify(const QString& path);
// Verify on the firmware folder's file `name` (a plain file name), with the report lines.
bool ValidateIntelHex(const QString& name);
// Builds the image from the newest local firmware file; true when its end record was reached
// without error.
bool FillFirmwareBuffer();
// The same from the file at the full path.
bool BuildImage(const QString& path);
// FixupChecksum with its report: false (and the reason logged) when the image cannot be sent.
bool ReconcileImage();
// A file checked as a whole, as a load checks it before sending anything: every record read
// cleanly up to the end record, the image built and its word sum reconciled. Logs the reason of
// a failure; leaves the built image behind.
bool VerifyImage(const QString& path);
// Makes the image's word sum zero through the reconciliation word: 0 done (or already zero),
// 1 the word and the sum are both zero, 2 the word is set and the sum is not zero.
std::uint8_t FixupChecksum();
std::uint16_t AccumulateWordSum();
// One more than the address of the highest image byte other than 0xFF (the window's last byte
// is not looked at); 0x801 for an image of 0xFF only.
std::uint32_t GetHighestUsedAddress();

// Record-level reading of the current pass. Characters are byte values; -1 stands for none.
bool ReadLine();
int SkipToColon();
int ReadChar();
std::uint8_t ReadByte();
std::uint16_t ReadWord();
std::uint8_t NibbleToBin(int c);

// ---- Block transfer --------------------------------------------------------------------------

extern std::array<std::uint8_t, 132> m_blockBuffer;
extern std::uint32_t m_dwLoadAddress;   // address of the next block ComposeBlock composes
// Where the used image ends (GetHighestUsedAddress), found once by Load before the first block.
extern std::uint32_t m_dwHighestUsedAddress;
extern std::uint32_t m_dwCurrentBlockRetries;   // resends of the block written last
extern std::uint32_t m_dwHighestBlockRetries;   // since the program started
extern std::uint32_t m_dwTotalBlockRetries;     // since the program started

// False once m_dwLoadAddress has reached m_dwHighestUsedAddress.
bool ComposeBlock();
void ComposePostLoadReset();
std::uint8_t ComputeBlockChecksum(const std::uint8_t* bytes, std::uint8_t count);
// Sends the block and waits for the acknowledgement (compared without case), resynchronising
// and resending up to four more times. True when the acknowledgement came.
bool WriteBlockToRadio(const std::uint8_t* block, std::uint32_t count, std::uint32_t blockNumber,
                       const QByteArray& acknowledgement);
// Sends 0xAA filler bytes, one at a time, until the boot loader answers (at most blockLength).
bool SynchronizeToBlockBoundary(std::uint32_t blockLength, std::uint32_t& sent, QByteArray& answer);
bool SynchronizeCommon(std::uint8_t filler, std::uint32_t maximum, std::uint32_t& sent, QByteArray& answer);

// ---- Load sequence ---------------------------------------------------------------------------

extern QByteArray tcResponse;   // the last character EnterDownloadMode received

// Set when the last Load failed and has reported that failure in full itself, so that its caller
// writes no "Firmware load failed" line of its own. Clear after a file that fails its check or
// cannot be read, and after a tuner that does not answer once restarted: those reports leave
// the activity log's "Firmware load failed" to the caller.
extern bool m_fFailureReported;

// Loads the newest local firmware file into the tuner. True only after a complete load whose
// restarted tuner reports the file's version.
bool Load();
// Hands the tuner over to its boot loader and requests the download. False after a message box.
bool EnterDownloadMode();

}   // namespace MCULoader
