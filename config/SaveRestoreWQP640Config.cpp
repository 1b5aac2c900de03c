#include "config/SaveRestoreWQP640Config.h"

#include "config/FileTypes1.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/LinkText.h"
#include "link/Progress.h"
#include "link/Window1Api.h"
#include "platform/Dialogs.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <QBitArray>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace SaveRestoreWQP640Config {

QSaveFile* filestream = nullptr;
QBuffer* FileInstream = nullptr;
std::array<MEMORYRANGE, 8> s_range{};
qint64 s_iRangeCount = 0;
QString m_ErrorText;
QByteArray strLine;
bool m_fCrcVerified = false;
bool m_fCrcLineFound = false;
bool m_fMemLineDamaged = false;
qint64 m_memLineType = 0;
quint8 m_bytearray[4][256] = {};
std::array<quint16, 4> m_maxOffset{};
QByteArray m_bytearray2;

namespace {

constexpr int kBankSize = 256;
constexpr int kLinearSize = 65536;
constexpr int kMem2Bytes = 32;   // bytes a MEM2 line copies into the bank image
constexpr int kMem3Bytes = 64;   // bytes a MEM3 line copies into the linear image
// A configuration file is about 150 kB; anything far larger is not one, and the restore keeps
// the whole file in memory.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// Line end inside texts shown to the user.
const QString kEol = QStringLiteral("\n");

// The last pass stopped at a CRC line and has already told the user why.
bool s_crcLineRefused = false;
// The memory lines of the last pass, and the memory its lines hold (each line the bytes its count
// gives from its own offset or address): the restore writes nothing that the file does not hold.
// Bank memory is addressed as bank * 256 + offset.
qint64 s_memoryLines = 0;
QBitArray s_bankHeld(4 * kBankSize);
QBitArray s_linearHeld(kLinearSize);

constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

// Two upper-case hex digits of a byte (Globals::Hex2), as bytes of a command.
QByteArray hexByte(unsigned value) { return Globals::Hex2(value & 0xFF).toLatin1(); }

using LinkText::hexDigitValue;

// The value of the leading hex digits of a two-character field (0 when there is none).
unsigned leadingHexValue(QByteArrayView field) { return unsigned(LinkText::hexValue(field)); }

QString fiveDigits(qint64 number) { return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')); }

char charAt(qsizetype index) { return index < strLine.size() ? strLine.at(index) : '\0'; }

// Up to length characters of the current line from index on (fewer near its end).
QByteArrayView fieldWindow(qsizetype index, qsizetype length)
{
    const QByteArrayView line(strLine);
    if (index >= line.size())
        return QByteArrayView();
    return line.sliced(index, std::min(length, line.size() - index));
}

// ---- the progress window ----

// A value above the maximum shows as a full bar. The bar repaints itself at once whenever the
// new value changes what it shows (a block moves it by less than a pixel).
void setProgressValue(qint64 value) { progress().value(std::min<qint64>(value, progress().maximum())); }

void openProgressWindow(const QString& firstLine, const QString& title)
{
    progress().show();
    progress().line(firstLine + kEol);
    setProgressValue(0);
    progress().open(title);
}

// Sends a read command until a valid reply comes or the save's re-send budget is spent.
bool readBlock(const QByteArray& command, QByteArray& reply, int& resends)
{
    for (;;) {
        reply = SendCommandGetResponse(command);
        if (IsValidReadReply(command, reply))
            return true;
        if (resends >= kResendBudget)
            return false;
        ++resends;
    }
}

// Sends a write command until the tuner confirms it or the restore's re-send budget is spent.
// `refused` tells, after a failure, whether the tuner answered at all.
bool writeBlock(const QByteArray& command, int& resends, bool& refused)
{
    for (;;) {
        const QByteArray reply = SendCommandGetResponse(command);
        if (IsValidWriteReply(command, reply))
            return true;
        refused = !reply.isEmpty();
        if (resends >= kResendBudget)
            return false;
        ++resends;
    }
}

// Resets a module pointer when the object it points to goes away (also on an error).
template <typename T>
struct PointerScope {
    T*& slot;
    PointerScope(T*& s, T* value) : slot(s) { slot = value; }
    ~PointerScope() { slot = nullptr; }
};

void fillBankTable(bool withNames)
{
    for (int row = 0; row < 4; ++row) {
        MEMORYRANGE& r = s_range[std::size_t(row)];
        r.bPage = quint8(row);
        r.bLow = row == 0 ? 0x20 : 0x00;
        r.bHigh = 0xFF;
        if (withNames) {
            std::memset(r.pszName, 0, sizeof r.pszName);
            const QByteArray name = "Bank " + QByteArray::number(row);
            std::memcpy(r.pszName, name.constData(), std::size_t(name.size()));
        }
    }
    s_iRangeCount = 4;
}

}   // namespace

// ===================== EEPROM access commands and memory map =====================

QString AddressText(unsigned first, unsigned second)
{
    return QStringLiteral("%1.%2").arg(first, 3, 10, QLatin1Char('0')).arg(second, 3, 10, QLatin1Char('0'));
}

QByteArray ByteArrayToHex(std::span<const quint8> data, quint8 count)
{
    QByteArray text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i)
        text += hexByte(i < data.size() ? data[i] : 0);
    return text;
}

QByteArray FormatERCommand(QByteArrayView prefix, quint8 a, quint8 b, quint8 count)
{
    const unsigned checksum = (256 - (unsigned(a) + b + count) % 256) % 256;
    QByteArray command = prefix.toByteArray();
    command += hexByte(a) + hexByte(b) + hexByte(count) + hexByte(checksum) + ';';
    return command;
}

QByteArray FormatEWCommand(QByteArrayView prefix, quint8 a, quint8 b, quint8 count, std::span<const quint8> data)
{
    unsigned sum = unsigned(a) + b + count;
    for (std::size_t i = 0; i < count && i < data.size(); ++i)
        sum += data[i];
    const unsigned checksum = (256 - sum % 256) % 256;
    QByteArray command = prefix.toByteArray();
    command.reserve(2 * count + 12);
    command += hexByte(a) + hexByte(b) + hexByte(count) + ByteArrayToHex(data, count) + hexByte(checksum) + ';';
    return command;
}

bool IsValidReadReply(QByteArrayView command, QByteArrayView reply)
{
    if (command.size() < 9)
        return false;
    const unsigned a = leadingHexValue(command.sliced(3, 2));
    const unsigned b = leadingHexValue(command.sliced(5, 2));
    const unsigned n = leadingHexValue(command.sliced(7, 2));
    if (reply.size() != qsizetype(2 * n + 12))
        return false;
    if (qstrnicmp(reply.data(), 9, command.data(), 9) != 0)
        return false;
    unsigned sum = a + b + n;
    for (unsigned i = 0; i <= n; ++i)   // the n data bytes, then the reply checksum
        sum += leadingHexValue(reply.sliced(9 + 2 * i, 2));
    return sum % 256 == 0;
}

bool IsValidWriteReply(QByteArrayView command, QByteArrayView reply)
{
    if (command.size() < 12 || reply.size() != 12 || reply.back() != ';')
        return false;
    // The command ends with its checksum and ";".
    return qstrnicmp(reply.data(), 9, command.data(), 9) == 0
           && qstrnicmp(reply.data() + 9, 2, command.data() + command.size() - 3, 2) == 0;
}

qint64 GetMemoryByteCount()
{
    fillBankTable(true);
    qint64 bytes = 0;
    for (qint64 row = 0; row < s_iRangeCount; ++row) {
        const MEMORYRANGE& r = s_range[std::size_t(row)];
        bytes += quint8(r.bHigh - r.bLow) + 1;
    }
    return bytes;
}

bool IsValidAddress(quint8 bank, quint8 offset)
{
    fillBankTable(false);
    for (qint64 row = 0; row < s_iRangeCount; ++row) {
        const MEMORYRANGE& r = s_range[std::size_t(row)];
        if (r.bPage == bank && r.bLow <= offset && offset <= r.bHigh)
            return true;
    }
    return false;
}

void CalcCrc32(QByteArrayView text)
{
    quint32 crc = ~Globals::m_dwCrc32;
    for (char ch : text)
        crc = (crc >> 8) ^ kCrcTable[(quint8(ch) ^ crc) & 0xFF];
    Globals::m_dwCrc32 = ~crc;
}

// ===================== Save =====================

QString CreateTimeStampedFilename()
{
    const QDateTime now = QDateTime::currentDateTime();
    QString name;
    if (Globals::FirmwareStatusIs("Main") && GetSerialNumber())
        name = QStringLiteral("SN") + fiveDigits(Globals::m_SerialNumber) + QLatin1Char('.');
    name += now.toString(QStringLiteral("yyyyMMdd'T'HHmmss")) + QStringLiteral(".WQP640Config");
    return name;
}

bool WriteLine(const QByteArray& text)
{
    CalcCrc32(text);
    if (!filestream)
        return false;
    if (filestream->write(text) != text.size() || filestream->error() != QFileDevice::NoError)
        return false;
    return filestream->write("\r\n", 2) == 2 && filestream->error() == QFileDevice::NoError;
}

bool SaveCreationTime()
{
    m_ErrorText = QStringLiteral("Error saving creation time.");
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray first = "*WQP640 Configuration saved on " + now.toString(QStringLiteral("yyyy-MM-dd")).toLatin1()
                             + " at " + now.toString(QStringLiteral("HH:mm:ss")).toLatin1();
    return WriteLine(first) && WriteLine("*Do not edit this file!")
           && WriteLine("*Make configuration changes using the WQP640 Utility and save the resulting configuration");
}

bool SaveWQP640UtilVersionInfo()
{
    m_ErrorText = QStringLiteral("Error writing WQP640 Utility Version info");
    return WriteLine("WQP640 Utility Version = Quorvane WQP640 Utility Version " + Globals::ShortVersion().toLatin1());
}

bool SaveFirmwareRevisionInfo()
{
    m_ErrorText = QStringLiteral("Error writing MCU Version");
    return WriteLine("MCU Version = " + Globals::m_strMcuVersion.toLatin1());
}

bool SaveWQP640SerialNumber()
{
    m_ErrorText = QStringLiteral("Error writing Serial Number.");
    if (!GetSerialNumber())
        return true;
    return WriteLine("WQP640 Serial Number = " + fiveDigits(Globals::m_SerialNumber).toLatin1());
}

bool SaveEEPROMData()
{
    m_ErrorText = QStringLiteral("Error saving EEPROM Data.");
    progress().range(int(GetMemoryByteCount() + 65535));
    qint64 done = 0;
    int resends = 0;
    QByteArray reply;

    const auto fail = [](const QString& text) {
        Platform::MsgBox(text);
        return false;
    };
    const auto writeError = [&] {
        return fail(QStringLiteral("Error ") + QString::number(filestream ? int(filestream->error()) : 0)
                    + QStringLiteral(" writing EEPROM data to file."));
    };

    // Bank memory: every bank from offset 0, in blocks of 32 bytes.
    for (qint64 row = 0; row < s_iRangeCount; ++row) {
        const quint8 bank = s_range[std::size_t(row)].bPage;
        unsigned offset = 0;
        unsigned remaining = s_range[std::size_t(row)].bHigh;
        while (remaining != 0) {
            unsigned count;
            if (remaining >= 32) {
                count = 32;
                remaining -= 32;
            } else {
                count = remaining + 1;
                remaining = 0;
            }
            const QByteArray command = FormatERCommand("ERP", bank, quint8(offset), quint8(count));
            if (!readBlock(command, reply, resends)) {
                m_ErrorText = QStringLiteral("Error reading EEPROM Data.");
                return fail(QStringLiteral("*Unable to read EEPROM address ") + AddressText(bank, offset));
            }
            const QByteArray line = "MEM2 " + hexByte(bank) + ' ' + hexByte(offset) + ' ' + hexByte(count) + ' '
                                    + reply.mid(9, 2 * qsizetype(count));
            if (!WriteLine(line))
                return writeError();
            done += 32;
            setProgressValue(done);
            offset += 32;
        }
    }

    // Linear memory: 0x0000 to 0xFFFF in blocks of 64 bytes.
    unsigned high = 0;
    unsigned low = 0;
    quint16 remaining = 0xFFFF;
    while (remaining != 0) {
        unsigned count;
        if (remaining >= 64) {
            count = 64;
            remaining -= 64;
        } else {
            count = remaining + 1u;
            remaining = 0;
        }
        const QByteArray command = FormatERCommand("ERS", quint8(high), quint8(low), quint8(count));
        if (!readBlock(command, reply, resends)) {
            m_ErrorText = QStringLiteral("Error reading EEPROM Data.");
            return fail(QStringLiteral("*Unable to read EEPROM address ") + AddressText(high, low));
        }
        const QByteArray line =
            "MEM3 " + hexByte(high) + hexByte(low) + ' ' + hexByte(count) + ' ' + reply.mid(9, 2 * qsizetype(count));
        if (!WriteLine(line))
            return writeError();
        done += 64;
        setProgressValue(done);
        low = (low + 0x40) & 0xFF;
        if (low == 0)
            high = (high + 1) & 0xFF;
    }

    const quint32 crc = ~Globals::m_dwCrc32;
    return WriteLine("CRC32 = 0x" + QByteArray::number(crc, 16).toUpper().rightJustified(8, '0'));
}

bool HasConfigEnding(const QString& fileName)
{
    return fileName.endsWith(FileTypes1::WQP640Config().extension, Qt::CaseInsensitive);
}

namespace {

// The chosen path with the configuration ending, so that the restore accepts the file. A name
// that had to be extended and then names an existing file is replaced only when the user agrees
// (the dialog asked about the name without the ending). Empty when the user declines.
QString withConfigEnding(const QString& chosen)
{
    if (chosen.isEmpty() || HasConfigEnding(QFileInfo(chosen).fileName()))
        return chosen;
    const QString path = chosen + QLatin1Char('.') + FileTypes1::WQP640Config().extension;
    if (QFileInfo::exists(path)) {
        Platform::MessageRequest question;
        question.kind = Platform::MessageRequest::Caution;
        question.message = QStringLiteral("\"") + QFileInfo(path).fileName()
                           + QStringLiteral("\" already exists. Do you want to replace it?");
        question.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
        if (Platform::showMessage(question) != 0)
            return QString();
    }
    return path;
}

}   // namespace

bool Save()
{
    Globals::m_dwCrc32 = 0;
    Platform::FileRequest request;
    request.kind = Platform::FileRequest::Save;
    request.suggestedName = CreateTimeStampedFilename();
    request.startFolder = Globals::m_ConfigFolderPath;
    request.title = QStringLiteral("Save As");
    request.filter = FileTypes1::WQP640Config().filter();
    request.defaultSuffix = FileTypes1::WQP640Config().extension;
    const QString path = withConfigEnding(Platform::chooseFile(request));
    if (path.isEmpty())
        return false;
    Globals::m_ConfigFolderPath = QFileInfo(path).absolutePath();

    // The file is written beside the chosen name and takes its place only once complete, so a
    // failed save leaves an existing file of that name as it was. Linux keeps no type and
    // creator codes; the file is known by its extension.
    QSaveFile file(path);
    bool result = false;
    bool fileFailed = false;   // the file itself could not be made: the user is told in a box
    if (!Globals::FirmwareStatusIs("Main")) {
        m_ErrorText = QStringLiteral("The WQP640 main firmware is not answering.");
    } else if (!file.open(QIODevice::WriteOnly)) {
        m_ErrorText = QStringLiteral("Unable to create the file: ") + file.errorString();
        fileFailed = true;
    } else {
        PointerScope<QSaveFile> stream(filestream, &file);
        Globals::SetStatusText(QStringLiteral("Saving WQP640 Configuration"));
        openProgressWindow(QStringLiteral("Saving WQP640 Configuration"),
                           QStringLiteral("Saving WQP640 Configuration"));
        result = SaveCreationTime() && SaveWQP640UtilVersionInfo() && SaveFirmwareRevisionInfo()
                 && SaveWQP640SerialNumber() && SaveEEPROMData();
        if (result && !file.commit()) {
            m_ErrorText = QStringLiteral("Unable to write the file: ") + file.errorString();
            result = false;
            fileFailed = true;
        }
    }
    if (!result) {
        file.cancelWriting();
        if (fileFailed)
            Platform::MsgBox(QStringLiteral("Configuration was not saved.") + kEol + kEol + m_ErrorText + kEol + path);
        Globals::SetStatusText(QStringLiteral("Configuration was not saved - ") + m_ErrorText);
        m_ErrorText.clear();
    } else {
        Globals::SetStatusText(QStringLiteral("Configuration was saved"));
    }
    progress().close();
    return result;
}

// ===================== Restore =====================

bool NibbleToBin(QByteArrayView text, quint8& value)
{
    if (text.isEmpty())
        return false;
    const int d = hexDigitValue(text.front());
    if (d < 0)
        return false;
    value = quint8(d);
    return true;
}

bool HexPairToBin(QByteArrayView text, quint8& value)
{
    quint8 first = 0;
    quint8 last = 0;
    if (text.isEmpty() || !NibbleToBin(text.first(1), first) || !NibbleToBin(text.last(1), last))
        return false;
    value = quint8(first * 16 + last);
    return true;
}

bool isDigit(QByteArrayView text) { return !text.isEmpty() && hexDigitValue(text.front()) >= 0; }

bool ParseByte(QByteArrayView text, quint8& value)
{
    value = 255;
    if (text.size() < 2 || !isDigit(text.sliced(0, 1)) || !isDigit(text.sliced(1, 1)))
        return false;
    if (text.size() >= 3 && isDigit(text.sliced(2, 1)))
        return false;
    value = quint8(hexDigitValue(text[0]) * 16 + hexDigitValue(text[1]));
    return true;
}

bool GetLine()
{
    strLine.clear();
    bool result = false;
    if (FileInstream) {
        char c = 0;
        while (FileInstream->getChar(&c)) {
            if (c == '\r')
                continue;
            if (c == '\n') {
                result = true;
                break;
            }
            strLine.append(c);
            if (FileInstream->atEnd())
                break;
        }
    }
    if (!IsCrc32())
        CalcCrc32(strLine);
    return result;
}

bool IsCrc32() { return strLine.size() > 5 && qstrnicmp(strLine.constData(), 6, "CRC32 ", 6) == 0; }

bool DoCrcLine()
{
    m_fCrcVerified = false;
    m_fCrcLineFound = false;
    if (strLine.size() < 18 || qstrnicmp(strLine.constData() + 6, 4, "= 0x", 4) != 0)
        return false;
    quint32 stored = 0;
    for (int i = 0; i < 4; ++i) {
        quint8 byte = 0;
        if (!HexPairToBin(QByteArrayView(strLine).sliced(10 + 2 * i, 2), byte))
            return false;
        stored = (stored << 8) | byte;
    }
    m_fCrcLineFound = true;
    const quint32 computed = ~Globals::m_dwCrc32;
    if (stored == computed) {
        m_fCrcVerified = true;
        return true;
    }
    Platform::MsgBox(QStringLiteral("CRC compare failure, expected 0x") + QString::number(stored, 16).toUpper()
                     + QStringLiteral(", computed 0x") + QString::number(computed, 16).toUpper());
    return false;
}

bool IsMem()
{
    if (strLine.size() <= 4)
        return false;
    if (qstrnicmp(strLine.constData(), 5, "MEM2 ", 5) == 0) {
        m_memLineType = 2;
        return true;
    }
    if (qstrnicmp(strLine.constData(), 5, "MEM3 ", 5) == 0) {
        m_memLineType = 3;
        return true;
    }
    return false;
}

// Besides the field tests, every value is bounded before it is used: the bank must exist, the
// line's 32 bytes must fit in the bank from its offset, the count must fit the line's data
// buffer and the line must hold that many data characters, and the counts of one bank must not
// add up past its 256 bytes. A line that breaks a bound is never written anywhere.
bool ParseMem2Line(quint8& bank, quint8& offset, quint8& count, std::span<quint8, 32> data)
{
    count = 0;
    if (!ParseByte(fieldWindow(5, 3), bank) || charAt(7) != ' ')
        return false;
    if (!ParseByte(fieldWindow(8, 3), offset) || charAt(10) != ' ')
        return false;
    if (!ParseByte(fieldWindow(11, 3), count) || charAt(13) != ' ')
        return false;
    if (bank > 3 || offset > kBankSize - kMem2Bytes || count > kMem2Bytes || strLine.size() < 14 + 2 * qsizetype(count)
        || m_maxOffset[bank] + count > kBankSize)
        return false;
    for (qsizetype i = 0; i < count; ++i)
        data[std::size_t(i)] = quint8(leadingHexValue(QByteArrayView(strLine).sliced(14 + 2 * i, 2)));
    m_maxOffset[bank] = quint16(m_maxOffset[bank] + count);
    return true;
}

bool ParseMem3Line(quint16& address, quint8& count, std::span<quint8, 64> data)
{
    quint8 high = 0;
    quint8 low = 0;
    count = 0;
    if (!ParseByte(fieldWindow(5, 2), high))
        return false;
    if (!ParseByte(fieldWindow(7, 2), low) || charAt(9) != ' ')
        return false;
    if (!ParseByte(fieldWindow(10, 3), count) || charAt(12) != ' ')
        return false;
    address = quint16(high * 256 + low);
    if (address > kLinearSize - kMem3Bytes || count > kMem3Bytes || strLine.size() < 13 + 2 * qsizetype(count))
        return false;
    for (qsizetype i = 0; i < count; ++i)
        data[std::size_t(i)] = quint8(leadingHexValue(QByteArrayView(strLine).sliced(13 + 2 * i, 2)));
    return true;
}

// A valid line holds its count of bytes from its own offset or address; the write pass stores
// those bytes and no others (a short line leaves the bytes after it to the lines that hold them).
bool DoMemLine(bool write)
{
    quint8 count = 0;
    if (m_memLineType == 2) {
        std::array<quint8, kMem2Bytes> data{};
        quint8 bank = 0;
        quint8 offset = 0;
        if (!ParseMem2Line(bank, offset, count, data)) {
            m_fMemLineDamaged = true;
            return false;
        }
        // The first 32 bytes of bank 0 lie outside the bank table: read, counted, never stored.
        if (!IsValidAddress(bank, offset))
            return false;
        const int at = bank * kBankSize + offset;
        s_bankHeld.fill(true, at, at + count);
        if (write)
            std::copy_n(data.begin(), count, &m_bytearray[bank][offset]);
        return true;
    }
    std::array<quint8, kMem3Bytes> data{};
    quint16 address = 0;
    if (!ParseMem3Line(address, count, data)) {
        m_fMemLineDamaged = true;
        return false;
    }
    s_linearHeld.fill(true, address, address + count);
    if (write && m_bytearray2.size() >= qsizetype(address) + count)
        std::copy_n(data.begin(), count, reinterpret_cast<quint8*>(m_bytearray2.data()) + address);
    return true;
}

void ResetMcu() { LinkServices::Write(QByteArrayLiteral("RST0;")); }

bool RestoreData(bool write)
{
    Globals::m_dwCrc32 = 0;
    std::memset(m_bytearray, 0, sizeof m_bytearray);
    m_maxOffset.fill(0);
    m_bytearray2 = QByteArray(kLinearSize, '\0');
    m_fCrcLineFound = false;
    m_fCrcVerified = false;
    m_fMemLineDamaged = false;
    s_crcLineRefused = false;
    s_memoryLines = 0;
    s_bankHeld = QBitArray(4 * kBankSize);
    s_linearHeld = QBitArray(kLinearSize);
    bool result = true;

    while (GetLine()) {
        if (IsCrc32()) {
            result = DoCrcLine();
            if (!result) {
                if (m_fCrcLineFound)
                    Platform::MsgBox(QStringLiteral("The configuration file has been modified since it") + kEol
                                     + QStringLiteral("was written. Cannot restore WQP640 from a modified ") + kEol
                                     + QStringLiteral("configuration file."));
                else
                    Platform::MsgBox(QStringLiteral("The configuration file is incomplete.") + kEol
                                     + QStringLiteral("Cannot restore WQP640 from an incomplete ") + kEol
                                     + QStringLiteral("configuration file."));
                s_crcLineRefused = true;
                if (write)
                    m_bytearray2.clear();
                return false;
            }
        } else if (IsMem()) {
            m_fCrcVerified = false;
            ++s_memoryLines;
            result = DoMemLine(write);
        }
    }
    if (!write)
        return result;
    if (!result || m_fMemLineDamaged) {
        m_bytearray2.clear();
        return false;
    }

    // Write the images to the tuner. A write that the tuner does not confirm is sent again within
    // the restore's budget; past it the restore stops here, and the tuner is not reset.
    int resends = 0;
    bool refused = false;
    qint64 done = 0;
    QString failedAddress;

    // Memory from `first` up to `end`, window by window of 64 bytes from `first`: of each window
    // only the bytes the file holds, a run of them to a command (the whole window for a file the
    // save wrote). The progress bar moves by a window each time.
    const auto writeHeld = [&](QByteArrayView prefix, const quint8* image, const QBitArray& held, int first, int end) {
        for (int window = first; window < end && failedAddress.isEmpty(); window += 64) {
            const int windowEnd = std::min(window + 64, end);
            for (int from = window; from < windowEnd && failedAddress.isEmpty();) {
                if (!held.testBit(from)) {
                    ++from;
                    continue;
                }
                int to = from;
                while (to < windowEnd && held.testBit(to))
                    ++to;
                const QByteArray command =
                    FormatEWCommand(prefix, quint8(from >> 8), quint8(from & 0xFF), quint8(to - from),
                                    std::span<const quint8>(image + from, std::size_t(to - from)));
                if (!writeBlock(command, resends, refused))
                    failedAddress = AddressText(unsigned(from >> 8), unsigned(from & 0xFF));
                from = to;
            }
            if (!failedAddress.isEmpty())
                break;
            done += 64;
            setProgressValue(done);
            Platform::DoEvents(-1);
        }
    };

    // Bank memory, bank by bank, within the bank table (bank 0 from 0x20).
    fillBankTable(false);
    const auto* banks = &m_bytearray[0][0];
    for (int bank = 0; bank < 4 && failedAddress.isEmpty(); ++bank) {
        const MEMORYRANGE& range = s_range[std::size_t(bank)];
        const int page = range.bPage * kBankSize;
        writeHeld("EWP", banks, s_bankHeld, page + range.bLow, page + range.bHigh + 1);
        Platform::DoEvents(-1);
    }
    // Linear memory from 0x1000 (below it lies the fault log) up to, not including, 0xFFFF.
    writeHeld("EWS", reinterpret_cast<const quint8*>(m_bytearray2.constData()), s_linearHeld, 0x1000, 0xFFFF);
    m_bytearray2.clear();

    if (!failedAddress.isEmpty()) {
        const QString reason = (refused ? QStringLiteral("The WQP640 did not confirm writing EEPROM address ")
                                        : QStringLiteral("The WQP640 did not answer writing EEPROM address "))
                               + failedAddress + QLatin1Char('.');
        Platform::MsgBox(reason + kEol + QStringLiteral("Configuration was not restored."));
        Globals::SetStatusText(reason);
        return false;
    }

    progress().range(0);
    progress().line(QStringLiteral("Waiting 2 seconds for reset") + kEol);
    Platform::DoEvents(-1);
    ResetMcu();
    Platform::SleepCurrentThread(2000);
    {
        ExchangeGuard line;
        LinkServices::serial().Flush();
    }
    return result;
}

bool Restore()
{
    Platform::FileRequest request;
    request.kind = Platform::FileRequest::Open;
    request.title = QStringLiteral("Select WQP640Config file");
    request.filter = FileTypes1::AllFilter();
    request.startFolder = Globals::m_ConfigFolderPath;
    const QString path = Platform::chooseFile(request);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    Globals::m_ConfigFolderPath = info.absolutePath();
    if (!HasConfigEnding(info.fileName())) {
        Platform::MsgBox(QStringLiteral("This is not a valid WQP640Config file!") + kEol
                         + QStringLiteral("Restore canceled."));
        return false;
    }

    // The file is read once; the verify pass and the write pass both work on that content.
    QByteArray content;
    bool opened = false;   // the main firmware answers and the file was read
    if (Globals::FirmwareStatusIs("Main")) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            content = file.read(kMaxFileSize + 1);
            opened = file.error() == QFileDevice::NoError;
        }
        if (opened && content.size() > kMaxFileSize) {
            Platform::MsgBox(QStringLiteral("The configuration file is too large.") + kEol + kEol
                             + QStringLiteral("Cannot restore WQP640 from a file larger than %1 MB.")
                                   .arg(kMaxFileSize / (1024 * 1024)));
            content.clear();
            opened = false;
        }
    }
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    PointerScope<QBuffer> stream(FileInstream, &buffer);

    bool result = false;
    if (opened) {
        Globals::SetStatusText(QStringLiteral("Verifying configuration file"), true);
        openProgressWindow(QStringLiteral("Verifying configuration file"), QStringLiteral("Restoring Configuration"));
        result = RestoreData(false);
        bool told = s_crcLineRefused;
        if (result && !m_fCrcLineFound) {
            Platform::MsgBox(QStringLiteral("The configuration file is incomplete.") + kEol + kEol
                             + QStringLiteral("Cannot restore WQP640 from an incomplete configuration file."));
            result = false;
            told = true;
        }
        // A file without memory lines holds nothing to restore.
        if (result && s_memoryLines == 0) {
            Platform::MsgBox(QStringLiteral("The configuration file is incomplete.") + kEol + kEol
                             + QStringLiteral("Cannot restore WQP640 from an incomplete configuration file."));
            result = false;
            told = true;
        }
        if (result && !m_fCrcVerified) {
            Platform::MsgBox(QStringLiteral("The configuration file has been modified since it was written.") + kEol
                             + kEol + QStringLiteral("Cannot restore WQP640 from a modified configuration file."));
            result = false;
            told = true;
        }
        // A damaged memory line refuses the file even when it was the last line the pass read
        // (and so already made the pass fail), unless the user has been told another reason.
        if (m_fMemLineDamaged && !told) {
            Platform::MsgBox(QStringLiteral("The configuration file holds a damaged memory line.") + kEol + kEol
                             + QStringLiteral("Cannot restore WQP640 from a damaged configuration file."));
            result = false;
        }
        if (result)
            result = buffer.seek(0);
        if (result) {
            Globals::SetStatusText(QStringLiteral("Restoring configuration"));
            setProgressValue(0);
            progress().line(QStringLiteral("Restoring configuration") + kEol);
            progress().range(int(GetMemoryByteCount() + 61439));
            result = RestoreData(true);
        }
    }

    m_bytearray2.clear();   // a refused verify pass leaves its image behind
    LinkServices::Write(QByteArrayLiteral("PS1;"));
    progress().close();
    Globals::SetStatusText(result ? QStringLiteral("Configuration was restored")
                                  : QStringLiteral("Configuration was not restored"));
    return result;
}

}   // namespace SaveRestoreWQP640Config
