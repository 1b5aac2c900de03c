#include "link/SerialEngine.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <chrono>
#include <thread>

namespace SerialEngine {

namespace {
constexpr int kHandshakeAttempts = 4;
constexpr qint64 kHandshakeTicks = 6;   // an attempt fails when more than this has passed
constexpr int kReadWaitMs = 1;          // how long one read of the handshake waits for input

// Waits briefly on the port rather than spinning. A closed or hung-up port reports at once
// that it has nothing; the wait then still takes its time.
void awaitInput(SerialPort& port)
{
    const qint64 until = Platform::Microseconds() + kReadWaitMs * 1000;
    if (port.waitForData(kReadWaitMs))
        return;
    const qint64 left = until - Platform::Microseconds();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(left));
}
} // namespace

void Write(SerialPort& port, const QByteArray& command)
{
    ExchangeGuard line;
    for (int attempt = 0; attempt < kHandshakeAttempts; ++attempt) {
        if (!port.Write(QByteArrayLiteral(";")))
            break;   // the port is closed or the line is gone: nobody can answer
        const qint64 start = Platform::Ticks();
        bool awake = false;
        for (;;) {
            // Only this read's input counts, and it is discarded (it may hold a late reply to an
            // earlier command).
            awaitInput(port);
            const QByteArray got = port.ReadAll();
            Platform::YieldToNextThread();
            if (got.contains(';')) {
                awake = true;
                break;
            }
            if (Platform::Ticks() - start > kHandshakeTicks)
                break;
        }
        if (awake)
            break;
    }
    port.Write(command);
}

QByteArray WaitForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs)
{
    if (!port.isOpen())
        return QByteArray();   // closed, or the line is gone: no reply can come
    Platform::DoEvents(firstPauseMs);
    for (qint64 failed = 0;;) {
        if (!port.isOpen())
            return QByteArray();
        const QByteArray buffered = port.LookAhead();
        if (!buffered.isEmpty() && buffered.endsWith(';'))
            return port.ReadAll();
        Platform::DoEvents(pauseMs);
        if (++failed >= checks)
            return QByteArray();
    }
}

} // namespace SerialEngine
